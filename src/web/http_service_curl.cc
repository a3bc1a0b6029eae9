// The HTTP service over libcurl, behaving as WinHTTP does for the calls the
// web request makes.
//
// A request runs as one curl transfer on a multi handle of its own, driven
// only inside the calls that wait (SendRequest, ReceiveResponse,
// QueryDataAvailable, ReadData), on the caller's thread. The body is taken
// into a buffer as it arrives and handed out by ReadData. Redirects and the
// cookie engine live inside the transfer, so nothing outlives a request.
//
// Handles are numbers in a table; the objects behind them are shared, so a
// CloseHandle from another thread only takes the number out of the table
// and wakes the transfer, and the call that was waiting fails and drops the
// last reference.

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/code_page.h"
#include "text/pumping_wait.h"
#include "text/utf16_bytes.h"
#include "web/handle_table.h"
#include "web/http_service.h"
#include "web/winhttp_rules.h"

namespace feed {
namespace {

using Clock = std::chrono::steady_clock;

// The caller's UTF-16 string as UTF-8, cut after |units| code units.
std::string Utf8(const Bytes& utf16, size_t units = SIZE_MAX) {
  std::string_view view = utf16.view();
  if (units < view.size() / 2) view = view.substr(0, 2 * units);
  return Utf16ToMultiByte(Bytes(view), kCodePageUtf8).str();
}

// A length of -1 stands for the whole string, as in WinHTTP.
size_t UnitsOrAll(uint32_t length) {
  return length == UINT32_MAX ? SIZE_MAX : length;
}

// ---------------------------------------------------------------------------
// Handles

struct Timeouts {
  // WinHTTP's initial values; 0 and -1 mean no limit.
  int resolve = 0;
  int connect = 60000;
  int send = 30000;
  int receive = 30000;
};

class Session : public HandleObject {
 public:
  std::string user_agent;
  uint32_t access_type = kAccessTypeNoProxy;
  std::string proxy_list;
  Timeouts timeouts;
};

class Connection : public HandleObject {
 public:
  std::shared_ptr<Session> session;
  std::string host;
  int port = 0;
};

// ---------------------------------------------------------------------------
// Requests

int Milliseconds(Clock::duration d) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

bool Limited(int timeout) { return timeout > 0; }

// An IPv4 or IPv6 address written out ("192.0.2.1", "[::1]"): connecting
// to it looks nothing up.
bool IsAddress(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  std::string text(host);
  unsigned char address[16];
  return inet_pton(AF_INET, text.c_str(), address) == 1 ||
         inet_pton(AF_INET6, text.c_str(), address) == 1;
}

// "host" of "host:port" or "[v6]:port".
std::string_view HostOfHostAndPort(std::string_view hostAndPort) {
  if (!hostAndPort.empty() && hostAndPort.front() == '[')
    return hostAndPort.substr(0, hostAndPort.find(']') + 1);
  return hostAndPort.substr(0, hostAndPort.rfind(':'));
}

class Request : public HandleObject {
 public:
  Request() : multi_(curl_multi_init()) {}

  ~Request() override {
    if (easy_ != nullptr) {
      curl_multi_remove_handle(multi_, easy_);
      curl_easy_cleanup(easy_);
    }
    curl_multi_cleanup(multi_);
    curl_slist_free_all(header_list_);
  }

  void Closed() override {
    aborted_.store(true);
    curl_multi_wakeup(multi_);
  }

  // Settings, before SendRequest.
  std::shared_ptr<Connection> connection;
  std::string verb;
  std::string target;
  std::string referrer;
  bool http10 = false;
  bool secure = false;
  Timeouts timeouts;
  std::string user, password;
  bool server_credentials = false;
  std::string proxy_user, proxy_password;
  bool proxy_credentials = false;
  bool cookies = true;
  bool redirects = true;
  std::vector<std::string> headers;  // lines without CR LF

  bool Send(std::string body);
  bool Receive();
  // Why the last of the calls below failed, as WinHTTP numbers it.
  uint32_t Failure() const;
  bool DataAvailable(uint32_t* available);
  bool Read(void* buffer, uint32_t size, uint32_t* read);
  // The reported response's header lines; empty before Receive succeeded.
  const std::vector<std::string>& response_headers() const {
    return reported_.lines();
  }
  bool received() const { return received_; }
  // The URL of the transfer's last hop (after the redirects it followed);
  // empty before Send.
  std::string Url() const;

 private:
  enum class Drive { kReady, kEnded, kTimedOut, kAborted };

