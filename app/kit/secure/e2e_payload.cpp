/*
 * Turns a message payload into plaintext and plaintext back into a typed message. On the way out,
 * klartext returns a text's body as it is and passes other kinds to kodiere. On the way in, lies
 * checks the size, tries dekodiere on what begins with a brace, and lets alsObjekt choose the
 * result from the kind and the members that decode. dekodiere parses through FlacherLeser, which
 * keeps the outer members, and mitglied then checks the types of the optional ones.
 */
#include "secure/e2e_payload.hpp"

#include <sodium.h>

#include <nlohmann/json.hpp>

namespace tavrin_app::e2e {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Copies one optional member into ziel. False means a wrong type and makes dekodiere refuse the
// whole object; an absent or null member returns true and leaves ziel as it was, which is empty
// for a new payload.
template <class T>
bool mitglied(const json& objekt, const char* name, std::optional<T>& ziel) {
  const auto it = objekt.find(name);
  if (it == objekt.end() || it->is_null()) return true;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) return false;
    ziel = it->get<std::string>();
  } else if constexpr (std::is_same_v<T, double>) {
    // Whole numbers pass too, so a duration written as 3 is read as 3.0.
    if (!it->is_number()) return false;
    ziel = it->get<double>();
  } else {
    // An integer member: a fraction or a number beyond 64 signed bits fails.
    if (it->is_number_integer()) {
      ziel = it->get<std::int64_t>();
    } else if (it->is_number_unsigned() &&
               it->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
      ziel = static_cast<std::int64_t>(it->get<std::uint64_t>());
    } else {
      return false;
    }
  }
  return true;
}

// Reads only the outer object's own members; what is nested inside them is
// walked but never built, and a text nested deeper than `kTiefe` is refused
// at that point, before the rest costs anything. A member holding an object
// or array keeps a stand-in that no known member's type accepts.
class FlacherLeser {
 public:
  static constexpr std::size_t kTiefe = 16;

  json objekt = json::object();
  bool istObjekt = false;

  bool null() { return wert(nullptr); }
  bool boolean(bool b) { return wert(b); }
  bool number_integer(json::number_integer_t n) { return wert(n); }
  bool number_unsigned(json::number_unsigned_t n) { return wert(n); }
  bool number_float(json::number_float_t n, const json::string_t&) { return wert(n); }
  bool string(json::string_t& text) { return wert(std::move(text)); }
  bool binary(json::binary_t&) { return false; }
  bool key(json::string_t& name) {
    // Names further down are ignored, so schluessel_ still holds the outer member's name while its
    // nested content passes by.
    if (tiefe_ == 1) schluessel_ = std::move(name);
    return true;
  }
  bool start_object(std::size_t) {
    // Stays false for a top-level array or single value, even if an object sits inside the array;
    // dekodiere refuses the text by this flag.
    if (tiefe_ == 0) istObjekt = true;
    return hinein();
  }
  bool start_array(std::size_t) { return hinein(); }
  bool end_object() {
    --tiefe_;
    return true;
  }
  bool end_array() {
    --tiefe_;
    return true;
  }
  template <class Ausnahme>
  bool parse_error(std::size_t, const std::string&, const Ausnahme&) {
    // Ends the parse with a false result instead of an exception.
    return false;
  }

 private:
  template <class T>
  bool wert(T&& w) {
    // A repeated name overwrites the earlier value: {"body":"a","body":"b"} leaves "b".
    if (tiefe_ == 1) objekt[schluessel_] = std::forward<T>(w);
    return true;
  }
  bool hinein() {
    // Must be tested before the depth goes up: a container opened at depth 1 is the value of an
    // outer member.
    if (tiefe_ == 1) objekt[schluessel_] = json::array();
    // The outer object is depth 1, so 16 open levels pass and the 17th opening returns false,
    // which stops the parser.
    return ++tiefe_ <= kTiefe;
  }

  std::size_t tiefe_ = 0;
  std::string schluessel_;
};

}  // namespace

bool gueltigesUtf8(std::string_view text) {
  std::size_t i = 0;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  while (i < text.size()) {
    const unsigned char b = byte(i);
    std::size_t laenge = 0;
    std::uint32_t wert = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      laenge = 2;
      wert = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      laenge = 3;
      wert = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      laenge = 4;
      wert = b & 0x07;
    } else {
      // Reached by a continuation byte in lead position, by 0xC0 and 0xC1, which could only start
      // overlong forms, and by 0xF5 and above.
      return false;
    }
    // A sequence cut off by the end of the text; the test has to precede the reads at i + k.
    if (i + laenge > text.size()) return false;
    for (std::size_t k = 1; k < laenge; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      wert = (wert << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF.
    if ((laenge == 3 && wert < 0x800) || (laenge == 4 && (wert < 0x10000 || wert > 0x10FFFF)) ||
        (wert >= 0xD800 && wert <= 0xDFFF))
      return false;
    i += laenge;
  }
  return true;
}

std::optional<Bytes> base64Lesen(std::string_view text) {
  // A repeated call returns 1, not 0, so only a negative result is a failure.
  if (sodium_init() < 0) return std::nullopt;
  // Four characters give three bytes; the extra 3 cover the remainder the division drops and keep
  // the buffer non-empty for an empty text. Ten characters reserve 2 * 3 + 3 = 9 bytes.
  Bytes bytes(text.size() / 4 * 3 + 3);
  std::size_t laenge = 0;
  const char* ende = nullptr;
  // Given an end pointer, sodium can stop at a foreign character and still report success, so the
  // result counts only if the end of the text was reached.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &laenge,
                        &ende, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      ende != text.data() + text.size())
    return std::nullopt;
  bytes.resize(laenge);
  return bytes;
}

