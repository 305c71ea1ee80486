import QtQuick

// The tick of an own message: "sent", "delivered", "read"; "pending" while
// the server has not confirmed it, "failed" when sending failed; nothing for
// "none".
Item {
    id: tick
    property string mark: "none"
    // The colour the filled read mark's check is cut out in.
    property color cutOutColor: ChatStyle.accent

    readonly property color quiet: ChatStyle.softOnAccent

    implicitWidth: mark === "none" ? 0 : 12
    implicitHeight: 12
    Accessible.role: Accessible.Graphic
    Accessible.name: spokenName(mark)

    // Switches rather than object literals: a reused timeline row changes its
    // mark often, and each literal would be a new script object.
    function spokenName(mark) {
        switch (mark) {
        case "sent": return "gesendet"
        case "delivered": return "zugestellt"
        case "read": return "gelesen"
        case "pending": return "wird gesendet"
        case "failed": return "nicht gesendet"
        default: return ""
        }
    }
    function glyph(mark) {
        switch (mark) {
        case "sent":
        case "delivered":
        case "read": return "✓"
        case "pending": return "◷"
        case "failed": return "!"
        default: return ""
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: tick.mark === "delivered" || tick.mark === "read" || tick.mark === "failed"
        radius: width / 2
        color: tick.mark === "read" ? ChatStyle.readTick
                                    : tick.mark === "failed" ? ChatStyle.failure : "transparent"
        border.width: tick.mark === "delivered" ? 1 : 0
        border.color: tick.quiet
    }
    PlainText {
        anchors.centerIn: parent
        visible: tick.mark !== "none"
        text: tick.glyph(tick.mark)
        font.pixelSize: tick.mark === "sent" || tick.mark === "pending" ? 12 : 9
        font.bold: tick.mark === "read" || tick.mark === "failed"
        color: tick.mark === "read" ? tick.cutOutColor : tick.mark === "failed" ? ChatStyle.white : tick.quiet
    }
}
