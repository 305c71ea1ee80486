#pragma once
// The file cloud's test world: the chat world with cloud accounts, changed
// in place on the stand-in server, and a picture for thumbnails.
#include <string>

#include "chat_test_support.hpp"
#include "server/cloud_store.hpp"

namespace tavrin_test::support {

// A 2 × 2 PNG.
inline const std::string kThumbnailPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00"
    "\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xd0\xeb"
    "\x0e\x07\x22\x06\x08\x05\x00\x1d\x2a\x04\x41\xc2\xf1\x6b\x29\x00\x00\x00\x00\x49\x45\x4e\x44"
    "\xae\x42\x60\x82",
    73);

struct CloudChatWorld : ChatWorld {
  template <class Change>
  void cloud(Change change) {
    server().state().with([&](StateData& data) { change(data.area<CloudData>()); });
  }
};

}  // namespace tavrin_test::support
