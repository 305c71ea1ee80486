// The federation answers: lenient ids, counts and flags, strict texts and
// lists, two keys of one field that must not both appear, and array forms
// with exactly the element counts each record allows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "api/responses/federation_contact_responses.hpp"
#include "api/responses/federation_invite_responses.hpp"
#include "api/responses/federation_responses.hpp"
#include "core/wire_case.hpp"

namespace federation_models_test {
namespace {

using namespace tavrin_core::api::responses;
using tavrin_test::WireCase;
using Words = std::vector<std::string>;

// Pairs JSON texts with what decoding them must give: a row holds a label, the text, and either
// the expected record or std::nullopt with the exact failure text. Each table is passed to
// TAVRIN_WIRE_SUITE with a suite name and its record type. A record can arrive as an object, where
// keys pick the fields, or as an array, where position picks them in the order the struct
// declares. The small builder functions leave the fields they don't set at their defaults, so
// comparing whole records also shows that nothing else was filled in.
const std::vector<WireCase<FederationStatus>> kStatusCases = {
    {"EmptyObject", "{}", FederationStatus{}},
    {"LenientFlags",
     R"({"role":"hub","federation_enabled":"1","is_directory":1,"server_host":"h",
         "server_public_key":"k","fingerprint_words":["a","b"]})",
     FederationStatus{"hub", true, true, "h", "k", Words{"a", "b"}}},
    {"EnabledNullIsFalse", R"({"federation_enabled":null,"role":null})", FederationStatus{}},
    {"EmptyWords", R"({"fingerprint_words":[]})", FederationStatus{.fingerprint_words = Words{}}},
    {"WordNotTextFails", R"({"fingerprint_words":["a",2]})", std::nullopt,
     "invalid type: integer `2`, expected a string"},
    {"RoleNumberFails", R"({"role":1})", std::nullopt,
     "invalid type: integer `1`, expected a string"},
    {"ArrayOfSix", R"([null,true,false,"h",null,null])",
     FederationStatus{.federation_enabled = true, .server_host = "h"}},
    {"ArrayOfFiveFails", "[null,true,false,null,null]", std::nullopt,
     "invalid length 5, expected struct FederationStatus with 6 elements"},
    {"ArrayOfSevenFails", "[null,true,false,null,null,null,null]", std::nullopt,
     "invalid length 7, expected fewer elements in array"},
};
TAVRIN_WIRE_SUITE(FederationStatusWire, FederationStatus, kStatusCases);

// Builds an expected identity from the two fields the rows vary. identity(7) therefore also claims
// an empty public key, no home server and no words, and a decoder that filled one of these by
// mistake would fail the comparison.
FederationIdentity identity(std::int64_t id, std::string key = "") {
  FederationIdentity result;
  result.id = id;
  result.public_key = std::move(key);
  return result;
}

// `id` and `identity_id` fill the same field. Sending 7 under one and 8 under the other fails, and
// the text names `id` whichever key came second. The public key tells absent from null: absent
// gives an empty string, null is an error. A home server id that can't be read, such as "x", is
// dropped without failing the record. In array form a null still holds its place, so six trailing
// nulls make eight elements and pass, while five make seven and fail.
const std::vector<WireCase<FederationIdentity>> kIdentityCases = {
    {"Full",
     R"({"id":"3","public_key":"pk","signing_public_key":"sk","display_name":"Anna",
         "status":"active","home_server_id":"2","fingerprint_words":["x"],"created_at":"t"})",
     FederationIdentity{3, "pk", "sk", "Anna", "active", 2, Words{"x"}, "t"}},
    {"IdentityIdKey", R"({"identity_id":7})", identity(7)},
    {"BothIdKeysFail", R"({"id":7,"identity_id":8})", std::nullopt, "duplicate field `id`"},
    {"PublicKeyNullFails", R"({"public_key":null})", std::nullopt,
     "invalid type: null, expected a string"},
    {"NoPublicKeyIsEmpty", R"({"id":1})", identity(1)},
    {"HomeServerUnreadableIsNone", R"({"id":1,"home_server_id":"x"})", identity(1)},
    {"ArrayOfEight", R"([4,"pk",null,null,null,null,null,null])", identity(4, "pk")},
    {"ArrayOfSevenFails", R"([4,"pk",null,null,null,null,null])", std::nullopt,
     "invalid length 7, expected struct FederationIdentity with 8 elements"},
};
TAVRIN_WIRE_SUITE(FederationIdentityWire, FederationIdentity, kIdentityCases);

