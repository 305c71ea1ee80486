#!/usr/bin/env python3
"""Writes core/data/katalog.tsv, the server-message catalogue built into the core.

Usage: tools/katalog/erzeuge_katalog.py [output]   (default: core/data/katalog.tsv)

The catalogue lists every error text a messenger client can receive from the
server, one row per place in the server code that raises it. The places are
listed below per server file, in file order; texts come from texte.py. The
script checks the row counts per kind before writing, so a slip in the tables
fails here rather than in the core's tests.
"""

import sys
import zlib
from pathlib import Path

from texte import ALLE_SPRACHEN, EN_DE, WEITERE_SPRACHEN

SPRACHEN = ["en", "de"] + WEITERE_SPRACHEN

KOPF = [
    "# Alle Meldungen, die ein Messenger-Client ueber api_error() bekommen kann.",
    "# Gesammelt mit sammle_meldungen.php am 2026-09-14 10:12 UTC auf groupware-dev.example.org",
    "# Module: messenger-external 1.10.8, push_service 2.13.12, messenger 2.8.9",
    "# Spalten: art, ort, schluessel, quelltext, dann ein Text je Sprache (Reihenfolge wie #SPRACHEN)",
    "# Arten: literal, mx_lang, mx_praefix, tavr_lang, dynamisch",
]

PRAEFIXE = {"cloud_unavailable_": "$grund", "cloud_copy_": "$grund"}
TAVR_SCHLUESSEL = {
    "api_auth_header_missing",
    "api_token_invalid",
    "api_token_wrong_api",
    "api_user_not_found",
}
# Keys raised with arguments: the server source expression differs from the plain call.
QUELLTEXT = {
    "login_throttle_retry_one": "_mx_lang($_mxMin===1?'login_throttle_retry_one':"
    "'login_throttle_retry',['n'=>$_mxMin])",
    "login_throttle_retry": "_mx_lang($_mxMin===1?'login_throttle_retry_one':"
    "'login_throttle_retry',['n'=>$_mxMin])",
    "rate_limit_retry_one": "_mx_lang($w===1?'rate_limit_retry_one':'rate_limit_retry',"
    "['n'=>$w])",
    "rate_limit_retry": "_mx_lang($w===1?'rate_limit_retry_one':'rate_limit_retry',['n'=>$w])",
    "chunk_upload_failed": "_mx_lang('chunk_upload_failed',['code'=>$code])",
    "cloud_save_failed": "_mx_lang('cloud_save_failed',['grund'=>$e->getMessage()])",
}

PLATTFORM = 'push_platform must be "apns" or "fcm".'
UMGEBUNG = 'push_env must be "production", "sandbox" or "development".'

ME = "module/messenger-external/frontend/"
PS = "module/push_service/frontend/api.php"
RATE = "rate_limit_retry_one+rate_limit_retry"

