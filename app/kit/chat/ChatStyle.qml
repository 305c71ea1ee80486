pragma Singleton
import QtQuick

// Colours and text sizes shared by the chat pane's parts.
QtObject {
    readonly property color accent: "#2f6fde"
    readonly property color primary: "#1d1d1f"
    readonly property color secondary: "#6e6e73"
    readonly property color orange: TextStyles.orange
    readonly property color failure: TextStyles.red
    // The read tick: sRGB 0.42, 0.92, 1.0.
    readonly property color readTick: Qt.rgba(0.42, 0.92, 1.0, 1.0)
    readonly property color white: "#ffffff"
    readonly property color textBackground: "#ffffff"

    // The screens' text sizes, and the two caption sizes and the headline
    // that only the chat uses.
    readonly property int body: TextStyles.body
    readonly property int callout: TextStyles.callout
    readonly property int caption: TextStyles.callout - 1
    readonly property int caption2: TextStyles.footnote
    readonly property int headline: TextStyles.body
    readonly property int title3: TextStyles.title3
    readonly property int title2: TextStyles.title2

    // Takes a colour value, not a colour name.
    function withAlpha(colour, alpha) {
        return Qt.rgba(colour.r, colour.g, colour.b, colour.a * alpha)
    }
}
