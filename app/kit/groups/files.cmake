# The sheets that create, find and manage conversations: group information and
# adding members, message search, new chat, the activity feed and channels.
list(APPEND KIT_SOURCES
  groups/activity_model.cpp groups/activity_model.hpp
  groups/channels_model.cpp groups/channels_model.hpp
  groups/group_info_model.cpp groups/group_info_model.hpp
  groups/new_chat_model.cpp groups/new_chat_model.hpp
  groups/record_list.cpp groups/record_list.hpp
  groups/search_model.cpp groups/search_model.hpp
  groups/sheet_model.cpp groups/sheet_model.hpp
  groups/sheet_text.cpp groups/sheet_text.hpp
  groups/user_picker_model.cpp groups/user_picker_model.hpp)
list(APPEND VIEW_FILES
  groups/ActivityView.qml
  groups/AddParticipantSheet.qml
  groups/ChannelsView.qml
  groups/ConfirmDialog.qml
  groups/EmptyListState.qml
  groups/GroupInfoView.qml
  groups/GroupSheets.qml
  groups/MemberRow.qml
  groups/NewChatView.qml
  groups/SearchView.qml
  groups/SheetErrorText.qml
  groups/SheetHeader.qml)