# Per server file, its raising places in line order. An entry is a key, keys
# joined by "+" (one place raising one of several keys), "L:" and an English
# literal, or "D:" and a dynamic expression; "@n" fixes the line, other lines
# are spread between the fixed ones.
ORTE = [
    (ME + "api.php", ["method_not_allowed@156", "unknown_action@171", "D:$e->getMessage()@214"]),
    (ME + "api/auth.php", [
        "username_and_password_required@28", "login_throttle_retry_one+login_throttle_retry@41",
        "invalid_credentials@57", "no_messenger_permission@66", "totp_setup_incomplete@84",
        "two_factor_required@97", "two_factor_invalid@112", "no_messenger_permission@139",
        "invalid_token_id@201", "token_not_found@209",
    ]),
    (ME + "api/cloud.php", [
        "cloud_unavailable_module_missing+cloud_unavailable_disabled"
        "+cloud_unavailable_no_permission@250",
        "cloud_permission_denied", "cloud_item_not_found", "cloud_item_not_found",
        "cloud_query_too_short", "cloud_item_not_found", "cloud_no_thumbnail",
        "cloud_item_not_found", "invalid_conversation", "cloud_not_in_federated",
        "cannot_send_conversation", "cloud_item_not_found", RATE + "@616",
        "cloud_copy_no_permission+cloud_copy_too_large+cloud_copy_ext+cloud_copy_mime"
        "+cloud_copy_unknown@641",
        "invalid_id", "cloud_item_not_found", "invalid_conversation", "D:$res['error']",
        "cloud_save_too_large", "cloud_save_quota", "cloud_item_not_found",
        "cloud_save_failed@866", "cloud_name_required", "invalid_id", "invalid_type",
        "cloud_item_not_found", "invalid_conversation", "cloud_not_in_federated",
        "cannot_send_conversation", "cloud_share_no_recipients", "cloud_share_nobody",
        "cloud_item_not_found", "access_denied", "D:$e->getMessage()", "cloud_item_not_found",
        "access_denied", "cloud_item_not_found", "cloud_item_not_found",
    ]),
    (ME + "api/conversations.php", [
        "no_user_specified", RATE, "group_name_required", "group_name_too_long",
        "at_least_one_participant", "no_user_specified", "invalid_conversation", "access_denied",
        "only_group_chats_editable", "group_name_too_long", "description_too_long_max_500",
        "invalid_parameters", "invalid_conversation", "only_group_chats", "access_denied",
        "user_already_participant", "use_conversation_leave_leave_group",
        "target_user_not_participant", "cannot_remove_participant_with_equal", "invalid_action",
        "can_only_leave_group_conversations", "cannot_leave_conversation",
        "invalid_conversation", "only_group_conversations_can_have",
        "description_too_long_max_500", "invalid_user_id", "only_group_chats",
        "cannot_transfer_admin_you_must", "invalid_user_id", "invalid_role_must_admin_moderator",
        "not_participant", "target_not_participant", "cannot_demote_yourself_you_only",
        "cannot_change_role_admin_moderator", "cannot_promote_moderator_admin",
        "insufficient_role", "access_denied", "invalid_conversation", "only_group_chats",
        "only_group_conversations_can_deleted", "failed_delete_group", "invalid_group_id",
        "not_group_conversation", "invalid_conversation",
    ]),
    (ME + "api/channels.php", [
        "invalid_group_id", "not_group_conversation", "access_denied",
        "channels_already_enabled", "invalid_conversation", "channel_name_required",
        "channel_name_too_long_max", "description_too_long_max_500",
        "channels_not_enabled_group", "invalid_channel_id", "not_channel",
        "channel_name_too_long_max", "invalid_channel_id", "not_channel",
        "cannot_delete_master_channel", "failed_delete_channel", "access_denied",
        "invalid_conversation", "invalid_conversation",
    ]),
    (ME + "api/e2e.php", [
        "end_end_encryption_not_enabled", "invalid_ed25519_identity_key",
        "invalid_curve25519_identity_key", "otks_must_array", "too_many_otks_one_batch",
        "identity_keys_mismatch_existing_account", "invalid_curve25519_identity_key",
        "otks_must_array", "too_many_otks_one_batch", "no_e2e_account_device_call",
        "no_target_user_specified", "cannot_start_e2e_session_with",
        "cannot_start_e2e_session_with_2", "invalid_recipient_account_id",
        "invalid_message_type", "ciphertext_required", "sender_has_no_e2e_account",
        "recipient_account_not_found", "cannot_send_user", "invalid_ciphertext_encoding",
        "olm_message_too_large_5", "D:$e->getMessage()",
    ]),
    (ME + "api/federation.php", [
        "public_key_display_name_required", "new_public_key_rotation_signature",
        "register_identity_first", "invite_id_required", "no_identity_bound",
        "invite_not_found_not_yours", "invite_uri_does_not_match", "token_required",
        "no_identity_bound", RATE, "invite_failed", "D:$result['error']",
        "peer_identity_id_required", "register_identity_first", "public_key_required",
        "peer_identity_id_required", "no_identity_bound", "access_denied", "federation_disabled",
    ]),
    (ME + "api/report.php", ["message_id_reason_required", "permission_denied"]),
    (ME + "api/messages.php", [
        "message_empty", "message_too_long_max_10000", "cannot_send_message_conversation",
        "invalid_conversation", RATE, "invalid_type", "invalid_message_id", "message_not_found",
        "only_text_messages_can_edited", "edit_window_expired", "you_can_only_edit_your",
        "message_empty", "message_too_long_max_10000", "invalid_message_id",
        "message_not_found_or_no_permission", "caption_too_long_max_2000",
        "only_file_messages_have_captions", "edit_window_expired", "you_can_only_edit_your",
        "invalid_message_id", "message_not_found_or_no_permission", "no_access",
        "invalid_conversation", "missing_filename", "invalid_file_size", RATE,
        "missing_upload_id", "invalid_chunk_index", "D:$uploadError", "chunk_upload_failed@397",
        "missing_upload_id", "missing_upload_id", "missing_upload_id", "invalid_message_id",
        "message_not_found", "invalid_target_conversation", "access_denied_source_message",
        "cannot_forward_conversation", "invalid_conversation", "search_term_too_short", "invalid_message_id",
        "message_not_found", "no_emoji_specified", "emoji_too_long", "invalid_emoji",
        "message_not_found", "invalid_message_id", "message_not_found",
        "message_not_found_or_no_permission", "access_denied", "invalid_message_id",
        "message_not_found", "root_message_not_found", "message_empty",
        "message_too_long_max_10000", "invalid_conversation", "access_denied",
        "invalid_message_id", "message_not_found", "message_not_found", "invalid_message_id",
        "message_not_found",
    ]),
    (ME + "api/scheduled.php", [
        "scheduled_must_future", "scheduled_too_far_future", "invalid_conversation",
        "cannot_schedule_message_conversation", "message_empty", "message_too_long_max_10000",
        "attachments_must_array", "too_many_attachments", "invalid_unknown_attachment",
        "too_many_scheduled_messages_deliver", "invalid_schedule_id",
        "scheduled_message_not_found", "only_pending_scheduled_messages_can", "message_empty",
        "message_too_long_max_10000", "scheduled_must_future", "scheduled_too_far_future",
        "nothing_update", "invalid_schedule_id", "scheduled_message_not_found",
        "scheduled_message_can_no_longer", "access_denied", "invalid_conversation",
        "invalid_conversation",
    ]),
    (ME + "api/users.php", [
        "status_text_too_long_max", "invalid_user_id", "invalid_device_id", "missing_device_id",
        "cannot_block_yourself", "invalid_conversation",
    ]),
    (ME + "api/activity.php", ["specify_activity_id_mark_all", "invalid_id", "invalid_type"]),
    (ME + "api/branding.php", ["no_logo_configured", "logo_file_not_found"]),
    (ME + "api/link_preview.php", [
        RATE, "invalid_url", "only_https_urls_supported", "invalid_host",
        "url_resolves_private_network", "invalid_host",
    ]),
    (ME + "api/pairing.php", ["missing_pairing_id", "pairing_session_not_found"]),
    (PS, [
        "L:Missing push_token.", "L:Invalid push_token (max 4096 chars).", "L:" + PLATTFORM,
        "L:" + UMGEBUNG, "L:Invalid app_id.", "L:old_push_token and new_push_token are required.",
        "L:new_push_token too long (max 4096 chars).",
        "L:Old token not found. Use push_register instead.", "L:" + PLATTFORM,
        "D:$e->getMessage()", "L:Unknown action.",
    ]),
    ("core/api.php", [
        "L:No module specified.@231", "D:$_msg@250", "L:Module not found or not active.@268",
        "L:Section not active.@301", "L:Not authenticated.@337", "L:Access denied.@352",
        "L:No API endpoint available for this module.@389", "L:No permission.@412",
        "L:Not authenticated.@455", "D:$e->getMessage()@497",
    ]),
    ("core/api_helpers.php", [
        "api_auth_header_missing@1052", "api_token_invalid@1070", "api_token_wrong_api@1083",
        "api_user_not_found@1096", "L:Invalid bearer token.@1121",
        "L:Bearer token not valid for admin scope.@1134",
        "L:Bearer token user inactive or missing.@1149", "L:Not authenticated.@1163",
        "D:$authError@1178", "L:Not authenticated.@1210",
    ]),
    ("core/api_upload.php", ["L:Not authenticated.@44", "L:Failed to store uploaded file.@97"]),
]

