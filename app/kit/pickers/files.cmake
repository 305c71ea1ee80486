# The pickers the chat pane opens: forwarding a message and choosing an emoji.
list(APPEND KIT_SOURCES
  pickers/emoji_catalog.cpp pickers/emoji_catalog.hpp
  pickers/forward_model.cpp pickers/forward_model.hpp)
list(APPEND VIEW_FILES
  pickers/EmojiPicker.qml
  pickers/ForwardPicker.qml)
