import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// A borderless button whose face is one drawn symbol: a glyph, optionally on a
// filled circle. `help` is its tooltip and accessible name.
AbstractButton {
    id: button
    property string glyph
    property bool filledCircle: false
    // An outlined circle around the glyph.
    property bool circled: false
    property color colour: ChatStyle.accent
    property int glyphSize: ChatStyle.title3
    property string help

    implicitWidth: filledCircle || circled ? glyphSize + 8 : Math.max(face.implicitWidth, 20) + 6
    implicitHeight: filledCircle || circled ? glyphSize + 8 : Math.max(face.implicitHeight, 20)
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    opacity: enabled ? (pressed ? 0.6 : 1.0) : 0.35
    Accessible.name: help
    // Pressed, the tip stays away until the pointer leaves: it would cover
    // what the button opens (a menu above it).
    property bool tipDismissed: false
    onPressedChanged: if (pressed) tipDismissed = true
    onHoveredChanged: if (!hovered) tipDismissed = false
    ToolTip.visible: help.length > 0 && hovered && !tipDismissed
    ToolTip.delay: 600
    ToolTip.text: help

    background: Rectangle {
        visible: button.filledCircle || button.circled
        radius: width / 2
        color: button.filledCircle ? button.colour : "transparent"
        border.width: button.circled ? 1.5 : 0
        border.color: button.colour
    }
    contentItem: PlainText {
        id: face
        text: button.glyph
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: button.filledCircle || button.circled ? button.glyphSize * 0.7
                                                              : button.glyphSize
        font.bold: button.filledCircle || button.circled
        // An icon, not text: never a colour emoji in place of the symbol.
        font.family: AppFontFamilies.symbols
        color: button.filledCircle ? AppPalette.textOnAccent : button.colour
    }
}
