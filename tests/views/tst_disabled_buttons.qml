import QtQuick
import QtTest
import Tavrin.Kit
import Tavrin.Views

// A disabled button stays readable: its label stands out from what lies
// under it by at least 3 : 1 (the contrast asked of controls), light and dark.
TestCase {
    id: testCase
    name: "DisabledButtons"
    when: windowShown
    visible: true
    width: 300
    height: 120

    Component { id: prominent; ProminentButton { text: "Chat starten" } }
    Component { id: bordered; BorderedButton { text: "Abbrechen" } }
    Component { id: plain; PlainButton { text: "Alle gelesen" } }

    function cleanup() { AppPalette.dark = false }

    function luminance(c) {
        const lin = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b)
    }
    function over(top, alpha, under) {
        return Qt.rgba(top.r * alpha + under.r * (1 - alpha), top.g * alpha + under.g * (1 - alpha),
                       top.b * alpha + under.b * (1 - alpha), 1)
    }
    function contrast(a, b) {
        const l1 = luminance(a), l2 = luminance(b)
        return (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05)
    }

    function test_theLabelStaysReadable_data() {
        const rows = []
        for (const dark of [false, true])
            for (const kind of ["prominent", "bordered", "plain"])
                rows.push({ tag: kind + (dark ? ", dark" : ", light"), kind: kind, dark: dark })
        return rows
    }
    function test_theLabelStaysReadable(data) {
        AppPalette.dark = data.dark
        const component = { prominent: prominent, bordered: bordered, plain: plain }[data.kind]
        const button = createTemporaryObject(component, testCase, { enabled: false })
        verify(button)
        // What the application's panes give every control.
        button.palette.button = AppPalette.control
        button.palette.buttonText = AppPalette.primary
        button.palette.highlight = AppPalette.accent
        const label = button.contentItem.color !== undefined ? button.contentItem
                                                             : button.contentItem.children[0]
        const back = button.background
        const under = back.color !== undefined
                      ? over(back.color, back.color.a * back.opacity, AppPalette.surface)
                      : AppPalette.surface
        const text = over(label.color, label.color.a * label.opacity, under)
        const ratio = contrast(text, under)
        verify(ratio >= 3, data.tag + ": " + ratio.toFixed(2))
    }
}