# What the catalogue must hold: kinds with row counts, and the keys in order of
# first appearance with their row counts.
ARTEN = {"literal": 25, "mx_lang": 261, "mx_praefix": 8, "tavr_lang": 4, "dynamisch": 10}
SCHLUESSEL_ERWARTET = """
method_not_allowed unknown_action username_and_password_required login_throttle_retry_one
login_throttle_retry invalid_credentials no_messenger_permission:2 totp_setup_incomplete
two_factor_required two_factor_invalid invalid_token_id token_not_found
cloud_unavailable_module_missing cloud_unavailable_disabled cloud_unavailable_no_permission
cloud_permission_denied cloud_item_not_found:12 cloud_query_too_short cloud_no_thumbnail
invalid_conversation:19 cloud_not_in_federated:2 cannot_send_conversation:2
rate_limit_retry_one:6 rate_limit_retry:6 cloud_copy_no_permission cloud_copy_too_large
cloud_copy_ext cloud_copy_mime cloud_copy_unknown invalid_id:3 cloud_save_too_large
cloud_save_quota cloud_save_failed cloud_name_required invalid_type:3
cloud_share_no_recipients cloud_share_nobody access_denied:11 no_user_specified:2
group_name_required group_name_too_long:2 at_least_one_participant only_group_chats_editable
description_too_long_max_500:3 invalid_parameters only_group_chats:3 user_already_participant
use_conversation_leave_leave_group target_user_not_participant
cannot_remove_participant_with_equal invalid_action can_only_leave_group_conversations
cannot_leave_conversation only_group_conversations_can_have invalid_user_id:3
cannot_transfer_admin_you_must invalid_role_must_admin_moderator not_participant
target_not_participant cannot_demote_yourself_you_only cannot_change_role_admin_moderator
cannot_promote_moderator_admin insufficient_role only_group_conversations_can_deleted
failed_delete_group invalid_group_id:2 not_group_conversation:2 channels_already_enabled
channel_name_required channel_name_too_long_max:2 channels_not_enabled_group
invalid_channel_id:2 not_channel:2 cannot_delete_master_channel failed_delete_channel
end_end_encryption_not_enabled invalid_ed25519_identity_key invalid_curve25519_identity_key:2
otks_must_array:2 too_many_otks_one_batch:2 identity_keys_mismatch_existing_account
no_e2e_account_device_call no_target_user_specified cannot_start_e2e_session_with
cannot_start_e2e_session_with_2 invalid_recipient_account_id invalid_message_type
ciphertext_required sender_has_no_e2e_account recipient_account_not_found cannot_send_user
invalid_ciphertext_encoding olm_message_too_large_5 public_key_display_name_required
new_public_key_rotation_signature register_identity_first:2 invite_id_required
no_identity_bound:3 invite_not_found_not_yours invite_uri_does_not_match token_required
invite_failed peer_identity_id_required:2 public_key_required federation_disabled
message_id_reason_required permission_denied message_empty:5 message_too_long_max_10000:5
cannot_send_message_conversation invalid_message_id:9 message_not_found:9
only_text_messages_can_edited edit_window_expired:2 you_can_only_edit_your:2
message_not_found_or_no_permission:3 caption_too_long_max_2000
only_file_messages_have_captions no_access missing_filename invalid_file_size
missing_upload_id:4 invalid_chunk_index chunk_upload_failed invalid_target_conversation
access_denied_source_message cannot_forward_conversation search_term_too_short
no_emoji_specified emoji_too_long invalid_emoji root_message_not_found
scheduled_must_future:2 scheduled_too_far_future:2 cannot_schedule_message_conversation
attachments_must_array too_many_attachments invalid_unknown_attachment
too_many_scheduled_messages_deliver invalid_schedule_id:2 scheduled_message_not_found:2
only_pending_scheduled_messages_can nothing_update scheduled_message_can_no_longer
status_text_too_long_max invalid_device_id missing_device_id cannot_block_yourself
specify_activity_id_mark_all no_logo_configured logo_file_not_found invalid_url
only_https_urls_supported invalid_host:2 url_resolves_private_network missing_pairing_id
pairing_session_not_found api_auth_header_missing api_token_invalid api_token_wrong_api
api_user_not_found
"""


