# The session area: its view models (C++) and its views (QML).
list(APPEND KIT_SOURCES
  session/app_appearance.cpp session/app_appearance.hpp
  session/chat_event.hpp
  session/friendly_message.cpp session/friendly_message.hpp
  session/push_handover.cpp session/push_handover.hpp
  session/revocation_queue.cpp session/revocation_queue.hpp
  session/session_live.cpp
  session/session_model.cpp session/session_model.hpp
  session/session_restore.cpp
  session/session_signin.cpp
  session/signin_platform.hpp
  session/ws_bridge.cpp session/ws_bridge.hpp)
list(APPEND VIEW_FILES
  session/LockView.qml
  session/VerbindungGestoertView.qml)
