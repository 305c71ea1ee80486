# Voice messages: recorder, player, playback coordinator (with the desktop's
# media commands), the voice cache, the waveform strip and the voice views.
list(APPEND KIT_SOURCES
  voice/audio_pipeline.cpp voice/audio_pipeline.hpp
  voice/gstreamer_on_demand.cpp
  voice/voice_bubble_model.cpp voice/voice_bubble_model.hpp
  voice/voice_cache.cpp voice/voice_cache.hpp
  voice/mpris_service.cpp voice/mpris_service.hpp
  voice/voice_coordinator.cpp voice/voice_coordinator.hpp
  voice/voice_face.cpp voice/voice_face.hpp
  voice/voice_format.cpp voice/voice_format.hpp
  voice/voice_player.cpp voice/voice_player.hpp
  voice/voice_recorder.cpp voice/voice_recorder.hpp
  voice/voice_texts.cpp voice/voice_texts.hpp
  voice/waveform_strip.cpp voice/waveform_strip.hpp)
list(APPEND VIEW_FILES
  voice/ComposerMicButton.qml
  voice/LocalVoiceBubble.qml
  voice/RecordingOverlay.qml
  voice/VoiceBubbleRow.qml
  voice/VoiceMessageBubble.qml
  voice/VoicePreviewBubble.qml)
