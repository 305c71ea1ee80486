#pragma once
// The answer of a successful sign-in.
#include <string>

#include "json/record.hpp"
#include "models/conversation.hpp"

namespace tavrin_core::api::responses {

// Data of "auth_login": the bearer token of this sign-in and the user.
struct AuthLoginResponse {
  std::string token;
  models::UserInfo user;
  friend bool operator==(const AuthLoginResponse&, const AuthLoginResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

template <>
struct Record<api::responses::AuthLoginResponse> {
  using R = api::responses::AuthLoginResponse;
  static constexpr std::string_view name = "AuthLoginResponse";
  static constexpr auto fields =
      std::make_tuple(field("token", &R::token).or_default(), field("user", &R::user).or_default());
};

}  // namespace tavrin_core::json
