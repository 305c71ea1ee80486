#pragma once
// What the server answers: actions of the entry script
// (/api.php?mod=<module>/<action>&area=frontend) and plain paths.
//
// Adding an action (each area in its own file, with one registration function
// that register_default_actions() calls):
//
//   void register_conversation_actions(ActionRegistry& actions) {
//     actions.add("messenger-external", "conversations", {true, [](ActionContext& ctx) {
//       auto list = ctx.state.with([&](StateData& data) { ... });
//       return ActionResult::ok({{"conversations", list}});
//     }});
//   }
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/form_codec.hpp"
#include "server/http_message.hpp"
#include "server/live_events.hpp"
#include "server/server_state.hpp"

namespace tavrin_test {

// Everything a handler may look at and change.
struct ActionContext {
  const HttpRequest& request;
  std::optional<User> user;    // the bearer token's user; set whenever the token is valid
  const QueryPairs& query;     // all query pairs, "mod" and "area" included
  const nlohmann::json& body;  // JSON body, null when none
  const std::vector<MultipartPart>& parts;  // multipart parts, empty when none
  ServerState& state;
  EventSink& events;  // push live events (e.g. a sent message)

  std::optional<std::string> param(std::string_view key) const { return query_value(query, key); }
  // The first multipart part named `name`.
  const MultipartPart* part(std::string_view name) const;
};

// The data of a successful envelope, or an error answer.
class ActionResult {
 public:
  static ActionResult ok(nlohmann::json data = nullptr) { return ActionResult(std::move(data)); }
  // {"success":false,"error":text} with `status` (200 gives a failed envelope
  // on an accepted response).
  static ActionResult error(unsigned status, std::string text) {
    return ActionResult(status, std::move(text));
  }
  // The same with a "details" member (e.g. the second-factor state of a refused sign-in).
  static ActionResult error(unsigned status, std::string text, nlohmann::json details) {
    ActionResult result(status, std::move(text));
    result.details_ = std::move(details);
    return result;
  }

  bool succeeded() const { return !error_; }
  const nlohmann::json& data() const { return data_; }
  unsigned status() const { return status_; }
  const std::string& error_text() const { return *error_; }
  const nlohmann::json& error_details() const { return details_; }

 private:
  explicit ActionResult(nlohmann::json data) : data_(std::move(data)) {}
  ActionResult(unsigned status, std::string text) : status_(status), error_(std::move(text)) {}

  nlohmann::json data_;
  unsigned status_ = 200;
  std::optional<std::string> error_;
  nlohmann::json details_;  // null: no "details" member
};

// A raw answer of a plain path (no envelope).
struct RawResponse {
  unsigned status = 200;
  std::string content_type = "application/octet-stream";
  std::string body;
  HeaderList headers;
};

struct Action {
  bool needs_auth = true;  // answer 401 unless the bearer token is a user's
  std::function<ActionResult(ActionContext&)> handler;
  // Set: answers with these bytes and no envelope (downloads); `handler` is not used.
  std::function<RawResponse(ActionContext&)> raw_handler = nullptr;
};

class ActionRegistry {
 public:
  // Adds or replaces module/action.
  void add(std::string module, std::string action, Action entry);
  void remove(const std::string& module, const std::string& action);
  std::optional<Action> find(const std::string& module, const std::string& action) const;

 private:
  mutable std::shared_mutex mutex_;
  std::map<std::pair<std::string, std::string>, Action> actions_;
};

struct PathRoute {
  bool needs_auth = false;
  std::function<RawResponse(ActionContext&)> handler;
};

// Plain paths such as "/mod-api/settings/config" or download folders.
class PathRegistry {
 public:
  // Exact path match.
  void add(std::string path, PathRoute route);
  // Any path starting with `prefix`; the longest matching prefix wins, exact
  // paths win over prefixes.
  void add_prefix(std::string prefix, PathRoute route);
  void remove(const std::string& path_or_prefix);
  std::optional<PathRoute> find(const std::string& path) const;

 private:
  mutable std::shared_mutex mutex_;
  std::map<std::string, PathRoute> exact_;
  std::map<std::string, PathRoute> prefixes_;
};

}  // namespace tavrin_test
