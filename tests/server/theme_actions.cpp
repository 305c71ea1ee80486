// messenger-external theme (an ordinary action) and brand_logo (raw PNG bytes,
// no envelope, no token needed).
#include <string>

#include "server/default_handlers.hpp"
#include "server/json_values.hpp"
#include "server/theme_store.hpp"

namespace tavrin_test {

std::string default_logo_png() {
  static constexpr char kPng[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00"
      "\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63"
      "\xd0\xca\xbf\x00\x00\x02\x30\x01\x6a\x92\x65\x7c\x76\x00\x00\x00\x00\x49\x45\x4e\x44\xae"
      "\x42\x60\x82";
  // The length is passed explicitly because the image contains zero bytes, at which a plain
  // C-string conversion would stop. Subtracting 1 leaves out the literal's terminating zero.
  return std::string(kPng, sizeof kPng - 1);
}

namespace theme_actions {
namespace {

ActionResult theme(ActionContext& ctx) {
  return ctx.state.with([](StateData& data) {
    const auto& area = data.area<ThemeData>();
    return ActionResult::ok({{"theme_name", optional_json(area.theme_name)},
                             {"theme_mode", optional_json(area.theme_mode)},
                             {"accent_theme", optional_json(area.accent_theme)}});
  });
}

RawResponse brand_logo(ActionContext& ctx) {
  return ctx.state.with([](StateData& data) {
    const auto& area = data.area<ThemeData>();
    // The logo is copied into the answer, so padding it below leaves the stored one unchanged.
    RawResponse answer{.content_type = "image/png", .body = area.logo_png};
    // Padding only ever lengthens: a logo already at or above the limit is sent as it is. The
    // default limit of 64u << 20 is 67,108,864 bytes.
    if (area.oversized_logo && answer.body.size() < area.oversized_logo_bytes)
      answer.body.resize(area.oversized_logo_bytes, '\0');
    return answer;
  });
}

}  // namespace
}  // namespace theme_actions

void register_theme_actions(ActionRegistry& actions) {
  using namespace theme_actions;
  // The leading false is needs_auth, so the theme is answered without a token too.
  actions.add("messenger-external", "theme", {false, theme});
  actions.add("messenger-external", "brand_logo",
              {.needs_auth = false, .handler = nullptr, .raw_handler = brand_logo});
}

}  // namespace tavrin_test
