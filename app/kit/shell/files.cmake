# The shell area: its view models (C++) and its views (QML).
list(APPEND KIT_SOURCES
  shell/app_commands.hpp
  shell/app_fonts.cpp shell/app_fonts.hpp
  shell/closed_network.cpp shell/closed_network.hpp
  shell/desktop_notifier.cpp shell/desktop_notifier.hpp
  shell/first_frame_probe.cpp shell/first_frame_probe.hpp
  shell/owner_check.hpp
  shell/platform_color.cpp shell/platform_color.hpp
  shell/qt_translations.cpp shell/qt_translations.hpp
  shell/screen_room.cpp shell/screen_room.hpp)
list(APPEND VIEW_FILES
  shell/AboutDialog.qml
  shell/Main.qml
  shell/MainView.qml
  shell/RootView.qml
  shell/SettingsWindow.qml
  shell/WindowMenus.qml)
