import QtQuick
import QtTest
import Tavrin.Kit
import Tavrin.Test
import Tavrin.Views

Item {
    id: root
    width: 820
    height: 640

    Component {
        id: sessionComponent
        TestSession {}
    }
    Component {
        id: viewComponent
        LoginView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "LoginView"
        when: windowShown

        function makeSession(server) {
            // Outlives the view, which reads it until it is gone.
            const session = sessionComponent.createObject(root)
            session.setServer(server === undefined ? "" : server)
            return session
        }

        function makeView(session, vorgabe) {
            const view = createTemporaryObject(viewComponent, root, {
                                                   session: session,
                                                   vorgabeServer: vorgabe === undefined ? ""
                                                                                        : vorgabe
                                               })
            verify(view)
            waitForRendering(view)
            return view
        }

        // Signed out at a found server, the credentials step on screen.
        function makeStep2() {
            const session = makeSession("https://chat.example.com:8443/tavrin")
            session.setServerFound("Beispiel GmbH", undefined)
            return makeView(session)
        }

        function part(view, name) {
            const item = findChild(view, name)
            verify(item, name)
            return item
        }

        function typeInto(view, name, text) {
            const field = part(view, name)
            field.forceActiveFocus()
            field.selectAll()
            if (text === "")
                keyClick(Qt.Key_Delete)
            else
                keySequence(text)
            compare(field.text, text)
        }

        function typeText(text) {
            for (const character of text)
                keyClick(character)
        }

        // Step 1: the server.

        function test_serverStepFirst() {
            const view = makeView(makeSession())
            verify(part(view, "serverStep").visible)
            // The credentials are made when their step is reached.
            verify(!findChild(view, "credentialsStep"))
            compare(part(view, "title").text, "TAVRIN Messenger")
            compare(part(view, "serverField").placeholderText,
                    "Servername (z. B. chat.example.com)")
            compare(part(view, "connectButton").text, "Verbinden")
            verify(!part(view, "errorLine").visible)
        }

        function test_prefilledServer_data() {
            return [
                {tag: "host of a stored address with scheme, port and path",
                 stored: "https://chat.example.com:8443/tavrin/", expected: "chat.example.com"},
                {tag: "a stored text without host loses its scheme prefixes",
                 stored: "chat.example.com", expected: "chat.example.com"},
                {tag: "nothing stored", stored: "", expected: ""},
                {tag: "the command line's address wins", stored: "https://alt.example.com",
                 vorgabe: "https://neu.example.com", expected: "https://neu.example.com"}
            ]
        }

        function test_prefilledServer(data) {
            const view = makeView(makeSession(data.stored), data.vorgabe)
            compare(view.server, data.expected)
            compare(part(view, "serverField").text, data.expected)
        }

        function test_connect_data() {
            return [
                {tag: "typed text goes untrimmed", text: "  chat.example.com ",
                 enabled: true},
                {tag: "only spaces and tabs", text: " \t\u00a0 ", enabled: false},
                {tag: "empty", text: "", enabled: false},
                {tag: "a line break counts as text", text: "\n", enabled: true}
            ]
        }

        function test_connect(data) {
            const view = makeView(makeSession())
            view.server = data.text
            const button = part(view, "connectButton")
            compare(button.enabled, data.enabled)
            const field = part(view, "serverField")
            field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            mouseClick(button)
            const expected = data.enabled ? [["discover", data.text], ["discover", data.text]] : []
            compare(view.session.calls, expected)
        }

        function test_typingAndReturnConnect() {
            const view = makeView(makeSession())
            part(view, "serverField").forceActiveFocus()
            typeText("chat.example.com")
            keyClick(Qt.Key_Return)
            compare(view.session.calls, [["discover", "chat.example.com"]])
        }

        function test_aRunningRequestShowsASpinnerAndBlocksConnect() {
            const view = makeView(makeSession())
            view.server = "chat.example.com"
            view.session.setWorking(true)
            const button = part(view, "connectButton")
            verify(!button.enabled)
            verify(part(button, "spinner").visible)
            part(view, "serverField").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(view.session.calls, [])
        }

        function test_errorLineInBothSteps() {
            const session = makeSession("https://chat.example.com")
            const view = makeView(session)
            session.errorMessage = "Server nicht gefunden."
            verify(part(view, "errorLine").visible)
            compare(part(view, "errorLine").text, "Server nicht gefunden.")
            session.setServerFound("", undefined)
            verify(part(view, "errorLine").visible)
            session.clearErrorMessage()
            verify(!part(view, "errorLine").visible)
        }

        // A notice that comes while the form is shown (the server ended the
        // session) leaves every field where it was: the user may be typing.
        function test_aLateNoticeMovesNoField_data() {
            return [{tag: "one line", text: "Die Sitzung ist abgelaufen. Bitte neu anmelden."},
                    {tag: "two lines", text: "Die Sitzung ist abgelaufen. Bitte neu anmelden. "
                                             + "Die Anmeldung ist ungültig."}]
        }
        function test_aLateNoticeMovesNoField(data) {
            const view = makeStep2()
            const places = () => ["usernameField", "passwordField", "signInButton"].map(
                                name => part(view, name).mapToItem(view, 0, 0).y)
            const before = places()
            view.session.errorMessage = data.text
            verify(part(view, "errorLine").visible)
            waitForRendering(view)
            compare(places(), before)
        }

        // After the password a server that wants a second factor gets it
        // typed next: the code field takes the keyboard as it appears.
        function test_theCodeFieldTakesTheKeyboard() {
            const view = makeStep2()
            view.password = "geheim"
            part(view, "passwordField").forceActiveFocus()
            view.session.setSecondFactor("required")
            tryVerify(() => part(view, "codeField").activeFocus)
        }

        // The server asking for a code is a prompt; red is kept for what went
        // wrong, a refused code among it.
        function test_errorLineColour_data() {
            return [
                {tag: "code asked for", state: "required", text: "Zwei-Faktor-Code erforderlich.",
                 red: false},
                {tag: "code refused", state: "invalid", text: "Der Code stimmt nicht.", red: true},
                {tag: "code not allowed", state: "totpNotAllowed", text: "Nicht erlaubt.", red: true},
                {tag: "wrong password", state: "", text: "Benutzername oder Passwort falsch.",
                 red: true}
            ]
        }

        function test_errorLineColour(data) {
            const view = makeStep2()
            view.session.setSecondFactor(data.state)
            view.session.errorMessage = data.text
            const line = part(view, "errorLine")
            verify(line.visible)
            compare(Qt.colorEqual(line.color, TextStyles.red), data.red)
            if (!data.red)
                verify(Qt.colorEqual(line.color, TextStyles.secondary(view.palette.windowText)))
        }

        // Step 2: the credentials.

        // The form names its server as the settings' list does, with its port
        // where it is not the scheme's usual one: two servers on one host never
        // look alike, also when the other one is no longer saved.
        function test_theFormNamesItsServer_data() {
            return [
                {tag: "host alone", server: "https://chat.example.com", saved: [],
                 expected: "chat.example.com"},
                {tag: "the usual port", server: "https://chat.example.com:443", saved: [],
                 expected: "chat.example.com"},
                {tag: "another port and a path", server: "https://chat.example.com:8443/tavrin",
                 saved: [], expected: "chat.example.com:8443"},
                {tag: "two on one host", server: "http://127.0.0.1:41231",
                 saved: ["http://127.0.0.1:41231", "http://127.0.0.1:41877"],
                 expected: "127.0.0.1:41231"},
                {tag: "the other one after a sign-out", server: "http://127.0.0.1:41877",
                 saved: ["http://127.0.0.1:41877"], expected: "127.0.0.1:41877"},
                {tag: "one host, two paths", server: "https://chat.example.com/b",
                 saved: ["https://chat.example.com/a", "https://chat.example.com/b"],
                 expected: "chat.example.com/b"}
            ]
        }

        function test_theFormNamesItsServer(data) {
            const session = makeSession(data.server)
            session.setSavedServers(data.saved)
            session.setServerFound("Beispiel GmbH", undefined)
            const view = makeView(session)
            compare(part(view, "serverHost").text, data.expected)
        }

        function test_foundServerShowsTheCredentials() {
            const view = makeStep2()
            verify(!part(view, "serverStep").visible)
            verify(part(view, "credentialsStep").visible)
            compare(part(view, "title").text, "Beispiel GmbH")
            compare(part(view, "serverHost").text, "chat.example.com:8443")
            compare(part(view, "usernameField").placeholderText, "Benutzername")
            compare(part(view, "passwordField").placeholderText, "Passwort")
            compare(part(view, "passwordField").echoMode, TextInput.Password)
            compare(part(view, "signInButton").text, "Anmelden")
            compare(part(view, "otherServerButton").text, "Anderer Server")
            verify(!part(view, "codeField").visible)
        }

        function test_emptyCompanyNameShowsTheAppName() {
            const session = makeSession("https://chat.example.com")
            session.setServerFound("", undefined)
            compare(part(makeView(session), "title").text, "TAVRIN Messenger")
        }

        function test_logoAddress_data() {
            return [
                {tag: "relative path after the server address", logo: "/branding/logo.png",
                 expected: "https://chat.example.com:8443/tavrin/branding/logo.png"},
                {tag: "absolute address unchanged", logo: "https://cdn.example.com/l.png",
                 expected: "https://cdn.example.com/l.png"},
                {tag: "no valid address", logo: "/logo mit Leerzeichen.png", expected: ""},
                {tag: "no logo", logo: undefined, expected: ""}
            ]
        }

        function test_logoAddress(data) {
            const session = makeSession("https://chat.example.com:8443/tavrin")
            session.setServerFound("Beispiel GmbH", data.logo)
            const view = makeView(session)
            compare(view.logoUrl.toString(), data.expected)
            // Nothing loads from there in the test: the app symbol stays.
            verify(!part(view, "logo").visible)
        }

        function test_canSubmit_data() {
            return [
                {tag: "name and password", user: "erika", password: "geheim", factor: "",
                 code: "", can: true},
                {tag: "single spaces count as filled", user: " ", password: " ", factor: "",
                 code: "", can: true},
                {tag: "no password", user: "erika", password: "", factor: "", code: "",
                 can: false},
                {tag: "no name", user: "", password: "geheim", factor: "", code: "",
                 can: false},
                {tag: "code wanted, none typed", user: "erika", password: "geheim",
                 factor: "required", code: "", can: false},
                {tag: "code of spaces only", user: "erika", password: "geheim",
                 factor: "invalid", code: " \t ", can: false},
                {tag: "code typed", user: "erika", password: "geheim",
                 factor: "totpNotAllowed", code: "123456", can: true},
                {tag: "other states want no code", user: "erika", password: "geheim",
                 factor: "throttled", code: "", can: true}
            ]
        }

        function test_canSubmit(data) {
            const view = makeStep2()
            view.session.setSecondFactor(data.factor)
            view.username = data.user
            view.password = data.password
            view.totpCode = data.code
            compare(part(view, "signInButton").enabled, data.can)
            part(view, "passwordField").forceActiveFocus()
            keyClick(Qt.Key_Return)
            mouseClick(part(view, "signInButton"))
            // The address discovery found, everything else exactly as typed.
            const call = ["login", "https://chat.example.com:8443/tavrin", data.user,
                          data.password, data.code]
            compare(view.session.calls, data.can ? [call, call] : [])
        }

        function test_signInByTyping() {
            const view = makeStep2()
            part(view, "usernameField").forceActiveFocus()
            typeText("erika")
            keyClick(Qt.Key_Return)
            compare(view.session.calls, [])
            part(view, "passwordField").forceActiveFocus()
            typeText("geheim")
            keyClick(Qt.Key_Return)
            compare(view.session.calls,
                    [["login", "https://chat.example.com:8443/tavrin", "erika", "geheim", ""]])
        }

        function test_secondFactorField_data() {
            return ["required", "invalid", "totpNotAllowed", "", "notSetUp", "approvalPending",
                    "approvalDenied", "approvalExpired", "phoneSetupRequired", "throttled"].map(
                        state => ({
                                      tag: state || "none",
                                      state: state,
                                      shown: ["required", "invalid", "totpNotAllowed"].indexOf(
                                                 state) >= 0
                                  }))
        }

        function test_secondFactorField(data) {
            const view = makeStep2()
            view.session.setSecondFactor(data.state)
            compare(part(view, "codeField").visible, data.shown)
            compare(part(view, "codeHint").visible, data.shown)
            compare(part(view, "codeField").placeholderText, "Zwei-Faktor-Code")
            compare(part(view, "codeHint").text,
                    "Aus deiner Authenticator-App — oder einer deiner Sicherungscodes.")
        }

        function test_codeReturnSignsIn() {
            const view = makeStep2()
            view.session.setSecondFactor("required")
            view.username = "erika"
            view.password = "geheim"
            part(view, "codeField").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(view.session.calls, [])
            typeText("123456")
            keyClick(Qt.Key_Return)
            compare(view.session.calls, [["login", "https://chat.example.com:8443/tavrin",
                                          "erika", "geheim", "123456"]])
        }

        function test_anEarlierCodeIsStillSentWhenTheFieldHasGone() {
            const view = makeStep2()
            view.session.setSecondFactor("required")
            view.username = "erika"
            view.password = "geheim"
            part(view, "codeField").forceActiveFocus()
            typeText("123456")
            view.session.setSecondFactor("")
            verify(!part(view, "codeField").visible)
            mouseClick(part(view, "signInButton"))
            compare(view.session.calls, [["login", "https://chat.example.com:8443/tavrin",
                                          "erika", "geheim", "123456"]])
        }

        function test_rejectedCode_data() {
            return [
                {tag: "wrong code clears the field", state: "invalid", kept: ""},
                {tag: "throttled keeps it", state: "throttled", kept: "123456"},
                {tag: "denied approval keeps it", state: "approvalDenied", kept: "123456"}
            ]
        }

        function test_rejectedCode(data) {
            const view = makeStep2()
            view.session.setSecondFactor("invalid")
            view.totpCode = "123456"
            view.session.rejectSecondFactor(data.state)
            compare(view.totpCode, data.kept)
        }

        function test_codeIsNotClearedWithoutARejection() {
            const view = makeStep2()
            view.session.setSecondFactor("required")
            view.totpCode = "123456"
            view.session.setSecondFactor("invalid")
            compare(view.totpCode, "123456")
        }

        function test_phoneButton() {
            const view = makeStep2()
            view.session.setSecondFactor("required")
            const button = part(view, "phoneButton")
            verify(!button.visible)
            view.session.setPhonePossible(true)
            verify(button.visible)
            compare(button.text, "Stattdessen am Handy bestätigen")
            view.session.setWorking(true)
            verify(!button.enabled)
            view.session.setWorking(false)
            mouseClick(button)
            compare(view.session.zweiterFaktor, "")
            compare(view.session.calls, [["freigabeErneuern"]])
        }

        function test_phoneButtonOnlyWithTheCodeField() {
            const view = makeStep2()
            view.session.setPhonePossible(true)
            view.session.setSecondFactor("throttled")
            verify(!part(view, "phoneButton").visible)
        }

        function test_aRunningRequestBlocksSignIn() {
            const view = makeStep2()
            view.username = "erika"
            view.password = "geheim"
            view.session.setWorking(true)
            const button = part(view, "signInButton")
            verify(!button.enabled)
            verify(part(button, "spinner").visible)
            part(view, "passwordField").forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(part(view, "otherServerButton").enabled)
            compare(view.session.calls, [])
        }

        function test_otherServerGoesBackToStep1() {
            const session = makeSession("https://chat.example.com")
            const view = makeView(session)
            session.setServerFound("Beispiel GmbH", undefined)
            session.setSecondFactor("required")
            session.errorMessage = "Falscher Code."
            view.username = "erika"
            view.password = "geheim"
            view.totpCode = "123456"
            mouseClick(part(view, "otherServerButton"))
            compare(session.calls, [["anmeldungZuruecksetzen"]])
            verify(!session.hasServerInfo)
            verify(!session.hasErrorMessage)
            compare([view.username, view.password, view.totpCode], ["", "", ""])
            verify(part(view, "serverStep").visible)
            compare(part(view, "serverField").text, "chat.example.com")
            compare(part(view, "title").text, "TAVRIN Messenger")
        }

        function test_pendingApprovalCoversTheCredentials() {
            const view = makeStep2()
            view.username = "erika"
            const credentials = part(view, "credentialsStep")
            const height = credentials.height
            view.session.setApproval("42", "ABCD EFGH", "tavrin-approve:ABCDEFGH")
            const approval = part(view, "freigabeAnsicht")
            verify(approval.visible)
            compare(approval.approval.numberText, "42")
            view.session.setApproval("43", "ABCD EFGH", "tavrin-approve:ABCDEFGH")
            compare(approval.approval.numberText, "43")
            compare(credentials.opacity, 0)
            verify(!credentials.enabled)
            verify(credentials.Accessible.ignored)
            compare(credentials.height, height)
            // Neither a click nor the keyboard reaches the fields below.
            mouseClick(part(view, "usernameField"))
            verify(!part(view, "usernameField").activeFocus)
            keySequence("x")
            compare(view.username, "erika")
            view.session.clearApproval()
            compare(credentials.opacity, 1)
            verify(credentials.enabled)
            tryVerify(() => !findChild(view, "freigabeAnsicht"))
        }
    }
}
