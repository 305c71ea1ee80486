import QtQuick

// Drives "Speichern unter…" as a user does, through Qt's own save dialog:
// what it shows, a name typed into its field, a folder chosen, its
// "Speichern" button pressed.
QtObject {
    required property var testCase

    function itemWith(item, test) {
        if (!item) return null
        if (test(item)) return item
        const children = item.children
        for (let i = 0; children && i < children.length; ++i) {
            const found = itemWith(children[i], test)
            if (found) return found
        }
        return null
    }
    function root() {
        return testCase.Window.window.contentItem
    }
    function button(text) {
        return itemWith(root(), i => i.text === text && i.clicked !== undefined && i.visible)
    }
    function label(text) {
        return itemWith(root(), i => i.text === text && i.visible)
    }
    function nameField(dialog) {
        return dialog.part("fileNameTextField")
    }

    // Types `name` in place of the offered one (none: keeps it), moves to
    // `folder` (none: stays), and presses "Speichern".
    function save(dialog, name, folder) {
        const field = nameField(dialog)
        testCase.verify(field, "no name field")
        if (name.length > 0) {
            testCase.mouseClick(field)
            // The click lands in a popup that takes the focus only when active.
            field.forceActiveFocus()
            testCase.tryVerify(() => field.activeFocus)
            field.selectAll()
            for (const c of name)
                testCase.keyClick(c)
            testCase.compare(field.text, name)
        }
        if (folder !== undefined && folder.toString().length > 0) {
            dialog.currentFolder = folder
            testCase.wait(50)
        }
        const speichern = button("Speichern")
        testCase.verify(speichern, "no Speichern button")
        testCase.mouseClick(speichern)
    }
}
