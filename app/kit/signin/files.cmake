# The signin area: its view models (C++) and its views (QML).
list(APPEND KIT_SOURCES
  signin/qr_code_item.cpp signin/qr_code_item.hpp
  signin/sign_in_text.cpp signin/sign_in_text.hpp)
list(APPEND VIEW_FILES
  signin/FreigabeAnsicht.qml
  signin/LoginView.qml
  signin/QrBild.qml)
