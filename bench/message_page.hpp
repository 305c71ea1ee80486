/*
 * Builds one fixed JSON text, the same on each call, so figures from different runs stay
 * comparable. page_text() asks message() for the indices 0 to 49 in turn; message() picks each
 * optional part by a remainder of the index and takes an attachment from attachment() for every
 * fourth one. Numbers and flags come in mixed forms, 12 beside "12" and false beside "1", so a
 * reader of the page has to accept both. Nothing is random and no state is kept between calls.
 */
#pragma once
// A realistic page of 50 messages as the server sends it (attachments of every
// kind, reactions, replies, mentions, threads), shared by the benchmarks that
// read it.
#include <nlohmann/json.hpp>

#include <string>

namespace tavrin_bench {

using Json = nlohmann::json;

inline const char* const kBodies[] = {
    "Guten Morgen zusammen! Hat jemand die Unterlagen für das Treffen am Freitag?",
    "Ja, ich schicke sie gleich rüber. Die Präsentation ist noch nicht ganz fertig.",
    "Super, danke dir 🙏",
    "Kurze Frage: treffen wir uns um 10 oder um halb 11? Der Raum ist ab 10 frei, aber Ben kommt "
    "erst später aus dem Kundentermin zurück.",
    "Ich habe die Zahlen aus dem letzten Quartal eingetragen, bitte einmal drüberschauen.",
    "👍",
};

// message() passes a quarter of its own index, so i runs from 0 to 12 and each kind comes up at
// least three times: message 8 asks for attachment(2), the audio file with id 9002.
inline Json attachment(int i) {
  switch (i % 4) {
    case 0:
      return {{"id", 9000 + i},
              {"filename", "a" + std::to_string(i) + ".jpg"},
              {"original_name", "Hafen.jpg"},
              {"thumb_filename", "t" + std::to_string(i) + ".jpg"},
              {"mime_type", "image/jpeg"},
              {"size", std::to_string(240000 + i)},
              {"width", 1600},
              {"height", "1200"},
              {"file_url", "/files/a.jpg"},
              {"thumb_url", "/thumbs/a.jpg"},
              {"caption", "Abendstimmung am Hafen"}};
    case 1:
      // thumb_filename is null here but absent from the audio case, so a reader meets both forms
      // of a missing value.
      return {{"id", 9000 + i},
              {"filename", "f" + std::to_string(i) + ".pdf"},
              {"original_name", "Quartalsbericht Q3.pdf"},
              {"thumb_filename", nullptr},
              {"mime_type", "application/pdf"},
              {"size", 1843200},
              {"file_url", "/files/f.pdf"}};
    case 2:
      return {
          {"id", 9000 + i},
          {"filename", "v" + std::to_string(i) + ".m4a"},
          {"original_name", "Sprachnachricht.m4a"},
          {"mime_type", "audio/mp4"},
          {"size", 48213},
          {"duration", "14"},
          // 64 waveform bytes, base64
          {"waveform",
           "AAQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywtLi8wMTI0NTY3ODk6Ozw9Pg=="},
          {"file_url", "/files/v.m4a"}};
    default:
      return {{"id", 9000 + i},
              {"filename", "m" + std::to_string(i) + ".mp4"},
              {"original_name", "Video.mp4"},
              {"thumb_filename", "p" + std::to_string(i) + ".jpg"},
              {"mime_type", "video/mp4"},
              {"size", 5242880},
              {"width", 720},
              {"height", 1280},
              {"duration", 23},
              {"thumb_url", "/thumbs/p.jpg"}};
  }
}

// The remainders overlap: index 0 gets a string conversation_id, a JPEG, reactions, an edit time
// and is_deleted "1" all at once, while index 1 gets only a reply.
inline Json message(int i) {
  const int author = 1 + i % 3;
  const char* names[] = {"Anna Berger", "Ben Keller", "Clara Wolf"};
  Json m = {{"id", 1000 + i},
            {"conversation_id", i % 5 == 0 ? Json("12") : Json(12)},
            {"user_id", author},
            {"user_name", names[author - 1]},
            {"type", i % 4 == 0 ? "file" : "text"},
            {"body", kBodies[i % 6]},
            {"created_at", "2024-05-03 10:" + std::to_string(10 + i % 50) + ":00"},
            {"reactions", Json::array()},
            {"is_deleted", i % 17 == 0 ? Json("1") : Json(false)},
            {"edited_at", i % 9 == 0 ? Json("2024-05-03 11:00:00") : Json(nullptr)},
            {"pinned_at", nullptr},
            {"context", nullptr}};
  // The condition matches the one for type "file" above, so the two must change together.
  // Json::array keeps a single attachment a list.
  if (i % 4 == 0) m["attachments"] = Json::array({attachment(i / 4)});
  if (i % 3 == 0) {
    // The users of one reaction appear as a number, a numeric string and an object with an id.
    m["reactions"] = Json::array({{{"emoji", "👍"}, {"users", {1, "2", {{"id", 3}}}}},
                                  {{"emoji", "❤️"}, {"users", {2}}}});
  }
  if (i % 5 == 1) {
    // Ids start at 1000, so this names the message just before: index 6 gives 1005, the id of
    // index 5. The smallest index here is 1, which keeps the target inside the page.
    m["reply_to_id"] = 999 + i;
    m["reply_to"] = {{"id", 999 + i},
                     {"body", kBodies[(i + 1) % 6]},
                     {"user_id", 2},
                     {"user_name", "Ben Keller"}};
  }
  if (i % 7 == 2) {
    m["mentions"] = Json::array({{{"user_id", "2"}, {"name", "Ben"}, {"type", "user"}},
                                 {{"user_id", 3}, {"name", "Clara"}, {"type", "user"}}});
  }
  if (i % 10 == 3) {
    // The thread carries the message's own id, 1003 for index 3.
    m["thread_id"] = 1000 + i;
    m["thread_reply_count"] = "4";
    m["thread_last_reply_at"] = "2024-05-03 12:00:00";
    m["thread_participants"] = Json::array(
        {{{"user_id", 2}, {"name", "Ben Keller"}}, {{"user_id", 3}, {"name", "Clara Wolf"}}});
  }
  if (i == 20) {
    m["pinned_at"] = "2024-05-03 13:00:00";
    m["pinned_by"] = "1";
  }
  return m;
}

// {"messages": [50 messages], "has_more": "1"}
inline std::string page_text() {
  Json messages = Json::array();
  // The decode benchmark aborts unless it reads exactly 50 messages, so a new count must be
  // changed there too.
  for (int i = 0; i < 50; ++i) messages.push_back(message(i));
  return Json{{"messages", messages}, {"has_more", "1"}}.dump();
}

}  // namespace tavrin_bench
