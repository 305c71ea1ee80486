#pragma once
// The twenty texts of the sign-in, second-factor and phone-approval screens in
// German, Polish, Turkish and English. "TAVRIN Vouch" is the phone app that
// confirms sign-ins.
#include <string_view>

namespace tavrin_login_client {

// Field order is part of the interface: the facade's record keeps it.
struct Texts {
  std::string_view title;
  std::string_view number_hint;
  std::string_view waiting;
  std::string_view approved;
  std::string_view other_ways;
  std::string_view qr_hint;
  std::string_view renew;
  std::string_view use_code;
  std::string_view use_phone;
  std::string_view code_field;
  std::string_view code_hint;
  std::string_view cancel;
  std::string_view code_required;
  std::string_view code_invalid;
  std::string_view setup_incomplete;
  std::string_view denied;
  std::string_view expired;
  std::string_view setup_required;
  std::string_view totp_not_allowed;
  std::string_view throttled;
};

// The set for a language code: trimmed of white space and compared without
// regard to ASCII case, "de", "pl" and "tr" match alone or followed by "-" or
// "_" and anything after; every other code gives English.
const Texts& texts(std::string_view language);

}  // namespace tavrin_login_client
