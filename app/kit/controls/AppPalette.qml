pragma Singleton
import QtQuick

// The application's colours, light or dark, with the server's tint as the
// accent. The root view sets `dark` and `tint` from the appearance setting and
// the server; every view takes its colours from here.
QtObject {
    // Inputs, set by the root view.
    property bool dark: false
    property color tint: defaultTint
    readonly property color defaultTint: "#2f6fde"

    readonly property color accent: tint
    readonly property color textOnAccent: "#ffffff"
    readonly property color window: dark ? "#1e1e1e" : "#ececec"
    // Lists, the chat pane and text fields.
    readonly property color surface: dark ? "#1c1c1e" : "#ffffff"
    readonly property color alternateSurface: dark ? "#2c2c2e" : "#f5f5f5"
    // Bars above lists and panes.
    readonly property color bar: dark ? "#2a2a2c" : "#f6f6f7"
    readonly property color control: dark ? "#3a3a3c" : "#ffffff"
    readonly property color primary: dark ? "#f2f2f7" : "#1d1d1f"
    readonly property color secondary: dark ? "#98989f" : "#6e6e73"
    readonly property color separator: dark ? "#48484a" : "#c7c7cc"
    readonly property color midlight: dark ? "#3a3a3c" : "#e5e5ea"
    readonly property color shade: dark ? "#aeaeb2" : "#8e8e93"
    readonly property color green: dark ? "#30d158" : "#34c759"
    readonly property color onlineText: dark ? "#30d158" : "#1f9d3a"
    readonly property color red: dark ? "#ff453a" : "#ff3b30"
    readonly property color orange: dark ? "#ff9f0a" : "#ff9500"
    // The read tick: sRGB 0.42, 0.92, 1.0.
    readonly property color readTick: Qt.rgba(0.42, 0.92, 1.0, 1.0)
    // A selected row, a pressed row, a floating button.
    readonly property color selection: Qt.rgba(accent.r, accent.g, accent.b, dark ? 0.32 : 0.16)
    readonly property color pressed: dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
    readonly property color floating: dark ? Qt.rgba(0.23, 0.23, 0.24, 0.92)
                                           : Qt.rgba(0.97, 0.97, 0.98, 0.92)
}
