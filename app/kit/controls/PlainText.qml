import QtQuick

// Text drawn as it is. Names, titles and bodies come from servers and other
// users: read as markup, a tag would restyle a label or make every viewer load
// a picture from an address of the sender's choosing.
Text {
    textFormat: Text.PlainText
}
