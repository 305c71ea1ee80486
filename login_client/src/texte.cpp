/*
 * Holds the screen texts as four compile-time sets, one per language, and picks one of them by
 * language code. texts trims and lowercases the code and walks kByCode; names_language decides
 * whether an entry covers the code, the first match wins, and kEnglish answers when none does. The
 * sets and their literals live as long as the program and nothing changes them, so a caller may
 * keep the returned reference and calls share no mutable state.
 */
#include "texte.hpp"

#include <array>
#include <string>
#include <utility>

#include "utf8.hpp"

namespace tavrin_login_client {
namespace {

// The ellipsis is U+2026 after a blank; the dash in code_hint is U+2014.
constexpr Texts kGerman{
    .title = "Auf dem Handy bestätigen",
    .number_hint = "Öffne TAVRIN Vouch auf deinem Handy und wähle diese Zahl:",
    .waiting = "Warte auf dein Handy …",
    .approved = "Bestätigt. Du wirst angemeldet …",
    .other_ways = "Stattdessen scannen oder eintippen",
    .qr_hint = "Scanne den Code mit TAVRIN Vouch oder tippe diesen Code in die App:",
    .renew = "Neue Anfrage senden",
    .use_code = "Stattdessen einen Code verwenden",
    .use_phone = "Stattdessen am Handy bestätigen",
    .code_field = "Code",
    .code_hint = "Aus deiner Authenticator-App — oder einer deiner Sicherungscodes.",
    .cancel = "Abbrechen",
    .code_required = "Zwei-Faktor-Code erforderlich.",
    .code_invalid = "Der Code stimmt nicht.",
    .setup_incomplete =
        "Die Zwei-Faktor-Anmeldung dieses Kontos ist unvollständig eingerichtet. Bitte im Browser "
        "in der Verwaltung neu einrichten.",
    .denied = "Die Anmeldung wurde am Handy abgelehnt. Bitte melde dich erneut an.",
    .expired = "Die Anfrage ist abgelaufen. Sende eine neue.",
    .setup_required =
        "Für dein Konto ist die Anmeldung per Handy vorgeschrieben. Richte zuerst im Browser in "
        "der Verwaltung ein Handy mit der App TAVRIN Vouch ein.",
    .totp_not_allowed =
        "Der Code aus der Authenticator-App ist für dein Konto abgeschaltet. Bestätige am Handy "
        "oder gib einen Sicherungscode ein.",
    .throttled = "Zu viele Versuche. Bitte warte einige Minuten.",
};

// Designated initializers must follow the declaration order of Texts, or the set does not compile.
// A field left out does compile and gives an empty view, so a new field needs its line in each of
// the four sets.
constexpr Texts kPolish{
    .title = "Potwierdź na telefonie",
    .number_hint = "Otwórz TAVRIN Vouch na telefonie i wybierz tę liczbę:",
    .waiting = "Czekam na twój telefon …",
    .approved = "Potwierdzono. Trwa logowanie …",
    .other_ways = "Zamiast tego zeskanuj lub wpisz",
    .qr_hint = "Zeskanuj kod w TAVRIN Vouch lub wpisz ten kod w aplikacji:",
    .renew = "Wyślij nowe żądanie",
    .use_code = "Zamiast tego użyj kodu",
    .use_phone = "Zamiast tego potwierdź na telefonie",
    .code_field = "Kod",
    .code_hint = "Z aplikacji uwierzytelniającej — lub jeden z twoich kodów zapasowych.",
    .cancel = "Anuluj",
    .code_required = "Wymagany kod logowania dwuskładnikowego.",
    .code_invalid = "Kod jest nieprawidłowy.",
    .setup_incomplete =
        "Logowanie dwuskładnikowe tego konta nie jest w pełni skonfigurowane. Skonfiguruj je "
        "ponownie w przeglądarce, w panelu administracyjnym.",
    .denied = "Logowanie zostało odrzucone na telefonie. Zaloguj się ponownie.",
    .expired = "Żądanie wygasło. Wyślij nowe.",
    .setup_required =
        "Dla twojego konta wymagane jest logowanie przez telefon. Najpierw skonfiguruj w "
        "przeglądarce, w panelu administracyjnym, telefon z aplikacją TAVRIN Vouch.",
    .totp_not_allowed =
        "Kod z aplikacji uwierzytelniającej jest dla twojego konta wyłączony. Potwierdź na "
        "telefonie lub wpisz kod zapasowy.",
    .throttled = "Zbyt wiele prób. Odczekaj kilka minut.",
};

// Adjacent literals are joined with nothing between them, so the blank before a line break is part
// of the text: "yeniden " and "kur." become "yeniden kur.".
constexpr Texts kTurkish{
    .title = "Telefonunda onayla",
    .number_hint = "Telefonunda TAVRIN Vouch'ı aç ve bu sayıyı seç:",
    .waiting = "Telefonun bekleniyor …",
    .approved = "Onaylandı. Giriş yapılıyor …",
    .other_ways = "Bunun yerine tara veya yaz",
    .qr_hint = "Kodu TAVRIN Vouch ile tara veya bu kodu uygulamaya yaz:",
    .renew = "Yeni istek gönder",
    .use_code = "Bunun yerine kod kullan",
    .use_phone = "Bunun yerine telefonunda onayla",
    .code_field = "Kod",
    .code_hint = "Kimlik doğrulama uygulamandan — veya yedek kodlarından biri.",
    .cancel = "İptal",
    .code_required = "İki adımlı doğrulama kodu gerekli.",
    .code_invalid = "Kod yanlış.",
    .setup_incomplete =
        "Bu hesabın iki adımlı girişi eksik kurulmuş. Lütfen tarayıcıda yönetim panelinde yeniden "
        "kur.",
    .denied = "Giriş telefonunda reddedildi. Lütfen yeniden giriş yap.",
    .expired = "İsteğin süresi doldu. Yeni bir istek gönder.",
    .setup_required =
        "Hesabın için telefonla giriş zorunlu. Önce tarayıcıda yönetim panelinde TAVRIN Vouch "
        "uygulamalı bir telefon kur.",
    .totp_not_allowed =
        "Kimlik doğrulama uygulamasının kodu hesabın için kapatıldı. Telefonunda onayla veya bir "
        "yedek kod gir.",
    .throttled = "Çok fazla deneme. Lütfen birkaç dakika bekle.",
};

// The fallback set. It has no entry in kByCode; texts returns it for "en" just as for an empty
// code or one the table does not cover, such as "fr".
constexpr Texts kEnglish{
    .title = "Confirm on your phone",
    .number_hint = "Open TAVRIN Vouch on your phone and choose this number:",
    .waiting = "Waiting for your phone …",
    .approved = "Confirmed. Signing you in …",
    .other_ways = "Scan or type instead",
    .qr_hint = "Scan the code with TAVRIN Vouch or type this code into the app:",
    .renew = "Send a new request",
    .use_code = "Use a code instead",
    .use_phone = "Confirm on your phone instead",
    .code_field = "Code",
    .code_hint = "From your authenticator app — or one of your backup codes.",
    .cancel = "Cancel",
    .code_required = "Two-factor code required.",
    .code_invalid = "The code is not correct.",
    .setup_incomplete =
        "Two-factor sign-in of this account is not fully set up. Please set it up again in the "
        "administration in your browser.",
    .denied = "The sign-in was denied on the phone. Please sign in again.",
    .expired = "The request has expired. Send a new one.",
    .setup_required =
        "Your account must sign in with a phone. First set up a phone with the app TAVRIN Vouch in "
        "the administration in your browser.",
    .totp_not_allowed =
        "The authenticator code is switched off for your account. Confirm on your phone or enter a "
        "backup code.",
    .throttled = "Too many attempts. Please wait a few minutes.",
};

// The entries point to the sets instead of copying them. Names must be lower case, because only
// the caller's code is lowercased before the comparison. The size must equal the number of
// entries: a larger one would add an entry with an empty name and a null pointer, which an empty
// code would match.
const std::array<std::pair<std::string_view, const Texts*>, 3> kByCode{{
    {"de", &kGerman},
    {"pl", &kPolish},
    {"tr", &kTurkish},
}};

// Changes the 26 ASCII capitals and leaves other bytes as they are, so multi-byte UTF-8 passes
// through intact. Unlike std::tolower, the result does not depend on the process's locale.
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Moves the letter by its distance from 'A': 'D' is 3 past it and becomes 'a' + 3, which is
    // 'd'. The sum is an int, hence the cast.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Expects both arguments in lower case. For the language "de", the codes "de" and "de-at" match;
// "den" does not, because 'n' is no separator, and neither does the shorter "d".
bool names_language(std::string_view code, std::string_view language) {
  if (!code.starts_with(language)) return false;
  // Must come before the index below: with equal sizes, code[language.size()] would lie one past
  // the end of the view.
  if (code.size() == language.size()) return true;
  const char next = code[language.size()];
  return next == '-' || next == '_';
}

}  // namespace

const Texts& texts(std::string_view language) {
  // Trimming has to happen before the comparison, since a leading blank would make starts_with
  // fail; " DE_at " becomes "de_at" and finds the German set.
  const std::string code = ascii_lower(tavrin_core::utf8::trim_white_space(language));
  for (const auto& [name, set] : kByCode) {
    if (names_language(code, name)) return *set;
  }
  return kEnglish;
}

}  // namespace tavrin_login_client
