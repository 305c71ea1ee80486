import QtQuick
import QtTest
import Tavrin.Views

Item {
    id: root
    width: 400
    height: 400

    // What a transparent part of the code lets through.
    Rectangle {
        anchors.fill: parent
        color: "#3366cc"
    }

    Component {
        id: qrComponent
        QrBild {}
    }

    TestCase {
        name: "QrBild"
        when: windowShown

        function makeCode(text, width, height) {
            const qr = createTemporaryObject(qrComponent, root, {
                                                 text: text,
                                                 width: width || 180,
                                                 height: height || 180
                                             })
            verify(qr)
            waitForRendering(qr)
            return qr
        }

        function isWhite(image, x, y) {
            return image.red(x, y) === 255 && image.green(x, y) === 255
                    && image.blue(x, y) === 255 && image.alpha(x, y) === 255
        }

        function isBackground(image, x, y) {
            return image.red(x, y) === 0x33 && image.green(x, y) === 0x66
                    && image.blue(x, y) === 0xcc
        }

        function isBlack(image, x, y) {
            return image.red(x, y) === 0 && image.green(x, y) === 0 && image.blue(x, y) === 0
                    && image.alpha(x, y) === 255
        }

        // 20 bytes take a version 2 code: 25 modules, 33 with the quiet zone.
        function test_modulesAndQuietZone() {
            const qr = makeCode("tavrin-vouch:K7QM2XP")
            compare(qr.modules, 25)
            fuzzyCompare(qr.moduleSize, 180 / 33, 1e-9)
            const image = grabImage(qr)
            const m = qr.moduleSize
            // The quiet zone is white all round; the finder patterns' corners
            // are black and their inner ring white.
            for (const [x, y] of [[1, 1], [178, 1], [1, 178], [178, 178], [4 * m - 2, 90],
                                  [90, 4 * m - 2]])
                verify(isWhite(image, x, y), `quiet zone at ${x},${y}`)
            for (const [column, row] of [[0, 0], [24, 0], [0, 24], [6, 6], [2, 2]]) {
                const x = Math.floor((column + 4.5) * m)
                const y = Math.floor((row + 4.5) * m)
                verify(isBlack(image, x, y), `module ${column},${row}`)
            }
            for (const [column, row] of [[1, 1], [5, 5], [7, 7]]) {
                const x = Math.floor((column + 4.5) * m)
                const y = Math.floor((row + 4.5) * m)
                verify(isWhite(image, x, y), `module ${column},${row}`)
            }
        }

        // Modules are drawn without smoothing: black and white only.
        function test_crispModules() {
            const image = grabImage(makeCode("tavrin-vouch:K7QM2XP"))
            for (let y = 0; y < 180; y += 3) {
                for (let x = 0; x < 180; x += 3) {
                    if (!isWhite(image, x, y) && !isBlack(image, x, y))
                        fail(`grey pixel at ${x},${y}`)
                }
            }
        }

        // A frame that is not square keeps the code square, in the middle.
        function test_fitsAWideFrame() {
            const qr = makeCode("tavrin-vouch:K7QM2XP", 300, 180)
            fuzzyCompare(qr.moduleSize, 180 / 33, 1e-9)
            const image = grabImage(qr)
            verify(isBackground(image, 20, 90))
            verify(isBackground(image, 280, 90))
            verify(isWhite(image, 61, 1))
            verify(isBlack(image, 60 + Math.floor(4.5 * qr.moduleSize), Math.floor(4.5 * qr.moduleSize)))
        }

        function test_tooLongATextDrawsNothing() {
            const qr = makeCode("x".repeat(4000))
            compare(qr.modules, 0)
            compare(qr.moduleSize, 0)
            const image = grabImage(qr)
            verify(isBackground(image, 90, 90))
            verify(isBackground(image, 2, 2))
        }
    }
}