// A null identity and an absent one decode alike, but a text in its place is an error. The array
// form is uneven: `[null]` passes because the missing second element falls back to false, whereas
// `[]` fails since the first element has no such fallback. The length text names 2 elements even
// though one is enough, and a third gets the other wording, "expected fewer elements".
const std::vector<WireCase<FederationIdentityResponse>> kIdentityAnswerCases = {
    {"NullIdentity", R"({"identity":null,"has_identity":false})",
     FederationIdentityResponse{std::nullopt, false}},
    {"AbsentIdentity", "{}", FederationIdentityResponse{}},
    {"Identity", R"({"identity":{"id":5},"has_identity":"1"})",
     FederationIdentityResponse{identity(5), true}},
    {"IdentityTextFails", R"({"identity":"x"})", std::nullopt,
     "invalid type: string \"x\", expected struct FederationIdentity"},
    {"ArrayOfOne", "[null]", FederationIdentityResponse{}},
    {"ArrayOfTwo", "[null,1]", FederationIdentityResponse{std::nullopt, true}},
    {"EmptyArrayFails", "[]", std::nullopt,
     "invalid length 0, expected struct FederationIdentityResponse with 2 elements"},
    {"ArrayOfThreeFails", "[null,1,2]", std::nullopt,
     "invalid length 3, expected fewer elements in array"},
};
TAVRIN_WIRE_SUITE(FederationIdentityAnswerWire, FederationIdentityResponse, kIdentityAnswerCases);

// `found` and `result` are decoded independently, so found=true without a result is accepted and a
// caller must check both. The nested identity follows the same lenient rules as a top-level one:
// "9" under `identity_id` becomes the id 9.
const std::vector<WireCase<FederationDirectoryResponse>> kDirectoryCases = {
    {"FoundWithoutResult", R"({"found":true})", FederationDirectoryResponse{std::nullopt, true}},
    {"Found", R"({"found":"1","result":{"identity_id":"9","home_server_id":3}})",
     FederationDirectoryResponse{FederationIdentity{.id = 9, .home_server_id = 3}, true}},
    {"NotFound", R"({"found":0,"result":null})", FederationDirectoryResponse{}},
};
TAVRIN_WIRE_SUITE(FederationDirectoryWire, FederationDirectoryResponse, kDirectoryCases);

// Builds an expected invite with just its id set. Rows whose input should leave no trace, such as
// an unreadable count or null words, compare against invite(0).
FederationInvite invite(std::int64_t id) {
  FederationInvite result;
  result.id = id;
  return result;
}