  template <typename Ready>
  Drive Run(Ready ready, int idleTimeout, bool countFromConnect);
  bool Configure(std::string body);
  size_t Buffered() const { return body_.size() - body_read_; }

  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t,
                        curl_off_t ulnow);

  CURLM* multi_;
  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  std::atomic<bool> aborted_{false};

  bool sent_ = false;
  bool received_ = false;
  bool done_ = false;
  bool answered_ = false;  // some hop's reply has begun
  CURLcode result_ = CURLE_OK;
  Drive last_drive_ = Drive::kReady;
  uint64_t activity_ = 0;  // grows with every byte moved either way
  curl_off_t uploaded_ = 0;
  curl_off_t downloaded_ = 0;
  size_t body_length_ = 0;

  ReportedHeaders reported_;
  std::string body_;
  size_t body_read_ = 0;
};

size_t Request::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* request = static_cast<Request*>(self);
  request->activity_ += size * count;
  request->answered_ = true;
  request->reported_.Add(std::string_view(data, size * count),
                         request->redirects);
  return size * count;
}

size_t Request::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* request = static_cast<Request*>(self);
  request->activity_ += size * count;
  request->body_.append(data, size * count);
  return size * count;
}

int Request::OnProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t,
                        curl_off_t ulnow) {
  auto* request = static_cast<Request*>(self);
  if (dlnow != request->downloaded_ || ulnow != request->uploaded_) {
    request->activity_ += 1;
    request->downloaded_ = dlnow;
    request->uploaded_ = ulnow;
  }
  return request->aborted_.load() ? 1 : 0;
}

bool Request::Configure(std::string body) {
  easy_ = curl_easy_init();
  if (easy_ == nullptr) return false;
  const Session& session = *connection->session;

  std::string url =
      RequestUrl(secure, connection->host, connection->port, target);
  curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION,
                   http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);

  // The verb and the body.
  body_length_ = body.size();
  if (verb == "HEAD") {
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  } else if (verb == "GET" && body.empty()) {
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy_, CURLOPT_COPYPOSTFIELDS, body.c_str());
    if (verb != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, verb.c_str());
  }

  // Headers: only what the caller added, as WinHTTP sends; curl's own
  // Accept, Content-Type and Expect lines are switched off.
  for (const char* off : {"Accept:", "Content-Type:", "Expect:"})
    header_list_ = curl_slist_append(header_list_, off);
  for (const std::string& line : headers)
    header_list_ = curl_slist_append(header_list_, line.c_str());
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_);
  if (!session.user_agent.empty())
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, session.user_agent.c_str());
  if (!referrer.empty()) curl_easy_setopt(easy_, CURLOPT_REFERER, referrer.c_str());

  // Proxy: a named proxy or none; never the environment's.
  std::string proxy;
  if (session.access_type == kAccessTypeNamedProxy)
    proxy = ChooseProxy(session.proxy_list, secure);
  curl_easy_setopt(easy_, CURLOPT_PROXY, proxy.empty() ? "" : ("http://" + proxy).c_str());
  curl_easy_setopt(easy_, CURLOPT_NOPROXY, "");
  curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  if (server_credentials) {
    curl_easy_setopt(easy_, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(easy_, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(easy_, CURLOPT_PASSWORD, password.c_str());
  }
  if (proxy_credentials) {
    curl_easy_setopt(easy_, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, proxy_user.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, proxy_password.c_str());
  }

  // Cookies set by one reply of the exchange go to the next (a redirect);
  // the engine starts empty and dies with the request.
  if (cookies) curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, "");
  if (redirects) {
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L);
  }

  // Resolving and connecting are bounded by curl, in one limit; sending
  // and receiving by Run, which sees every byte that moves. The resolve
  // time-out counts only where there is a name to resolve.
  std::string_view connectHost =
      proxy.empty() ? std::string_view(connection->host)
                    : HostOfHostAndPort(proxy);
  long connectLimit = INT_MAX;
  if (Limited(timeouts.connect)) {
    connectLimit = timeouts.connect;
    if (Limited(timeouts.resolve) && !IsAddress(connectHost))
      connectLimit += timeouts.resolve;
  }
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, connectLimit);

  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Request::OnHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Request::OnBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Request::OnProgress);
  curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
  return curl_multi_add_handle(multi_, easy_) == CURLM_OK;
}

