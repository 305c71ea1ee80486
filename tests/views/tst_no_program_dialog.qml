import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// The notice for a file no program opens: it names the file as plain text
// and offers "Speichern unter…", whose dialog hands the copy to the opener.
// Saves a picture of it into TAVRIN_SHEET_SCREENSHOTS when that is set.
TestCase {
    id: testCase
    name: "NoProgramDialog"
    when: windowShown
    visible: true
    width: 640
    height: 480

    QtObject {
        id: fakeOpener
        property var copies: []
        function saveFolder() { return "file:///tmp" }
        function saveCopy(file, target) { copies.push([String(file), String(target)]) }
    }

    Component {
        id: noticeComponent
        NoProgramDialog {
            attachments: fakeOpener
        }
    }

    function part(root, name) {
        const found = findChild(root, name)
        verify(found, "no " + name)
        return found
    }

    function snap(name) {
        const folder = ChatFixture.screenshotFolder()
        if (folder.length === 0)
            return
        wait(50)
        grabImage(testCase).save(folder + "/" + name + ".png")
    }

    function test_namesTheFileAndSavesACopy() {
        fakeOpener.copies = []
        const notice = createTemporaryObject(noticeComponent, testCase)
        const hostile = "<b>Angebot</b>.xyz"
        notice.show("file:///privat/1/Angebot.xyz", hostile)
        const dialog = part(notice, "keinProgramm")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Kein Programm gefunden")
        const text = part(notice, "keinProgrammText")
        compare(text.textFormat, Text.PlainText)
        verify(text.text.indexOf("„" + hostile + "“") > 0)
        compare(part(notice, "keinProgrammSpeichern").text, "Speichern unter…")
        snap("no_program_dialog")

        mouseClick(part(notice, "keinProgrammSpeichern"))
        tryCompare(dialog, "visible", false)
        const saveDialog = part(notice, "keinProgrammSpeichernDialog")
        tryVerify(() => saveDialog.visible)
        compare(saveDialog.fileMode, FileDialog.SaveFile)
        compare(saveDialog.title, "Speichern unter…")
        saveDialog.selectedFile = "file:///tmp/Kopie.xyz"
        saveDialog.accepted()
        saveDialog.close()
        compare(fakeOpener.copies.length, 1)
        compare(fakeOpener.copies[0][0], "file:///privat/1/Angebot.xyz")
        compare(fakeOpener.copies[0][1], "file:///tmp/Kopie.xyz")
    }

    function test_closingSavesNothing() {
        fakeOpener.copies = []
        const notice = createTemporaryObject(noticeComponent, testCase)
        notice.show("file:///privat/1/x.xyz", "x.xyz")
        const dialog = part(notice, "keinProgramm")
        tryCompare(dialog, "opened", true)
        mouseClick(part(notice, "keinProgrammSchliessen"))
        tryCompare(dialog, "visible", false)
        compare(fakeOpener.copies.length, 0)
    }
}
