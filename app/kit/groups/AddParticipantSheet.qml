import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// Picks one person to add to a group: the server's users without the current
// members, filtered as the user types. A pick reports the id and closes.
SheetPopup {
    id: sheet

    required property var session
    required property var excludedIds

    readonly property alias model: pickerModel

    signal picked(var userId)

    width: 360
    height: 420

    AddParticipantModel {
        id: pickerModel
        session: sheet.session
        excludedIds: sheet.excludedIds
    }

    Component.onCompleted: pickerModel.load()

    contentItem: ColumnLayout {
        spacing: 0

        SheetHeader {
            title: "Hinzufügen"
            closeText: "Abbrechen"
            onCloseClicked: sheet.close()
        }
        RoundedTextField {
            objectName: "addSearch"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 6
            placeholderText: "Suchen…"
            onTextEdited: pickerModel.searchText = text
        }
        SheetErrorText {
            objectName: "addError"
            text: pickerModel.errorMessage
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            ListView {
                id: users
                objectName: "addUsers"
                anchors.fill: parent
                model: pickerModel.filteredUsers
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: PlainItemDelegate {
                    objectName: "addUser_" + model.id
                    width: users.width
                    text: model.name
                    font.pixelSize: ChatStyle.body
                    onClicked: {
                        sheet.picked(model.id)
                        sheet.close()
                    }
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: pickerModel.isLoading
                running: visible
            }
        }
    }
}