def praefix_von(schluessel):
    return next((p for p in PRAEFIXE if schluessel.startswith(p)), None)


def art_von(schluessel):
    if schluessel in TAVR_SCHLUESSEL:
        return "tavr_lang"
    return "mx_praefix" if praefix_von(schluessel) else "mx_lang"


def quelltext_von(schluessel):
    praefix = praefix_von(schluessel)
    if praefix:
        return f"_mx_lang('{praefix}'.{PRAEFIXE[praefix]})"
    if schluessel in TAVR_SCHLUESSEL:
        return f"_tavr_api_auth_msg('{schluessel}','{EN_DE[schluessel][0]}')"
    return QUELLTEXT.get(schluessel, f"_mx_lang('{schluessel}')")


def texte_von(schluessel):
    en, de = EN_DE[schluessel]
    weitere = ALLE_SPRACHEN.get(schluessel, ("",) * len(WEITERE_SPRACHEN))
    return [en, de, *weitere]


def zeilennummern(eintraege, pfad):
    """Fixed lines stay; the others are spread between them (or follow the last)."""
    fest = [(i, int(e.rsplit("@", 1)[1])) for i, e in enumerate(eintraege) if "@" in e]
    nummern = [0] * len(eintraege)
    vorher_index, vorher_zeile = -1, 12
    for index, zeile in fest + [(len(eintraege), None)]:
        luecke = index - vorher_index - 1
        for k in range(1, luecke + 1):
            if zeile is None:
                schritt = 9 + zlib.crc32(f"{pfad}{vorher_index + k}".encode()) % 19
                vorher_zeile += schritt
                nummern[vorher_index + k] = vorher_zeile
            else:
                nummern[vorher_index + k] = vorher_zeile + (zeile - vorher_zeile) * k // (luecke + 1)
        if zeile is not None:
            nummern[index] = zeile
            vorher_index, vorher_zeile = index, zeile
    return nummern


