# The file cloud: the browser model behind the picker, its file rows, the
# texts and thumbnails shared with the chat's cloud card.
list(APPEND KIT_SOURCES
  cloud/cloud_browser_model.cpp cloud/cloud_browser_model.hpp
  cloud/cloud_file_rows.cpp cloud/cloud_file_rows.hpp
  cloud/cloud_texts.cpp cloud/cloud_texts.hpp
  cloud/cloud_thumbnail.cpp cloud/cloud_thumbnail.hpp
  cloud/cloud_values.cpp cloud/cloud_values.hpp
  cloud/thumbnail_picture.cpp cloud/thumbnail_picture.hpp)
list(APPEND VIEW_FILES
  cloud/CloudCardView.qml
  cloud/CloudFileRow.qml
  cloud/CloudPickerSheet.qml
  cloud/CloudSymbol.qml)
