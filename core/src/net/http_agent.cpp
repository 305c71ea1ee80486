#include "net/http_agent.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>

#include "utf8.hpp"

namespace tavrin_core::net {
namespace {

using Clock = std::chrono::steady_clock;

void global_init_once() {
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct ShareDeleter {
  void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

struct BodySink {
  std::string bytes;
  std::size_t limit = 0;
  bool too_large = false;
  CURL* curl = nullptr;
  const std::function<bool(std::string_view)>* stream = nullptr;
  bool stream_stopped = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t length = size * count;
  if (sink->stream && *sink->stream) {
    long status = 0;
    curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status <= 299) {
      if ((*sink->stream)(std::string_view(data, length))) return length;
      sink->stream_stopped = true;
      return 0;
    }
  }
  if (sink->bytes.size() + length > sink->limit) {
    sink->too_large = true;
    return 0;  // makes libcurl stop with a write error
  }
  sink->bytes.append(data, length);
  return length;
}

// The cause of a failed exchange in the user's words. libcurl's own text
// names the cause twice (its code's text, then its buffer ending in the same
// words), in English.
std::string short_cause(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT: return "Server nicht erreichbar";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return "Servername unbekannt";
    case CURLE_OPERATION_TIMEDOUT: return "Zeitüberschreitung";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return "Sichere Verbindung fehlgeschlagen";
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return "Verbindung abgebrochen";
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return "Ungültige Serveradresse";
    default: return curl_easy_strerror(code);
  }
}

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != prefix[i]) return false;
  }
  return true;
}

bool is_https(std::string_view url) { return starts_with_ignoring_case(url, "https://"); }
bool is_http(std::string_view url) { return starts_with_ignoring_case(url, "http://"); }

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// "scheme://host:port" of an absolute URL with the scheme's default port
// filled in, or none when the URL cannot be read.
std::optional<std::string> origin_of(const std::string& url) {
  const std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  const auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
    char* text = nullptr;
    if (curl_url_get(parsed.get(), which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string copy(text);
    curl_free(text);
    return copy;
  };
  const auto scheme = part(CURLUPART_SCHEME, 0);
  const auto host = part(CURLUPART_HOST, 0);
  const auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return lower_ascii(*scheme) + "://" + lower_ascii(*host) + ":" + *port;
}

bool same_origin(const std::string& from, const std::string& to) {
  const auto a = origin_of(from);
  return a && a == origin_of(to);
}

// libcurl sends a request again, on a new connection, when a reused one closes
// before any answer; the server may already have acted on the first. This is
// called before every send of one transfer and refuses all but the first.
struct SendCounter {
  int sends = 0;
  bool refused_resend = false;

  static int before_send(void* user, char*, char*, int, int) {
    auto* counter = static_cast<SendCounter*>(user);
    if (++counter->sends == 1) return CURL_PREREQFUNC_OK;
    counter->refused_resend = true;
    return CURL_PREREQFUNC_ABORT;
  }
};

// Watches one transfer from libcurl's progress calls (frequent while bytes
// flow, about once a second otherwise): the agent's stop ends it, and so does
// a streamed answer that falls behind its pace.
struct TransferWatch {
  const std::atomic<bool>* stopped = nullptr;
  bool streamed = false;
  Clock::time_point started = Clock::now();
  std::chrono::seconds grace{};
  std::size_t pace = 1;
  bool saw_stop = false;
  bool too_slow = false;

  static int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* watch = static_cast<TransferWatch*>(user);
    if (watch->stopped->load()) {
      watch->saw_stop = true;
      return 1;
    }
    if (!watch->streamed) return 0;
    // The time allowed grows with what arrived: a slow honest line keeps
    // going, a trickle is let go once the grace is used up.
    const auto allowed =
        watch->grace + std::chrono::seconds(static_cast<std::size_t>(received) / watch->pace);
    if (Clock::now() - watch->started <= allowed) return 0;
    watch->too_slow = true;
    return 1;
  }
};

