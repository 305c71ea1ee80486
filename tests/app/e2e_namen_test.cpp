// Names of the secure chat's stored items: the address key of a namespace
// and the hex text of the pickle key.
#include <gtest/gtest.h>

#include <QString>

#include "secure/e2e_namen.hpp"

namespace e2e_namen_test {
namespace {

namespace e2e = tavrin_app::e2e;

// With a '#', the part before it loses its scheme, characters such as '/', ':' and 'ü' become '_',
// and the user part follows after '-'. Without a '#', a URL gives its host alone, and a text
// without a scheme stays as it is. The emoji becomes a single '_' although it takes two UTF-16
// units in a QString.
TEST(E2eNamen, AddressKeyOfEveryNamespaceForm) {
  const struct {
    const char* namensraum;
    const char* erwartet;
  } faelle[] = {
      {"https://chat.example.org#u42", "chat.example.org-u42"},
      {"https://chat.example.org/gw/app#u7", "chat.example.org_gw_app-u7"},
      {"https://chat.example.org:8443#u7", "chat.example.org_8443-u7"},
      {"https://chat.example.org", "chat.example.org"},
      {"https://chat.example.org/pfad", "chat.example.org"},
      {"chat.example.org/pfad", "chat.example.org/pfad"},
      {"https:///pfad", "/pfad"},
      {"https://bücher.example#u1", "b_cher.example-u1"},
      {"https://😀.example#u1", "_.example-u1"},
      {"#u5", "-u5"},
  };
  for (const auto& fall : faelle) {
    EXPECT_EQ(e2e::adressSchluessel(QString::fromUtf8(fall.namensraum)),
              QString::fromUtf8(fall.erwartet))
        << fall.namensraum;
  }
  EXPECT_EQ(e2e::adressKennung(QStringLiteral("no-scheme/a b")), QStringLiteral("no-scheme_a_b"));
}

TEST(E2eNamen, HexTextOfThePickleKey) {
  // The explicit length is needed because the bytes begin with NUL; read as a C string, the array
  // would be empty.
  EXPECT_EQ(e2e::hexString(QByteArray("\x00\xab\xff", 3)), QStringLiteral("00abff"));
  EXPECT_EQ(e2e::ausHexString(QStringLiteral("00ABff")), QByteArray("\x00\xab\xff", 3));
  // Empty text is valid and gives a present but empty value, unlike the refused texts below.
  EXPECT_EQ(e2e::ausHexString(QString()), QByteArray());
  // "+1" and " 1" have an even length and a lenient number parser would take them, so they check
  // that each character must itself be a hex digit.
  const struct { const char* text; } ungueltig[] = {{"abc"}, {"0g"}, {"+1"}, {" 1"}, {"zz00"}};
  for (const auto& fall : ungueltig) {
    EXPECT_FALSE(e2e::ausHexString(QString::fromLatin1(fall.text)).has_value()) << fall.text;
  }
  // An odd count leaves half a byte over and is refused; 64 digits give 32 bytes.
  EXPECT_FALSE(e2e::ausHexString(QString(63, QChar('a'))).has_value());
  EXPECT_EQ(e2e::ausHexString(QString(64, QChar('a')))->size(), 32);
}

TEST(E2eNamen, DecimalIdsWithOptionalSign) {
  EXPECT_EQ(e2e::dezimalZahl(QStringLiteral("41")), 41);
  EXPECT_EQ(e2e::dezimalZahl(QStringLiteral("-3")), -3);
  EXPECT_EQ(e2e::dezimalZahl(QStringLiteral("+3")), 3);
  // The number of twenty nines exceeds the range of 64 bits and must give no value instead of a
  // wrapped one.
  for (const char* text : {"", "+", "1.5", " 1", "99999999999999999999", "0x10"}) {
    EXPECT_FALSE(e2e::dezimalZahl(QString::fromLatin1(text)).has_value()) << text;
  }
}

}  // namespace
}  // namespace e2e_namen_test
