pragma Singleton
import QtQuick

// The text sizes of the screens, one per text style, and the dimmed colour of
// secondary text.
QtObject {
    readonly property int largeTitle: 26
    readonly property int title2: 17
    readonly property int title3: 15
    readonly property int body: 13
    readonly property int callout: 12
    readonly property int footnote: 10

    readonly property color red: AppPalette.red
    readonly property color orange: AppPalette.orange

    function secondary(color) {
        return Qt.rgba(color.r, color.g, color.b, 0.6)
    }
}
