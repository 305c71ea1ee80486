// The key directory's and the relay's answers: every member may be absent,
// counts and ids are lenient, texts and lists strict, and an array stands in
// for an object with at most as many elements as the record has members.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "api/responses/e2e_key_responses.hpp"
#include "api/responses/e2e_relay_responses.hpp"
#include "core/wire_case.hpp"

namespace e2e_directory_models_test {
namespace {

using namespace tavrin_core::api::responses;
using tavrin_test::WireCase;

// Members are in the order has_account, account_id, otks_remaining, which is also the order of the
// array form: [true,9] sets the first two and leaves the count at 0, while four elements are one
// too many. A value that cannot be read as a flag or number falls back to false or 0 without
// failing the record; a top-level null or text does fail it. An entry with std::nullopt expects an
// error with exactly the text that follows.
const std::vector<WireCase<E2eAccountStatusResponse>> kStatusCases = {
    {"EmptyObjectIsNoAccount", "{}", E2eAccountStatusResponse{}},
    {"FlagAsText", R"({"has_account":"1","account_id":"4","otks_remaining":7})",
     E2eAccountStatusResponse{true, 4, 7}},
    {"FlagAsNumber", R"({"has_account":1})", E2eAccountStatusResponse{true, 0, 0}},
    {"UnreadableValuesGiveDefaults", R"({"has_account":null,"account_id":"x","otks_remaining":[]})",
     E2eAccountStatusResponse{}},
    {"ShortArray", R"([true,9])", E2eAccountStatusResponse{true, 9, 0}},
    {"ArrayTooLong", "[1,2,3,4]", std::nullopt,
     "invalid length 4, expected fewer elements in array"},
    {"Null", "null", std::nullopt, "invalid type: null, expected struct E2eAccountStatusResponse"},
    {"Text", R"("x")", std::nullopt,
     "invalid type: string \"x\", expected struct E2eAccountStatusResponse"},
};
TAVRIN_WIRE_SUITE(E2eAccountStatusWire, E2eAccountStatusResponse, kStatusCases);

// The object and the array form must give the same record. The object case also mixes a count sent
// as text with a plain number and carries an unknown member x, which has to be ignored even though
// its value is null.
const std::vector<WireCase<E2ePublishKeysResponse>> kPublishCases = {
    {"Full", R"({"account_id":3,"otks_stored":"10","otks_remaining":12,"x":null})",
     E2ePublishKeysResponse{3, 10, 12}},
    {"Empty", "{}", E2ePublishKeysResponse{}},
    {"ArrayForm", "[3,10,12]", E2ePublishKeysResponse{3, 10, 12}},
};
TAVRIN_WIRE_SUITE(E2ePublishKeysWire, E2ePublishKeysResponse, kPublishCases);

// Builds the expected bundle with the fixed identity texts "ed" and "cu", so the JSON in the cases
// has to use the same ones. Passing "" for both one-time key members describes a bundle whose
// device had none left to give.
E2eBundle bundle(std::int64_t id, const char* otk_id = "AAAAAAAAAAE", const char* otk = "o") {
  return {id, "ed", "cu", otk_id, otk};
}

// The same kind of id follows two rules here. Inside a bundle account_id is lenient, so "17" reads
// as 17; in the account_ids list the elements are strict, so "17", 1.5 and null each fail the
// whole answer. 9223372036854775808 is one above the largest signed 64-bit value and is reported
// as an invalid value, not an invalid type. Null is not the same as absent: a missing bundles list
// is empty, a null one is an error.
const std::vector<WireCase<E2eClaimPrekeyResponse>> kClaimCases = {
    {"BundlesAndIds",
     R"({"bundles":[{"account_id":"17","identity_key_ed25519":"ed","identity_key_curve25519":"cu",
         "otk_key_id":"AAAAAAAAAAE","otk_public_key":"o"},[18,"ed","cu","AAAAAAAAAAE","o"]],
         "account_ids":[17,18]})",
     E2eClaimPrekeyResponse{{bundle(17), bundle(18)}, {17, 18}}},
    {"BundleWithoutOneTimeKey",
     R"({"bundles":[{"account_id":5,"identity_key_ed25519":"ed","identity_key_curve25519":"cu"}]})",
     E2eClaimPrekeyResponse{{bundle(5, "", "")}, {}}},
    {"Empty", "{}", E2eClaimPrekeyResponse{}},
    {"AccountIdAsTextFails", R"({"account_ids":["17"]})", std::nullopt,
     "invalid type: string \"17\", expected i64"},
    {"AccountIdFractionFails", R"({"account_ids":[1.5]})", std::nullopt,
     "invalid type: floating point `1.5`, expected i64"},
    {"AccountIdNullFails", R"({"account_ids":[null]})", std::nullopt,
     "invalid type: null, expected i64"},
    {"AccountIdBeyondI64Fails", R"({"account_ids":[9223372036854775808]})", std::nullopt,
     "invalid value: integer `9223372036854775808`, expected i64"},
    {"BundlesNullFails", R"({"bundles":null})", std::nullopt,
     "invalid type: null, expected a sequence"},
    {"OneTimeKeyNullFails", R"({"bundles":[{"otk_public_key":null}]})", std::nullopt,
     "invalid type: null, expected a string"},
    {"BundleArrayTooLong", R"({"bundles":[[1,"a","b","c","d","e"]]})", std::nullopt,
     "invalid length 6, expected fewer elements in array"},
};
TAVRIN_WIRE_SUITE(E2eClaimPrekeyWire, E2eClaimPrekeyResponse, kClaimCases);

