import QtQuick
import QtQuick.Dialogs
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// The image viewer over a local file: the picture, the error text for a file
// that is none, zoom by double click and wheel, and closing.
TestCase {
    id: testCase
    name: "ImageViewer"
    when: windowShown
    visible: true
    width: 640
    height: 480

    Component {
        id: viewerComponent
        ImageViewer {
            width: 640
            height: 480
        }
    }

    SignalSpy {
        id: spy
    }

    SaveDialogSteps {
        id: steps
        testCase: testCase
    }

    function make(source) {
        const viewer = createTemporaryObject(viewerComponent, testCase, { source: source })
        verify(viewer)
        return viewer
    }

    function part(viewer, name) {
        const found = findChild(viewer, name)
        verify(found, "no " + name)
        return found
    }

    function test_pictureZoomsByDoubleClickAndWheel() {
        const viewer = make(Qt.resolvedUrl("bild.png"))
        tryCompare(viewer, "status", LocalPicture.Ready)
        verify(!part(viewer, "errorText").visible)
        verify(!part(viewer, "spinner").visible)
        compare(part(viewer, "picture").pictureSize, Qt.size(64, 48))
        verify(PointerInput.doubleClick(viewer, 320, 240))
        compare(viewer.zoom.zoom, 2.5)
        verify(PointerInput.doubleClick(viewer, 320, 240))
        compare(viewer.zoom.zoom, 1.0)
        mouseWheel(viewer, 320, 240, 0, 120)
        verify(viewer.zoom.zoom > 1.0)
        // The picture follows the zoom.
        tryCompare(part(viewer, "picture"), "scale", viewer.zoom.zoom)
    }

    // "Speichern unter…" opens the save dialog (loaded when first asked
    // for) with the picture's name; the copy has the file's own bytes and a
    // notice says where it went.
    function test_saveAsWritesACopyWhereTheUserChose() {
        const source = Qt.resolvedUrl("bild.png")
        const viewer = make(source)
        viewer.name = "Urlaub.png"
        tryCompare(viewer, "status", LocalPicture.Ready)
        const downloads = String(DialogFolder.forSaving())
        verify(ChatFixture.makeFolder(downloads))
        mouseClick(part(viewer, "saveAs"))
        const dialog = part(viewer, "saveDialog")
        tryVerify(() => dialog.visible)
        compare(dialog.fileMode, FileDialog.SaveFile)
        compare(dialog.title, "Speichern unter…")
        tryCompare(steps.nameField(dialog), "text", "Urlaub.png")
        // A desktop's own dialog reads the offered name from here alone.
        verify(String(dialog.selectedFile).endsWith("/Urlaub.png"), String(dialog.selectedFile))
        steps.save(dialog, "Strand", "")
        const notice = part(viewer, "saveDialogHinweis")
        tryCompare(notice, "opened", true)
        const target = downloads + "/Strand.png"
        compare(ChatFixture.bytesOf(target), ChatFixture.bytesOf(source))
        const copy = make(target)
        tryCompare(copy, "status", LocalPicture.Ready)
        compare(part(copy, "picture").pictureSize, Qt.size(64, 48))
        notice.close()
    }

    // The buttons stay readable over a white picture: within each button the
    // lightest and the darkest drawn pixel differ by a contrast of at least
    // 4.5 (white text over white has 1).
    function luminance(colour) {
        const linear = c => c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
        return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b)
    }
    function test_buttonsCanBeReadOverAWhitePicture_data() {
        return [{ tag: "Speichern unter…", button: "saveAs" },
                { tag: "Bild kopieren", button: "copyPicture" }]
    }
    function test_buttonsCanBeReadOverAWhitePicture(data) {
        const viewer = make(Qt.resolvedUrl("weiss.png"))
        tryCompare(viewer, "status", LocalPicture.Ready)
        const button = part(viewer, data.button)
        const image = grabImage(viewer)
        const place = button.mapToItem(viewer, 0, 0)
        let lightest = 0
        let darkest = 1
        for (let y = Math.ceil(place.y); y < place.y + button.height; ++y) {
            for (let x = Math.ceil(place.x); x < place.x + button.width; ++x) {
                const l = luminance(image.pixel(x, y))
                lightest = Math.max(lightest, l)
                darkest = Math.min(darkest, l)
            }
        }
        const contrast = (lightest + 0.05) / (darkest + 0.05)
        verify(contrast >= 4.5, "contrast " + contrast.toFixed(2))
    }

    function test_fileThatIsNoPictureShowsTheText_data() {
        return [
            { tag: "missing", source: Qt.resolvedUrl("fehlt.png") },
            { tag: "text", source: Qt.resolvedUrl("tst_image_viewer.qml") },
        ]
    }
    function test_fileThatIsNoPictureShowsTheText(data) {
        const viewer = make(data.source)
        tryCompare(viewer, "status", LocalPicture.Failed)
        const text = part(viewer, "errorText")
        verify(text.visible)
        compare(text.text, "Bild konnte nicht geladen werden.")
        verify(!part(viewer, "spinner").visible)
        // Save and close stay; copying needs a picture.
        verify(part(viewer, "saveAs").enabled)
        verify(!part(viewer, "copyPicture").enabled)
        compare(part(viewer, "saveAs").text, "Speichern unter…")
        compare(part(viewer, "copyPicture").text, "Bild kopieren")
        spy.clear()
        spy.target = viewer
        spy.signalName = "close"
        mouseClick(part(viewer, "closeButton"))
        compare(spy.count, 1)
    }
}
