# The secure chat area: its view models (C++) and its views (QML).
list(APPEND KIT_SOURCES
  secure/e2e_ablage.cpp secure/e2e_ablage.hpp
  secure/e2e_chat_service.cpp secure/e2e_chat_service.hpp
  secure/e2e_konto.cpp
  secure/e2e_krypto_stand.cpp secure/e2e_krypto_stand.hpp
  secure/e2e_namen.cpp secure/e2e_namen.hpp
  secure/e2e_verlauf.cpp secure/e2e_verlauf.hpp
  secure/e2e_verlauf_schreiber.cpp secure/e2e_verlauf_schreiber.hpp
  secure/e2e_verlauf_dienst.cpp)
list(APPEND KIT_SOURCES
  secure/safety_number_model.cpp secure/safety_number_model.hpp)
list(APPEND VIEW_FILES
  secure/SafetyNumberSheet.qml)
list(APPEND KIT_SOURCES
  secure/e2e_ablegen.cpp secure/e2e_ablegen.hpp
  secure/e2e_empfang.cpp secure/e2e_empfang.hpp
  secure/e2e_senden.cpp secure/e2e_senden.hpp
  secure/e2e_senden_dienst.cpp)
list(APPEND KIT_SOURCES secure/e2e_dateiname.cpp secure/e2e_dateiname.hpp)
list(APPEND KIT_SOURCES secure/e2e_dateien_senden.cpp)
list(APPEND KIT_SOURCES secure/e2e_durchgang.cpp secure/e2e_durchgang.hpp)
list(APPEND KIT_SOURCES secure/e2e_anmeldung.cpp secure/e2e_anmeldung.hpp)
list(APPEND KIT_SOURCES
  secure/ende_im_blick.cpp secure/ende_im_blick.hpp
  secure/secure_chat_model.cpp secure/secure_chat_model.hpp)
list(APPEND VIEW_FILES
  secure/SecureBubble.qml
  secure/SecureChatSheet.qml
  secure/SecureChatView.qml
  secure/SecureComposer.qml)
