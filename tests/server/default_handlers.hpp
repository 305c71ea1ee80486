#pragma once
// Registration of everything the server answers out of the box. Each area has
// its own file and registration function; register_default_handlers() calls
// them all, and a new area adds one line there.
#include "server/action_registry.hpp"

namespace tavrin_test {

// messenger-external/me.
void register_core_actions(ActionRegistry& actions);
// messenger-external conversation, group and channel actions (conversations, conversation, ...).
void register_conversation_actions(ActionRegistry& actions);
// The groups' pictures under kGroupPicturePrefix (conversation_store.hpp).
void register_group_picture_downloads(PathRegistry& paths);
// messenger-external search, users, blocking, activity and scheduled-message actions.
void register_activity_actions(ActionRegistry& actions);
// messenger-external message and thread actions (messages, send, thread_reply, ...).
void register_message_actions(ActionRegistry& actions);
// messenger-external file-cloud actions (cloud_status, cloud_list, cloud_share, ...).
void register_cloud_actions(ActionRegistry& actions);
// messenger-external chunked uploads (upload_init, upload_chunk, upload_finalize, ...).
void register_upload_actions(ActionRegistry& actions);

// messenger-external signed-in devices and profile (auth_tokens, auth_revoke, profile_*).
void register_account_actions(ActionRegistry& actions);
// messenger-external/auth_logout: the request's own token stops working.
void register_signout_actions(ActionRegistry& actions);
// messenger-external pair_create and pair_status.
void register_pairing_actions(ActionRegistry& actions);
// messenger-external theme and the raw brand_logo.
void register_theme_actions(ActionRegistry& actions);
// push_service registration and preference actions.
void register_push_registration_actions(ActionRegistry& actions);
// messenger-external end-to-end key directory (e2e_account_status, e2e_publish_keys, ...).
void register_e2e_key_actions(ActionRegistry& actions);
// messenger-external end-to-end relay (e2e_send, e2e_messages, e2e_ack).
void register_e2e_relay_actions(ActionRegistry& actions);
// messenger-external federation status, identity and directory (fed_status, ...).
void register_federation_actions(ActionRegistry& actions);
// messenger-external federation invites (fed_invite_create, ...).
void register_federation_invite_actions(ActionRegistry& actions);
// messenger-external federation contacts and message reports (fed_contacts, ...).
void register_federation_contact_actions(ActionRegistry& actions);
// messenger-external/auth_login: passwords, second factors, phone approval.
void register_signin_actions(ActionRegistry& actions);
// messenger-external/push_config.
void register_push_config_action(ActionRegistry& actions);
// The discovery document at /mod-api/settings/config.
void register_discovery_path(PathRegistry& paths);
// Raw downloads under /files/ (file_store.hpp).
void register_file_downloads(PathRegistry& paths);
// Profile pictures under /avatars/, as the upload named them.
void register_avatar_downloads(PathRegistry& paths);

void register_default_handlers(ActionRegistry& actions, PathRegistry& paths);

}  // namespace tavrin_test
