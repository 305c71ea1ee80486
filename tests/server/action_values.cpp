/*
 * Turns loosely typed client input into optional values. An empty result means that the value is
 * missing or unreadable, and the caller picks the default or the refusal. Integers from the body
 * and from the query both pass through int_value, so they follow the same rules.
 */
#include "server/action_values.hpp"

#include <algorithm>

namespace tavrin_test {

using nlohmann::json;

std::optional<std::int64_t> int_value(const json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (!value.is_string()) return std::nullopt;
  std::string text = value.get<std::string>();
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.erase(0, 1);
  // Eighteen digits keep std::stoll within 64 bits: 999999999999999999 is below the limit of about
  // 9.22e18. A lone "-" is empty by now and is refused too.
  if (text.empty() || text.size() > 18) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const std::int64_t number = std::stoll(text);
  return negative ? -number : number;
}

std::optional<std::int64_t> body_int(const ActionContext& ctx, const char* key) {
  if (!ctx.body.is_object()) return std::nullopt;
  const auto it = ctx.body.find(key);
  return it == ctx.body.end() ? std::nullopt : int_value(*it);
}

std::optional<std::string> body_text(const ActionContext& ctx, const char* key) {
  if (!ctx.body.is_object()) return std::nullopt;
  const auto it = ctx.body.find(key);
  if (it == ctx.body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<bool> body_flag(const ActionContext& ctx, const char* key) {
  if (!ctx.body.is_object()) return std::nullopt;
  const auto it = ctx.body.find(key);
  if (it == ctx.body.end()) return std::nullopt;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number_integer()) return it->get<std::int64_t>() != 0;
  // Other strings, such as "yes", read as false and not as missing, so a caller's default does not
  // apply.
  if (it->is_string()) return *it == "1" || *it == "true";
  return std::nullopt;
}

std::optional<std::int64_t> query_int(const ActionContext& ctx, const char* key) {
  const auto text = ctx.param(key);
  if (!text) return std::nullopt;
  return int_value(json(*text));
}

}  // namespace tavrin_test
