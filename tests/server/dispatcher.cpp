/*
 * Routes each request: a redirect hop is answered at once, while actions and plain paths run
 * inside with_override, which can replace, alter or delay the server's own answer. That answer
 * comes from run_handler, which resolves the token, parses the body and calls the registered
 * handler. The override is taken beforehand by take_override and passed in, since dispatch does
 * not touch the queue. Redirect chains keep no state here: each hop carries the rest of the chain
 * in its query.
 */
#include "server/dispatcher.hpp"

#include <exception>
#include <variant>

#include "server/gzip.hpp"

namespace tavrin_test {
namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";

HttpResponse json_response(unsigned status, const nlohmann::json& body) {
  HttpResponse response;
  response.status = status;
  response.headers.emplace_back("Content-Type", kJsonType);
  // Invalid UTF-8 in handler data must not abort the answer.
  response.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return response;
}

HttpResponse envelope_success(const nlohmann::json& data) {
  return json_response(200, {{"success", true}, {"data", data}});
}

// With 2 hops left and status 307 this gives "/__redirect?left=2&status=307&to=" plus the encoded
// target. Without the encoding, an '&' in the target would end the "to" parameter early.
std::string hop_location(int hops_left, unsigned status, const std::string& final_location) {
  return std::string(kRedirectHopPath) + "?left=" + std::to_string(hops_left) +
         "&status=" + std::to_string(status) + "&to=" + form_encode(final_location);
}

HttpResponse redirect_response(unsigned status, std::string location) {
  HttpResponse response;
  response.status = status;
  response.headers.emplace_back("Location", std::move(location));
  response.headers.emplace_back("Content-Type", "text/plain");
  return response;
}

// The first answer of a scripted chain; later hops come back to kRedirectHopPath.
HttpResponse start_redirect_chain(const RedirectChain& chain, const HttpRequest& request) {
  const std::string final_location =
      chain.final_origin + (chain.final_target.empty() ? request.target : chain.final_target);
  // `hops` counts every redirect, this first one included. With 3, this answer points to left=2,
  // that hop to left=1, and the last one to the final location. Zero or a negative count acts like
  // 1.
  if (chain.hops <= 1) return redirect_response(chain.status, final_location);
  return redirect_response(chain.status,
                           hop_location(chain.hops - 1, chain.status, final_location));
}

HttpResponse continue_redirect_chain(const HttpRequest& request) {
  const auto to = request.param("to");
  if (!to) return envelope_error(400, "Missing redirect target.");
  int left = 1;
  unsigned status = 302;
  try {
    // A missing value takes its default, while text that is no number or is out of range makes the
    // conversion throw and gives the 400 below.
    left = std::stoi(request.param("left").value_or("1"));
    status = static_cast<unsigned>(std::stoul(request.param("status").value_or("302")));
  } catch (const std::exception&) {
    return envelope_error(400, "Invalid redirect hop.");
  }
  // Keeps every hop a redirect: a status such as 200 would end the chain early.
  if (status < 300 || status > 399) status = 302;
  if (left <= 1) return redirect_response(status, *to);
  return redirect_response(status, hop_location(left - 1, status, *to));
}

// Without a JSON or multipart body, `json` stays null and `parts` empty, and the handler still
// runs.
struct ParsedBody {
  nlohmann::json json;
  std::vector<MultipartPart> parts;
};

// Reads a JSON or multipart body; an error answer when it does not parse.
std::variant<ParsedBody, HttpResponse> parse_body(const HttpRequest& request) {
  ParsedBody parsed;
  const std::string content_type = request.header("Content-Type").value_or("");
  // An empty body labelled as JSON is not an error; it leaves `json` null.
  if (content_type.find("application/json") != std::string::npos && !request.body.empty()) {
    // The last argument turns parse exceptions off, so malformed input comes back as a discarded
    // value.
    parsed.json = nlohmann::json::parse(request.body, nullptr, false);
    if (parsed.json.is_discarded()) return envelope_error(400, "Invalid JSON body.");
  } else if (content_type.find("multipart/") != std::string::npos) {
    const auto boundary = multipart_boundary(content_type);
    auto parts = boundary ? parse_multipart(request.body, *boundary) : std::nullopt;
    if (!parts) return envelope_error(400, "Invalid multipart body.");
    parsed.parts = std::move(*parts);
  }
  return parsed;
}

// Runs a handler with the request's context; a handler that throws gives a 500.
template <class Answer>
HttpResponse run_handler(const DispatchTables& tables, const HttpRequest& request, bool needs_auth,
                         const Answer& answer) {
  const auto token = bearer_token(request);
  // The user is looked up even when the handler needs none, so an open handler can still tell who
  // asks. There an unknown token simply means no user.
  std::optional<User> user = token ? tables.state.user_by_token(*token) : std::nullopt;
  // Comes before the body is parsed, so a request with both a bad token and a malformed body gets
  // 401, not 400.
  if (needs_auth && !user) return envelope_error(401, kInvalidTokenError);
  auto body = parse_body(request);
  if (auto* error = std::get_if<HttpResponse>(&body)) return std::move(*error);
  const auto& parsed = std::get<ParsedBody>(body);
  ActionContext context{request,      std::move(user), request.query, parsed.json,
                        parsed.parts, tables.state,    tables.events};
  try {
    return answer(context);
  } catch (const std::exception& failure) {
    return envelope_error(500, std::string("Handler failed: ") + failure.what());
  }
}

HttpResponse raw_answer(RawResponse raw) {
  HttpResponse response;
  response.status = raw.status;
  response.headers.emplace_back("Content-Type", std::move(raw.content_type));
  for (auto& [name, value] : raw.headers) response.set_header(name, value);
  response.body = std::move(raw.body);
  return response;
}

HttpResponse answer_action(const DispatchTables& tables, const HttpRequest& request,
                           const std::string& module, const std::string& action) {
  const auto entry = tables.actions.find(module, action);
  if (!entry) return envelope_error(404, "Unknown action.");
  // The raw handler wins if an entry has both, and its answer goes out without the envelope.
  if (entry->raw_handler) {
    return run_handler(tables, request, entry->needs_auth, [&](ActionContext& context) {
      return raw_answer(entry->raw_handler(context));
    });
  }
  return run_handler(tables, request, entry->needs_auth, [&](ActionContext& context) {
    const ActionResult result = entry->handler(context);
    if (!result.succeeded()) {
      return envelope_error(result.status(), result.error_text(), result.error_details());
    }
    return envelope_success(result.data());
  });
}

HttpResponse answer_path(const DispatchTables& tables, const HttpRequest& request) {
  const auto route = tables.paths.find(request.path);
  if (!route) return envelope_error(404, "Not found.");
  return run_handler(tables, request, route->needs_auth,
                     [&](ActionContext& context) { return raw_answer(route->handler(context)); });
}

// Applies a scripted override around `normal`, which produces the server's own answer.
template <class Normal>
HttpResponse with_override(const std::optional<Override>& entry, const HttpRequest& request,
                           const Normal& normal) {
  // `normal` is a callable so that it runs only when needed. A scripted drop, redirect or body
  // never reaches the handler, so the handler changes no state. An override with only a status,
  // headers, gzip or delay does run it, side effects included.
  if (!entry) return normal();
  HttpResponse response;
  if (entry->drop_connection) {
    response.drop_connection = true;
  } else if (entry->redirect) {
    response = start_redirect_chain(*entry->redirect, request);
  } else if (entry->body) {
    response.status = entry->status.value_or(200);
    response.headers.emplace_back("Content-Type", kJsonType);
    response.body = *entry->body;
  } else {
    response = normal();
    // Only the status number changes; the body stays the handler's, so a scripted 500 can carry a
    // success envelope.
    if (entry->status) response.status = *entry->status;
  }
  for (const auto& [name, value] : entry->headers) response.set_header(name, value);
  // Compression comes after the body is final, whichever branch produced it.
  if (entry->gzip) {
    response.body = gzip_compress(response.body);
    response.set_header("Content-Encoding", "gzip");
  }
  response.delay = entry->delay;
  return response;
}

}  // namespace

