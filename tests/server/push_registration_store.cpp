/*
 * Names the push structs' fields for the state codec's macros; a new field must be added to its
 * list too.
 */
#include "server/push_registration_store.hpp"

#include "server/state_codec.hpp"

namespace tavrin_test {

TAVRIN_STATE_FIELDS(StoredPushRegistration, user_id, push_token, platform, device_name, push_env)
TAVRIN_STATE_FIELDS(StoredPushPreferences, messenger_message, messenger_reaction, system)
TAVRIN_STATE_AREA(PushRegistrationData, registrations, preferences, badge_resets)

}  // namespace tavrin_test