// Moves the transfer on until |ready()| holds, the transfer ends, nothing
// has moved for |idleTimeout| ms (when limited; with |countFromConnect| only
// once the connection stands), or the handle is closed.
template <typename Ready>
Request::Drive Request::Run(Ready ready, int idleTimeout,
                            bool countFromConnect) {
  uint64_t seen = activity_;
  Clock::time_point idleSince = Clock::now();
  while (true) {
    if (aborted_.load()) return Drive::kAborted;
    if (ready()) return Drive::kReady;
    if (done_) return Drive::kEnded;

    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        done_ = true;
        result_ = message->data.result;
      }
    }
    if (aborted_.load()) return Drive::kAborted;
    if (ready()) return Drive::kReady;
    if (done_) return Drive::kEnded;

    Clock::time_point now = Clock::now();
    if (activity_ != seen) {
      seen = activity_;
      idleSince = now;
    }
    bool counting = Limited(idleTimeout);
    if (counting && countFromConnect) {
      curl_off_t connected = 0;
      curl_easy_getinfo(easy_, CURLINFO_CONNECT_TIME_T, &connected);
      if (connected == 0) {
        counting = false;
        idleSince = now;
      }
    }
    int wait = 1000;
    if (counting) {
      int left = idleTimeout - Milliseconds(now - idleSince);
      if (left <= 0) return Drive::kTimedOut;
      wait = std::min(wait, left);
    }
    curl_multi_poll(multi_, nullptr, 0, wait, nullptr);
  }
}

bool Request::Send(std::string body) {
  if (sent_ || !Configure(std::move(body))) return false;
  sent_ = true;
  // Sent: the request line, headers and the whole body have gone out, or
  // the server has already begun to answer.
  auto requestSent = [this] {
    long requestSize = 0;
    curl_easy_getinfo(easy_, CURLINFO_REQUEST_SIZE, &requestSize);
    curl_off_t uploaded = 0;
    curl_easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    return (requestSize > 0 && static_cast<size_t>(uploaded) >= body_length_) ||
           reported_.answering();
  };
  last_drive_ = Run(requestSent, timeouts.send, true);
  switch (last_drive_) {
    case Drive::kReady:
      return true;
    case Drive::kEnded:
      // A transfer that ended before anything came back could not send;
      // one that ended on a later hop (a redirect loop, a redirect target
      // that cannot be reached) did, as WinHTTP's send does.
      return result_ == CURLE_OK || answered_;
    case Drive::kTimedOut:
    case Drive::kAborted:
      return false;
  }
  return false;
}

// WinHTTP's numbers for what curl saw. A certificate curl refused says
// why in OpenSSL's verify result, except a name that does not match (curl
// checks the name itself).
uint32_t Request::Failure() const {
  constexpr uint32_t kTimeout = 12002;
  constexpr uint32_t kNameNotResolved = 12007;
  constexpr uint32_t kOperationCancelled = 12017;
  constexpr uint32_t kCannotConnect = 12029;
  constexpr uint32_t kConnectionError = 12030;
  constexpr uint32_t kCertDateInvalid = 12037;
  constexpr uint32_t kCertNameInvalid = 12038;
  constexpr uint32_t kInvalidCa = 12045;
  constexpr uint32_t kSecureChannelError = 12157;
  constexpr uint32_t kProxyAuthRequired = 407;
  if (last_drive_ == Drive::kAborted) return kOperationCancelled;
  if (last_drive_ == Drive::kTimedOut) return kTimeout;
  switch (result_) {
    case CURLE_OK:
      return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kNameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return kCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return kTimeout;
    case CURLE_TOO_MANY_REDIRECTS:
      return kErrorRedirectFailed;
    case CURLE_PEER_FAILED_VERIFICATION: {
      long verify = 0;
      curl_easy_getinfo(easy_, CURLINFO_SSL_VERIFYRESULT, &verify);
      // curl's own name check leaves 0 or 1 (1 with curl 7.88, measured);
      // 62 is X509_V_ERR_HOSTNAME_MISMATCH, where OpenSSL checks the name.
      if (verify == 0 || verify == 1 || verify == 62) return kCertNameInvalid;
      // X509_V_ERR_CERT_NOT_YET_VALID and X509_V_ERR_CERT_HAS_EXPIRED.
      if (verify == 9 || verify == 10) return kCertDateInvalid;
      return kInvalidCa;
    }
    case CURLE_SSL_CONNECT_ERROR:
      return kSecureChannelError;
    default:
      break;
  }
  // A proxy that refused to open a tunnel for https answers the CONNECT,
  // which curl does not report as a response.
  long connect_code = 0;
  curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &connect_code);
  if (connect_code == kProxyAuthRequired) return kProxyAuthRequired;
  return kConnectionError;
}

bool Request::Receive() {
  if (!sent_ || received_) return false;
  Drive drive =
      Run([this] { return reported_.complete(); }, timeouts.receive, false);
  last_drive_ = drive;
  received_ = reported_.complete() && drive != Drive::kAborted &&
              drive != Drive::kTimedOut;
  return received_;
}

