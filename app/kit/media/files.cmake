# The media area: private files, the authenticated fetcher, picture decoding,
# the picture cache and the views on top of them.
list(APPEND KIT_SOURCES
  media/attachment_downloads.cpp media/attachment_downloads.hpp
  media/attachment_opener.cpp media/attachment_opener.hpp
  media/authenticated_fetcher.cpp media/authenticated_fetcher.hpp
  media/bounded_file.cpp media/bounded_file.hpp
  media/byte_count.cpp media/byte_count.hpp
  media/dialog_folder.cpp media/dialog_folder.hpp
  media/file_copy.cpp media/file_copy.hpp
  media/file_names.cpp media/file_names.hpp
  media/file_saver.cpp media/file_saver.hpp
  media/local_picture.cpp media/local_picture.hpp
  media/picture_decoding.cpp media/picture_decoding.hpp
  media/picture_loader.cpp media/picture_loader.hpp
  media/private_folder.cpp media/private_folder.hpp
  media/server_picture.cpp media/server_picture.hpp
  media/temporary_files.hpp
  media/viewer_zoom.cpp media/viewer_zoom.hpp)
list(APPEND VIEW_FILES
  media/AttachmentFileDialog.qml
  media/AuthAsyncImage.qml
  media/FileDialogLoaded.qml
  media/FileDialogOnDemand.qml
  media/ImageViewer.qml
  media/NoProgramDialog.qml
  media/ProgramWarningDialog.qml
  media/SaveAsDialog.qml)
