// The plaintext of secure messages: what the writer emits byte for byte, and
// what the reader makes of a partner's bytes, the size cap included.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "secure/e2e_payload.hpp"

namespace e2e_payload_test {
namespace {

namespace e2e = tavrin_app::e2e;
namespace g = tavrin_app::e2e::gelesen;
using Bytes = e2e::Bytes;

// A payload of kind "text" is written as its bare body, so the data_b64 set here leaves no trace.
// The other kinds become a JSON object with a fixed member order, and the comparison of whole
// strings fails if that order changes.
TEST(E2ePayloadWriter, TextIsItsOwnBytesAndObjectsFollowTheMemberOrder) {
  EXPECT_EQ(e2e::klartext({.kind = "text",
                           .body = "Hallo",
                           .data_b64 = "AA==",
                           .filename = {},
                           .mime_type = {},
                           .waveform_b64 = {},
                           .duration_secs = {},
                           .poster_b64 = {},
                           .width = {},
                           .height = {}}),
            "Hallo");
  const e2e::E2EPayload video{.kind = "file",
                              .body = "v.mp4",
                              .data_b64 = "AA==",
                              .filename = "v.mp4",
                              .mime_type = "video/mp4",
                              .waveform_b64 = {},
                              .duration_secs = 3,
                              .poster_b64 = "/9g=",
                              .width = 640,
                              .height = 360};
  // duration_secs is written as a fractional number, so 3 appears as 3.0, while width and height
  // stay integers. The unset waveform_b64 is left out instead of written as null, and the slashes
  // in the MIME type and the poster are not escaped.
  EXPECT_EQ(e2e::klartext(video),
            R"({"kind":"file","body":"v.mp4","data_b64":"AA==","filename":"v.mp4",)"
            R"("mime_type":"video/mp4","duration_secs":3.0,"poster_b64":"/9g=","width":640,)"
            R"("height":360})");
  const e2e::E2EPayload voice{.kind = "voice",
                              .body = "Sprachnachricht 0:07",
                              .data_b64 = "AAEC",
                              .filename = "v.m4a",
                              .mime_type = "audio/mp4",
                              .waveform_b64 = "AP8=",
                              .duration_secs = 7.25,
                              .poster_b64 = {},
                              .width = {},
                              .height = {}};
  // The waveform has its place between the MIME type and the duration; the unset poster, width and
  // height leave no members behind.
  EXPECT_EQ(e2e::klartext(voice),
            R"({"kind":"voice","body":"Sprachnachricht 0:07","data_b64":"AAEC",)"
            R"("filename":"v.m4a","mime_type":"audio/mp4","waveform_b64":"AP8=",)"
            R"("duration_secs":7.25})");
  // Equality covers the unset members too: waveform_b64, which the writer left out, must come back
  // without a value.
  EXPECT_EQ(e2e::dekodiere(*e2e::kodiere(video)), video);
  // A file name that is not UTF-8 cannot be written as JSON.
  auto kaputt = video;
  // The byte 0xFF occurs in no valid UTF-8 sequence. One such name makes klartext give no value
  // for the whole payload.
  kaputt.filename = std::string("\xff.mp4");
  EXPECT_FALSE(e2e::klartext(kaputt).has_value());
}

// One reader case. erwartet fixes both the alternative and its contents, so a file shown as text
// fails even when the words agree; name is printed on a failure.
struct Fall {
  const char* name;
  std::string klartext;
  e2e::Gelesen erwartet;
};

// The cases show how far the reader steps down. Bytes that do not decode as a payload are shown
// whole as text, or give Keine when they are not UTF-8. A payload that decodes but lacks what its
// kind needs is shown as its body. A missing extra, such as a video's poster, costs only that
// extra.
TEST(E2ePayloadReader, ReadsEveryFormAndDegradesToText) {
  // The decoded form of "SGFsbG8=" in the rows below. The same base64 without its '=' is refused,
  // and that file falls back to its body.
  const Bytes hallo{'H', 'a', 'l', 'l', 'o'};
  const std::string nichtUtf8 = "a\xff";
  // Kept in a variable because input and expected text are the same: a member of the wrong type
  // makes the whole object undecodable, so even the valid body is not used.
  const std::string breite =
      R"({"kind":"file","body":"b","data_b64":"AA==","filename":"f","width":"640"})";
  // A missing duration counts differently by kind: a video gets 0, while a voice message falls
  // back to its body. A missing MIME type becomes application/octet-stream for a file but stays
  // unset for a voice message.
  const Fall faelle[] = {
      {"five ASCII letters", "Hallo", g::Text{"Hallo"}},
      {"empty plaintext", "", g::Text{""}},
      {"not UTF-8, no object", nichtUtf8, g::Keine{}},
      {"brace that does not decode", "{nicht json", g::Text{"{nicht json"}},
      {"typed text that decodes", R"({"kind":"text","body":"innen"})", g::Text{"innen"}},
      {"kind video is shown as body",
       R"({"kind":"video","body":"Film","data_b64":"AA==","filename":"v"})", g::Text{"Film"}},
      {"file without MIME type",
       R"({"kind":"file","body":"a","data_b64":"SGFsbG8=","filename":"a.bin"})",
       g::Datei{hallo, "a.bin", "application/octet-stream"}},
      {"file with null MIME type",
       R"({"kind":"file","body":"a","data_b64":"SGFsbG8=","filename":"a.bin","mime_type":null})",
       g::Datei{hallo, "a.bin", "application/octet-stream"}},
      {"video without poster or duration",
       R"({"kind":"file","body":"v","data_b64":"SGFsbG8=","filename":"v.mp4","mime_type":"video/mp4"})",
       g::Video{hallo, "v.mp4", "video/mp4", std::nullopt, 0}},
      {"video with undecodable poster",
       R"({"kind":"file","body":"v","data_b64":"SGFsbG8=","filename":"v.mp4","mime_type":"video/mp4","poster_b64":"###","duration_secs":4})",
       g::Video{hallo, "v.mp4", "video/mp4", std::nullopt, 4}},
      {"voice",
       R"({"kind":"voice","body":"S","data_b64":"SGFsbG8=","filename":"v.m4a","waveform_b64":"AP8=","duration_secs":1.5})",
       g::Sprache{hallo, "v.m4a", std::nullopt, Bytes{0x00, 0xFF}, 1.5}},
      {"voice without duration",
       R"({"kind":"voice","body":"Sprachnachricht 0:07","data_b64":"SGFsbG8=","filename":"v","waveform_b64":"AP8="})",
       g::Text{"Sprachnachricht 0:07"}},
      {"file with bad base64", R"({"kind":"file","body":"a","data_b64":"SGFsbG8","filename":"a"})",
       g::Text{"a"}},
      {"file without file name", R"({"kind":"file","body":"a","data_b64":"SGFsbG8="})",
       g::Text{"a"}},
      {"width as a string", breite, g::Text{breite}},
      {"body missing", R"({"kind":"file"})", g::Text{R"({"kind":"file"})"}},
      {"unknown members are ignored", R"({"kind":"text","body":"x","extra":[1,2]})", g::Text{"x"}},
  };
  // The checks do not stop at the first mismatch, so one run reports each failing case by name.
  for (const auto& fall : faelle) {
    EXPECT_EQ(e2e::lies(fall.klartext), fall.erwartet) << fall.name;
  }
}

TEST(E2ePayloadReader, ThePlaintextIsCappedBeforeDecoding) {
  // The largest file a partner may send, as a payload, still reads.
  const std::string daten((e2e::kE2eDateiGrenze + 2) / 3 * 4, 'A');
  // Base64 spends 4 characters on each started group of 3 bytes. Adding 2 before the integer
  // division rounds up: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  const std::string groesste =
      R"({"kind":"file","body":"a","data_b64":")" + daten + R"(","filename":"a"})";
  EXPECT_TRUE(std::holds_alternative<g::Datei>(e2e::lies(groesste)));
  // One byte over the limit is enough. Without the cap both inputs would come back as text, the
  // first as a brace that does not decode and the second as plain letters, so ZuGross shows that
  // size decides before content.
  EXPECT_EQ(e2e::lies(std::string(e2e::kKlartextGrenze + 1, '{')), e2e::Gelesen(g::ZuGross{}));
  EXPECT_EQ(e2e::lies(std::string(e2e::kKlartextGrenze + 1, 'a')), e2e::Gelesen(g::ZuGross{}));
}

}  // namespace
}  // namespace e2e_payload_test
