import QtQuick
import QtQuick.Layouts
import Tavrin.Kit

// The card a bubble shows for a shared cloud item: picture or symbol, name,
// kind and size, "Vorschau laden", the end-to-end warning and the share's
// expiry. It keeps no state and loads nothing: the bubble passes the card,
// the thumbnail once loaded, and what loads it.
Rectangle {
    id: card

    // {itemType, name, size, hasThumbnail, expiresAt, …} (the message's cloudCard)
    required property var karte
    property bool verschluesselt: false
    property bool aufEigenerBlase: false
    // A QImage once loaded (possibly null when the bytes were no picture), or undefined.
    property var vorschau: undefined
    property bool kannVorschauLaden: false
    signal vorschauLaden()

    readonly property bool istOrdner: karte.itemType === "folder"
    readonly property color nebenFarbe: aufEigenerBlase ? ChatStyle.withAlpha(ChatStyle.white, 0.85)
                                                        : ChatStyle.secondary
    readonly property string ablauf: karte.expiresAt === undefined || karte.expiresAt === null
                                     ? "" : String(karte.expiresAt)

    objectName: "cloudCard"
    implicitWidth: Math.min(300, inhalt.implicitWidth + 20)
    implicitHeight: inhalt.implicitHeight + 20
    radius: 8
    color: aufEigenerBlase ? "transparent" : Qt.rgba(0.5, 0.5, 0.5, 0.12)
    border.width: 1
    border.color: aufEigenerBlase ? ChatStyle.withAlpha(ChatStyle.white, 0.45) : "transparent"

    ColumnLayout {
        id: inhalt
        x: 10
        y: 10
        width: card.width - 20
        spacing: 8

        RowLayout {
            spacing: 10
            Layout.fillWidth: true

            Item {
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                ThumbnailPicture {
                    id: bild
                    objectName: "cardPicture"
                    anchors.fill: parent
                    radius: 6
                    picture: card.vorschau === undefined ? null : card.vorschau
                }
                CloudSymbol {
                    objectName: "cardSymbol"
                    anchors.fill: parent
                    visible: !bild.hasPicture
                    name: card.istOrdner ? "folder.fill" : "icloud.fill"
                    font.pixelSize: ChatStyle.title2
                    color: card.aufEigenerBlase ? ChatStyle.white : ChatStyle.accent
                }
            }

            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    objectName: "cardName"
                    Layout.fillWidth: true
                    // The lines it shows at its final width: a layout keeps the
                    // height of the first, narrower pass otherwise (Qt 6.4).
                    Layout.preferredHeight: contentHeight
                    text: CloudTexts.neutralised(card.karte.name || "")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: ChatStyle.callout
                    color: card.aufEigenerBlase ? ChatStyle.white : ChatStyle.primary
                }
                Text {
                    objectName: "cardKind"
                    Layout.fillWidth: true
                    text: (card.istOrdner ? "Ordner in der File-Cloud" : "Datei in der File-Cloud")
                          + (card.karte.itemType === "file" && card.karte.size !== undefined
                             && card.karte.size !== null
                             ? " · " + ByteCount.text(card.karte.size) : "")
                    textFormat: Text.PlainText
                    font.pixelSize: ChatStyle.caption2
                    color: card.nebenFarbe
                }
            }
        }

        PlainButton {
            objectName: "vorschauLaden"
            visible: card.karte.hasThumbnail === true && card.vorschau === undefined
                     && card.kannVorschauLaden
            text: "Vorschau laden"
            font.pixelSize: ChatStyle.caption
            textColor: card.aufEigenerBlase ? ChatStyle.white : ChatStyle.accent
            onClicked: card.vorschauLaden()
        }

        PlainText {
            objectName: "cardE2eWarnung"
            visible: card.verschluesselt
            Layout.fillWidth: true
            text: "⚠️ Dieser Verweis ist nicht Ende-zu-Ende-verschlüsselt"
            wrapMode: Text.Wrap
            font.pixelSize: ChatStyle.caption2
            color: ChatStyle.orange
        }

        Text {
            objectName: "cardAblauf"
            visible: card.ablauf.length > 0
            Layout.fillWidth: true
            text: "Freigabe läuft ab: " + CloudTexts.neutralised(card.ablauf)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: ChatStyle.caption2
            color: card.nebenFarbe
        }
    }
}
