#pragma once
// The answers of the message search and the online list.
#include <string>
#include <vector>

#include "json/record.hpp"
#include "models/online_user.hpp"
#include "models/search_result.hpp"

namespace tavrin_core::api::responses {

// Data of "search"; `query` is the search text as the server echoes it.
struct SearchResponse {
  std::vector<models::SearchResult> results;
  std::string query;
  friend bool operator==(const SearchResponse&, const SearchResponse&) = default;
};

// Data of "online_users".
struct OnlineUsersResponse {
  std::vector<models::OnlineUser> users;
  friend bool operator==(const OnlineUsersResponse&, const OnlineUsersResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

template <>
struct Record<api::responses::SearchResponse> {
  using R = api::responses::SearchResponse;
  static constexpr std::string_view name = "SearchResponse";
  static constexpr auto fields = std::make_tuple(field("results", &R::results).or_default(),
                                                 field("query", &R::query).or_default());
};

template <>
struct Record<api::responses::OnlineUsersResponse> {
  using R = api::responses::OnlineUsersResponse;
  static constexpr std::string_view name = "OnlineUsersResponse";
  static constexpr auto fields = std::make_tuple(field("users", &R::users).or_default());
};

}  // namespace tavrin_core::json
