pragma Singleton
import QtQuick

// Colours (after the application's palette) and text sizes shared by the
// chat pane's parts.
QtObject {
    readonly property color accent: AppPalette.accent
    readonly property color primary: AppPalette.primary
    readonly property color secondary: AppPalette.secondary
    readonly property color orange: AppPalette.orange
    readonly property color failure: AppPalette.red
    readonly property color readTick: AppPalette.readTick
    readonly property color white: AppPalette.textOnAccent
    readonly property color textBackground: AppPalette.surface

    // The screens' text sizes, and the two caption sizes and the headline
    // that only the chat uses.
    readonly property int body: TextStyles.body
    readonly property int callout: TextStyles.callout
    readonly property int caption: TextStyles.callout - 1
    readonly property int caption2: TextStyles.footnote
    readonly property int headline: TextStyles.body
    readonly property int title3: TextStyles.title3
    readonly property int title2: TextStyles.title2

    // The message bubbles' tints, made once here rather than in each row a
    // scrolling timeline hands another message.
    readonly property color otherBubble: withAlpha(secondary, 0.14)
    readonly property color quietOnAccent: withAlpha(white, 0.75)
    // The tints of the bubbles' parts, made once for the same reason.
    readonly property color faintOnAccent: withAlpha(white, 0.7)
    readonly property color softOnAccent: withAlpha(white, 0.8)
    readonly property color captionOnAccent: withAlpha(white, 0.85)
    readonly property color strongOnAccent: withAlpha(white, 0.9)
    readonly property color fileOnAccent: withAlpha(white, 0.18)
    readonly property color fileOnOther: withAlpha(secondary, 0.12)
    readonly property color ownReaction: withAlpha(accent, 0.35)
    readonly property color otherReaction: withAlpha(secondary, 0.15)

    // Takes a colour value, not a colour name.
    function withAlpha(colour, alpha) {
        return Qt.rgba(colour.r, colour.g, colour.b, colour.a * alpha)
    }
}
