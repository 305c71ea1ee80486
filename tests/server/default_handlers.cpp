/*
 * Fills the two registries by handing them to each area's registration function in turn.
 */
#include "server/default_handlers.hpp"

namespace tavrin_test {

void register_default_handlers(ActionRegistry& actions, PathRegistry& paths) {
  register_core_actions(actions);
  register_conversation_actions(actions);
  register_activity_actions(actions);
  register_message_actions(actions);
  register_account_actions(actions);
  register_signout_actions(actions);
  register_pairing_actions(actions);
  register_theme_actions(actions);
  register_push_registration_actions(actions);
  register_e2e_key_actions(actions);
  register_e2e_relay_actions(actions);
  register_federation_actions(actions);
  register_federation_invite_actions(actions);
  register_federation_contact_actions(actions);
  register_cloud_actions(actions);
  register_signin_actions(actions);
  register_push_config_action(actions);
  // This call and the next three take the path registry, because the discovery document and the
  // raw downloads are requested by URL path and not by action name. An area that needs both kinds
  // has to be given each registry.
  register_discovery_path(paths);
  register_file_downloads(paths);
  register_avatar_downloads(paths);
  register_group_picture_downloads(paths);
  register_upload_actions(actions);
}

}  // namespace tavrin_test