// Two fields have a second key here, and giving both keys of either one fails under the short
// name, `id` or `token`. Numbers are lenient: "5" is read as 5, while a null max_uses and the text
// "viele" leave the defaults. The flag text "0" means false. Word lists are stricter: null gives
// no list, but a single number inside fails the whole invite. The array form takes exactly ten
// elements, with the words last.
const std::vector<WireCase<FederationInvite>> kInviteCases = {
    {"AlternativeKeys", R"({"invite_id":7,"invite_token":"tok"})",
     FederationInvite{.id = 7, .token = "tok"}},
    {"BothIdKeysFail", R"({"id":7,"invite_id":8})", std::nullopt, "duplicate field `id`"},
    {"BothTokenKeysFail", R"({"token":"a","invite_token":"b"})", std::nullopt,
     "duplicate field `token`"},
    {"NoIdIsZero", "{}", invite(0)},
    {"MaxUsesText", R"({"max_uses":"5","used_count":1})",
     FederationInvite{.max_uses = 5, .used_count = 1}},
    {"MaxUsesUnreadableIsNone", R"({"max_uses":null,"used_count":"viele"})", invite(0)},
    {"Flags", R"({"is_burnt":true,"is_expired":"0"})", FederationInvite{.is_burnt = true}},
    {"WordsNullIsNone", R"({"fingerprint_words":null})", invite(0)},
    {"WordsNumberFails", R"({"fingerprint_words":[1]})", std::nullopt,
     "invalid type: integer `1`, expected a string"},
    {"ArrayOfTen", R"([3,"t","u",2,0,null,null,false,true,["w"]])",
     FederationInvite{3, "t", "u", 2, 0, std::nullopt, std::nullopt, false, true, Words{"w"}}},
    {"ArrayOfNineFails", R"([3,"t","u",2,0,null,null,false,true])", std::nullopt,
     "invalid length 9, expected struct FederationInvite with 10 elements"},
};
TAVRIN_WIRE_SUITE(FederationInviteWire, FederationInvite, kInviteCases);

// The invite is required, and the two ways of lacking it give different texts: an absent key is a
// missing field, a null is a wrong type. The forms can be mixed, as in `[{"id":2}]`, where the
// outer record is an array and the inner one an object.
const std::vector<WireCase<FederationInviteResponse>> kInviteAnswerCases = {
    {"Invite", R"({"invite":{"id":1}})", FederationInviteResponse{invite(1)}},
    {"MissingInviteFails", "{}", std::nullopt, "missing field `invite`"},
    {"NullInviteFails", R"({"invite":null})", std::nullopt,
     "invalid type: null, expected struct FederationInvite"},
    {"ArrayOfOne", R"([{"id":2}])", FederationInviteResponse{invite(2)}},
    {"EmptyArrayFails", "[]", std::nullopt,
     "invalid length 0, expected struct FederationInviteResponse with 1 element"},
};
TAVRIN_WIRE_SUITE(FederationInviteAnswerWire, FederationInviteResponse, kInviteAnswerCases);

// An absent list is empty, yet a null list is an error. Entries are not skipped one by one: the
// number 5 as the second invite's token fails the whole answer, although the first invite was
// readable. `[]` passes here, unlike in the single-invite answer, because both fields have a
// fallback.
const std::vector<WireCase<FederationInvitesResponse>> kInvitesCases = {
    {"Empty", "{}", FederationInvitesResponse{}},
    {"ListAndCount", R"({"invites":[{"id":1}],"count":"1"})",
     FederationInvitesResponse{{invite(1)}, 1}},
    {"NullListFails", R"({"invites":null})", std::nullopt,
     "invalid type: null, expected a sequence"},
    {"TokenNumberFailsAll", R"({"invites":[{"id":1},{"token":5}]})", std::nullopt,
     "invalid type: integer `5`, expected a string"},
    {"EmptyArray", "[]", FederationInvitesResponse{}},
    {"ArrayOfThreeFails", "[[],1,2]", std::nullopt,
     "invalid length 3, expected fewer elements in array"},
};
TAVRIN_WIRE_SUITE(FederationInvitesWire, FederationInvitesResponse, kInvitesCases);

// The flag has three states, so a caller can tell "not said" (absent or null) from false.
// Repeating the same key is no error and the last value wins: true then false gives false. That
// differs from the two id keys of an identity or invite, which must not meet.
const std::vector<WireCase<FederationOkResponse>> kOkCases = {
    {"EmptyIsNone", "{}", FederationOkResponse{}},
    {"NullIsNone", R"({"ok":null})", FederationOkResponse{}},
    {"TextOne", R"({"ok":"1"})", FederationOkResponse{true}},
    {"LaterValueCounts", R"({"ok":true,"ok":false})", FederationOkResponse{false}},
    {"EmptyArray", "[]", FederationOkResponse{}},
    {"ArrayOfTwoFails", "[true,true]", std::nullopt,
     "invalid length 2, expected fewer elements in array"},
};
TAVRIN_WIRE_SUITE(FederationOkWire, FederationOkResponse, kOkCases);

