"""Message texts of the server-message catalogue, one entry per server key.

EN_DE: key -> (English, German) for every key the server knows.
ALLE_SPRACHEN: key -> texts in cs, es, fr, it, nl, pl, pt, tr for the keys that
the server translates into every language; the other keys exist in English and
German only.
"""

EN_DE = {
    "method_not_allowed": ("Method not allowed.", "Diese Anfrageart ist hier nicht erlaubt."),
    "unknown_action": ("Unknown action.", "Unbekannte Aktion."),
    "username_and_password_required": (
        "Username and password required.",
        "Benutzername und Passwort sind erforderlich.",
    ),
    "login_throttle_retry_one": (
        "Too many login attempts. Please try again in one minute.",
        "Zu viele Anmeldeversuche. Bitte in einer Minute erneut versuchen.",
    ),
    "login_throttle_retry": (
        "Too many login attempts. Please try again in {n} minutes.",
        "Zu viele Anmeldeversuche. Bitte in {n} Minuten erneut versuchen.",
    ),
    "invalid_credentials": ("Invalid credentials.", "Ungültige Anmeldedaten."),
    "no_messenger_permission": ("No messenger permission.", "Keine Berechtigung für den Messenger."),
    "totp_setup_incomplete": (
        "Two-factor authentication is enabled for this account but not fully set up. "
        "Please set it up again via the web interface.",
        "Die Zwei-Faktor-Anmeldung ist für dieses Konto aktiviert, aber nicht vollständig "
        "eingerichtet. Bitte über die Weboberfläche neu einrichten.",
    ),
    "two_factor_required": ("Two-factor code required.", "Bestätigungscode erforderlich."),
    "two_factor_invalid": ("Invalid two-factor code.", "Ungültiger Bestätigungscode."),
    "invalid_token_id": ("Invalid token ID.", "Ungültige Token-ID."),
    "token_not_found": ("Token not found.", "Token nicht gefunden."),
    "cloud_unavailable_module_missing": (
        "This server has no File Cloud.",
        "Auf diesem Server gibt es keine File-Cloud.",
    ),
    "cloud_unavailable_disabled": (
        "The File Cloud connection is switched off on this server.",
        "Die Anbindung der File-Cloud ist auf diesem Server abgeschaltet.",
    ),
    "cloud_unavailable_no_permission": (
        "You do not have permission to use the File Cloud.",
        "Für die File-Cloud fehlt die Berechtigung.",
    ),
    "cloud_permission_denied": (
        "You do not have permission for this cloud action.",
        "Für diese Aktion in der File-Cloud fehlt die Berechtigung.",
    ),
    "cloud_item_not_found": (
        "This file or folder is not available.",
        "Diese Datei oder dieser Ordner ist nicht verfügbar.",
    ),
    "cloud_query_too_short": (
        "Please enter at least two characters.",
        "Bitte mindestens zwei Zeichen eingeben.",
    ),
    "cloud_no_thumbnail": (
        "There is no preview for this file.",
        "Für diese Datei gibt es keine Vorschau.",
    ),
    "invalid_conversation": ("Invalid conversation.", "Ungültige Unterhaltung."),
    "cloud_not_in_federated": (
        "The File Cloud is not available in federated conversations.",
        "In föderierten Unterhaltungen steht die File-Cloud nicht zur Verfügung.",
    ),
    "cannot_send_conversation": (
        "Cannot send to this conversation.",
        "In diese Unterhaltung kann nicht gesendet werden.",
    ),
    "rate_limit_retry_one": (
        "Too many requests. Please try again in one second.",
        "Zu viele Anfragen. Bitte in einer Sekunde erneut versuchen.",
    ),
    "rate_limit_retry": (
        "Too many requests. Please try again in {n} seconds.",
        "Zu viele Anfragen. Bitte in {n} Sekunden erneut versuchen.",
    ),
    "cloud_copy_no_permission": (
        "You do not have permission to send this file.",
        "Für das Senden dieser Datei fehlt die Berechtigung.",
    ),
    "cloud_copy_too_large": (
        "This file is too large for an attachment. Send it as a share instead.",
        "Diese Datei ist für einen Anhang zu groß. Bitte stattdessen als Freigabe senden.",
    ),
    "cloud_copy_ext": (
        "Files of this kind cannot be sent in the messenger. Send it as a share instead.",
        "Dateien dieser Art lassen sich im Messenger nicht senden. "
        "Bitte stattdessen als Freigabe senden.",
    ),
    "cloud_copy_mime": (
        "The content of this file is not a type the messenger accepts. "
        "Send it as a share instead.",
        "Der Inhalt dieser Datei hat einen Typ, den der Messenger nicht annimmt. "
        "Bitte stattdessen als Freigabe senden.",
    ),
    "cloud_copy_unknown": (
        "The server could not determine the allowed file types.",
        "Der Server konnte die erlaubten Dateitypen nicht ermitteln.",
    ),
    "invalid_id": ("Invalid ID.", "Ungültige ID."),
    "cloud_save_too_large": (
        "This file is larger than the File Cloud accepts.",
        "Diese Datei ist größer, als die File-Cloud annimmt.",
    ),
    "cloud_save_quota": (
        "There is not enough room left in your File Cloud. Free up space or ask for more.",
        "In der File-Cloud ist nicht mehr genug Platz frei. Bitte Platz schaffen oder mehr anfragen.",
    ),
    "cloud_save_failed": (
        "Saving to the File Cloud failed: {grund}",
        "Das Sichern in die File-Cloud ist fehlgeschlagen: {grund}",
    ),
    "cloud_name_required": ("Please enter a name.", "Bitte einen Namen eingeben."),
    "invalid_type": ("Invalid type.", "Ungültiger Typ."),
    "cloud_share_no_recipients": (
        "There is nobody in this conversation to share the file with.",
        "In dieser Unterhaltung gibt es niemanden, mit dem die Datei geteilt werden kann.",
    ),
    "cloud_share_nobody": (
        "None of the participants can access the File Cloud.",
        "Keiner der Teilnehmer hat Zugang zur File-Cloud.",
    ),
    "access_denied": ("Access denied.", "Zugriff verweigert."),
    "no_user_specified": ("No user specified.", "Kein Benutzer angegeben."),
    "group_name_required": ("Group name required.", "Der Gruppenname fehlt."),
    "group_name_too_long": (
        "Group name too long (max 100 chars).",
        "Der Gruppenname ist zu lang (höchstens 100 Zeichen).",
    ),
    "at_least_one_participant": (
        "At least one participant required.",
        "Mindestens ein Teilnehmer ist erforderlich.",
    ),
    "only_group_chats_editable": (
        "Only group conversations can be edited.",
        "Nur Gruppenunterhaltungen können bearbeitet werden.",
    ),
    "description_too_long_max_500": (
        "Description too long (max 500 chars).",
        "Die Beschreibung ist zu lang (höchstens 500 Zeichen).",
    ),
    "invalid_parameters": ("Invalid parameters.", "Ungültige Parameter."),
    "only_group_chats": (
        "Only possible in group conversations.",
        "Nur in Gruppenunterhaltungen möglich.",
    ),
    "user_already_participant": (
        "User is already a participant.",
        "Der Benutzer ist bereits Teilnehmer.",
    ),
    "use_conversation_leave_leave_group": (
        "Use conversation_leave to leave a group.",
        "Zum Verlassen einer Gruppe conversation_leave verwenden.",
    ),
    "target_user_not_participant": (
        "Target user is not a participant.",
        "Der gewählte Benutzer ist kein Teilnehmer.",
    ),
    "cannot_remove_participant_with_equal": (
        "Cannot remove a participant with equal or higher role.",
        "Teilnehmer mit gleicher oder höherer Rolle können nicht entfernt werden.",
    ),
    "invalid_action": ("Invalid action.", "Ungültige Aktion."),
    "can_only_leave_group_conversations": (
        "Can only leave group conversations.",
        "Nur Gruppenunterhaltungen können verlassen werden.",
    ),
    "cannot_leave_conversation": (
        "Cannot leave conversation.",
        "Die Unterhaltung kann nicht verlassen werden.",
    ),
    "only_group_conversations_can_have": (
        "Only group conversations can have avatars.",
        "Nur Gruppenunterhaltungen können ein Bild haben.",
    ),
    "invalid_user_id": ("Invalid user ID.", "Ungültige Benutzer-ID."),
    "cannot_transfer_admin_you_must": (
        "Cannot transfer admin. You must be admin of this group.",
        "Die Administration kann nicht übertragen werden. "
        "Dafür ist die Administratorrolle in dieser Gruppe nötig.",
    ),
    "invalid_role_must_admin_moderator": (
        "Invalid role. Must be: admin, moderator, member, viewer.",
        "Ungültige Rolle. Erlaubt sind: admin, moderator, member, viewer.",
    ),
    "not_participant": ("Not a participant.", "Kein Teilnehmer dieser Unterhaltung."),
    "target_not_participant": ("Target is not a participant.", "Das Ziel ist kein Teilnehmer."),
    "cannot_demote_yourself_you_only": (
        "Cannot demote yourself. You are the only admin.",
        "Selbst herabstufen ist nicht möglich. Es gibt keinen anderen Administrator.",
    ),
    "cannot_change_role_admin_moderator": (
        "Cannot change role of admin or moderator.",
        "Die Rolle von Administratoren und Moderatoren kann nicht geändert werden.",
    ),
    "cannot_promote_moderator_admin": (
        "Cannot promote to moderator or admin.",
        "Eine Beförderung zum Moderator oder Administrator ist nicht möglich.",
    ),
    "insufficient_role": ("Insufficient role.", "Die eigene Rolle reicht dafür nicht aus."),
    "only_group_conversations_can_deleted": (
        "Only group conversations can be deleted.",
        "Nur Gruppenunterhaltungen können gelöscht werden.",
    ),
    "failed_delete_group": ("Failed to delete group.", "Die Gruppe konnte nicht gelöscht werden."),
    "invalid_group_id": ("Invalid group ID.", "Ungültige Gruppen-ID."),
    "not_group_conversation": ("Not a group conversation.", "Keine Gruppenunterhaltung."),
    "channels_already_enabled": ("Channels already enabled.", "Kanäle sind bereits aktiviert."),
    "channel_name_required": ("Channel name required.", "Der Kanalname fehlt."),
    "channel_name_too_long_max": (
        "Channel name too long (max 100 chars).",
        "Der Kanalname ist zu lang (höchstens 100 Zeichen).",
    ),
    "channels_not_enabled_group": (
        "Channels not enabled for this group.",
        "Für diese Gruppe sind keine Kanäle aktiviert.",
    ),
    "invalid_channel_id": ("Invalid channel ID.", "Ungültige Kanal-ID."),
    "not_channel": ("Not a channel.", "Kein Kanal."),
    "cannot_delete_master_channel": (
        "Cannot delete the master channel.",
        "Der Hauptkanal kann nicht gelöscht werden.",
    ),
    "failed_delete_channel": ("Failed to delete channel.", "Der Kanal konnte nicht gelöscht werden."),
    "end_end_encryption_not_enabled": (
        "End-to-end encryption is not enabled.",
        "Die Ende-zu-Ende-Verschlüsselung ist nicht aktiviert.",
    ),
    "invalid_ed25519_identity_key": (
        "Invalid ed25519 identity key.",
        "Ungültiger Ed25519-Identitätsschlüssel.",
    ),
    "invalid_curve25519_identity_key": (
        "Invalid curve25519 identity key.",
        "Ungültiger Curve25519-Identitätsschlüssel.",
    ),
    "otks_must_array": ("otks must be an array.", "otks muss eine Liste sein."),
    "too_many_otks_one_batch": (
        "Too many OTKs in one batch (max 200).",
        "Zu viele Einmalschlüssel auf einmal (höchstens 200).",
    ),
    "identity_keys_mismatch_existing_account": (
        "Identity keys mismatch existing account — delete the device and re-pair.",
        "Die Identitätsschlüssel passen nicht zum bestehenden Konto. "
        "Bitte das Gerät löschen und neu koppeln.",
    ),
    "no_e2e_account_device_call": (
        "No E2E account on this device — call e2e_publish_keys first.",
        "Auf diesem Gerät gibt es kein E2E-Konto. Zuerst e2e_publish_keys aufrufen.",
    ),
    "no_target_user_specified": ("No target user specified.", "Kein Zielbenutzer angegeben."),
    "cannot_start_e2e_session_with": (
        "Cannot start E2E session with yourself.",
        "Eine E2E-Sitzung mit sich selbst ist nicht möglich.",
    ),
    "cannot_start_e2e_session_with_2": (
        "Cannot start E2E session with this user.",
        "Mit diesem Benutzer ist keine E2E-Sitzung möglich.",
    ),
    "invalid_recipient_account_id": (
        "Invalid recipient account ID.",
        "Ungültige Empfängerkonto-ID.",
    ),
    "invalid_message_type": ("Invalid message_type.", "Ungültiger message_type."),
    "ciphertext_required": ("Ciphertext required.", "Der verschlüsselte Text fehlt."),
    "sender_has_no_e2e_account": (
        "Sender has no E2E account — call e2e_publish_keys first.",
        "Der Absender hat kein E2E-Konto. Zuerst e2e_publish_keys aufrufen.",
    ),
    "recipient_account_not_found": (
        "Recipient account not found.",
        "Empfängerkonto nicht gefunden.",
    ),
    "cannot_send_user": ("Cannot send to this user.", "An diesen Benutzer kann nicht gesendet werden."),
    "invalid_ciphertext_encoding": (
        "Invalid ciphertext encoding.",
        "Ungültige Kodierung des verschlüsselten Texts.",
    ),
    "olm_message_too_large_5": (
        "Olm message too large (5 MB max).",
        "Die Olm-Nachricht ist zu groß (höchstens 5 MB).",
    ),
    "public_key_display_name_required": (
        "public_key and display_name are required.",
        "public_key und display_name sind erforderlich.",
    ),
    "new_public_key_rotation_signature": (
        "new_public_key, rotation_signature, timestamp required.",
        "new_public_key, rotation_signature und timestamp sind erforderlich.",
    ),
    "register_identity_first": (
        "Register an identity first.",
        "Bitte zuerst eine Identität registrieren.",
    ),
    "invite_id_required": ("invite_id required.", "invite_id ist erforderlich."),
    "no_identity_bound": ("No identity bound.", "Keine Identität verknüpft."),
    "invite_not_found_not_yours": (
        "Invite not found or not yours.",
        "Die Einladung wurde nicht gefunden oder gehört jemand anderem.",
    ),
    "invite_uri_does_not_match": (
        "invite_uri does not match tavr-invite://v1/... format.",
        "Die Einladungsadresse hat ein ungültiges Format.",
    ),
    "token_required": ("token required.", "token ist erforderlich."),
    "invite_failed": ("The invitation failed.", "Die Einladung ist fehlgeschlagen."),
    "peer_identity_id_required": (
        "peer_identity_id required.",
        "peer_identity_id ist erforderlich.",
    ),
    "public_key_required": ("public_key required.", "public_key ist erforderlich."),
    "federation_disabled": (
        "federation_disabled",
        "Die Föderation ist auf diesem Server abgeschaltet.",
    ),
    "message_id_reason_required": (
        "message_id and reason required.",
        "message_id und reason sind erforderlich.",
    ),
    "permission_denied": ("Permission denied.", "Keine Berechtigung."),
    "message_empty": ("Message must not be empty.", "Die Nachricht darf nicht leer sein."),
    "message_too_long_max_10000": (
        "Message too long (max 10000 chars).",
        "Die Nachricht ist zu lang (höchstens 10000 Zeichen).",
    ),
    "cannot_send_message_conversation": (
        "Cannot send message to this conversation.",
        "In diese Unterhaltung kann keine Nachricht gesendet werden.",
    ),
    "invalid_message_id": ("Invalid message ID.", "Ungültige Nachrichten-ID."),
    "message_not_found": ("Message not found.", "Nachricht nicht gefunden."),
    "only_text_messages_can_edited": (
        "Only text messages can be edited.",
        "Nur Textnachrichten können bearbeitet werden.",
    ),
    "edit_window_expired": ("Edit window expired.", "Die Zeit zum Bearbeiten ist abgelaufen."),
    "you_can_only_edit_your": (
        "You can only edit your own messages.",
        "Nur eigene Nachrichten können bearbeitet werden.",
    ),
    "message_not_found_or_no_permission": (
        "Message not found or no permission.",
        "Nachricht nicht gefunden oder keine Berechtigung.",
    ),
    "caption_too_long_max_2000": (
        "Caption too long (max 2000 chars).",
        "Die Bildunterschrift ist zu lang (höchstens 2000 Zeichen).",
    ),
    "only_file_messages_have_captions": (
        "Only file messages have captions.",
        "Nur Dateinachrichten haben eine Bildunterschrift.",
    ),
    "no_access": ("No access.", "Kein Zugang."),
    "missing_filename": ("Missing filename.", "Der Dateiname fehlt."),
    "invalid_file_size": ("Invalid file size.", "Ungültige Dateigröße."),
    "missing_upload_id": ("Missing upload_id.", "upload_id fehlt."),
    "invalid_chunk_index": ("Invalid chunk_index.", "Ungültiger chunk_index."),
    "chunk_upload_failed": (
        "Chunk upload failed (code {code}).",
        "Das Hochladen des Teilstücks ist fehlgeschlagen (Fehler {code}).",
    ),
    "invalid_target_conversation": ("Invalid target conversation.", "Ungültige Zielunterhaltung."),
    "access_denied_source_message": (
        "Access denied to source message.",
        "Kein Zugriff auf die Ursprungsnachricht.",
    ),
    "cannot_forward_conversation": (
        "Cannot forward to this conversation.",
        "In diese Unterhaltung kann nicht weitergeleitet werden.",
    ),
    "search_term_too_short": (
        "Search term too short (min. 2 characters).",
        "Der Suchbegriff ist zu kurz (mindestens 2 Zeichen).",
    ),
    "no_emoji_specified": ("No emoji specified.", "Kein Emoji angegeben."),
    "emoji_too_long": ("Emoji too long.", "Das Emoji ist zu lang."),
    "invalid_emoji": ("Invalid emoji.", "Ungültiges Emoji."),
    "root_message_not_found": (
        "Root message not found.",
        "Die Ausgangsnachricht wurde nicht gefunden.",
    ),
    "scheduled_must_future": (
        "scheduled_at must be in the future.",
        "Der geplante Zeitpunkt muss in der Zukunft liegen.",
    ),
    "scheduled_too_far_future": (
        "scheduled_at is too far in the future.",
        "Der geplante Zeitpunkt liegt zu weit in der Zukunft.",
    ),
    "cannot_schedule_message_conversation": (
        "Cannot schedule a message to this conversation.",
        "Für diese Unterhaltung kann keine Nachricht geplant werden.",
    ),
    "attachments_must_array": ("attachments must be an array.", "attachments muss eine Liste sein."),
    "too_many_attachments": ("Too many attachments.", "Zu viele Anhänge."),
    "invalid_unknown_attachment": (
        "Invalid or unknown attachment.",
        "Ungültiger oder unbekannter Anhang.",
    ),
    "too_many_scheduled_messages_deliver": (
        "Too many scheduled messages — deliver or cancel some first.",
        "Zu viele geplante Nachrichten. Bitte zuerst einige senden oder verwerfen.",
    ),
    "invalid_schedule_id": ("Invalid schedule_id.", "Ungültige schedule_id."),
    "scheduled_message_not_found": (
        "Scheduled message not found.",
        "Geplante Nachricht nicht gefunden.",
    ),
    "only_pending_scheduled_messages_can": (
        "Only pending scheduled messages can be edited.",
        "Nur noch ausstehende geplante Nachrichten können bearbeitet werden.",
    ),
    "nothing_update": ("Nothing to update.", "Es gibt nichts zu ändern."),
    "scheduled_message_can_no_longer": (
        "This scheduled message can no longer be canceled.",
        "Diese geplante Nachricht kann nicht mehr zurückgezogen werden.",
    ),
    "status_text_too_long_max": (
        "Status text too long (max 200 chars).",
        "Der Statustext ist zu lang (höchstens 200 Zeichen).",
    ),
    "invalid_device_id": ("Invalid device_id.", "Ungültige device_id."),
    "missing_device_id": ("Missing device_id.", "device_id fehlt."),
    "cannot_block_yourself": ("Cannot block yourself.", "Sich selbst zu blockieren ist nicht möglich."),
    "specify_activity_id_mark_all": (
        "Specify activity_id or mark_all.",
        "activity_id oder mark_all angeben.",
    ),
    "no_logo_configured": ("No logo configured.", "Es ist kein Logo eingerichtet."),
    "logo_file_not_found": ("Logo file not found.", "Die Logodatei wurde nicht gefunden."),
    "invalid_url": ("Invalid URL.", "Ungültige URL."),
    "only_https_urls_supported": (
        "Only HTTPS URLs are supported.",
        "Nur HTTPS-Adressen werden unterstützt.",
    ),
    "invalid_host": ("Invalid host.", "Ungültiger Host."),
    "url_resolves_private_network": (
        "URL resolves to private network.",
        "Die Adresse zeigt in ein privates Netz.",
    ),
    "missing_pairing_id": ("Missing pairing_id.", "pairing_id fehlt."),
    "pairing_session_not_found": (
        "Pairing session not found.",
        "Die Kopplungssitzung wurde nicht gefunden.",
    ),
    "api_auth_header_missing": (
        "Authorization header missing.",
        "Die Anmeldeangabe im Authorization-Header fehlt.",
    ),
    "api_token_invalid": ("Token invalid or expired.", "Das Token ist ungültig oder abgelaufen."),
    "api_token_wrong_api": (
        "Token not valid for this API.",
        "Das Token gilt nicht für diese Schnittstelle.",
    ),
    "api_user_not_found": (
        "User not found or deactivated.",
        "Der Benutzer wurde nicht gefunden oder ist deaktiviert.",
    ),
}