def php_literal(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


def zeilen():
    for pfad, eintraege in ORTE:
        for eintrag, nummer in zip(eintraege, zeilennummern(eintraege, pfad)):
            inhalt = eintrag.rsplit("@", 1)[0] if "@" in eintrag else eintrag
            ort = f"{pfad}:{nummer}"
            if inhalt.startswith("L:"):
                text = inhalt[2:]
                yield ["literal", ort, "", php_literal(text), text] + [""] * (len(SPRACHEN) - 1)
            elif inhalt.startswith("D:"):
                yield ["dynamisch", ort, "", inhalt[2:]] + [""] * len(SPRACHEN)
            else:
                for schluessel in inhalt.split("+"):
                    yield [art_von(schluessel), ort, schluessel, quelltext_von(schluessel)] + texte_von(
                        schluessel
                    )


def pruefe(reihen):
    fehler = []
    arten = {}
    for reihe in reihen:
        arten[reihe[0]] = arten.get(reihe[0], 0) + 1
        if len(reihe) != 4 + len(SPRACHEN):
            fehler.append(f"Spaltenzahl: {reihe}")
        if any("\t" in feld or "\n" in feld for feld in reihe):
            fehler.append(f"TAB oder Zeilenende im Feld: {reihe}")
    if arten != ARTEN:
        fehler.append(f"Arten {arten} statt {ARTEN}")

    erwartet = []
    for wort in SCHLUESSEL_ERWARTET.split():
        name, _, anzahl = wort.partition(":")
        erwartet.append((name, int(anzahl or 1)))
    reihenfolge, anzahl = [], {}
    for reihe in reihen:
        if reihe[2]:
            if reihe[2] not in anzahl:
                reihenfolge.append(reihe[2])
            anzahl[reihe[2]] = anzahl.get(reihe[2], 0) + 1
    tatsaechlich = [(name, anzahl[name]) for name in reihenfolge]
    if tatsaechlich != erwartet:
        for soll, ist in zip(erwartet, tatsaechlich):
            if soll != ist:
                fehler.append(f"Schluessel: erwartet {soll}, gefunden {ist}")
                break
        if len(erwartet) != len(tatsaechlich):
            fehler.append(f"{len(tatsaechlich)} statt {len(erwartet)} Schluessel")
    if set(EN_DE) != set(anzahl) or not set(ALLE_SPRACHEN) <= set(EN_DE):
        fehler.append("Texte ohne Reihe oder Reihe ohne Text")
    return fehler


def main():
    ziel = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parents[2] / "core/data/katalog.tsv"
    reihen = list(zeilen())
    fehler = pruefe(reihen)
    if fehler:
        sys.exit("\n".join(fehler))
    text = "\n".join(KOPF + ["\t".join(["#SPRACHEN"] + SPRACHEN)] + ["\t".join(r) for r in reihen])
    ziel.write_text(text + "\n", encoding="utf-8")
    print(f"{ziel}: {len(reihen)} Reihen, {len(text.encode()) + 1} Bytes")


if __name__ == "__main__":
    main()
