# Controls and text styles every area shares (QML only).
list(APPEND VIEW_FILES
  controls/AppPalette.qml
  controls/AppPane.qml
  controls/BorderedButton.qml
  controls/ContextMenuArea.qml
  controls/NameText.qml
  controls/PlainButton.qml
  controls/PlainItemDelegate.qml
  controls/PlainLabel.qml
  controls/PlainMenuItem.qml
  controls/PlainText.qml
  controls/ProminentButton.qml
  controls/RoundedTextField.qml
  controls/SheetOnDemand.qml
  controls/SheetPopup.qml
  controls/SymbolButton.qml
  controls/SymbolIcon.qml
  controls/TextStyles.qml)
list(APPEND VIEW_SINGLETONS controls/AppPalette.qml controls/TextStyles.qml)