bool Request::DataAvailable(uint32_t* available) {
  *available = 0;
  if (!received_) return false;
  Drive drive = Run([this] { return Buffered() > 0; }, timeouts.receive, false);
  last_drive_ = drive;
  if (drive == Drive::kAborted || drive == Drive::kTimedOut) return false;
  // A body that broke off fails here, after the bytes that did arrive.
  if (Buffered() == 0 && result_ != CURLE_OK) return false;
  *available = static_cast<uint32_t>(std::min<size_t>(Buffered(), UINT32_MAX));
  return true;
}

std::string Request::Url() const {
  char* url = nullptr;
  if (easy_ == nullptr ||
      curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK ||
      url == nullptr) {
    return std::string();
  }
  return url;
}

bool Request::Read(void* buffer, uint32_t size, uint32_t* read) {
  *read = 0;
  uint32_t available = 0;
  if (!DataAvailable(&available)) return false;
  uint32_t n = std::min(size, available);
  std::memcpy(buffer, body_.data() + body_read_, n);
  body_read_ += n;
  if (body_read_ == body_.size()) {
    body_.clear();
    body_read_ = 0;
  }
  *read = n;
  return true;
}

// ---------------------------------------------------------------------------
// The service

class CurlHttpService : public HttpService {
 public:
  CurlHttpService() { curl_global_init(CURL_GLOBAL_DEFAULT); }

  bool CheckPlatform() override { return true; }

  bool CrackUrl(const Bytes& url, uint32_t length, uint32_t flags,
                UrlComponents* components) override {
    if (flags != 0) return false;  // no escaping or decoding on request
    std::u16string units = UnitsBeforeNulOf(url.view());
    if (length != 0 && length < units.size()) units.resize(length);
    return CrackWinHttpUrl(units, components);
  }

  HttpHandle Open(const Bytes& userAgent, uint32_t accessType,
                  const Bytes& proxyName, const Bytes&,
                  uint32_t) override {
    auto session = std::make_shared<Session>();
    session->user_agent = Utf8(userAgent);
    session->access_type = accessType;
    session->proxy_list = Utf8(proxyName);
    if (accessType == kAccessTypeNamedProxy && session->proxy_list.empty())
      return nullptr;
    return handles_.Add(std::move(session));
  }

  HttpHandle Connect(HttpHandle sessionHandle, const Bytes& serverName,
                     int port) override {
    auto session = handles_.Find<Session>(sessionHandle);
    std::string host = Utf8(serverName);
    if (!session || host.empty() || port < 0 || port > 65535) return nullptr;
    auto connection = std::make_shared<Connection>();
    connection->session = std::move(session);
    connection->host = std::move(host);
    connection->port = port == 0 ? 80 : port;
    return handles_.Add(std::move(connection));
  }

  HttpHandle OpenRequest(HttpHandle connectionHandle, const Bytes& verb,
                         const Bytes& objectName, const Bytes& version,
                         const Bytes& referrer,
                         const std::vector<Bytes>& acceptTypes,
                         uint32_t flags) override {
    auto connection = handles_.Find<Connection>(connectionHandle);
    if (!connection) return nullptr;
    auto request = std::make_shared<Request>();
    request->connection = connection;
    request->verb = verb.empty() ? "GET" : Utf8(verb);
    request->target = EscapeObjectName(Utf8(objectName));
    request->http10 = Utf8(version) == "HTTP/1.0";
    request->referrer = Utf8(referrer);
    request->secure = (flags & kFlagSecure) != 0;
    request->timeouts = connection->session->timeouts;
    std::vector<std::string> types;
    for (const Bytes& type : acceptTypes) types.push_back(Utf8(type));
    std::string accept = AcceptHeaderLine(types);
    if (!accept.empty()) request->headers.push_back(std::move(accept));
    return handles_.Add(std::move(request));
  }

  bool SetTimeouts(HttpHandle handle, int resolveTimeout, int connectTimeout,
                   int sendTimeout, int receiveTimeout) override {
    if (resolveTimeout < -1 || connectTimeout < -1 || sendTimeout < -1 ||
        receiveTimeout < -1) {
      return false;
    }
    Timeouts timeouts{resolveTimeout, connectTimeout, sendTimeout,
                      receiveTimeout};
    if (auto request = handles_.Find<Request>(handle)) {
      request->timeouts = timeouts;
      return true;
    }
    if (auto session = handles_.Find<Session>(handle)) {
      session->timeouts = timeouts;
      return true;
    }
    return false;
  }

