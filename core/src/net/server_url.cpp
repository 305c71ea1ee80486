#include "net/server_url.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "utf8.hpp"

// No URL library here on purpose: the result must keep text a URL parser
// would reject or rewrite ("https://", "srv.test:abc", non-ASCII hosts as
// typed), because stored data is keyed by it.

namespace tavrin_core::net::api_client {
namespace {

constexpr std::string_view separator = "://";
constexpr std::string_view default_scheme = "https";

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_scheme(std::string_view text) {
  if (text.empty() || !is_ascii_letter(text.front())) return false;
  return std::all_of(text.begin() + 1, text.end(), [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
  });
}

bool is_port(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_ascii_digit);
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

struct SchemeAndRest {
  std::string scheme;
  std::string_view rest;
};

SchemeAndRest split_scheme(std::string_view text) {
  const std::size_t at = text.find(separator);
  if (at != std::string_view::npos && at > 0 && is_scheme(text.substr(0, at))) {
    return {ascii_lower(text.substr(0, at)), text.substr(at + separator.size())};
  }
  return {std::string(default_scheme), text};
}

struct HostAndPort {
  std::string_view host;
  std::optional<std::string_view> port;
};

HostAndPort split_host_and_port(std::string_view text) {
  const std::size_t bracket = text.find(']');
  if (text.starts_with('[') && bracket != std::string_view::npos) {
    // An IPv6 literal: whatever follows "]" other than ":<digits>" is dropped.
    const std::string_view after = text.substr(bracket + 1);
    HostAndPort result{text.substr(0, bracket + 1), std::nullopt};
    if (after.starts_with(':') && is_port(after.substr(1))) result.port = after.substr(1);
    return result;
  }
  const std::size_t colon = text.rfind(':');
  if (colon != std::string_view::npos && is_port(text.substr(colon + 1))) {
    return {text.substr(0, colon), text.substr(colon + 1)};
  }
  return {text, std::nullopt};
}

// Compared as text: "0443" is not the default port.
bool is_default_port(std::string_view scheme, std::string_view port) {
  return (scheme == "http" && port == "80") || (scheme == "https" && port == "443");
}

// One pass of the normalisation as the address is typed.
std::string normalize_once(std::string_view typed) {
  const std::string_view trimmed = utf8::trim_white_space(typed);
  if (trimmed.empty()) return {};

  const auto [scheme, rest] = split_scheme(trimmed);
  const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view authority = rest.substr(0, authority_end);
  const std::string_view tail = rest.substr(authority_end);

  const std::size_t last_at = authority.rfind('@');
  const std::size_t host_start = last_at == std::string_view::npos ? 0 : last_at + 1;
  const std::string_view user_info = authority.substr(0, host_start);
  auto [host, port] = split_host_and_port(authority.substr(host_start));
  if (port && is_default_port(scheme, *port)) port.reset();

  std::string joined = scheme;
  joined += separator;
  joined += user_info;
  joined += ascii_lower(host);
  if (port) {
    joined += ':';
    joined += *port;
  }
  joined += tail;

  const std::size_t keep_at_least = scheme.size() + separator.size();
  while (joined.size() > keep_at_least && joined.back() == '/') joined.pop_back();
  return joined;
}

}  // namespace

std::string normalize_server_url(std::string_view typed) {
  // One pass is not always a fixed point: removing trailing "/" can expose
  // white space ("srv.test/ /"), and dropping a default port can expose
  // another ("srv.test:443:443"). Stored data is keyed by the result, so
  // repeat until it is stable. Each further pass only shortens the text or
  // lower-cases it, so this ends.
  std::string current = normalize_once(typed);
  for (std::string next = normalize_once(current); next != current;
       next = normalize_once(current)) {
    current = std::move(next);
  }
  return current;
}

}  // namespace tavrin_core::net::api_client
