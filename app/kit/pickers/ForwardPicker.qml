import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The sheet that forwards one message: the user's conversations in the
// server's order; a tap forwards into that conversation, "Weitergeleitet"
// confirms and the sheet closes by itself shortly after.
SheetPopup {
    id: sheet

    required property var session
    required property var messageId

    readonly property alias model: forwardModel

    width: 360
    height: 420

    ForwardModel {
        id: forwardModel
        session: sheet.session
        messageId: sheet.messageId
        onCloseRequested: sheet.close()
    }

    onOpened: forwardModel.load()

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 6
            PlainText {
                text: "↪"
                font.pixelSize: ChatStyle.headline
                font.bold: true
                color: ChatStyle.primary
            }
            PlainText {
                text: "Weiterleiten an…"
                font.pixelSize: ChatStyle.headline
                font.bold: true
                color: ChatStyle.primary
            }
            Item { Layout.fillWidth: true }
            PlainButton {
                objectName: "forwardCancel"
                text: "Abbrechen"
                onClicked: sheet.close()
            }
        }

        PlainText {
            objectName: "forwardError"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 6
            visible: forwardModel.hasErrorMessage
            text: forwardModel.errorMessage
            wrapMode: Text.Wrap
            font.pixelSize: ChatStyle.callout
            color: ChatStyle.failure
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: forwardModel.done

            Row {
                objectName: "forwardDone"
                anchors.centerIn: parent
                spacing: 6
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    radius: 9
                    color: "#34c759"
                    PlainText {
                        anchors.centerIn: parent
                        text: "✓"
                        font.pixelSize: 12
                        font.bold: true
                        color: "white"
                    }
                }
                PlainText {
                    text: "Weitergeleitet"
                    font.pixelSize: ChatStyle.body
                    color: "#34c759"
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !forwardModel.done
            clip: true

            ListView {
                id: targets
                objectName: "forwardTargets"
                anchors.fill: parent
                model: forwardModel.conversations
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }

                delegate: PlainItemDelegate {
                    required property var modelData
                    objectName: "target_" + modelData.id
                    width: targets.width
                    enabled: !forwardModel.sending
                    text: modelData.title
                    font.pixelSize: ChatStyle.body
                    onClicked: forwardModel.forward(modelData.threadId)
                }
            }

            BusyIndicator {
                objectName: "forwardSpinner"
                anchors.centerIn: parent
                visible: forwardModel.isLoading
                running: visible
            }
        }
    }
}
