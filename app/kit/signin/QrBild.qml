import QtQuick
import Tavrin.Kit

// The QR code of a text, black on white with its quiet zone, in the largest
// square that fits. Stays empty when the text does not fit into a code.
QrCodeItem {
    objectName: "freigabe-qr"
    implicitWidth: 180
    implicitHeight: 180
    Accessible.role: Accessible.Graphic
    Accessible.name: "QR-Code"
}
