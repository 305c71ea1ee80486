import QtQuick
import QtTest
import Tavrin.Kit
import Tavrin.Views

// Not a test: renders the chat pane's parts offscreen into chat_parts.png in
// the working directory, to be looked at.
//   QT_QPA_PLATFORM=offscreen dbus-run-session -- build/dev/tests/views_test \
//     -input tests/views/screens/tst_chat_parts_screen.qml
TestCase {
    id: testCase
    name: "ChatPartsScreen"
    when: windowShown
    visible: true
    width: 560
    height: 1500

    function message(fields) {
        return Object.assign({
            id: 1, conversationId: 1, userId: 3, userName: "Anna Berg", kind: "text", body: "",
            createdAt: "2024-05-07 09:05:00", editedAt: undefined, replyToId: undefined, isDeleted: false,
            reactions: [], attachments: [], threadId: undefined, threadCount: 0, isPinned: false,
            cloudCard: undefined, isOwn: false, isPending: false, isFailed: false, tick: "none"
        }, fields)
    }

    // Built once the zone is set: the bubbles read it when they are made.
    Loader {
        id: pageLoader
        active: false
        sourceComponent: page
    }

    Component {
        id: page
    Rectangle {
        width: 560
        height: column.implicitHeight
        color: "white"

        Column {
            id: column
            width: parent.width
            spacing: 2

            ChatToolbar {
                width: parent.width
                title: "Anna Berg"
                kind: "direct"
                partnerId: 3
                onlineUserIds: [3]
                canOpenPartnerInfo: true
                canOpenSecureChat: true
                canSchedule: true
            }
            ChatToolbar {
                width: parent.width
                title: "Projektgruppe Sommerfest"
                kind: "group"
                typingText: "Ben schreibt …"
                canOpenGroupInfo: true
                canOpenChannels: true
            }

            Column {
                x: 12
                width: parent.width - 24
                spacing: 2

                DayDivider { width: parent.width; text: "Dienstag, 7. Mai 2024" }
                MessageBubble {
                    width: parent.width; verfuegbareBreite: width; currentUserId: 7; showsHeader: true
                    message: testCase.message({ body: "Hallo zusammen! Wer bringt morgen den Grill mit?" })
                }
                MessageBubble {
                    width: parent.width; verfuegbareBreite: width; currentUserId: 7
                    message: testCase.message({ body: "Ich kann Salat machen.", replyToId: 9,
                                                reactions: [{ emoji: "+1", userIds: [3, 7] }, { emoji: "ok", userIds: [4] }] })
                    replyPreview: ({ messageId: 9, userName: "Ben", body: "Wer macht was fürs Sommerfest?" })
                }
                MessageBubble {
                    width: parent.width; verfuegbareBreite: width; currentUserId: 7
                    message: testCase.message({ isOwn: true, userId: 7, tick: "read", body: "Ich bringe den Grill.",
                                                editedAt: "2024-05-07 09:07:00" })
                }
                MessageBubble {
                    width: parent.width; verfuegbareBreite: width; currentUserId: 7
                    message: testCase.message({ isOwn: true, userId: 7, tick: "sent", body: "Treffpunkt 18 Uhr am Parkplatz",
                                                isPinned: true, threadCount: 3 })
                }
                MessageBubble {
                    width: parent.width; verfuegbareBreite: width; currentUserId: 7
                    message: testCase.message({ isOwn: true, userId: 7, tick: "delivered", body: "Zugestellt" })
                }
                MessageBubble {
                    width: parent.width; verfuegbareBreite: width; currentUserId: 7
                    message: testCase.message({ isOwn: true, userId: 7, isPending: true, body: "Wird gesendet …" })
                }
                MessageBubble {
                    width: parent.width; verfuegbareBreite: width; currentUserId: 7
                    message: testCase.message({ isOwn: true, userId: 7, isFailed: true, body: "Das ging nicht raus" })
                }
                UnreadDivider { width: parent.width }
                MessageBubble {
                    width: parent.width; verfuegbareBreite: width; currentUserId: 7; showsHeader: true
                    message: testCase.message({ userName: "Carla Dorn", userId: 5, body: "Hier die Unterlagen:",
                        attachments: [
                            { id: 1, filename: "a.pdf", originalName: "Angebot Catering.pdf", mimeType: "application/pdf", size: 184320 },
                            { id: 2, filename: "b.jpg", originalName: "Lageplan.jpg", mimeType: "image/jpeg", size: 5, caption: "Der Parkplatz hinten" },
                            { id: 3, filename: "c.m4a", originalName: "Sprachnachricht.m4a", mimeType: "audio/mp4", size: 5, waveform: [1, 2] }
                        ] })
                }
                MessageBubble {
                    width: parent.width; verfuegbareBreite: width; currentUserId: 7
                    message: testCase.message({ userId: 5, isDeleted: true, editedAt: "2024-05-07 09:09:00", body: "weg" })
                }
                MessageBubble {
                    width: parent.width; verfuegbareBreite: width; currentUserId: 7; showsHeader: true
                    message: testCase.message({ userId: 5, userName: "Carla Dorn", body: "versteckt",
                        cloudCard: { itemType: "file", itemId: 9, name: "Budget 2024.xlsx", ownerId: 5, shareKind: "copy",
                                     permission: "view", hasThumbnail: false } })
                }
                SystemNotice { width: parent.width; text: "Carla Dorn hat Ben zur Gruppe hinzugefügt." }
                DayDivider { width: parent.width; text: "Heute" }
                MessageBubble {
                    width: parent.width; verfuegbareBreite: width; currentUserId: 7
                    message: testCase.message({ isOwn: true, userId: 7, tick: "read", createdAt: "2024-05-08T07:15:00Z",
                        body: "Ein längerer Text, der zeigen soll, wie die Blase umbricht, wenn eine Nachricht mehr als eine Zeile braucht und der Platz auf der anderen Seite frei bleibt." })
                }
            }
            ChatContextBanner {
                width: parent.width
                title: "Antwort an Anna Berg"
                body: "Hallo zusammen! Wer bringt morgen den Grill mit?"
            }
            ChatComposer {
                width: parent.width
                draft: "Ich bringe Kohle mit"
                canAttachFiles: true
                canPickEmoji: true
                uploading: true
            }
            ChatComposer {
                width: parent.width
                editing: true
                draft: "Zeile eins\nZeile zwei\nZeile drei"
            }
            ChatComposer {
                width: parent.width
            }
        }
    }

    }

    function test_render() {
        ServerDates.timeZone = "Europe/Berlin"
        pageLoader.active = true
        waitForRendering(pageLoader.item)
        let saved = false
        pageLoader.item.grabToImage(result => { saved = result.saveToFile("chat_parts.png") })
        tryVerify(() => saved)
    }
}
