import QtQuick
import Tavrin.Kit

// A main view reduced to its conversation list, loaded by the root view in
// place of the real one: the root's own session is reached through the
// loader's context.
Item {
    objectName: "reducedMainView"

    ConversationListModel {
        session: root.session
        Component.onCompleted: {
            load()
            start()
        }
    }
}