  bool SetCredentials(HttpHandle handle, uint32_t authTarget,
                      uint32_t authScheme, const Bytes& userName,
                      const Bytes& password) override {
    auto request = handles_.Find<Request>(handle);
    if (!request || authScheme != kAuthSchemeBasic || userName.empty())
      return false;
    if (authTarget == kAuthTargetServer) {
      request->user = Utf8(userName);
      request->password = Utf8(password);
      request->server_credentials = true;
    } else if (authTarget == kAuthTargetProxy) {
      request->proxy_user = Utf8(userName);
      request->proxy_password = Utf8(password);
      request->proxy_credentials = true;
    } else {
      return false;
    }
    return true;
  }

  bool SetOption(HttpHandle handle, uint32_t option, uint32_t value) override {
    auto request = handles_.Find<Request>(handle);
    if (!request) return false;
    if (option == kOptionDisableFeature) {
      if (value & kDisableCookies) request->cookies = false;
      if (value & kDisableRedirects) request->redirects = false;
      return true;
    }
    // Certificate revocation checks: OpenSSL's curl has no revocation
    // source to consult, so the option is accepted and has no effect.
    if (option == kOptionEnableFeature) return value == kEnableSslRevocation;
    return false;
  }

  bool AddRequestHeaders(HttpHandle handle, const Bytes& headers,
                         uint32_t length, uint32_t modifiers) override {
    auto request = handles_.Find<Request>(handle);
    if (!request) return false;
    return AddHeaderLines(Utf8(headers, UnitsOrAll(length)), modifiers,
                          &request->headers);
  }

  Bytes QueryUrl(HttpHandle handle) override {
    auto request = handles_.Find<Request>(handle);
    if (!request) return Bytes();
    std::string url = request->Url();
    if (url.empty()) return Bytes();
    return MultiByteToUtf16(Text(url), kCodePageUtf8);
  }

  bool SendRequest(HttpHandle handle, const Bytes& headers,
                   uint32_t headersLength, const Bytes& optional,
                   uint32_t optionalLength, uint32_t totalLength,
                   uintptr_t) override {
    auto request = handles_.Find<Request>(handle);
    if (!request) return false;
    if (!headers.empty()) {
      if (!AddHeaderLines(Utf8(headers, UnitsOrAll(headersLength)),
                          kAddRequestFlagAdd, &request->headers))
        return false;
    }
    size_t bodyLength = std::min<size_t>(optionalLength, optional.size());
    // The rest of a longer body would follow through WinHttpWriteData,
    // which this service does not offer.
    if (totalLength != bodyLength) return false;
    return Noted(request,
                 request->Send(std::string(optional.data(), bodyLength)));
  }

  bool ReceiveResponse(HttpHandle handle) override {
    auto request = handles_.Find<Request>(handle);
    return request && Noted(request, request->Receive());
  }

  bool QueryDataAvailable(HttpHandle handle,
                          uint32_t* bytesAvailable) override {
    *bytesAvailable = 0;
    auto request = handles_.Find<Request>(handle);
    return request && Noted(request, request->DataAvailable(bytesAvailable));
  }

  bool ReadData(HttpHandle handle, void* buffer, uint32_t size,
                uint32_t* bytesRead) override {
    *bytesRead = 0;
    auto request = handles_.Find<Request>(handle);
    return request && Noted(request, request->Read(buffer, size, bytesRead));
  }

  uint32_t LastError() override { return last_error_; }

  bool QueryHeaders(HttpHandle handle, uint32_t infoLevel, const Bytes&,
                    void* buffer, uint32_t* bufferBytes, uint32_t*) override {
    auto request = handles_.Find<Request>(handle);
    if (!request || !request->received() || infoLevel != kQueryRawHeadersCrlf)
      return false;
    return WriteRawHeaders(request->response_headers(), buffer, bufferBytes);
  }

  bool CloseHandle(HttpHandle handle) override {
    return handle == nullptr || handles_.Close(handle);
  }

  // There is no COM here; the entry always succeeds.
  int32_t CoInitialize() override { return 0; }
  void CoUninitialize() override {}
  void ProcessEvents() override { feed::ProcessEvents(); }

 private:
  // Keeps why a request's call failed for this thread's LastError.
  static bool Noted(const std::shared_ptr<Request>& request, bool ok) {
    if (!ok) last_error_ = request->Failure();
    return ok;
  }

  static thread_local uint32_t last_error_;
  HandleTable handles_;
};

thread_local uint32_t CurlHttpService::last_error_ = 0;

}  // namespace

HttpService& SystemHttpService() {
  static CurlHttpService* service = new CurlHttpService();
  return *service;
}

}  // namespace feed
