#pragma once
// Raw downloads under "/files/" (attachments, thumbnails, posters), answered
// only with a valid bearer token. Reached through
// `StateData::area<FileData>()` inside `ServerState::with`.
//
// The bytes of a stored file never change: a new version is a new
// `StoredFile`, so a state file can tell by identity which ones it has
// written already (state_file.hpp keeps them in a folder beside the file).
#include <map>
#include <memory>
#include <string>

#include "server/server_state.hpp"

namespace tavrin_test {

struct StoredFile {
  std::string content_type;
  std::shared_ptr<const std::string> bytes;
};

struct FileData {
  std::map<std::string, StoredFile> files;  // by the path after "/files/"
};

StoredFile stored_file(std::string content_type, std::string bytes);

// Puts `bytes` at base_url() + "/files/" + name.
void store_file(ServerState& state, std::string name, std::string content_type, std::string bytes);

// A PNG picture of `width` × `height` pixels: a sky-to-meadow gradient.
std::string png_picture(int width, int height);

// The demo's attachments as bytes (picture, thumbnail, PDF, video and its
// poster, voice message, route), each stored unless a file of its name is.
void seed_demo_files(ServerState& state);

}  // namespace tavrin_test
