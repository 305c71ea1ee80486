import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// The notice for a file no program opens: it names the file as plain text
// and offers "Speichern unter…", which saves a copy through Qt's own dialog.
// Saves a picture of it into TAVRIN_SHEET_SCREENSHOTS when that is set.
TestCase {
    id: testCase
    name: "NoProgramDialog"
    when: windowShown
    visible: true
    width: 640
    height: 480

    SaveDialogSteps {
        id: steps
        testCase: testCase
    }

    Component {
        id: noticeComponent
        NoProgramDialog {}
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

    // The notice names the file as plain text; "Speichern unter…" opens the
    // save dialog in German, in the download folder, the name filled in;
    // the copy lands where the user chose, with the same bytes, and a notice
    // says where. A name typed without its extension gets it.
    function test_namesTheFileAndSavesACopy_data() {
        return [
            { tag: "offered name", typed: "", folder: "", saved: "Angebot.xyz" },
            { tag: "typed without extension", typed: "Kopie", folder: "", saved: "Kopie.xyz" },
            { tag: "another folder", typed: "", folder: "Belege", saved: "Angebot.xyz" },
        ]
    }
    function test_namesTheFileAndSavesACopy(data) {
        const downloads = String(DialogFolder.forSaving())
        const bytes = "%PDF-1.4 " + data.tag
        const source = ChatFixture.writeTempFile("Angebot.xyz", bytes)
        const folder = data.folder.length > 0 ? downloads + "/" + data.folder : downloads
        verify(ChatFixture.makeFolder(folder))
        const notice = createTemporaryObject(noticeComponent, testCase)
        const hostile = "<b>Angebot</b>.xyz"
        notice.show(source, hostile)
        const dialog = part(notice, "keinProgramm")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Kein Programm gefunden")
        const text = part(notice, "keinProgrammText")
        compare(text.textFormat, Text.PlainText)
        verify(text.text.indexOf("„" + hostile + "“") > 0)
        compare(part(notice, "keinProgrammSpeichern").text, "Speichern unter…")
        snap("no_program_dialog")

        // The opener hands the file's own (safe) name; the notice's text is
        // not what the field offers.
        notice.show(source, "Angebot.xyz")
        mouseClick(part(notice, "keinProgrammSpeichern"))
        tryCompare(dialog, "visible", false)
        const saveDialog = part(notice, "keinProgrammSpeichernDialog")
        tryVerify(() => saveDialog.visible)
        compare(saveDialog.fileMode, FileDialog.SaveFile)
        compare(saveDialog.title, "Speichern unter…")
        compare(String(saveDialog.currentFolder), downloads)
        tryCompare(steps.nameField(saveDialog), "text", "Angebot.xyz")
        verify(steps.label("Dateiname"), "the name field is labelled in German")
        verify(steps.button("Speichern"))
        verify(steps.button("Abbrechen"))
        snap("save_dialog")

        steps.save(saveDialog, data.typed, data.folder.length > 0 ? folder : "")
        const saved = part(notice, "keinProgrammSpeichernDialogHinweis")
        tryCompare(saved, "opened", true)
        compare(saved.title, "Gespeichert")
        const target = folder + "/" + data.saved
        compare(part(saved, "hinweisText").text,
                "„" + data.saved + "“ ist gespeichert im Ordner „" + folder.replace("file://", "") + "“.")
        compare(ChatFixture.bytesOf(target), ChatFixture.bytesOf(source))
        verify(ChatFixture.bytesOf(target).length > 0)
        snap("saved_notice")
        saved.close()
        tryCompare(saved, "visible", false)
    }

    // Qt's dialog, opened again, moved to the folder of the last copy as it
    // misread it: the working directory. Each save starts in the download
    // folder.
    function test_eachSaveStartsInTheDownloadFolder() {
        const downloads = String(DialogFolder.forSaving())
        const source = ChatFixture.writeTempFile("Brief.txt", "Hallo")
        const notice = createTemporaryObject(noticeComponent, testCase)
        for (const name of ["Eins", "Zwei"]) {
            notice.show(source, "Brief.txt")
            tryCompare(part(notice, "keinProgramm"), "opened", true)
            mouseClick(part(notice, "keinProgrammSpeichern"))
            const saveDialog = part(notice, "keinProgrammSpeichernDialog")
            tryVerify(() => saveDialog.visible)
            compare(String(saveDialog.currentFolder), downloads)
            tryCompare(steps.nameField(saveDialog), "text", "Brief.txt")
            steps.save(saveDialog, name, "")
            const saved = part(notice, "keinProgrammSpeichernDialogHinweis")
            tryCompare(saved, "opened", true)
            compare(ChatFixture.bytesOf(downloads + "/" + name + ".txt"), ChatFixture.bytesOf(source))
            saved.close()
            tryCompare(saved, "visible", false)
        }
    }

    function test_closingSavesNothing() {
        const notice = createTemporaryObject(noticeComponent, testCase)
        notice.show(ChatFixture.writeTempFile("x.xyz", "x"), "x.xyz")
        const dialog = part(notice, "keinProgramm")
        tryCompare(dialog, "opened", true)
        mouseClick(part(notice, "keinProgrammSchliessen"))
        tryCompare(dialog, "visible", false)
        compare(findChild(notice, "keinProgrammSpeichernDialog"), null)
    }
    Component {
        id: appWindowComponent
        ApplicationWindow {
            width: 640
            height: 480
            visible: true
            property alias saveAs: saveAs
            SaveAsDialog {
                id: saveAs
            }
        }
    }

    // In the application the dialog sits in an application window's overlay,
    // outside its content item: the name is offered there too.
    function test_anApplicationWindowsDialogOffersTheName() {
        const window = createTemporaryObject(appWindowComponent, testCase)
        tryVerify(() => window.active || window.visible)
        window.saveAs.open(ChatFixture.writeTempFile("Angebot.xyz", "x"), "Angebot.xyz")
        const dialog = findChild(window.saveAs, "speichernUnterDialog")
        verify(dialog, "no save dialog")
        tryVerify(() => dialog.visible)
        tryVerify(() => steps.nameField(dialog) !== null)
        tryCompare(steps.nameField(dialog), "text", "Angebot.xyz")
        dialog.close()
    }
}
