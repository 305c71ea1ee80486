import QtQuick
import QtQuick.Layouts

// A sheet's error text: red, under its header, only while there is one.
PlainText {
    Layout.fillWidth: true
    Layout.leftMargin: 12
    Layout.rightMargin: 12
    Layout.bottomMargin: 4
    visible: text.length > 0
    wrapMode: Text.Wrap
    font.pixelSize: ChatStyle.callout
    color: ChatStyle.failure
}
