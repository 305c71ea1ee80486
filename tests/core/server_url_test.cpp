#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/server_url.hpp"

namespace server_url_test {
namespace {

using tavrin_core::net::api_client::normalize_server_url;

struct Case {
  std::string input;
  std::string expected;
};

void PrintTo(const Case& c, std::ostream* out) { *out << '"' << c.input << '"'; }

const std::vector<Case>& cases() {
  static const std::vector<Case> table{
      // Empty and white space, Unicode white space included.
      {"", ""},
      {"   ", ""},
      {"\t\n\u00A0\u3000", ""},
      {"srv.test", "https://srv.test"},
      {"  SRV.test/  ", "https://srv.test"},
      {"\u2003srv.test\u00A0", "https://srv.test"},
      // Scheme and host case, default ports compared as text and per scheme.
      {"HTTPS://Srv.TEST:443/Path/", "https://srv.test/Path"},
      {"http://Srv.test:80", "http://srv.test"},
      {"srv.test:443", "https://srv.test"},
      {"srv.test:80", "https://srv.test:80"},
      {"http://srv.test:443", "http://srv.test:443"},
      {"https://srv.test:0443", "https://srv.test:0443"},
      {"srv.test:8443///", "https://srv.test:8443"},
      {"srv.test:", "https://srv.test:"},
      {"srv.test:abc", "https://srv.test:abc"},
      // IPv6 literals.
      {"[FE80::1]:443", "https://[fe80::1]"},
      {"[::1]:8443/x", "https://[::1]:8443/x"},
      {"[::1]abc", "https://[::1]"},
      {"[::1]:", "https://[::1]"},
      {"[::1", "https://[::1"},
      // Schemes that are not schemes.
      {"ftp://Files.Srv.test", "ftp://files.srv.test"},
      {"Svn+SSH://Host", "svn+ssh://host"},
      {"1http://host", "https://1http://host"},
      {"://host", "https://://host"},
      {"host/path?next=a://b", "https://host/path?next=a://b"},
      {"https://", "https://"},
      {"https:///path", "https:///path"},
      {"https:///", "https://"},
      // The tail is copied as typed; only trailing "/" go.
      {"srv.test/#/", "https://srv.test/#"},
      {"srv.test?Q=A/", "https://srv.test?Q=A"},
      {"srv.test/A%20B", "https://srv.test/A%20B"},
      // Only ASCII letters of the host are lower-cased; nothing is IDN-converted.
      {"B\xC3\x9C"
       "CHER.test",
       "https://b\xC3\x9C"
       "cher.test"},
      // User information is kept as typed, up to the last "@" of the authority.
      {"Ann@Srv.Test", "https://Ann@srv.test"},
      {"a@b@Srv.Test:443", "https://a@b@srv.test"},
      {"Srv.Test/x@Y", "https://srv.test/x@Y"},
      {"Us:Pw@[::1]:443", "https://Us:Pw@[::1]"},
      // Where one pass alone would not be stable.
      {"srv.test/ /", "https://srv.test"},
      {"srv.test /", "https://srv.test"},
      {"srv.test:443 /", "https://srv.test"},
      {"srv.test\u00A0/", "https://srv.test"},
      {"srv.test:443:443", "https://srv.test"},
      {"http://srv.test:80:80:80", "http://srv.test"},
      {"srv.test:80:443", "https://srv.test:80"},
  };
  return table;
}

class NormalizeServerUrlTest : public testing::TestWithParam<Case> {};

TEST_P(NormalizeServerUrlTest, GivesTheCanonicalText) {
  EXPECT_EQ(normalize_server_url(GetParam().input), GetParam().expected);
}

TEST_P(NormalizeServerUrlTest, OutputIsStable) {
  const std::string once = normalize_server_url(GetParam().input);
  EXPECT_EQ(normalize_server_url(once), once);
}

INSTANTIATE_TEST_SUITE_P(Table, NormalizeServerUrlTest, testing::ValuesIn(cases()));

// Idempotence over every combination of awkward pieces, not only the table rows.
TEST(NormalizeServerUrl, IsIdempotentOverCombinedPieces) {
  const std::vector<std::string> leads{"",         " ",        "\u00A0", "HTTP://",
                                       "https://", "x1+.-://", "1a://",  "://"};
  const std::vector<std::string> users{"", "U@", "a@b@", "@"};
  const std::vector<std::string> hosts{"",     "Srv.Test",  "[FE80::1]", "[::1", "h:", "h:443",
                                       "h:80", "h:443:443", "B\xC3\x9C", " ",    "h "};
  const std::vector<std::string> ports{"", ":", ":443", ":80", ":0443", ":x", ":443 ", ":443:443"};
  const std::vector<std::string> tails{"",   "/",   "//",   "/ /", "/\u3000/", "?a=b://c",
                                       "#/", "/P/", "/x@Y", " ",   "/\u2028"};
  int checked = 0;
  for (const auto& lead : leads) {
    for (const auto& user : users) {
      for (const auto& host : hosts) {
        for (const auto& port : ports) {
          for (const auto& tail : tails) {
            const std::string input = lead + user + host + port + tail;
            const std::string once = normalize_server_url(input);
            ASSERT_EQ(normalize_server_url(once), once) << "input: \"" << input << '"';
            ++checked;
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(NormalizeServerUrl, KeepsInvalidUtf8AsIs) {
  EXPECT_EQ(normalize_server_url("\xC2srv.\xFF"), "https://\xC2srv.\xFF");
  // A lone continuation byte is not white space even where U+0085 would be.
  EXPECT_EQ(normalize_server_url("srv.test\x85"), "https://srv.test\x85");
}

}  // namespace
}  // namespace server_url_test