std::optional<std::string> kodiere(const E2EPayload& p) {
  ordered_json objekt = ordered_json::object();
  // ordered_json writes members in the order they are assigned, so moving one of these lines
  // changes the plaintext's bytes.
  objekt["kind"] = p.kind;
  objekt["body"] = p.body;
  const auto optional = [&](const char* name, const auto& wert) {
    if (wert) objekt[name] = *wert;
  };
  optional("data_b64", p.data_b64);
  optional("filename", p.filename);
  optional("mime_type", p.mime_type);
  optional("waveform_b64", p.waveform_b64);
  optional("duration_secs", p.duration_secs);
  optional("poster_b64", p.poster_b64);
  optional("width", p.width);
  optional("height", p.height);
  try {
    // The strict handler throws on a string that is not UTF-8, and the catch turns that into no
    // value.
    return objekt.dump(-1, ' ', false, json::error_handler_t::strict);
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> klartext(const E2EPayload& payload) {
  if (payload.kind == "text") return payload.body;
  return kodiere(payload);
}

std::optional<E2EPayload> dekodiere(std::string_view text) {
  FlacherLeser leser;
  // Text after the closing brace fails the parse as well.
  if (!json::sax_parse(text, &leser) || !leser.istObjekt) return std::nullopt;
  const json& objekt = leser.objekt;
  const auto kind = objekt.find("kind");
  const auto body = objekt.find("body");
  if (kind == objekt.end() || !kind->is_string() || body == objekt.end() || !body->is_string())
    return std::nullopt;
  E2EPayload p;
  p.kind = kind->get<std::string>();
  p.body = body->get<std::string>();
  const bool ok = mitglied(objekt, "data_b64", p.data_b64) &&
                  mitglied(objekt, "filename", p.filename) &&
                  mitglied(objekt, "mime_type", p.mime_type) &&
                  mitglied(objekt, "waveform_b64", p.waveform_b64) &&
                  mitglied(objekt, "duration_secs", p.duration_secs) &&
                  mitglied(objekt, "poster_b64", p.poster_b64) &&
                  mitglied(objekt, "width", p.width) && mitglied(objekt, "height", p.height);
  if (!ok) return std::nullopt;
  return p;
}

namespace {

// A voice or file payload that lacks a member it needs, or whose required base64 does not decode,
// still gives a message: it ends as Text with its body, as does an unknown kind.
Gelesen alsObjekt(const E2EPayload& p) {
  const auto daten = p.data_b64 ? base64Lesen(*p.data_b64) : std::nullopt;
  if (p.kind == "voice") {
    const auto waveform = p.waveform_b64 ? base64Lesen(*p.waveform_b64) : std::nullopt;
    if (daten && waveform && p.duration_secs && p.filename) {
      return gelesen::Sprache{*daten, *p.filename, p.mime_type, *waveform, *p.duration_secs};
    }
  } else if (p.kind == "file" && daten && p.filename) {
    // A file without a type takes this default and so becomes a Datei, not a Video.
    const std::string mime = p.mime_type.value_or("application/octet-stream");
    if (mime.starts_with("video/")) {
      // A missing or undecodable poster only leaves this member empty; the video itself is kept.
      std::optional<Bytes> poster = p.poster_b64 ? base64Lesen(*p.poster_b64) : std::nullopt;
      return gelesen::Video{*daten, *p.filename, mime, std::move(poster),
                            p.duration_secs.value_or(0)};
    }
    return gelesen::Datei{*daten, *p.filename, mime};
  }
  return gelesen::Text{p.body};
}

}  // namespace

Gelesen lies(std::string_view klartext) {
  // A partner's device could send anything: nothing above what a message may
  // carry is parsed or decoded.
  if (klartext.size() > kKlartextGrenze) return gelesen::ZuGross{};
  // The brace must be the very first character: an object behind a space is taken as text, and so
  // is one that dekodiere refuses.
  if (!klartext.empty() && klartext.front() == '{') {
    if (const auto payload = dekodiere(klartext)) return alsObjekt(*payload);
  }
  if (!gueltigesUtf8(klartext)) return gelesen::Keine{};
  return gelesen::Text{std::string(klartext)};
}

}  // namespace tavrin_app::e2e
