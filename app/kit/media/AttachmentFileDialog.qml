import QtQuick
import Tavrin.Kit

// The file dialog of both chats' attach buttons: the same types to choose
// from, opening where the last one chose from (at first the user's pictures
// or home folder).
FileDialogOnDemand {
    nameFilters: ["Alle Dateien (*)",
                  "Bilder (*.png *.jpg *.jpeg *.gif *.heic *.webp *.bmp *.tif *.tiff)",
                  "Videos (*.mp4 *.mov *.m4v *.webm *.mkv *.avi)",
                  "PDF-Dokumente (*.pdf)"]
    currentFolder: DialogFolder.forAttachments
    onAccepted: file => DialogFolder.chosen(file)
}
