/*
 * Serves the discovery document out of the shared server state and lets a test swap the document
 * or choose a malformed variant. Setters and path handler all go through the state's `with`, so a
 * change shows in the next answer. The handler turns document and variant into text first and then
 * derives the content type from that text.
 */
#include "server/discovery_document.hpp"

#include <string>
#include <utility>

#include "server/default_handlers.hpp"

namespace tavrin_test {
namespace {

std::string document_text(const DiscoveryData& discovery) {
  // DuplicateKey and Html ignore this text, so a document set by a test has no effect on them.
  const std::string text = discovery.document.dump();
  switch (discovery.variant) {
    case DiscoveryVariant::Normal: return text;
    case DiscoveryVariant::DuplicateKey:
      // Written by hand because a parsed JSON object holds a key once and could not dump "primary"
      // twice.
      return R"({"system":"TAVRIN Groupware","theme":{"colors":{"light":)"
             R"({"primary":"#1f6feb","primary":"#0b3d91"}}}})";
    case DiscoveryVariant::ByteOrderMark: return "\xEF\xBB\xBF" + text;
    // Either copy parses on its own; only a reader that insists on the end of input after the
    // first one refuses this.
    case DiscoveryVariant::TrailingText: return text + "\n" + text;
    case DiscoveryVariant::Html: return "<!DOCTYPE html><html><body>Wartung</body></html>";
  }
  // Reached only by a value outside the enumerators.
  return text;
}

}  // namespace

nlohmann::json DiscoveryData::default_discovery_document() {
  return {{"system", "TAVRIN"},
          {"config",
           {{"company_name", "TAVRIN Demo"},
            {"logo_url", kLogoPath},
            {"dark_logo_url", kDarkLogoPath},
            {"login_background", "/media/branding/background.jpg"},
            {"favicon_url", "/favicon.ico"},
            {"footer_text", "Lokaler Testserver"}}},
          {"theme",
           {{"accent_theme", "blue"},
            {"theme_name", "tavrin"},
            {"theme_mode", "auto"},
            {"colors",
             {{"light",
               {{"primary", "#1f6feb"},
                {"primary-dark", "#0b3d91"},
                {"accent", "#f59e0b"},
                {"brown", "#8b5e3c"}}},
              {"dark",
               {{"primary", "#58a6ff"},
                {"primary-dark", "#1f6feb"},
                {"accent", "#fbbf24"},
                {"brown", "#a47551"}}}}}}}};
}

void set_discovery_document(ServerState& state, nlohmann::json document) {
  // The variant stays as it was, so a malformed one set earlier still applies to the new document.
  state.with([&](StateData& data) { data.area<DiscoveryData>().document = std::move(document); });
}

void set_discovery_variant(ServerState& state, DiscoveryVariant variant) {
  state.with([&](StateData& data) { data.area<DiscoveryData>().variant = variant; });
}

void register_discovery_path(PathRegistry& paths) {
  paths.add(kDiscoveryPath, {false, [](ActionContext& context) {
                               RawResponse response;
                               response.content_type = "application/json; charset=utf-8";
                               response.body = context.state.with([](StateData& data) {
                                 return document_text(data.area<DiscoveryData>());
                               });
                               // Dumped JSON cannot begin with '<', so this matches the Html
                               // variant alone.
                               if (response.body.starts_with('<'))
                                 response.content_type = "text/html";
                               return response;
                             }});
}

}  // namespace tavrin_test