const char kStoppedCause[] = "Abgebrochen";
// The user reads it after "Netzwerkfehler: ".
const char kTooSlowCause[] = "Die Antwort kam zu langsam";

}  // namespace

// Easy handles, each with its own connection cache; only DNS and TLS sessions
// are shared between them.
struct HttpAgent::Pool {
  std::unique_ptr<CURLSH, ShareDeleter> share;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;
  std::mutex idle_mutex;
  std::vector<EasyHandle> idle;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Pool*>(user)->share_locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Pool*>(user)->share_locks[static_cast<std::size_t>(data)].unlock();
  }

  Pool() : share(curl_share_init()) {
    curl_share_setopt(share.get(), CURLSHOPT_LOCKFUNC, &Pool::lock);
    curl_share_setopt(share.get(), CURLSHOPT_UNLOCKFUNC, &Pool::unlock);
    curl_share_setopt(share.get(), CURLSHOPT_USERDATA, this);
    curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }

  ~Pool() {
    idle.clear();  // easy handles go before the share handle they use
  }

  EasyHandle acquire() {
    {
      const std::lock_guard lock_guard(idle_mutex);
      if (!idle.empty()) {
        EasyHandle handle = std::move(idle.back());
        idle.pop_back();
        return handle;
      }
    }
    return EasyHandle(curl_easy_init());
  }

  void release(EasyHandle handle) {
    curl_easy_reset(handle.get());
    const std::lock_guard lock_guard(idle_mutex);
    idle.push_back(std::move(handle));
  }
};

HttpAgent::HttpAgent(std::function<std::string()> language, AgentSettings settings)
    : language_(std::move(language)), settings_(settings) {
  global_init_once();
  pool_ = std::make_unique<Pool>();
}

HttpAgent::~HttpAgent() = default;

namespace {

// A private CA is trusted the way other tools trust it: through the common
// SSL_CERT_FILE / SSL_CERT_DIR variables. Verification itself is never off.
void apply_trust_store(CURL* handle) {
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file)
    curl_easy_setopt(handle, CURLOPT_CAINFO, file);
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir)
    curl_easy_setopt(handle, CURLOPT_CAPATH, dir);
}

struct Hop {
  bool is_post;
  std::string url;
  std::optional<std::string_view> body;
  bool with_authorization;
  bool with_content_headers;  // dropped together with the body
};

bool is_content_header(const HttpHeader& header) {
  return starts_with_ignoring_case(header.name, "content-");
}

}  // namespace

