# The federation area: its view model (C++) and its screen (QML).
list(APPEND KIT_SOURCES
  federation/federation_model.cpp federation/federation_model.hpp)
list(APPEND VIEW_FILES
  federation/FederationView.qml)
