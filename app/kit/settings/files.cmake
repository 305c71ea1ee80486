# The settings area: the form, the add-server sheet and the account lists.
list(APPEND KIT_SOURCES
  settings/account_list_model.cpp settings/account_list_model.hpp
  settings/add_server_form.cpp settings/add_server_form.hpp
  settings/settings_form.cpp settings/settings_form.hpp
  settings/typed_text.hpp)
list(APPEND VIEW_FILES
  settings/AccountListPage.qml
  settings/AddServerSheet.qml
  settings/SettingsView.qml)
