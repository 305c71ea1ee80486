import QtQuick
import QtQuick.Controls

// The context menu of a message, built from the entries its view model gives
// for it (a submenu for an entry with entries of its own, a separator for
// "separator"). Choosing an entry reports the message, the action's name and,
// for a reaction, its emoji; the owner carries it out.
Menu {
    id: root

    // The message the menu was opened for (its row's values).
    property var target: ({})

    signal chosen(var message, string action, string emoji)

    // Opens the menu for `message` with `entries` at `point` of `item` (where
    // the click was), or at the pointer; no entries, no menu.
    function show(message, entries, item, point) {
        if (!entries || entries.length === 0) return
        target = message
        clearEntries()
        fill(root, entries)
        if (!item || !point) {
            popup()
            return
        }
        // Measured with these entries: the list lays new entries out only
        // later. Where there is no room below (or to the right) the menu
        // opens upwards (or to the left) of the click; left to the style it
        // is only pushed in from the edge, over the message.
        contentItem.forceLayout()
        const scene = item.mapToItem(null, point.x, point.y)
        const fitsBelow = scene.y + implicitHeight <= item.Window.height
        const fitsRight = scene.x + implicitWidth <= item.Window.width
        popup(item, fitsRight ? point.x : point.x - implicitWidth,
              fitsBelow ? point.y : point.y - implicitHeight)
    }

    function clearEntries() {
        for (let i = count - 1; i >= 0; --i) {
            const sub = menuAt(i)
            if (sub) {
                takeMenu(i)
                sub.destroy()
            } else {
                takeItem(i).destroy()
            }
        }
    }

    function fill(into, entries) {
        for (const entry of entries) {
            if (entry.action === "separator") {
                into.addItem(separatorPart.createObject(into.contentItem))
            } else if (entry.entries.length > 0) {
                const sub = submenuPart.createObject(into, { title: entry.text,
                                                             objectName: entry.action + "Menu" })
                fill(sub, entry.entries)
                into.addMenu(sub)
            } else {
                into.addItem(entryPart.createObject(into.contentItem, { text: entry.text,
                                                            actionName: entry.action,
                                                            emoji: entry.emoji,
                                                            destructive: entry.destructive,
                                                            objectName: entry.action }))
            }
        }
    }

    Component {
        id: entryPart
        PlainMenuItem {
            // MenuItem already owns a final `action` (and a `menu`)
            property string actionName
            property string emoji
            property bool destructive: false
            Component.onCompleted: if (destructive) palette.windowText = ChatStyle.failure
            onTriggered: root.chosen(root.target, actionName, emoji)
        }
    }
    Component {
        id: submenuPart
        Menu {}
    }
    Component {
        id: separatorPart
        MenuSeparator {}
    }
}
