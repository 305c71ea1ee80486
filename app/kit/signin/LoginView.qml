import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// Sign-in on one page: first the server (discovery also brings its branding),
// then the credentials, with a code field or the phone approval when the
// server asks for a second factor. Only the typed texts live here; every state
// is the session's and every action a call into it.
Item {
    id: view
    objectName: "loginView"

    required property SessionModel session
    // Offered in the server field when it opens empty.
    property string vorgabeServer: ""

    property string server: ""
    property string username: ""
    property string password: ""
    property string totpCode: ""

    readonly property bool step2: session.hasServerInfo
    readonly property bool canConnect: !SignInText.isBlank(server) && !session.isWorking
    readonly property bool brauchtCode: ["required", "invalid", "totpNotAllowed"].indexOf(
                                            session.zweiterFaktor) >= 0
    // The name and password count as typed, spaces included; the code not.
    // The server asking for the code is a prompt, not a fault: the line turns
    // red only once a code was refused.
    readonly property bool fragtNachCode: session.zweiterFaktor === "required"
    readonly property bool canSubmit: username !== "" && password !== "" && !session.isWorking
                                      && (!brauchtCode || !SignInText.isBlank(totpCode))
    readonly property url logoUrl: {
        const path = session.serverInfo.logoUrl
        return step2 && typeof path === "string" ? SignInText.logoUrl(session.serverURL, path) : ""
    }

    // Signs in at the address discovery found, not the typed one. A code typed
    // earlier still goes along when the field has gone again.
    function submit() {
        session.login(session.serverURL, username, password, totpCode)
    }

    function connect() {
        session.discover(server)
    }

    function andererServer() {
        username = ""
        password = ""
        totpCode = ""
        session.anmeldungZuruecksetzen()
        session.clearServerInfo()
        session.clearErrorMessage()
    }

    Component.onCompleted: {
        if (server === "")
            server = vorgabeServer
        if (server === "")
            server = SignInText.hostLabel(session.serverURL)
    }

    // On the credentials step a rejected code is cleared for the next one;
    // other answers keep it.
    Connections {
        target: view.session
        enabled: view.step2
        function onZweiterFaktorVersuchChanged() {
            if (view.session.zweiterFaktor === "invalid")
                view.totpCode = ""
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, page.implicitHeight + 2 * page.margin)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: page

            readonly property int margin: 40

            anchors.centerIn: parent
            width: scroller.width - 2 * margin
            spacing: 18

            // Header: the server's logo in step 2 when it loads, otherwise the
            // app symbol; then the title.
            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: logo.visible ? logo.width : appIcon.implicitWidth
                implicitHeight: logo.visible ? logo.height : appIcon.implicitHeight

                // Through the session's fetcher: its size cap and its origin
                // rule hold for a logo as for any picture from outside.
                ServerPicture {
                    id: logo
                    objectName: "logo"
                    anchors.centerIn: parent
                    session: view.session
                    path: view.logoUrl.toString()
                    visible: hasPicture
                    height: hasPicture ? 64 : 0
                    width: hasPicture ? Math.min(page.width, height * pictureSize.width
                                                 / Math.max(1, pictureSize.height)) : 0
                }
                SymbolIcon {
                    id: appIcon
                    anchors.centerIn: parent
                    visible: !logo.visible
                    name: "bubble.left.and.bubble.right.fill"
                    pointSize: 44
                    color: view.palette.highlight
                }
            }
            PlainLabel {
                objectName: "title"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: page.width
                text: view.session.brandName
                font.pixelSize: TextStyles.largeTitle
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            // Its room is kept while no error shows: a notice that comes
            // while the user types (a session the server ended) moves no
            // field under their fingers.
            Item {
                objectName: "errorRoom"
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 320
                implicitHeight: Math.max(2 * errorMetrics.height,
                                         errorLine.visible ? errorLine.implicitHeight : 0)

                FontMetrics {
                    id: errorMetrics
                    font: errorLine.font
                }
                PlainLabel {
                    id: errorLine
                    objectName: "errorLine"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    visible: view.session.hasErrorMessage
                    text: view.session.errorMessage
                    font.pixelSize: TextStyles.callout
                    color: view.fragtNachCode ? TextStyles.secondary(view.palette.windowText)
                                              : TextStyles.red
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
            }

            ColumnLayout {
                objectName: "serverStep"
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                visible: !view.step2
                spacing: 10

                PlainLabel {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: true
                    Layout.maximumWidth: 320
                    text: "Mit welchem Server möchtest du dich verbinden?"
                    font.pixelSize: TextStyles.callout
                    color: TextStyles.secondary(view.palette.windowText)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                RoundedTextField {
                    objectName: "serverField"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: true
                    Layout.maximumWidth: 320
                    placeholderText: "Servername (z. B. chat.example.com)"
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                                      | Qt.ImhNoAutoUppercase
                    text: view.server
                    onTextChanged: view.server = text
                    onAccepted: if (view.canConnect) view.connect()
                }
                ProminentButton {
                    objectName: "connectButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Verbinden"
                    labelWidth: 200
                    busy: view.session.isWorking
                    enabled: view.canConnect
                    onClicked: view.connect()
                }
            }

            // Step 2: the credentials, and over them the pending approval. The
            // credentials keep their place under it but can be neither seen
            // nor reached.
            Item {
                id: credentialsArea
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                visible: view.step2
                implicitHeight: Math.max(credentials.item ? credentials.item.implicitHeight : 0,
                                         approval.item ? approval.item.implicitHeight : 0)

                // Made when the step is reached: the first screen builds only
                // the server step.
                Loader {
                    id: credentials
                    anchors.centerIn: parent
                    width: parent.width
                    active: view.step2
                    sourceComponent: credentialsStep
                }
                Component {
                    id: credentialsStep
                    ColumnLayout {
                        objectName: "credentialsStep"
                        spacing: 10
                        opacity: view.session.hasFreigabe ? 0 : 1
                        enabled: !view.session.hasFreigabe
                        Accessible.ignored: view.session.hasFreigabe

                        PlainLabel {
                            objectName: "serverHost"
                            Layout.alignment: Qt.AlignHCenter
                            text: SignInText.formLabel(view.session.serverURL,
                                                       view.session.servers)
                            font.pixelSize: TextStyles.footnote
                            color: TextStyles.secondary(view.palette.windowText)
                        }
                        ColumnLayout {
                            Layout.alignment: Qt.AlignHCenter
                            Layout.fillWidth: true
                            Layout.maximumWidth: 320
                            spacing: 10

                            RoundedTextField {
                                objectName: "usernameField"
                                Layout.fillWidth: true
                                placeholderText: "Benutzername"
                                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                                text: view.username
                                onTextChanged: view.username = text
                            }
                            RoundedTextField {
                                objectName: "passwordField"
                                Layout.fillWidth: true
                                placeholderText: "Passwort"
                                echoMode: TextInput.Password
                                text: view.password
                                onTextChanged: view.password = text
                                onAccepted: if (view.canSubmit) view.submit()
                            }
                            RoundedTextField {
                                objectName: "codeField"
                                Layout.fillWidth: true
                                visible: view.brauchtCode
                                // Asked for after the password: the code is typed next.
                                onVisibleChanged: if (visible) forceActiveFocus()
                                placeholderText: "Zwei-Faktor-Code"
                                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                                text: view.totpCode
                                onTextChanged: view.totpCode = text
                                onAccepted: if (view.canSubmit) view.submit()
                            }
                            PlainLabel {
                                objectName: "codeHint"
                                Layout.alignment: Qt.AlignHCenter
                                Layout.fillWidth: true
                                visible: view.brauchtCode
                                text: "Aus deiner Authenticator-App — oder einer deiner Sicherungscodes."
                                font.pixelSize: TextStyles.footnote
                                color: TextStyles.secondary(view.palette.windowText)
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                            }
                            PlainButton {
                                objectName: "phoneButton"
                                Layout.alignment: Qt.AlignHCenter
                                visible: view.brauchtCode && view.session.handyMoeglich
                                // The texts come from the core, loaded when first needed.
                                text: visible ? view.session.anmeldeTexte.usePhone : ""
                                enabled: !view.session.isWorking
                                onClicked: {
                                    view.session.clearZweiterFaktor()
                                    view.session.freigabeErneuern()
                                }
                            }
                        }
                        ProminentButton {
                            objectName: "signInButton"
                            Layout.alignment: Qt.AlignHCenter
                            text: "Anmelden"
                            labelWidth: 200
                            busy: view.session.isWorking
                            enabled: view.canSubmit
                            onClicked: view.submit()
                        }
                        PlainButton {
                            objectName: "otherServerButton"
                            Layout.alignment: Qt.AlignHCenter
                            text: "Anderer Server"
                            textColor: TextStyles.secondary(view.palette.windowText)
                            onClicked: view.andererServer()
                        }
                    }
                }

                // Loaded by file name while an approval is pending: the sign-in
                // screen resolves nothing of it before.
                Loader {
                    id: approval
                    anchors.centerIn: parent
                    width: Math.min(360, parent.width)
                    readonly property bool shown: view.session.hasFreigabe
                    onShownChanged: show()
                    Component.onCompleted: show()
                    function show() {
                        if (!shown) {
                            source = ""
                            return
                        }
                        setSource("FreigabeAnsicht.qml", {
                                      session: view.session,
                                      approval: Qt.binding(() => view.session.freigabe)
                                  })
                    }
                }
            }
        }
    }
}
