import QtQuick
import QtTest
import Tavrin.Test
import Tavrin.Views

Item {
    id: root
    width: 820
    height: 720

    Component {
        id: sessionComponent
        TestSession {}
    }
    Component {
        id: viewComponent
        FreigabeAnsicht {
            anchors.centerIn: parent
            width: 360
        }
    }

    TestCase {
        name: "FreigabeAnsicht"
        when: windowShown

        function makeView() {
            // Outlives the view, which reads it until it is gone.
            const session = sessionComponent.createObject(root)
            session.setApproval("47", "K7QM 2XPA", "tavrin-vouch:K7QM2XPA")
            const view = createTemporaryObject(viewComponent, root, {
                                                   session: session,
                                                   approval: session.freigabe
                                               })
            verify(view)
            waitForRendering(view)
            return view
        }

        function part(view, name) {
            const item = findChild(view, name)
            verify(item, name)
            return item
        }

        function test_openRequest() {
            const view = makeView()
            compare(part(view, "title").text, "Auf dem Handy bestätigen")
            compare(part(view, "numberHint").text,
                    "Öffne TAVRIN Vouch auf deinem Handy und wähle diese Zahl:")
            const number = part(view, "freigabe-zahl")
            compare(number.text, "47")
            compare(number.Accessible.name,
                    "Öffne TAVRIN Vouch auf deinem Handy und wähle diese Zahl: 47")
            compare(part(view, "progressText").text, "Warte auf dein Handy …")
            compare(part(view, "otherWaysToggle").text, "Stattdessen scannen oder eintippen")
            verify(!part(view, "otherWaysContent").visible)
            verify(!part(view, "expired").visible)
            verify(!part(view, "renewProminent").visible)
            compare(part(view, "renewButton").text, "Neue Anfrage senden")
            compare(part(view, "useCodeButton").text, "Stattdessen einen Code verwenden")
            compare(part(view, "cancelButton").text, "Abbrechen")
        }

        function test_approvedOnThePhone() {
            const view = makeView()
            view.session.setApprovalConfirmed(true)
            compare(part(view, "progressText").text, "Bestätigt. Du wirst angemeldet …")
            verify(part(view, "progressLine").visible)
        }

        function test_otherWaysShowTheQrCodeAndTheTypedCode() {
            const view = makeView()
            mouseClick(part(view, "otherWaysToggle"))
            verify(view.andereWege)
            verify(part(view, "otherWaysContent").visible)
            const qr = part(view, "freigabe-qr")
            compare(qr.text, "tavrin-vouch:K7QM2XPA")
            compare([qr.width, qr.height], [180, 180])
            compare(qr.Accessible.name, "QR-Code")
            const code = part(view, "freigabe-code")
            compare(code.text, "K7QM 2XPA")
            verify(code.readOnly)
            verify(code.selectByMouse)
            mouseClick(part(view, "otherWaysToggle"))
            verify(!part(view, "otherWaysContent").visible)
        }

        function test_renewedRequestShowsTheNewNumberAndCode() {
            const view = makeView()
            view.session.setApproval("03", "ZZ99 8YYX", "tavrin-vouch:ZZ998YYX")
            view.approval = view.session.freigabe
            compare(part(view, "freigabe-zahl").text, "03")
            compare(part(view, "freigabe-code").text, "ZZ99 8YYX")
            compare(part(view, "freigabe-qr").text, "tavrin-vouch:ZZ998YYX")
        }

        function test_expiredRequest() {
            const view = makeView()
            view.session.setApprovalExpired(true)
            compare(part(view, "expired").text, "Die Anfrage ist abgelaufen. Sende eine neue.")
            verify(part(view, "expired").visible)
            verify(part(view, "renewProminent").visible)
            compare(part(view, "renewProminent").text, "Neue Anfrage senden")
            for (const hidden of ["numberHint", "freigabe-zahl", "progressLine", "otherWays",
                                  "renewButton"])
                verify(!part(view, hidden).visible, hidden)
            verify(part(view, "useCodeButton").visible)
            verify(part(view, "cancelButton").visible)
        }

        function test_buttons_data() {
            return [
                {tag: "renew", button: "renewButton", call: "freigabeErneuern"},
                {tag: "renew, expired", button: "renewProminent", expired: true,
                 call: "freigabeErneuern"},
                {tag: "use a code", button: "useCodeButton", call: "codeStattHandy"},
                {tag: "cancel", button: "cancelButton", call: "anmeldungZuruecksetzen"}
            ]
        }

        function test_buttons(data) {
            const view = makeView()
            view.session.setApprovalExpired(data.expired === true)
            mouseClick(part(view, data.button))
            compare(view.session.calls, [[data.call]])
        }

        function test_aRunningRequestDisablesOnlyRenewing_data() {
            return [{tag: "open", expired: false}, {tag: "expired", expired: true}]
        }

        function test_aRunningRequestDisablesOnlyRenewing(data) {
            const view = makeView()
            view.session.setApprovalExpired(data.expired)
            view.session.setWorking(true)
            verify(!part(view, "renewButton").enabled)
            verify(!part(view, "renewProminent").enabled)
            verify(part(view, "useCodeButton").enabled)
            verify(part(view, "cancelButton").enabled)
            mouseClick(part(view, data.expired ? "renewProminent" : "renewButton"))
            compare(view.session.calls, [])
        }
    }
}
