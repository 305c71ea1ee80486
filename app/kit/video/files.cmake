# Videos: upload texts, preparation for upload (shrinking, converting, poster
# and metadata) with FFmpeg's libraries; recording with GStreamer; the bubble,
# the player and the capture sheet.
list(APPEND KIT_SOURCES
  video/upload_texts.cpp video/upload_texts.hpp
  video/video_prep.cpp video/video_prep.hpp
  video/ffmpeg_on_demand.cpp
  video/true_colour_frames.cpp video/true_colour_frames.hpp
  video/video_frames.cpp video/video_frame_entries.hpp
  video/video_recorder.cpp video/video_recorder.hpp)
list(APPEND VIEW_FILES
  video/ChatVideoSheets.qml
  video/VideoBubble.qml
  video/VideoCaptureSheet.qml
  video/VideoPlayerSheet.qml)
