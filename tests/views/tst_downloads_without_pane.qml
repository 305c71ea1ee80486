import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// A download the user started in a chat may end after its pane is gone (the
// list alone): the main window says that it failed, or asks before a file
// that can start a program, as the pane would have. Saves pictures of both
// into TAVRIN_SHEET_SCREENSHOTS when that is set.
TestCase {
    id: testCase
    name: "DownloadsWithoutPane"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component {
        id: paneOpener
        AttachmentOpener {}
    }

    function make(file, properties) {
        const component = Qt.createComponent("qrc:/Tavrin/Views/" + file)
        if (component.status !== Component.Ready)
            skip("the main view cannot be made in this build")
        properties.width = testCase.width
        properties.height = testCase.height
        return createTemporaryObject(component, testCase, properties)
    }

    function test_whatADownloadSaysShowsInTheMainWindow_data() {
        return [
            {tag: "failed", name: "Fehlt.pdf", stored: false, dialog: "downloadFehlerOhnePane",
             text: "Anhang konnte nicht geladen werden."},
            {tag: "runs a program", name: "start.sh", stored: true, dialog: "programmWarnung",
             text: "„start.sh“ kann ein Programm starten. Nur öffnen, wenn du dem Absender "
                   + "vertraust."}
        ]
    }

    function test_whatADownloadSaysShowsInTheMainWindow(data) {
        const session = ChatFixture.open()
        ChatFixture.addAttachment("direct", "ben", data.name, "application/octet-stream",
                                  data.name, false, data.stored)
        const main = make("MainView.qml", {session: session})
        const pane = createTemporaryObject(paneOpener, testCase, {session: session})
        // The pane goes while the download still runs.
        ChatFixture.delayNextDownload("/files/" + data.name, 300)
        pane.open({fileUrl: "/files/" + data.name, mimeType: "application/octet-stream",
                   originalName: data.name})
        pane.destroy()
        let dialog = null
        tryVerify(() => {
            dialog = findChild(main, data.dialog)
            return dialog !== null && dialog.opened
        }, 10000)
        const said = []
        for (let i = 0; i < dialog.contentItem.children.length; ++i)
            said.push(dialog.contentItem.children[i].text)
        verify(said.indexOf(data.text) >= 0, "the dialog says: " + said.join(" / "))
        const folder = ChatFixture.screenshotFolder()
        if (folder.length > 0) {
            wait(50)
            grabImage(testCase).save(folder + "/download-ohne-pane-" + data.name + ".png")
        }
        dialog.close()
    }
}