WEITERE_SPRACHEN = ["cs", "es", "fr", "it", "nl", "pl", "pt", "tr"]

# key -> (cs, es, fr, it, nl, pl, pt, tr)
ALLE_SPRACHEN = {
    "unknown_action": (
        "Neznámá akce.", "Acción desconocida.", "Action inconnue.", "Azione sconosciuta.",
        "Onbekende actie.", "Nieznana akcja.", "Ação desconhecida.", "Bilinmeyen işlem.",
    ),
    "username_and_password_required": (
        "Uživatelské jméno a heslo jsou povinné.",
        "Se requieren nombre de usuario y contraseña.",
        "Le nom d'utilisateur et le mot de passe sont requis.",
        "Nome utente e password sono obbligatori.",
        "Gebruikersnaam en wachtwoord zijn verplicht.",
        "Nazwa użytkownika i hasło są wymagane.",
        "O nome de usuário e a senha são obrigatórios.",
        "Kullanıcı adı ve parola gerekli.",
    ),
    "invalid_credentials": (
        "Neplatné přihlašovací údaje.", "Credenciales no válidas.", "Identifiants invalides.",
        "Credenziali non valide.", "Ongeldige inloggegevens.", "Nieprawidłowe dane logowania.",
        "Credenciais inválidas.", "Geçersiz kimlik bilgileri.",
    ),
    "no_messenger_permission": (
        "Nemáte oprávnění k používání messengeru.",
        "No tiene permiso para usar el mensajero.",
        "Vous n'avez pas l'autorisation d'utiliser la messagerie.",
        "Non hai l'autorizzazione per usare il messenger.",
        "Geen toestemming voor de messenger.",
        "Brak uprawnień do komunikatora.",
        "Sem permissão para usar o mensageiro.",
        "Mesajlaşma için yetkiniz yok.",
    ),
    "totp_setup_incomplete": (
        "Dvoufázové ověření je pro tento účet zapnuté, ale není úplně nastavené. "
        "Nastavte ho prosím znovu ve webovém rozhraní.",
        "La autenticación en dos pasos está activada para esta cuenta, pero no está configurada "
        "por completo. Vuelva a configurarla en la interfaz web.",
        "L'authentification à deux facteurs est activée pour ce compte, mais n'est pas "
        "entièrement configurée. Veuillez la reconfigurer via l'interface web.",
        "L'autenticazione a due fattori è attiva per questo account ma non è configurata del "
        "tutto. Configurala di nuovo tramite l'interfaccia web.",
        "Tweestapsverificatie is voor dit account ingeschakeld, maar niet volledig ingesteld. "
        "Stel deze opnieuw in via de webinterface.",
        "Uwierzytelnianie dwuskładnikowe jest włączone dla tego konta, ale nie zostało w pełni "
        "skonfigurowane. Skonfiguruj je ponownie w interfejsie WWW.",
        "A autenticação de dois fatores está ativada para esta conta, mas não está totalmente "
        "configurada. Configure-a novamente pela interface web.",
        "Bu hesap için iki aşamalı doğrulama etkin, ancak tam olarak ayarlanmamış. "
        "Lütfen web arayüzünden yeniden ayarlayın.",
    ),
    "two_factor_required": (
        "Je vyžadován ověřovací kód.", "Se requiere el código de verificación.",
        "Code de vérification requis.", "È richiesto il codice di verifica.",
        "Verificatiecode vereist.", "Wymagany jest kod weryfikacyjny.",
        "É necessário o código de verificação.", "Doğrulama kodu gerekli.",
    ),
    "two_factor_invalid": (
        "Neplatný ověřovací kód.", "Código de verificación no válido.",
        "Code de vérification invalide.", "Codice di verifica non valido.",
        "Ongeldige verificatiecode.", "Nieprawidłowy kod weryfikacyjny.",
        "Código de verificação inválido.", "Geçersiz doğrulama kodu.",
    ),
    "token_not_found": (
        "Token nebyl nalezen.", "No se encontró el token.", "Jeton introuvable.",
        "Token non trovato.", "Token niet gevonden.", "Nie znaleziono tokenu.",
        "Token não encontrado.", "Token bulunamadı.",
    ),
    "cloud_unavailable_module_missing": (
        "Na tomto serveru není File Cloud.", "Este servidor no tiene File Cloud.",
        "Ce serveur ne dispose pas de File Cloud.", "Questo server non dispone di File Cloud.",
        "Deze server heeft geen File Cloud.", "Ten serwer nie ma File Cloud.",
        "Este servidor não tem File Cloud.", "Bu sunucuda File Cloud yok.",
    ),
    "cloud_unavailable_disabled": (
        "Připojení k File Cloud je na tomto serveru vypnuté.",
        "La conexión con File Cloud está desactivada en este servidor.",
        "La connexion à File Cloud est désactivée sur ce serveur.",
        "Il collegamento a File Cloud è disattivato su questo server.",
        "De koppeling met File Cloud is op deze server uitgeschakeld.",
        "Połączenie z File Cloud jest na tym serwerze wyłączone.",
        "A ligação ao File Cloud está desativada neste servidor.",
        "Bu sunucuda File Cloud bağlantısı kapalı.",
    ),
    "cloud_unavailable_no_permission": (
        "Nemáte oprávnění používat File Cloud.",
        "No tiene permiso para usar File Cloud.",
        "Vous n'avez pas l'autorisation d'utiliser File Cloud.",
        "Non hai l'autorizzazione per usare File Cloud.",
        "Je hebt geen toestemming om File Cloud te gebruiken.",
        "Nie masz uprawnień do korzystania z File Cloud.",
        "Você não tem permissão para usar o File Cloud.",
        "File Cloud'u kullanma izniniz yok.",
    ),
    "cloud_permission_denied": (
        "K této akci v cloudu nemáte oprávnění.",
        "No tiene permiso para esta acción en la nube.",
        "Vous n'avez pas l'autorisation d'effectuer cette action dans le cloud.",
        "Non hai l'autorizzazione per questa azione nel cloud.",
        "Je hebt geen toestemming voor deze cloudactie.",
        "Nie masz uprawnień do tej operacji w chmurze.",
        "Você não tem permissão para esta ação na nuvem.",
        "Bu bulut işlemi için izniniz yok.",
    ),
    "cloud_item_not_found": (
        "Tento soubor nebo složka není k dispozici.",
        "Este archivo o carpeta no está disponible.",
        "Ce fichier ou dossier n'est pas disponible.",
        "Questo file o cartella non è disponibile.",
        "Dit bestand of deze map is niet beschikbaar.",
        "Ten plik lub folder jest niedostępny.",
        "Este arquivo ou pasta não está disponível.",
        "Bu dosya veya klasör kullanılamıyor.",
    ),
    "cloud_query_too_short": (
        "Zadejte prosím alespoň dva znaky.", "Introduzca al menos dos caracteres.",
        "Veuillez saisir au moins deux caractères.", "Inserisci almeno due caratteri.",
        "Voer minstens twee tekens in.", "Wpisz co najmniej dwa znaki.",
        "Digite pelo menos dois caracteres.", "Lütfen en az iki karakter girin.",
    ),
    "cloud_no_thumbnail": (
        "Pro tento soubor není k dispozici náhled.", "No hay vista previa para este archivo.",
        "Aucun aperçu n'est disponible pour ce fichier.", "Non c'è un'anteprima per questo file.",
        "Er is geen voorbeeld voor dit bestand.", "Brak podglądu tego pliku.",
        "Não há pré-visualização para este arquivo.", "Bu dosya için önizleme yok.",
    ),
    "invalid_conversation": (
        "Neplatná konverzace.", "Conversación no válida.", "Conversation invalide.",
        "Conversazione non valida.", "Ongeldig gesprek.", "Nieprawidłowa rozmowa.",
        "Conversa inválida.", "Geçersiz sohbet.",
    ),
    "cloud_not_in_federated": (
        "File Cloud není ve federovaných konverzacích k dispozici.",
        "File Cloud no está disponible en conversaciones federadas.",
        "File Cloud n'est pas disponible dans les conversations fédérées.",
        "File Cloud non è disponibile nelle conversazioni federate.",
        "File Cloud is niet beschikbaar in gefedereerde gesprekken.",
        "File Cloud nie jest dostępny w rozmowach sfederowanych.",
        "O File Cloud não está disponível em conversas federadas.",
        "File Cloud, federe sohbetlerde kullanılamaz.",
    ),
    "cannot_send_conversation": (
        "Do této konverzace nelze posílat.", "No se puede enviar a esta conversación.",
        "Impossible d'envoyer dans cette conversation.",
        "Impossibile inviare in questa conversazione.",
        "Kan niet naar dit gesprek verzenden.", "Nie można wysyłać do tej rozmowy.",
        "Não é possível enviar para esta conversa.", "Bu sohbete gönderilemiyor.",
    ),
    "cloud_copy_no_permission": (
        "Nemáte oprávnění odeslat tento soubor.",
        "No tiene permiso para enviar este archivo.",
        "Vous n'avez pas l'autorisation d'envoyer ce fichier.",
        "Non hai l'autorizzazione per inviare questo file.",
        "Je hebt geen toestemming om dit bestand te verzenden.",
        "Nie masz uprawnień do wysłania tego pliku.",
        "Você não tem permissão para enviar este arquivo.",
        "Bu dosyayı gönderme izniniz yok.",
    ),
    "cloud_copy_too_large": (
        "Tento soubor je pro přílohu příliš velký. Pošlete ho raději jako sdílení.",
        "Este archivo es demasiado grande para un adjunto. Envíelo como enlace compartido.",
        "Ce fichier est trop volumineux pour une pièce jointe. Envoyez-le plutôt comme partage.",
        "Questo file è troppo grande per un allegato. Invialo come condivisione.",
        "Dit bestand is te groot voor een bijlage. Verstuur het in plaats daarvan als deellink.",
        "Ten plik jest za duży na załącznik. Wyślij go jako udostępnienie.",
        "Este arquivo é grande demais para um anexo. Envie-o como compartilhamento.",
        "Bu dosya ek için çok büyük. Bunun yerine paylaşım olarak gönderin.",
    ),
    "cloud_copy_ext": (
        "Soubory tohoto druhu nelze v messengeru odeslat. Pošlete ho raději jako sdílení.",
        "Los archivos de este tipo no se pueden enviar en el mensajero. "
        "Envíelo como enlace compartido.",
        "Les fichiers de ce type ne peuvent pas être envoyés dans la messagerie. "
        "Envoyez-le plutôt comme partage.",
        "I file di questo tipo non possono essere inviati nel messenger. "
        "Invialo come condivisione.",
        "Bestanden van dit soort kunnen niet in de messenger worden verstuurd. "
        "Verstuur het in plaats daarvan als deellink.",
        "Plików tego rodzaju nie można wysłać w komunikatorze. Wyślij go jako udostępnienie.",
        "Arquivos deste tipo não podem ser enviados no mensageiro. "
        "Envie-o como compartilhamento.",
        "Bu türdeki dosyalar mesajlaşmada gönderilemez. Bunun yerine paylaşım olarak gönderin.",
    ),
    "cloud_copy_mime": (
        "Obsah tohoto souboru není typ, který messenger přijímá. Pošlete ho raději jako sdílení.",
        "El contenido de este archivo no es de un tipo que acepte el mensajero. "
        "Envíelo como enlace compartido.",
        "Le contenu de ce fichier n'est pas d'un type accepté par la messagerie. "
        "Envoyez-le plutôt comme partage.",
        "Il contenuto di questo file non è di un tipo accettato dal messenger. "
        "Invialo come condivisione.",
        "De inhoud van dit bestand is geen type dat de messenger accepteert. "
        "Verstuur het in plaats daarvan als deellink.",
        "Zawartość tego pliku nie jest typem akceptowanym przez komunikator. "
        "Wyślij go jako udostępnienie.",
        "O conteúdo deste arquivo não é de um tipo aceito pelo mensageiro. "
        "Envie-o como compartilhamento.",
        "Bu dosyanın içeriği mesajlaşmanın kabul ettiği bir tür değil. "
        "Bunun yerine paylaşım olarak gönderin.",
    ),
    "cloud_copy_unknown": (
        "Server nemohl zjistit povolené typy souborů.",
        "El servidor no pudo determinar los tipos de archivo permitidos.",
        "Le serveur n'a pas pu déterminer les types de fichiers autorisés.",
        "Il server non ha potuto determinare i tipi di file consentiti.",
        "De server kon de toegestane bestandstypen niet bepalen.",
        "Serwer nie mógł ustalić dozwolonych typów plików.",
        "O servidor não conseguiu determinar os tipos de arquivo permitidos.",
        "Sunucu izin verilen dosya türlerini belirleyemedi.",
    ),
    "cloud_save_too_large": (
        "Tento soubor je větší, než File Cloud přijímá.",
        "Este archivo es más grande de lo que admite File Cloud.",
        "Ce fichier dépasse la taille acceptée par File Cloud.",
        "Questo file è più grande di quanto File Cloud accetti.",
        "Dit bestand is groter dan File Cloud accepteert.",
        "Ten plik jest większy, niż akceptuje File Cloud.",
        "Este arquivo é maior do que o File Cloud aceita.",
        "Bu dosya File Cloud'un kabul ettiğinden daha büyük.",
    ),
    "cloud_save_quota": (
        "Ve vašem File Cloud už není dost místa. Uvolněte místo nebo požádejte o další.",
        "No queda suficiente espacio en su File Cloud. Libere espacio o solicite más.",
        "Il n'y a plus assez de place dans votre File Cloud. "
        "Libérez de l'espace ou demandez-en davantage.",
        "Non c'è più abbastanza spazio nel tuo File Cloud. Libera spazio o chiedine di più.",
        "Er is niet genoeg ruimte meer in je File Cloud. Maak ruimte vrij of vraag om meer.",
        "W Twoim File Cloud brakuje miejsca. Zwolnij miejsce lub poproś o więcej.",
        "Não há espaço suficiente no seu File Cloud. Libere espaço ou peça mais.",
        "File Cloud'unuzda yeterli yer kalmadı. Yer açın veya daha fazlasını isteyin.",
    ),
    "cloud_save_failed": (
        "Uložení do File Cloud se nezdařilo: {grund}",
        "No se pudo guardar en File Cloud: {grund}",
        "L'enregistrement dans File Cloud a échoué : {grund}",
        "Il salvataggio in File Cloud non è riuscito: {grund}",
        "Opslaan in File Cloud is mislukt: {grund}",
        "Zapisywanie w File Cloud nie powiodło się: {grund}",
        "Falha ao salvar no File Cloud: {grund}",
        "File Cloud'a kaydetme başarısız oldu: {grund}",
    ),
    "cloud_name_required": (
        "Zadejte prosím název.", "Introduzca un nombre.", "Veuillez saisir un nom.",
        "Inserisci un nome.", "Voer een naam in.", "Wpisz nazwę.", "Digite um nome.",
        "Lütfen bir ad girin.",
    ),
    "cloud_share_no_recipients": (
        "V této konverzaci není nikdo, s kým by šlo soubor sdílet.",
        "No hay nadie en esta conversación con quien compartir el archivo.",
        "Il n'y a personne dans cette conversation avec qui partager le fichier.",
        "In questa conversazione non c'è nessuno con cui condividere il file.",
        "Er is niemand in dit gesprek om het bestand mee te delen.",
        "W tej rozmowie nie ma nikogo, komu można udostępnić plik.",
        "Não há ninguém nesta conversa com quem compartilhar o arquivo.",
        "Bu sohbette dosyayı paylaşabileceğiniz kimse yok.",
    ),
    "cloud_share_nobody": (
        "Nikdo z účastníků nemá přístup k File Cloud.",
        "Ninguno de los participantes tiene acceso a File Cloud.",
        "Aucun des participants n'a accès à File Cloud.",
        "Nessuno dei partecipanti ha accesso a File Cloud.",
        "Geen van de deelnemers heeft toegang tot File Cloud.",
        "Żaden z uczestników nie ma dostępu do File Cloud.",
        "Nenhum dos participantes tem acesso ao File Cloud.",
        "Katılımcıların hiçbiri File Cloud'a erişemiyor.",
    ),
    "access_denied": (
        "Přístup odepřen.", "Acceso denegado.", "Accès refusé.", "Accesso negato.",
        "Toegang geweigerd.", "Odmowa dostępu.", "Acesso negado.", "Erişim reddedildi.",
    ),
    "group_name_required": (
        "Název skupiny je povinný.", "Se requiere el nombre del grupo.",
        "Le nom du groupe est requis.", "Il nome del gruppo è obbligatorio.",
        "Groepsnaam is verplicht.", "Nazwa grupy jest wymagana.",
        "O nome do grupo é obrigatório.", "Grup adı gerekli.",
    ),
    "at_least_one_participant": (
        "Je potřeba alespoň jeden účastník.", "Se requiere al menos un participante.",
        "Au moins un participant est requis.", "È richiesto almeno un partecipante.",
        "Er is minstens één deelnemer nodig.", "Wymagany jest co najmniej jeden uczestnik.",
        "É necessário pelo menos um participante.", "En az bir katılımcı gerekli.",
    ),
    "user_already_participant": (
        "Uživatel už je účastníkem.", "El usuario ya es participante.",
        "L'utilisateur participe déjà.", "L'utente è già un partecipante.",
        "De gebruiker is al deelnemer.", "Użytkownik jest już uczestnikiem.",
        "O usuário já é participante.", "Kullanıcı zaten katılımcı.",
    ),
    "cannot_leave_conversation": (
        "Konverzaci nelze opustit.", "No se puede abandonar la conversación.",
        "Impossible de quitter la conversation.", "Impossibile lasciare la conversazione.",
        "Kan het gesprek niet verlaten.", "Nie można opuścić rozmowy.",
        "Não é possível sair da conversa.", "Sohbetten ayrılınamıyor.",
    ),
    "not_participant": (
        "Nejste účastníkem.", "No es participante.", "Vous n'êtes pas participant.",
        "Non sei un partecipante.", "Je bent geen deelnemer.", "Nie jesteś uczestnikiem.",
        "Você não é participante.", "Katılımcı değilsiniz.",
    ),
    "insufficient_role": (
        "Vaše role k tomu nestačí.", "Su rol no es suficiente.", "Votre rôle ne suffit pas.",
        "Il tuo ruolo non è sufficiente.", "Je rol is onvoldoende.",
        "Twoja rola jest niewystarczająca.", "Sua função não é suficiente.", "Rolünüz yetersiz.",
    ),
    "message_empty": (
        "Zpráva nesmí být prázdná.", "El mensaje no puede estar vacío.",
        "Le message ne doit pas être vide.", "Il messaggio non può essere vuoto.",
        "Het bericht mag niet leeg zijn.", "Wiadomość nie może być pusta.",
        "A mensagem não pode estar vazia.", "Mesaj boş olamaz.",
    ),
    "message_too_long_max_10000": (
        "Zpráva je příliš dlouhá (nejvýše 10000 znaků).",
        "El mensaje es demasiado largo (máximo 10000 caracteres).",
        "Le message est trop long (10000 caractères maximum).",
        "Il messaggio è troppo lungo (massimo 10000 caratteri).",
        "Het bericht is te lang (maximaal 10000 tekens).",
        "Wiadomość jest za długa (maksymalnie 10000 znaków).",
        "A mensagem é longa demais (máximo de 10000 caracteres).",
        "Mesaj çok uzun (en fazla 10000 karakter).",
    ),
    "message_not_found": (
        "Zpráva nebyla nalezena.", "No se encontró el mensaje.", "Message introuvable.",
        "Messaggio non trovato.", "Bericht niet gevonden.", "Nie znaleziono wiadomości.",
        "Mensagem não encontrada.", "Mesaj bulunamadı.",
    ),
    "only_text_messages_can_edited": (
        "Upravovat lze jen textové zprávy.", "Solo se pueden editar los mensajes de texto.",
        "Seuls les messages texte peuvent être modifiés.",
        "Solo i messaggi di testo possono essere modificati.",
        "Alleen tekstberichten kunnen worden bewerkt.",
        "Edytować można tylko wiadomości tekstowe.",
        "Apenas mensagens de texto podem ser editadas.",
        "Yalnızca metin mesajları düzenlenebilir.",
    ),
    "edit_window_expired": (
        "Čas na úpravu vypršel.", "El plazo para editar ha expirado.",
        "Le délai de modification a expiré.", "Il tempo per la modifica è scaduto.",
        "De bewerkingstermijn is verlopen.", "Czas na edycję minął.",
        "O prazo para edição expirou.", "Düzenleme süresi doldu.",
    ),
    "you_can_only_edit_your": (
        "Upravovat můžete jen své vlastní zprávy.", "Solo puede editar sus propios mensajes.",
        "Vous ne pouvez modifier que vos propres messages.",
        "Puoi modificare solo i tuoi messaggi.", "Je kunt alleen je eigen berichten bewerken.",
        "Możesz edytować tylko własne wiadomości.",
        "Você só pode editar suas próprias mensagens.",
        "Yalnızca kendi mesajlarınızı düzenleyebilirsiniz.",
    ),
    "message_not_found_or_no_permission": (
        "Zpráva nebyla nalezena nebo k ní nemáte oprávnění.",
        "No se encontró el mensaje o no tiene permiso.",
        "Message introuvable ou autorisation manquante.",
        "Messaggio non trovato o autorizzazione mancante.",
        "Bericht niet gevonden of geen toestemming.",
        "Nie znaleziono wiadomości lub brak uprawnień.",
        "Mensagem não encontrada ou sem permissão.",
        "Mesaj bulunamadı veya izniniz yok.",
    ),
    "caption_too_long_max_2000": (
        "Popisek je příliš dlouhý (nejvýše 2000 znaků).",
        "El pie de foto es demasiado largo (máximo 2000 caracteres).",
        "La légende est trop longue (2000 caractères maximum).",
        "La didascalia è troppo lunga (massimo 2000 caratteri).",
        "Het bijschrift is te lang (maximaal 2000 tekens).",
        "Podpis jest za długi (maksymalnie 2000 znaków).",
        "A legenda é longa demais (máximo de 2000 caracteres).",
        "Açıklama çok uzun (en fazla 2000 karakter).",
    ),
    "cannot_forward_conversation": (
        "Do této konverzace nelze přeposílat.", "No se puede reenviar a esta conversación.",
        "Impossible de transférer vers cette conversation.",
        "Impossibile inoltrare in questa conversazione.",
        "Kan niet naar dit gesprek doorsturen.", "Nie można przekazywać do tej rozmowy.",
        "Não é possível encaminhar para esta conversa.", "Bu sohbete iletilemiyor.",
    ),
    "search_term_too_short": (
        "Hledaný výraz je příliš krátký (nejméně 2 znaky).",
        "El término de búsqueda es demasiado corto (mínimo 2 caracteres).",
        "Le terme de recherche est trop court (2 caractères minimum).",
        "Il termine di ricerca è troppo corto (minimo 2 caratteri).",
        "De zoekterm is te kort (minimaal 2 tekens).",
        "Wyszukiwana fraza jest za krótka (minimum 2 znaki).",
        "O termo de pesquisa é curto demais (mínimo de 2 caracteres).",
        "Arama terimi çok kısa (en az 2 karakter).",
    ),
    "too_many_attachments": (
        "Příliš mnoho příloh.", "Demasiados archivos adjuntos.", "Trop de pièces jointes.",
        "Troppi allegati.", "Te veel bijlagen.", "Zbyt wiele załączników.", "Anexos demais.",
        "Çok fazla ek.",
    ),
    "cannot_block_yourself": (
        "Nemůžete zablokovat sami sebe.", "No puede bloquearse a sí mismo.",
        "Vous ne pouvez pas vous bloquer vous-même.", "Non puoi bloccare te stesso.",
        "Je kunt jezelf niet blokkeren.", "Nie możesz zablokować samego siebie.",
        "Você não pode bloquear a si mesmo.", "Kendinizi engelleyemezsiniz.",
    ),
    "api_auth_header_missing": (
        "Chybí hlavička Authorization.", "Falta la cabecera Authorization.",
        "L'en-tête Authorization est manquant.", "Manca l'intestazione Authorization.",
        "De Authorization-header ontbreekt.", "Brak nagłówka Authorization.",
        "O cabeçalho Authorization está ausente.", "Authorization başlığı eksik.",
    ),
    "api_token_invalid": (
        "Token je neplatný nebo vypršel.", "El token no es válido o ha caducado.",
        "Le jeton est invalide ou a expiré.", "Il token non è valido o è scaduto.",
        "Het token is ongeldig of verlopen.", "Token jest nieprawidłowy lub wygasł.",
        "O token é inválido ou expirou.", "Token geçersiz veya süresi dolmuş.",
    ),
    "api_token_wrong_api": (
        "Token neplatí pro toto API.", "El token no es válido para esta API.",
        "Le jeton n'est pas valable pour cette API.", "Il token non è valido per questa API.",
        "Het token is niet geldig voor deze API.", "Token nie jest ważny dla tego API.",
        "O token não é válido para esta API.", "Token bu API için geçerli değil.",
    ),
    "api_user_not_found": (
        "Uživatel nebyl nalezen nebo je deaktivován.", "Usuario no encontrado o desactivado.",
        "Utilisateur introuvable ou désactivé.", "Utente non trovato o disattivato.",
        "Gebruiker niet gevonden of gedeactiveerd.",
        "Nie znaleziono użytkownika lub konto jest wyłączone.",
        "Usuário não encontrado ou desativado.", "Kullanıcı bulunamadı veya devre dışı.",
    ),
}