Result<HttpResponse, TransportError> HttpAgent::send(const HttpRequest& request) const {
  if (stopped()) return fail(TransportError{kStoppedCause, "the session ended"});
  const bool streamed = static_cast<bool>(request.stream_body);
  const auto deadline =
      streamed ? Clock::time_point::max() : Clock::now() + settings_.whole_request;
  EasyHandle handle = pool_->acquire();
  if (!handle) return fail(TransportError{"the HTTP client could not be initialised"});
  struct ReturnToPool {
    Pool& pool;
    EasyHandle& handle;
    ~ReturnToPool() { pool.release(std::move(handle)); }
  } return_to_pool{*pool_, handle};

  Hop hop{request.is_post, request.url, request.body, request.authorization.has_value(), true};

  for (int redirects = 0;; ++redirects) {
    CURL* curl = handle.get();
    curl_easy_reset(curl);
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0)
      return fail(
          TransportError{short_cause(CURLE_OPERATION_TIMEDOUT), "no time left for another hop"});

    std::array<char, CURL_ERROR_SIZE> error_text{};
    const std::size_t limit =
        request.max_body_bytes ? std::min(*request.max_body_bytes, settings_.max_request_body_bytes)
                               : settings_.max_body_bytes;
    BodySink sink{.limit = limit, .curl = curl, .stream = &request.stream_body};

    HeaderList headers;
    auto add_header = [&](const std::string& line) {
      curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
      if (extended) {
        (void)headers.release();
        headers.reset(extended);
      }
    };
    add_header("Accept-Language: " + language_());
    if (hop.with_authorization) add_header("Authorization: " + *request.authorization);
    for (const auto& header : request.headers) {
      if (hop.with_content_headers || !is_content_header(header))
        add_header(header.name + ": " + header.value);
    }
    add_header("Expect:");  // no 100-continue round trip for larger bodies

    curl_easy_setopt(curl, CURLOPT_URL, hop.url.c_str());
    curl_easy_setopt(curl, CURLOPT_SHARE, pool_->share.get());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    if (streamed) {
      // Less than a byte a second for that long: the line went silent.
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.silence.count()));
    } else {
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min(remaining, settings_.connect).count()));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text.data());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &write_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    TransferWatch watch{.stopped = &stopped_,
                        .streamed = streamed,
                        .started = Clock::now(),
                        .grace = settings_.streamed_grace,
                        .pace = std::max<std::size_t>(settings_.streamed_pace, 1)};
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TransferWatch::on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
    SendCounter send_counter;
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &SendCounter::before_send);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &send_counter);
    apply_trust_store(curl);
    if (hop.is_post) {
      // POSTFIELDS, not COPYPOSTFIELDS: the caller's bytes are sent in place.
      const std::string_view body = hop.body.value_or(std::string_view{});
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
    }

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);

    if (watch.saw_stop) return fail(TransportError{kStoppedCause, "the session ended"});
    const bool too_slow = watch.too_slow && code == CURLE_ABORTED_BY_CALLBACK;
    if (too_slow && status == 0) {
      return fail(TransportError{kTooSlowCause, "the answer arrived too slowly to be of use"});
    }
    if (send_counter.refused_resend) {
      return fail(TransportError{
          "the connection closed before the server answered; the request was not sent again"});
    }
    if (code != CURLE_OK && status == 0) {
      return fail(TransportError{short_cause(code), error_text[0] != '\0'
                                                        ? std::string(error_text.data())
                                                        : std::string(curl_easy_strerror(code))});
    }

    char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (code == CURLE_OK && is_followed_redirect(status) && location) {
      if (redirects >= settings_.max_redirects)
        return fail(TransportError{"Number of redirects hit maximum amount"});
      std::string next(location);
      if (!is_https(next) && !is_http(next))
        return fail(TransportError{"Redirect to an unsupported scheme refused"});
      // The body and the session's data never leave TLS.
      if (is_https(hop.url) && !is_https(next))
        return fail(TransportError{"Redirect from https to http refused"});
      // As browsers do: 303, and 301/302 after a POST, continue as a GET without body.
      if (status == 303 || (hop.is_post && (status == 301 || status == 302))) {
        hop.is_post = false;
        hop.body.reset();
        hop.with_content_headers = false;
      }
      // 307 and 308 would send the body again; it goes to no other host (the
      // password of a sign-in among them).
      if (hop.is_post && !same_origin(hop.url, next))
        return fail(TransportError{"Redirect of a request body to another origin refused"});
      hop.url = std::move(next);
      hop.with_authorization = false;
      continue;
    }

    HttpResponse response;
    response.status = status;
    response.authorization_withheld = request.authorization.has_value() && !hop.with_authorization;
    if (code != CURLE_OK) {
      response.body_error = sink.too_large
                                ? "response body exceeds " + std::to_string(limit) + " bytes"
                            : sink.stream_stopped ? std::string("the reader of the body stopped")
                            : too_slow ? std::string(kTooSlowCause)
                                       : short_cause(code);
    } else {
      response.body = request.raw_body ? std::move(sink.bytes) : utf8::to_valid_lossy(sink.bytes);
    }
    return response;
  }
}

}  // namespace tavrin_core::net