// A refusal is a successfully decoded answer with ok=false and a code, not a decoding failure. The
// result must be present and non-null. Its own array form needs both elements, so a missing code
// has to be sent as null: `[true,null]` passes and `[true]` fails.
const std::vector<WireCase<FederationAcceptResponse>> kAcceptCases = {
    {"Refused", R"({"result":{"ok":false,"code":"x"}})",
     FederationAcceptResponse{FederationAcceptResult{false, "x"}}},
    {"MissingResultFails", "{}", std::nullopt, "missing field `result`"},
    {"NullResultFails", R"({"result":null})", std::nullopt,
     "invalid type: null, expected struct FederationAcceptResult"},
    {"ResultArrayOfTwo", R"({"result":[true,null]})",
     FederationAcceptResponse{FederationAcceptResult{true, std::nullopt}}},
    {"ResultArrayOfOneFails", R"({"result":[true]})", std::nullopt,
     "invalid length 1, expected struct FederationAcceptResult with 2 elements"},
};
TAVRIN_WIRE_SUITE(FederationAcceptWire, FederationAcceptResponse, kAcceptCases);

// Builds an expected contact with no home server, no names and no block time. contact(0, 0) is
// what an entry without readable ids or home server must decode to.
FederationContact contact(std::int64_t id, std::int64_t peer) {
  FederationContact result;
  result.contact_id = id;
  result.peer_identity_id = peer;
  return result;
}

// Contacts are tested through the list that carries them. A home server id that is null or
// unreadable ("fern") becomes none, which makes the peer look local. An empty blocked_at stays
// present as "" and must not be folded into none. A number as display name in the second entry
// fails the whole list, and an absent count stays std::nullopt rather than being taken from the
// list's size.
const std::vector<WireCase<FederationContactsResponse>> kContactsCases = {
    {"Empty", "{}", FederationContactsResponse{}},
    {"NullListFails", R"({"contacts":null})", std::nullopt,
     "invalid type: null, expected a sequence"},
    {"HomeServerText",
     R"({"contacts":[{"contact_id":1,"peer_identity_id":"4","peer_home_server_id":"3"}],"count":1})",
     FederationContactsResponse{
         {FederationContact{.contact_id = 1, .peer_identity_id = 4, .peer_home_server_id = 3}}, 1}},
    {"HomeServerUnreadableIsLocal",
     R"({"contacts":[{"peer_home_server_id":"fern"},{"peer_home_server_id":null}]})",
     FederationContactsResponse{{contact(0, 0), contact(0, 0)}, std::nullopt}},
    {"BlockedAtEmptyText", R"({"contacts":[{"blocked_at":""}]})",
     FederationContactsResponse{{FederationContact{.blocked_at = ""}}, std::nullopt}},
    {"DisplayNameNumberFailsAll", R"({"contacts":[{},{"peer_display_name":5}]})", std::nullopt,
     "invalid type: integer `5`, expected a string"},
    {"ContactArrayOfEight", R"({"contacts":[[2,5,null,null,null,null,null,null]]})",
     FederationContactsResponse{{contact(2, 5)}, std::nullopt}},
    {"ContactArrayOfSevenFails", R"({"contacts":[[2,5,null,null,null,null,null]]})", std::nullopt,
     "invalid length 7, expected struct FederationContact with 8 elements"},
};
TAVRIN_WIRE_SUITE(FederationContactsWire, FederationContactsResponse, kContactsCases);

}  // namespace
}  // namespace federation_models_test
