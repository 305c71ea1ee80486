#pragma once
// Chunked uploads as the server keeps them: announced uploads with the chunks
// received so far, what became of finished and aborted ones, the answers'
// shape and fault switches for tests, and a gauge of chunk requests handled at
// the same time. Reached through `StateData::area<UploadData>()` inside
// `ServerState::with`.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrin_test {

// How the server answers and where it fails on purpose.
struct UploadSettings {
  std::int64_t chunk_size = 524'288;  // answered; 0 or below: the client's default is used
  bool answer_chunk_size = true;      // false: "chunk_size" is left out of the answer
  // Answered as "total_chunks" in place of the count the chunk size needs.
  std::optional<std::int64_t> total_chunks;
  bool answer_total_chunks = true;               // false: "total_chunks" is left out
  std::optional<std::int64_t> fail_chunk_index;  // this chunk gets a 500
  bool fail_finish = false;                      // both finishing actions get a 500
  // Larger announced files are refused before any chunk; unset: no limit.
  std::optional<std::int64_t> max_total_size;
  // How long a chunk request stays in its handler, so that requests overlap;
  // the failing chunk is not held.
  std::chrono::milliseconds chunk_hold{0};
};

struct PendingUpload {
  std::string id;
  std::int64_t user_id = 0;
  std::int64_t conversation_id = 0;
  std::string filename;
  std::string mime_type;
  std::string checksum;
  std::int64_t total_size = 0;
  std::int64_t expected_chunks = 1;  // the count the answer told the client
  std::optional<std::string> caption;
  std::optional<std::string> waveform;  // base64, as it travels
  bool has_poster = false;
  std::optional<std::string> poster;  // base64, as it travels
  std::optional<std::int64_t> duration;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::map<std::int64_t, std::string> chunks;  // by index
};

// An upload whose bytes arrived complete and matched the announced checksum.
struct FinishedUpload {
  std::string id;
  std::int64_t size = 0;
  std::string checksum;         // SHA-256 of the assembled bytes, lower-case hex
  std::int64_t message_id = 0;  // 0 when staged for a scheduled message
  std::string stored_name;      // the attachment's file name on the server
};

struct UploadData {
  UploadSettings settings;
  std::map<std::string, PendingUpload> pending;
  std::vector<FinishedUpload> finished;
  std::vector<std::string> aborted;  // upload ids, in the order aborts came in
  std::int64_t next_id = 1;
  int chunks_in_flight = 0;
  int max_chunks_in_flight = 0;  // the most chunk requests ever handled at once
};

// SHA-256 as 64 lower-case hex digits.
std::string sha256_hex(const std::string& bytes);

}  // namespace tavrin_test
