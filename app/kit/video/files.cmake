# Videos: upload texts, preparation for upload (shrinking, converting, poster
# and metadata) with FFmpeg's libraries.
list(APPEND KIT_SOURCES
  video/upload_texts.cpp video/upload_texts.hpp
  video/video_prep.cpp video/video_prep.hpp
  video/ffmpeg_on_demand.cpp)
list(APPEND VIEW_FILES
  video/ChatUploadStrip.qml)
