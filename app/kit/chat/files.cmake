# The chat area: its view models (C++) and its views (QML).
list(APPEND KIT_SOURCES
  chat/chat_dates.cpp chat/chat_dates.hpp
  chat/chat_model.cpp chat/chat_model.hpp
  chat/chat_model_actions.cpp
  chat/chat_model_cloud.cpp
  chat/chat_model_live.cpp
  chat/chat_model_schedule.cpp chat/chat_model_uploads.cpp
  chat/chat_model_ticks.cpp
  chat/chat_sheets.cpp chat/chat_sheets.hpp
  chat/chat_timeline.cpp chat/chat_timeline.hpp
  chat/chat_values.cpp chat/chat_values.hpp
  chat/media_rules.cpp chat/media_rules.hpp
  chat/message_changes.cpp chat/message_changes.hpp
  chat/message_list.cpp chat/message_list.hpp
  chat/message_menu.cpp chat/message_menu.hpp
  chat/message_record.hpp
  chat/read_ticks.cpp chat/read_ticks.hpp
  chat/schedule_texts.cpp chat/schedule_texts.hpp
  chat/server_dates.cpp chat/server_dates.hpp
  chat/text_clipboard.cpp chat/text_clipboard.hpp
  chat/thread_model.cpp chat/thread_model.hpp)
list(APPEND VIEW_FILES
  chat/ChatComposer.qml
  chat/ChatContextBanner.qml
  chat/ChatErrorBanner.qml
  chat/ChatLoadNotice.qml
  chat/ChatSheets.qml
  chat/ChatStyle.qml
  chat/ChatToolbar.qml
  chat/ChatUploadRow.qml
  chat/ChatView.qml
  chat/ChatVoiceRow.qml
  chat/DayDivider.qml
  chat/DeliveryMark.qml
  chat/MessageBubble.qml
  chat/MessageMenu.qml
  chat/PartnerInfoView.qml
  chat/ScrollDownButton.qml
  chat/SystemNotice.qml
  chat/ThreadView.qml
  chat/UnreadDivider.qml)
list(APPEND VIEW_SINGLETONS chat/ChatStyle.qml)
