# The conversations area: its view models (C++) and its views (QML).
list(APPEND KIT_SOURCES
  conversations/attachment_preview_lookups.cpp conversations/attachment_preview_lookups.hpp
  conversations/conversation_list_model.cpp conversations/conversation_list_model.hpp
  conversations/conversation_preview.cpp conversations/conversation_preview.hpp
  conversations/list_time.cpp conversations/list_time.hpp)
list(APPEND VIEW_FILES
  conversations/ConversationAvatar.qml
  conversations/ConversationListView.qml
  conversations/ConversationRow.qml)
