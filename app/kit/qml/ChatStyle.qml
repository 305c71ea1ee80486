pragma Singleton
import QtQuick

// Colours and text sizes shared by the chat pane's parts.
QtObject {
    readonly property color accent: "#2f6fde"
    readonly property color primary: "#1d1d1f"
    readonly property color secondary: "#6e6e73"
    readonly property color orange: "#f08a00"
    readonly property color failure: "#d93025"
    // The read tick: sRGB 0.42, 0.92, 1.0.
    readonly property color readTick: Qt.rgba(0.42, 0.92, 1.0, 1.0)
    readonly property color white: "#ffffff"
    readonly property color textBackground: "#ffffff"

    readonly property int body: 14
    readonly property int callout: 13
    readonly property int caption: 12
    readonly property int caption2: 11
    readonly property int headline: 14
    readonly property int title3: 17
    readonly property int title2: 20

    // Takes a colour value, not a colour name.
    function withAlpha(colour, alpha) {
        return Qt.rgba(colour.r, colour.g, colour.b, colour.a * alpha)
    }
}
