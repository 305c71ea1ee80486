#pragma once
// The answers of device pairing: the opened pairing session and its status.
#include <optional>
#include <string>

#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::api::responses {

// Data of "pair_create". The key and the QR data are passed on, never read.
struct PairingSession {
  std::string pairing_id;
  std::optional<std::string> server_public_key;
  std::optional<std::string> expires_at;
  std::optional<std::string> qr_data;
  friend bool operator==(const PairingSession&, const PairingSession&) = default;
};

// Data of "pair_status".
struct PairingStatus {
  bool redeemed = false;
  std::optional<std::string> redeemed_device;
  std::optional<std::string> redeemed_platform;
  friend bool operator==(const PairingStatus&, const PairingStatus&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

template <>
struct Record<api::responses::PairingSession> {
  using R = api::responses::PairingSession;
  static constexpr std::string_view name = "PairingSession";
  static constexpr auto fields =
      std::make_tuple(field("pairing_id", &R::pairing_id).or_default(),
                      field("server_public_key", &R::server_public_key),
                      field("expires_at", &R::expires_at), field("qr_data", &R::qr_data));
};

template <>
struct Record<api::responses::PairingStatus> {
  using R = api::responses::PairingStatus;
  static constexpr std::string_view name = "PairingStatus";
  static constexpr auto fields =
      std::make_tuple(field("redeemed", &R::redeemed, de_flexible_bool).or_default(),
                      field("redeemed_device", &R::redeemed_device),
                      field("redeemed_platform", &R::redeemed_platform));
};

}  // namespace tavrin_core::json
