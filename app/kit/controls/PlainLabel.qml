import QtQuick
import QtQuick.Controls

// A label drawn as it is, never as markup (see PlainText).
Label {
    textFormat: Text.PlainText
}
