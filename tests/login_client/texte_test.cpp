// The approval texts: every language's twenty texts in field order, and which
// language a code picks.
#include <array>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "texte.hpp"

namespace {

using tavrin_login_client::texts;
using tavrin_login_client::Texts;

using TwentyTexts = std::array<std::string_view, 20>;

// Turns the named fields into positions, so that a loop can compare them. This order is what the
// language blocks below rely on: the eleventh string of a block, for example, is checked against
// code_hint. A new field needs a place here, a larger array and a string in every block. The views
// copy no characters, so the texts behind t have to outlive the array.
TwentyTexts in_field_order(const Texts& t) {
  return {t.title,     t.number_hint, t.waiting,        t.approved,         t.other_ways,
          t.qr_hint,   t.renew,       t.use_code,       t.use_phone,        t.code_field,
          t.code_hint, t.cancel,      t.code_required,  t.code_invalid,     t.setup_incomplete,
          t.denied,    t.expired,     t.setup_required, t.totp_not_allowed, t.throttled};
}

// One language code with the full set of texts it must return.
struct LanguageCase {
  const char* code;
  // A block that is one string short still compiles, since the last view is then simply empty.
  // From the gap on, each string sits one place too early, so the first text number reported shows
  // where it is missing.
  TwentyTexts expected;
};

// clang-format off
const LanguageCase kLanguages[] = {
    {"de",
     {{
       "Auf dem Handy bestätigen",
       "Öffne TAVRIN Vouch auf deinem Handy und wähle diese Zahl:",
       "Warte auf dein Handy …",
       "Bestätigt. Du wirst angemeldet …",
       "Stattdessen scannen oder eintippen",
       "Scanne den Code mit TAVRIN Vouch oder tippe diesen Code in die App:",
       "Neue Anfrage senden",
       "Stattdessen einen Code verwenden",
       "Stattdessen am Handy bestätigen",
       "Code",
       "Aus deiner Authenticator-App — oder einer deiner Sicherungscodes.",
       "Abbrechen",
       "Zwei-Faktor-Code erforderlich.",
       "Der Code stimmt nicht.",
       "Die Zwei-Faktor-Anmeldung dieses Kontos ist unvollständig eingerichtet. Bitte im Browser in der Verwaltung neu einrichten.",
       "Die Anmeldung wurde am Handy abgelehnt. Bitte melde dich erneut an.",
       "Die Anfrage ist abgelaufen. Sende eine neue.",
       "Für dein Konto ist die Anmeldung per Handy vorgeschrieben. Richte zuerst im Browser in der Verwaltung ein Handy mit der App TAVRIN Vouch ein.",
       "Der Code aus der Authenticator-App ist für dein Konto abgeschaltet. Bestätige am Handy oder gib einen Sicherungscode ein.",
       "Zu viele Versuche. Bitte warte einige Minuten.",
     }}},
    {"pl",
     {{
       "Potwierdź na telefonie",
       "Otwórz TAVRIN Vouch na telefonie i wybierz tę liczbę:",
       "Czekam na twój telefon …",
       "Potwierdzono. Trwa logowanie …",
       "Zamiast tego zeskanuj lub wpisz",
       "Zeskanuj kod w TAVRIN Vouch lub wpisz ten kod w aplikacji:",
       "Wyślij nowe żądanie",
       "Zamiast tego użyj kodu",
       "Zamiast tego potwierdź na telefonie",
       "Kod",
       "Z aplikacji uwierzytelniającej — lub jeden z twoich kodów zapasowych.",
       "Anuluj",
       "Wymagany kod logowania dwuskładnikowego.",
       "Kod jest nieprawidłowy.",
       "Logowanie dwuskładnikowe tego konta nie jest w pełni skonfigurowane. Skonfiguruj je ponownie w przeglądarce, w panelu administracyjnym.",
       "Logowanie zostało odrzucone na telefonie. Zaloguj się ponownie.",
       "Żądanie wygasło. Wyślij nowe.",
       "Dla twojego konta wymagane jest logowanie przez telefon. Najpierw skonfiguruj w przeglądarce, w panelu administracyjnym, telefon z aplikacją TAVRIN Vouch.",
       "Kod z aplikacji uwierzytelniającej jest dla twojego konta wyłączony. Potwierdź na telefonie lub wpisz kod zapasowy.",
       "Zbyt wiele prób. Odczekaj kilka minut.",
     }}},
    {"tr",
     {{
       "Telefonunda onayla",
       "Telefonunda TAVRIN Vouch'ı aç ve bu sayıyı seç:",
       "Telefonun bekleniyor …",
       "Onaylandı. Giriş yapılıyor …",
       "Bunun yerine tara veya yaz",
       "Kodu TAVRIN Vouch ile tara veya bu kodu uygulamaya yaz:",
       "Yeni istek gönder",
       "Bunun yerine kod kullan",
       "Bunun yerine telefonunda onayla",
       "Kod",
       "Kimlik doğrulama uygulamandan — veya yedek kodlarından biri.",
       "İptal",
       "İki adımlı doğrulama kodu gerekli.",
       "Kod yanlış.",
       "Bu hesabın iki adımlı girişi eksik kurulmuş. Lütfen tarayıcıda yönetim panelinde yeniden kur.",
       "Giriş telefonunda reddedildi. Lütfen yeniden giriş yap.",
       "İsteğin süresi doldu. Yeni bir istek gönder.",
       "Hesabın için telefonla giriş zorunlu. Önce tarayıcıda yönetim panelinde TAVRIN Vouch uygulamalı bir telefon kur.",
       "Kimlik doğrulama uygulamasının kodu hesabın için kapatıldı. Telefonunda onayla veya bir yedek kod gir.",
       "Çok fazla deneme. Lütfen birkaç dakika bekle.",
     }}},
    {"en",
     {{
       "Confirm on your phone",
       "Open TAVRIN Vouch on your phone and choose this number:",
       "Waiting for your phone …",
       "Confirmed. Signing you in …",
       "Scan or type instead",
       "Scan the code with TAVRIN Vouch or type this code into the app:",
       "Send a new request",
       "Use a code instead",
       "Confirm on your phone instead",
       "Code",
       "From your authenticator app — or one of your backup codes.",
       "Cancel",
       "Two-factor code required.",
       "The code is not correct.",
       "Two-factor sign-in of this account is not fully set up. Please set it up again in the administration in your browser.",
       "The sign-in was denied on the phone. Please sign in again.",
       "The request has expired. Send a new one.",
       "Your account must sign in with a phone. First set up a phone with the app TAVRIN Vouch in the administration in your browser.",
       "The authenticator code is switched off for your account. Confirm on your phone or enter a backup code.",
       "Too many attempts. Please wait a few minutes.",
     }}},
};
// clang-format on

TEST(ApprovalTexts, EachLanguageHasItsTwentyTextsInFieldOrder) {
  for (const auto& language : kLanguages) {
    // Goes through the same lookup by code that callers use, so a code that picks the wrong set
    // shows up here as a run of differing texts.
    const TwentyTexts actual = in_field_order(texts(language.code));
    for (std::size_t i = 0; i < actual.size(); ++i) {
      // EXPECT lets the loop go on after a difference, so one run lists all of them. Texts are
      // counted from 1 in the message: text 1 is the title, text 20 is throttled.
      EXPECT_EQ(actual[i], language.expected[i]) << language.code << " text " << i + 1;
    }
  }
}

TEST(ApprovalTexts, EllipsisAndDashAreTheSingleCharacters) {
  // The escape makes visible what is hard to see in the table: one ellipsis character after a
  // space, not three full stops.
  EXPECT_TRUE(texts("de").waiting.ends_with(" \u2026"));
  EXPECT_NE(texts("en").code_hint.find(" \u2014 "), std::string_view::npos);
}

// A code as a caller might pass it, and the plain code that must lead to the same set.
struct CodeCase {
  std::string code;
  const char* picks;  // the language whose set comes back
};

// White space at both ends is dropped, letter case is ignored, and what stands before the first
// hyphen or underscore has to be a known language in full. So "De-at" is cut to "De" and picks
// German, while "deu" and "d" match nothing. A dot or an inner blank does not separate, which
// sends "pl.PL" and "de AT" to English, and "-de" has nothing before its hyphen.
TEST(ApprovalTexts, CodesPickTheirLanguageAndFallBackToEnglish) {
  // The no-break and em space take several bytes each in UTF-8, so a trim that looks at single
  // ASCII bytes would fail their row.
  const CodeCase cases[] = {
      {"de", "de"},
      {"DE", "de"},
      {"De", "de"},
      {"  de\t", "de"},
      {"\u00A0de\u2003", "de"},  // no-break and em space are white space too
      {"de-AT", "de"},
      {"de_CH", "de"},
      {"De-at", "de"},
      {"pl-PL", "pl"},
      {"PL", "pl"},
      {"tr_TR", "tr"},
      {"tr", "tr"},
      {"deu", "en"},
      {"d", "en"},
      {"pl.PL", "en"},
      {"de AT", "en"},
      {"", "en"},
      {"fr", "en"},
      {"en", "en"},
      {"en-GB", "en"},
      {"\uFEFFde", "en"},  // a byte-order mark is not white space
      {"-de", "en"},
  };
  for (const auto& c : cases) {
    // Compares addresses, not wording: texts() has to return a reference to one lasting set per
    // language, and a copy made for each call would fail. The quotes in the message make blanks in
    // the code visible.
    EXPECT_EQ(&texts(c.code), &texts(c.picks)) << "code \"" << c.code << '"';
  }
  // The loop only compares results of texts() with each other. This line ties the fallback to
  // actual English wording.
  EXPECT_EQ(texts("fr").title, "Confirm on your phone");
}

}  // namespace
