import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// A pane whose controls take their colours from the one palette of the
// application (light or dark, and the server's tint); every window's content
// sits in one.
Pane {
    id: pane
    padding: 0

    palette.window: AppPalette.window
    palette.windowText: AppPalette.primary
    palette.base: AppPalette.surface
    palette.alternateBase: AppPalette.alternateSurface
    palette.text: AppPalette.primary
    palette.button: AppPalette.control
    palette.buttonText: AppPalette.primary
    palette.light: AppPalette.control
    palette.midlight: AppPalette.midlight
    palette.mid: AppPalette.separator
    palette.dark: AppPalette.shade
    palette.shadow: "#000000"
    palette.highlight: AppPalette.accent
    palette.highlightedText: AppPalette.textOnAccent
    palette.toolTipBase: AppPalette.control
    palette.toolTipText: AppPalette.primary

    // The placeholder colour is set from script: as a grouped property it is
    // now and then checked against an older revision of the palette type
    // ("not available due to component versioning").
    function applyPlaceholderColour() {
        palette.placeholderText = AppPalette.secondary
    }
    Component.onCompleted: applyPlaceholderColour()
    Connections {
        target: AppPalette
        function onSecondaryChanged() {
            pane.applyPlaceholderColour()
        }
    }
}
