// The wire records of the account services: signed-in devices, profile,
// pairing, theme and push preferences, with the lenient and strict forms each
// allows.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "api/responses/account_responses.hpp"
#include "api/responses/pairing_responses.hpp"
#include "api/responses/push_registration_responses.hpp"
#include "api/responses/theme_responses.hpp"
#include "core/wire_case.hpp"

namespace account_models_test {
namespace {

using namespace tavrin_core::api::responses;
using tavrin_core::models::UserInfo;
using tavrin_test::WireCase;

// Builds a record with nothing but an id and, if given, the current flag. Left out, the flag is
// empty, which the cases below keep apart from false.
TokenInfo device(std::int64_t id, std::optional<bool> current = std::nullopt) {
  return {.id = id,
          .device_name = std::nullopt,
          .platform = std::nullopt,
          .created_at = std::nullopt,
          .last_used_at = std::nullopt,
          .current = current};
}

// The outer braces make the response and the inner ones its list, so the result holds exactly one
// device.
TokensResponse one_device(TokenInfo info) { return {{std::move(info)}}; }

// An id may be a number or a text, so "17" gives 17, while true or an absent id gives 0. The
// current flag has three results: 1, "1" and "true" in any letter case are true; 0, false and
// other texts are false; null and the empty text leave it unset. Device names are strict, so a
// number fails. In array form the last element may be missing: five or six elements are read, four
// and seven fail with different texts.
const std::vector<WireCase<TokenInfo>> kTokenInfoCases{
    {"Full",
     R"({"id":3,"device_name":"Laptop","platform":"linux","created_at":"2024-05-01 09:00:00","last_used_at":"2024-05-02 10:00:00","current":true,"extra":[1]})",
     TokenInfo{3, "Laptop", "linux", "2024-05-01 09:00:00", "2024-05-02 10:00:00", true}},
    {"IdAsText", R"({"id":"17"})", device(17)},
    {"IdTrueReadsZero", R"({"id":true})", device(0)},
    {"IdAbsentReadsZero", R"({})", device(0)},
    {"CurrentOne", R"({"current":1})", device(0, true)},
    {"CurrentTextOne", R"({"current":"1"})", device(0, true)},
    {"CurrentTextTrueMixedCase", R"({"current":"TrUe"})", device(0, true)},
    {"CurrentZero", R"({"current":0})", device(0, false)},
    {"CurrentFalse", R"({"current":false})", device(0, false)},
    {"CurrentOtherText", R"({"current":"yes"})", device(0, false)},
    {"CurrentEmptyTextIsNone", R"({"current":""})", device(0)},
    {"CurrentNullIsNone", R"({"current":null})", device(0)},
    {"DeviceNameNull", R"({"device_name":null})", device(0)},
    {"DeviceNameNumberFails", R"({"device_name":5})", std::nullopt,
     "invalid type: integer `5`, expected a string"},
    {"LaterDuplicateCounts", R"({"id":1,"id":2})", device(2)},
    {"ArrayOfFive", R"([4,"Tablet",null,null,null])",
     TokenInfo{4, "Tablet", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    {"ArrayOfSix", R"([4,null,null,null,null,"true"])", device(4, true)},
    {"ArrayOfFourFails", R"([4,null,null,null])", std::nullopt,
     "invalid length 4, expected struct TokenInfo with 6 elements"},
    {"ArrayOfSevenFails", R"([4,null,null,null,null,null,null])", std::nullopt,
     "invalid length 7, expected fewer elements in array"},
    {"TextFails", R"("x")", std::nullopt, "invalid type: string \"x\", expected struct TokenInfo"},
};
// The macro turns each entry of the table into a test of the suite named first. An entry whose
// expected value is std::nullopt has to fail with the error text that follows it.
TAVRIN_WIRE_SUITE(TokenInfoWire, TokenInfo, kTokenInfoCases);

// An absent list is empty, but a null one fails. The order of the server is kept, so 9 stays
// before 2. In array form the record is itself an array whose first element is the list, hence the
// double brackets; "[[],1]" has one element too many and is reported as length 2. A single bad
// device fails the whole list.
const std::vector<WireCase<TokensResponse>> kTokensCases{
    {"EmptyObject", R"({})", TokensResponse{}},
    {"EmptyArray", R"([])", TokensResponse{}},
    {"InServerOrder", R"({"tokens":[{"id":9},{"id":2}]})", TokensResponse{{device(9), device(2)}}},
    {"TokensNullFails", R"({"tokens":null})", std::nullopt,
     "invalid type: null, expected a sequence"},
    {"OneBadEntryFailsAll", R"({"tokens":[{"id":1},{"device_name":5}]})", std::nullopt,
     "invalid type: integer `5`, expected a string"},
    {"NullFails", R"(null)", std::nullopt, "invalid type: null, expected struct TokensResponse"},
    {"SurplusElementFails", R"([[],1])", std::nullopt,
     "invalid length 2, expected fewer elements in array"},
    {"ArrayForm", R"([[{"id":5,"current":"1"}]])", one_device(device(5, true))},
};
// The devices in this table go through the same lenient reading as alone, as the text "1" for
// current in the array form shows.
TAVRIN_WIRE_SUITE(TokensResponseWire, TokensResponse, kTokensCases);

// A missing user gives an empty one, both for an empty object and for an empty array. A user that
// is present has to be an object, so null and a text fail, and the message then names UserInfo. A
// failure of the outer value names MeResponse instead. The id is lenient here too: the text "7" is
// read as 7.
const std::vector<WireCase<MeResponse>> kMeCases{
    {"User", R"({"user":{"id":"7","name":"Anna","status_text":"Hier"}})",
     MeResponse{UserInfo{7, "Anna", std::nullopt, std::nullopt, "Hier"}}},
    {"AbsentUserIsEmpty", R"({})", MeResponse{}},
    {"EmptyArrayIsEmpty", R"([])", MeResponse{}},
    {"UserNullFails", R"({"user":null})", std::nullopt,
     "invalid type: null, expected struct UserInfo"},
    {"UserTextFails", R"({"user":"anna"})", std::nullopt,
     "invalid type: string \"anna\", expected struct UserInfo"},
    {"NumberFails", R"(3)", std::nullopt, "invalid type: integer `3`, expected struct MeResponse"},
};
// A caller cannot tell an absent user from an empty one by the result, since both give
// MeResponse{}.
TAVRIN_WIRE_SUITE(MeResponseWire, MeResponse, kMeCases);

// The pairing id is not optional: absent, it becomes an empty text, while null or a number is an
// error. Unlike a device id, it is not converted, so 12 fails instead of becoming "12". The other
// values are unset when absent, and a number in the key fails as well.
const std::vector<WireCase<PairingSession>> kPairingSessionCases{
    {"Full",
     R"({"pairing_id":"p1","server_public_key":"a2V5","expires_at":"2024-05-01 09:05:00","qr_data":"pair:p1"})",
     PairingSession{"p1", "a2V5", "2024-05-01 09:05:00", "pair:p1"}},
    {"OnlyId", R"({"pairing_id":"p1"})",
     PairingSession{"p1", std::nullopt, std::nullopt, std::nullopt}},
    {"NoIdIsEmpty", R"({"qr_data":"q"})", PairingSession{"", std::nullopt, std::nullopt, "q"}},
    {"IdNullFails", R"({"pairing_id":null})", std::nullopt,
     "invalid type: null, expected a string"},
    {"IdNumberFails", R"({"pairing_id":12})", std::nullopt,
     "invalid type: integer `12`, expected a string"},
    {"KeyNumberFails", R"({"server_public_key":1})", std::nullopt,
     "invalid type: integer `1`, expected a string"},
    {"NullFails", R"(null)", std::nullopt, "invalid type: null, expected struct PairingSession"},
    {"BooleanFails", R"(true)", std::nullopt,
     "invalid type: boolean `true`, expected struct PairingSession"},
};
// Because an absent id decodes without an error, code that uses a session has to expect an empty
// one.
TAVRIN_WIRE_SUITE(PairingSessionWire, PairingSession, kPairingSessionCases);

// The redeemed flag is read leniently: 1 and "TRUE" are true, "0" is false. It has only two
// states, so null and an absent key both mean not redeemed, whereas the current flag of a device
// would stay unset. The device name remains strict, and a number there fails the record.
const std::vector<WireCase<PairingStatus>> kPairingStatusCases{
    {"Redeemed", R"({"redeemed":true,"redeemed_device":"Laptop","redeemed_platform":"linux"})",
     PairingStatus{true, "Laptop", "linux"}},
    {"AbsentIsNotRedeemed", R"({})", PairingStatus{}},
    {"RedeemedNumber", R"({"redeemed":1})", PairingStatus{true, std::nullopt, std::nullopt}},
    {"RedeemedTextTrue", R"({"redeemed":"TRUE"})", PairingStatus{true, std::nullopt, std::nullopt}},
    {"RedeemedTextZero", R"({"redeemed":"0"})", PairingStatus{}},
    {"RedeemedNull", R"({"redeemed":null})", PairingStatus{}},
    {"DeviceNumberFails", R"({"redeemed_device":2})", std::nullopt,
     "invalid type: integer `2`, expected a string"},
    {"TextFails", R"("ok")", std::nullopt,
     "invalid type: string \"ok\", expected struct PairingStatus"},
};
TAVRIN_WIRE_SUITE(PairingStatusWire, PairingStatus, kPairingStatusCases);

// All three values are optional texts. An empty text stays empty and does not become unset, and a
// key in other letter case is ignored like an unknown one. Of two equal keys the later counts. The
// array form allows no gaps: exactly three elements are needed, so even an empty array fails,
// although the records above that are tested with one accept it.
const std::vector<WireCase<ThemeResponse>> kThemeCases{
    {"NameAndNullMode", R"({"theme_name":"Nord","theme_mode":null})",
     ThemeResponse{"Nord", std::nullopt, std::nullopt}},
    {"EmptyObject", R"({})", ThemeResponse{}},
    {"EmptyTextStays", R"({"accent_theme":""})", ThemeResponse{std::nullopt, std::nullopt, ""}},
    {"LaterDuplicateCounts", R"({"theme_mode":"dark","theme_mode":"light"})",
     ThemeResponse{std::nullopt, "light", std::nullopt}},
    {"KeysAreCaseSensitive", R"({"Theme_Name":"x"})", ThemeResponse{}},
    {"AccentNumberFails", R"({"accent_theme":3})", std::nullopt,
     "invalid type: integer `3`, expected a string"},
    {"ArrayOfThree", R"(["Nord","dark",null])", ThemeResponse{"Nord", "dark", std::nullopt}},
    {"EmptyArrayFails", R"([])", std::nullopt,
     "invalid length 0, expected struct ThemeResponse with 3 elements"},
    {"ArrayOfTwoFails", R"(["a","b"])", std::nullopt,
     "invalid length 2, expected struct ThemeResponse with 3 elements"},
    {"ArrayOfFourFails", R"(["a","b","c","d"])", std::nullopt,
     "invalid length 4, expected fewer elements in array"},
    {"NullFails", R"(null)", std::nullopt, "invalid type: null, expected struct ThemeResponse"},
};
// An unset value has to be written as null in the array form, as in the case with three elements.
TAVRIN_WIRE_SUITE(ThemeResponseWire, ThemeResponse, kThemeCases);

// A preference that is absent is on, but one that is present and null is off, so leaving a key out
// and sending null are opposites. The text "0", the number 2, an object and an array also read as
// off without an error. In array form the missing places at the end are on: "[false,true]" gives
// false, true, true. A fourth element fails.
const std::vector<WireCase<PushPreferences>> kPushPreferencesCases{
    {"EmptyObjectAllOn", R"({})", PushPreferences{true, true, true}},
    {"EmptyArrayAllOn", R"([])", PushPreferences{true, true, true}},
    {"SystemNullIsOff", R"({"system":null})", PushPreferences{true, true, false}},
    {"MessagesTextZeroIsOff", R"({"messenger_message":"0"})", PushPreferences{false, true, true}},
    {"ReactionTextTrue", R"({"messenger_reaction":"True"})", PushPreferences{true, true, true}},
    {"NumbersAndObjects", R"({"messenger_message":2,"messenger_reaction":{},"system":[]})",
     PushPreferences{true, false, false}},
    {"ArrayPositional", R"([false,true])", PushPreferences{false, true, true}},
    {"ArrayOfFourFails", R"([true,true,true,true])", std::nullopt,
     "invalid length 4, expected fewer elements in array"},
    {"NullFails", R"(null)", std::nullopt, "invalid type: null, expected struct PushPreferences"},
    {"NumberFails", R"(1)", std::nullopt,
     "invalid type: integer `1`, expected struct PushPreferences"},
};
// Since the defaults are on, an empty answer switches everything on. Only null or a bare value in
// place of the record is an error.
TAVRIN_WIRE_SUITE(PushPreferencesWire, PushPreferences, kPushPreferencesCases);

}  // namespace
}  // namespace account_models_test