HttpResponse envelope_error(unsigned status, std::string text, nlohmann::json details) {
  nlohmann::json body = {{"success", false}, {"error", std::move(text)}};
  if (!details.is_null()) body["details"] = std::move(details);
  return json_response(status, body);
}

std::optional<std::string> bearer_token(const HttpRequest& request) {
  const auto value = request.header("Authorization");
  // Seven is the length of "Bearer " with its blank. A header that ends right there gives an empty
  // token, not a missing one.
  if (!value || value->size() < 7 || !iequals(value->substr(0, 7), "Bearer ")) return std::nullopt;
  return value->substr(7);
}

std::optional<Override> take_override(const DispatchTables& tables, const HttpRequest& request) {
  // Hops take nothing from the queues; an override scripted for a later request stays there for
  // it.
  if (request.path == kRedirectHopPath) return std::nullopt;
  if (request.path != kEntryScriptPath) return tables.overrides.take_for_path(request.path);
  const auto mod = request.param("mod");
  // Splits at the first slash: "chat/send" has it at 4 and gives "chat" and "send". A missing
  // parameter is treated like one without a slash.
  const std::size_t slash = mod ? mod->find('/') : std::string::npos;
  if (slash == std::string::npos) return std::nullopt;
  return tables.overrides.take_for_action(mod->substr(0, slash), mod->substr(slash + 1));
}

HttpResponse dispatch(const DispatchTables& tables, const HttpRequest& request,
                      const std::optional<Override>& scripted) {
  if (request.path == kRedirectHopPath) return continue_redirect_chain(request);
  if (request.path != kEntryScriptPath) {
    return with_override(scripted, request, [&] { return answer_path(tables, request); });
  }
  const auto mod = request.param("mod");
  // Must split exactly as take_override does, or an override would be taken for one action and
  // applied to another.
  const std::size_t slash = mod ? mod->find('/') : std::string::npos;
  if (slash == std::string::npos) return envelope_error(400, "Missing module/action.");
  const std::string module = mod->substr(0, slash);
  const std::string action = mod->substr(slash + 1);
  return with_override(scripted, request, [&] {
    // Checked inside the override, so a scripted body or redirect is served even for a wrong or
    // missing area.
    if (request.param("area") != "frontend") return envelope_error(400, "Unknown area.");
    return answer_action(tables, request, module, action);
  });
}

}  // namespace tavrin_test
