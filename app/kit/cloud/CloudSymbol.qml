import QtQuick

// The one mapping from the symbol names the cloud and schedule screens use to
// the glyphs drawn for them.
Text {
    id: symbol

    property string name

    readonly property var glyphs: ({
        "photo": "🖼️", "film": "🎞️", "waveform": "🎵", "doc.richtext": "📕", "doc": "📄",
        "folder": "📁", "folder.fill": "📁", "icloud.fill": "☁️", "icloud.slash": "🚫",
        "magnifyingglass": "🔍", "xmark.circle.fill": "✖", "chevron.right": "›",
        "exclamationmark.triangle": "⚠️", "exclamationmark.shield": "⚠️",
        "paperclip": "📎", "clock": "🕒", "calendar.badge.clock": "📅", "ellipsis": "⋯",
        "pencil": "✏️", "trash": "🗑️"
    })

    text: glyphs[name] || "📄"
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