// ownership has three outcomes that must stay apart: absent or null gives no verdict, an empty
// object gives a verdict of false, and a filled one gives its own value. The ownership check falls
// back to the key list when there is no verdict, so merging the first two would change its answer.
// Unlike has_account, owned is a strict boolean: the number 1 fails.
const std::vector<WireCase<E2eGetIdentityResponse>> kIdentityCases = {
    {"AccountsWithoutOwnership",
     R"({"accounts":[{"account_id":"2","identity_key_ed25519":"e","identity_key_curve25519":"c"}]})",
     E2eGetIdentityResponse{{{2, "e", "c"}}, std::nullopt}},
    {"OwnershipNullIsNone", R"({"accounts":[],"ownership":null})", E2eGetIdentityResponse{}},
    {"OwnershipFalse", R"({"ownership":{"owned":false}})",
     E2eGetIdentityResponse{{}, E2eOwnership{false}}},
    {"OwnershipArrayForm", R"({"ownership":[true]})",
     E2eGetIdentityResponse{{}, E2eOwnership{true}}},
    {"OwnershipEmptyObject", R"({"ownership":{}})",
     E2eGetIdentityResponse{{}, E2eOwnership{false}}},
    {"MissingCurveKeyIsEmpty", R"({"accounts":[{"account_id":1}]})",
     E2eGetIdentityResponse{{{1, "", ""}}, std::nullopt}},
    {"CurveKeyNullFails", R"({"accounts":[{"identity_key_curve25519":null}]})", std::nullopt,
     "invalid type: null, expected a string"},
    {"OwnedAsNumberFails", R"({"ownership":{"owned":1}})", std::nullopt,
     "invalid type: integer `1`, expected a boolean"},
    {"OwnedNullFails", R"({"ownership":{"owned":null}})", std::nullopt,
     "invalid type: null, expected a boolean"},
    {"OwnershipTextFails", R"({"ownership":"yes"})", std::nullopt,
     "invalid type: string \"yes\", expected struct E2eOwnership"},
};
TAVRIN_WIRE_SUITE(E2eGetIdentityWire, E2eGetIdentityResponse, kIdentityCases);

// Builds an expected message from account 3 of user 2 with fixed key and ciphertext texts. The
// initialiser follows the member order of the array form, so the six elements of
// [7,3,2,"cu",0,"AAAA"] fill everything except created_at.
E2eInboxMessage inbox(std::int64_t id, std::int64_t type, const char* created_at = "t") {
  return {id, 3, 2, "cu", type, "AAAA", created_at};
}

// Numbers are lenient, but a null ciphertext in the second message rejects the list, including the
// readable first one. A message has seven members, so an array of eight is refused.
const std::vector<WireCase<E2eMessagesResponse>> kInboxCases = {
    {"LenientNumbers",
     R"({"messages":[{"id":"42","sender_account_id":3,"sender_user_id":"2",
         "sender_identity_curve25519":"cu","message_type":"1","ciphertext":"AAAA","created_at":"t"}]})",
     E2eMessagesResponse{{inbox(42, 1)}}},
    {"WithoutCreatedAt", R"({"messages":[[7,3,2,"cu",0,"AAAA"]]})",
     E2eMessagesResponse{{inbox(7, 0, "")}}},
    {"EmptyList", R"({"messages":[]})", E2eMessagesResponse{}},
    {"NoList", "{}", E2eMessagesResponse{}},
    {"ListNullFails", R"({"messages":null})", std::nullopt,
     "invalid type: null, expected a sequence"},
    {"CiphertextNullFailsAll", R"({"messages":[{"id":1},{"id":2,"ciphertext":null}]})",
     std::nullopt, "invalid type: null, expected a string"},
    {"MessageArrayTooLong", R"({"messages":[[1,2,3,"c",0,"x","t",8]]})", std::nullopt,
     "invalid length 8, expected fewer elements in array"},
};
TAVRIN_WIRE_SUITE(E2eInboxWire, E2eMessagesResponse, kInboxCases);

// A missing id reads as 0 and is not an error. Null in place of the record does fail, which is
// what turns a success answer without data into a decoding error.
const std::vector<WireCase<E2eSendResponse>> kSendCases = {
    {"Id", R"({"message_id":"12"})", E2eSendResponse{12}},
    {"NoIdIsZero", "{}", E2eSendResponse{0}},
    {"NullData", "null", std::nullopt, "invalid type: null, expected struct E2eSendResponse"},
};
TAVRIN_WIRE_SUITE(E2eSendWire, E2eSendResponse, kSendCases);

// An empty array stands for a record with no members given, so it decodes like {} and the count is
// 0.
const std::vector<WireCase<E2eAckResponse>> kAckCases = {
    {"Count", R"({"acknowledged":2})", E2eAckResponse{2}},
    {"NoCountIsZero", "[]", E2eAckResponse{0}},
};
TAVRIN_WIRE_SUITE(E2eAckWire, E2eAckResponse, kAckCases);

}  // namespace
}  // namespace e2e_directory_models_test
