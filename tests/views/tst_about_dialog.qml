import QtQuick
import QtTest
import Tavrin.Views

TestCase {
    name: "AboutDialog"
    when: windowShown

    AboutDialog {
        id: dialog
    }

    function test_namesTheApplicationAndItsVersion() {
        dialog.open()
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Über TAVRIN Messenger")
        compare(findChild(dialog.contentItem, "version").text, "Version " + Qt.application.version)
    }
}
