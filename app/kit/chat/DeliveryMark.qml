import QtQuick

// The tick of an own message: "sent", "delivered", "read"; "pending" while
// the server has not confirmed it, "failed" when sending failed; nothing for
// "none".
Item {
    id: tick
    property string mark: "none"
    // The colour the filled read mark's check is cut out in.
    property color cutOutColor: ChatStyle.accent

    readonly property color quiet: ChatStyle.withAlpha(ChatStyle.white, 0.8)

    implicitWidth: mark === "none" ? 0 : 12
    implicitHeight: 12
    Accessible.role: Accessible.Graphic
    Accessible.name: ({ "sent": "gesendet", "delivered": "zugestellt", "read": "gelesen",
                        "pending": "wird gesendet", "failed": "nicht gesendet" })[mark] || ""

    Rectangle {
        anchors.fill: parent
        visible: tick.mark === "delivered" || tick.mark === "read" || tick.mark === "failed"
        radius: width / 2
        color: tick.mark === "read" ? ChatStyle.readTick
                                    : tick.mark === "failed" ? ChatStyle.failure : "transparent"
        border.width: tick.mark === "delivered" ? 1 : 0
        border.color: tick.quiet
    }
    Text {
        anchors.centerIn: parent
        visible: tick.mark !== "none"
        text: ({ "sent": "✓", "delivered": "✓", "read": "✓", "pending": "◷", "failed": "!" })[tick.mark] || ""
        font.pixelSize: tick.mark === "sent" || tick.mark === "pending" ? 12 : 9
        font.bold: tick.mark === "read" || tick.mark === "failed"
        color: tick.mark === "read" ? tick.cutOutColor : tick.mark === "failed" ? ChatStyle.white : tick.quiet
    }
}
