// The HTTP service over the system's WinHTTP. The program is not linked
// against winhttp.dll or ole32.dll: each entry point is looked up by name at
// its first call and remembered. Our handles stand for WinHTTP's (see
// handle_table.h), and a request's blocking calls run on pool threads
// (call_runner.h) so that closing the request breaks them off.

#include <objbase.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "text/pumping_wait.h"
#include "web/body_read_ahead.h"
#include "web/call_runner.h"
#include "web/handle_table.h"
#include "web/http_service.h"
#include "web/system_entry_win32.h"

namespace feed {
namespace {

constexpr char kWinHttp[] = "Winhttp.dll";
constexpr char kOle32[] = "ole32.dll";

LazyEntry<decltype(&::WinHttpCheckPlatform)> g_check_platform{
    kWinHttp, "WinHttpCheckPlatform"};
LazyEntry<decltype(&::WinHttpCrackUrl)> g_crack_url{kWinHttp,
                                                    "WinHttpCrackUrl"};
LazyEntry<decltype(&::WinHttpOpen)> g_open{kWinHttp, "WinHttpOpen"};
LazyEntry<decltype(&::WinHttpConnect)> g_connect{kWinHttp, "WinHttpConnect"};
LazyEntry<decltype(&::WinHttpOpenRequest)> g_open_request{
    kWinHttp, "WinHttpOpenRequest"};
LazyEntry<decltype(&::WinHttpSetTimeouts)> g_set_timeouts{
    kWinHttp, "WinHttpSetTimeouts"};
LazyEntry<decltype(&::WinHttpSetCredentials)> g_set_credentials{
    kWinHttp, "WinHttpSetCredentials"};
LazyEntry<decltype(&::WinHttpSetOption)> g_set_option{kWinHttp,
                                                      "WinHttpSetOption"};
LazyEntry<decltype(&::WinHttpAddRequestHeaders)> g_add_request_headers{
    kWinHttp, "WinHttpAddRequestHeaders"};
LazyEntry<decltype(&::WinHttpSendRequest)> g_send_request{
    kWinHttp, "WinHttpSendRequest"};
LazyEntry<decltype(&::WinHttpReceiveResponse)> g_receive_response{
    kWinHttp, "WinHttpReceiveResponse"};
LazyEntry<decltype(&::WinHttpQueryDataAvailable)> g_query_data_available{
    kWinHttp, "WinHttpQueryDataAvailable"};
LazyEntry<decltype(&::WinHttpReadData)> g_read_data{kWinHttp,
                                                    "WinHttpReadData"};
LazyEntry<decltype(&::WinHttpSetStatusCallback)> g_set_status_callback{
    kWinHttp, "WinHttpSetStatusCallback"};
LazyEntry<decltype(&::WinHttpQueryHeaders)> g_query_headers{
    kWinHttp, "WinHttpQueryHeaders"};
LazyEntry<decltype(&::WinHttpCloseHandle)> g_close_handle{
    kWinHttp, "WinHttpCloseHandle"};
LazyEntry<decltype(&::CoInitialize)> g_co_initialize{kOle32, "CoInitialize"};
LazyEntry<decltype(&::CoUninitialize)> g_co_uninitialize{kOle32,
                                                         "CoUninitialize"};

// The code units of |bytes| up to its first NUL, as a string of its own: a
// caller's Bytes need not be aligned or terminated.
std::wstring Wide(const Bytes& bytes) {
  std::wstring wide(bytes.size() / 2, L'\0');
  for (size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<wchar_t>(
        static_cast<unsigned char>(bytes.data()[2 * i]) |
        static_cast<unsigned char>(bytes.data()[2 * i + 1]) << 8);
  }
  size_t nul = wide.find(L'\0');
  if (nul != std::wstring::npos) wide.resize(nul);
  return wide;
}

// An empty Bytes stands for a null string.
const wchar_t* OrNull(const Bytes& bytes, const std::wstring& wide) {
  return bytes.empty() ? nullptr : wide.c_str();
}

UrlPart Locate(const wchar_t* url, const wchar_t* part, DWORD length) {
  if (part == nullptr) return UrlPart{};
  return UrlPart{static_cast<int>(part - url), static_cast<int>(length)};
}

// Makes |call| (a WinHTTP call, true when it succeeded) on a pool thread
// of |runner|. A failed call leaves its error as the calling thread's last
// error, as it would had it run here (HttpService::LastError).
bool RunBlocking(CallRunner& runner, std::function<bool()> call) {
  CallResult result = runner.Run([call = std::move(call)] {
    bool ok = call();
    return CallResult{ok, ok ? 0u : static_cast<uint32_t>(GetLastError())};
  });
  if (!result.ok && result.error != 0) SetLastError(result.error);
  return result.ok;
}

// |location| made absolute: a path takes the scheme, host and port of
// |base| (which may itself be a path: the result then stays one).
std::wstring Resolved(const std::wstring& location, const std::wstring& base) {
  if (location.find(L"://") != std::wstring::npos || location.empty() ||
      location[0] != L'/') {
    return location;
  }
  size_t scheme = base.find(L"://");
  if (scheme == std::wstring::npos) return location;
  size_t path = base.find(L'/', scheme + 3);
  return base.substr(0, path) + location;
}

// Where each open request is going: its own URL, then every redirect
// target WinHTTP goes on to, as its status callback tells. Neither
// WINHTTP_OPTION_URL nor anything else says so under Wine when the next
// hop then fails.
class RequestPlaces {
 public:
  static RequestPlaces& Get() {
    static RequestPlaces* places = new RequestPlaces();  // callbacks until exit
    return *places;
  }
  void Start(HINTERNET request, std::wstring url) {
    std::lock_guard<std::mutex> lock(mutex_);
    current_[request] = std::move(url);
  }
  void Redirected(HINTERNET request, const std::wstring& location) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = current_.find(request);
    if (found != current_.end())
      found->second = Resolved(location, found->second);
  }
  std::wstring Current(HINTERNET request) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = current_.find(request);
    return found == current_.end() ? std::wstring() : found->second;
  }
  void Forget(HINTERNET request) {
    std::lock_guard<std::mutex> lock(mutex_);
    current_.erase(request);
  }

 private:
  std::mutex mutex_;
  std::map<HINTERNET, std::wstring> current_;
};

void CALLBACK NoteRedirect(HINTERNET request, DWORD_PTR, DWORD status,
                           LPVOID information, DWORD) {
  if (status == WINHTTP_CALLBACK_STATUS_REDIRECT && information != nullptr)
    RequestPlaces::Get().Redirected(request,
                                    static_cast<const wchar_t*>(information));
}

// What a request hands WinHTTP to send: extra header lines and the body.
// WinHTTP may read them until the response has been received, the body
// once more for every 307 or 308 it follows; so the request keeps them, and
// so does every call of the request still running on a pool thread after
// the request was closed.
struct SentParts {
  std::wstring headers;
  std::string body;
};

// A WinHTTP handle behind one of our handles, closed when ours is.
class WinHttpObject : public HandleObject {
 public:
  explicit WinHttpObject(HINTERNET handle) : handle(handle) {}
  void Closed() override { g_close_handle.get()(handle); }
  const HINTERNET handle;
};

class WinHttpConnection : public WinHttpObject {
 public:
  using WinHttpObject::WinHttpObject;
  std::wstring server;
  int port = 0;  // 0: the scheme's (INTERNET_DEFAULT_PORT)
};

class WinHttpRequest : public WinHttpObject {
 public:
  using WinHttpObject::WinHttpObject;
  void Closed() override {
    runner.Abandon();
    AbandonBody();
    WinHttpObject::Closed();
    RequestPlaces::Get().Forget(handle);
  }

  // The body's read-ahead, started at the first call that wants it (after
  // the response arrived); null once the request is closed.
  std::shared_ptr<BodyReadAhead> Body() {
    std::lock_guard<std::mutex> lock(body_mutex_);
    if (closed_) return nullptr;
    if (body_ == nullptr) {
      HINTERNET request = handle;
      std::shared_ptr<const SentParts> parts = sent;
      body_ = BodyReadAhead::Start(BodySource{
          [request, parts](uint32_t* available) {
            DWORD count = 0;
            bool ok = g_query_data_available.get()(request, &count) != FALSE;
            *available = count;
            return ok;
          },
          [request, parts](char* buffer, uint32_t size, uint32_t* read) {
            DWORD count = 0;
            bool ok = g_read_data.get()(request, buffer, size, &count) != FALSE;
            *read = count;
            return ok;
          }});
    }
    return body_;
  }

  CallRunner runner;
  // Set by SendRequest on the owner's thread; every later call holds it.
  std::shared_ptr<const SentParts> sent;

 private:
  void AbandonBody() {
    std::lock_guard<std::mutex> lock(body_mutex_);
    closed_ = true;
    if (body_ != nullptr) body_->Abandon();
  }

  std::mutex body_mutex_;
  std::shared_ptr<BodyReadAhead> body_;
  bool closed_ = false;
};

class WinHttpService : public HttpService {
 public:
  bool CheckPlatform() override { return g_check_platform.get()() != FALSE; }

  bool CrackUrl(const Bytes& url, uint32_t length, uint32_t flags,
                UrlComponents* components) override {
    std::wstring wide = Wide(url);
    URL_COMPONENTS record{};
    record.dwStructSize = sizeof(record);
    record.dwSchemeLength = static_cast<DWORD>(-1);
    record.dwHostNameLength = static_cast<DWORD>(-1);
    record.dwUrlPathLength = static_cast<DWORD>(-1);
    record.dwExtraInfoLength = static_cast<DWORD>(-1);
    DWORD units = std::min<DWORD>(length, static_cast<DWORD>(wide.size()));
    if (!g_crack_url.get()(wide.c_str(), units, flags, &record)) return false;
    const wchar_t* base = wide.c_str();
    components->scheme = static_cast<int>(record.nScheme);
    components->schemeName =
        Locate(base, record.lpszScheme, record.dwSchemeLength);
    components->hostName =
        Locate(base, record.lpszHostName, record.dwHostNameLength);
    components->port = record.nPort;
    components->urlPath =
        Locate(base, record.lpszUrlPath, record.dwUrlPathLength);
    components->extraInfo =
        Locate(base, record.lpszExtraInfo, record.dwExtraInfoLength);
    return true;
  }

  HttpHandle Open(const Bytes& userAgent, uint32_t accessType,
                  const Bytes& proxyName, const Bytes& proxyBypass,
                  uint32_t flags) override {
    std::wstring agent = Wide(userAgent);
    std::wstring proxy = Wide(proxyName);
    std::wstring bypass = Wide(proxyBypass);
    return Adopt<WinHttpObject>(g_open.get()(
        OrNull(userAgent, agent), accessType, OrNull(proxyName, proxy),
        OrNull(proxyBypass, bypass), flags));
  }

  HttpHandle Connect(HttpHandle session, const Bytes& serverName,
                     int port) override {
    auto parent = handles_.Find<WinHttpObject>(session);
    if (!parent) return nullptr;
    std::wstring server = Wide(serverName);
    HINTERNET connection =
        g_connect.get()(parent->handle, OrNull(serverName, server),
                        static_cast<INTERNET_PORT>(port), 0);
    if (connection == nullptr) return nullptr;
    auto object = std::make_shared<WinHttpConnection>(connection);
    object->server = server;
    object->port = port;
    return handles_.Add(std::move(object));
  }

  HttpHandle OpenRequest(HttpHandle connection, const Bytes& verb,
                         const Bytes& objectName, const Bytes& version,
                         const Bytes& referrer,
                         const std::vector<Bytes>& acceptTypes,
                         uint32_t flags) override {
    auto parent = handles_.Find<WinHttpConnection>(connection);
    if (!parent) return nullptr;
    std::wstring wideVerb = Wide(verb);
    std::wstring object = Wide(objectName);
    std::wstring wideVersion = Wide(version);
    std::wstring wideReferrer = Wide(referrer);
    std::vector<std::wstring> types;
    for (const Bytes& type : acceptTypes) types.push_back(Wide(type));
    std::vector<LPCWSTR> typePointers;
    for (const std::wstring& type : types) typePointers.push_back(type.c_str());
    typePointers.push_back(nullptr);
    HINTERNET request = g_open_request.get()(
        parent->handle, OrNull(verb, wideVerb), OrNull(objectName, object),
        OrNull(version, wideVersion), OrNull(referrer, wideReferrer),
        acceptTypes.empty() ? nullptr : typePointers.data(), flags);
    if (request != nullptr) {
      std::wstring url =
          (flags & WINHTTP_FLAG_SECURE) ? L"https://" : L"http://";
      int port = parent->port != 0 ? parent->port
                 : (flags & WINHTTP_FLAG_SECURE) ? 443 : 80;
      url += parent->server + L":" + std::to_wstring(port);
      if (object.empty() || object[0] != L'/') url += L'/';
      url += object;
      RequestPlaces::Get().Start(request, std::move(url));
      g_set_status_callback.get()(request, &NoteRedirect,
                                  WINHTTP_CALLBACK_FLAG_REDIRECT, 0);
    }
    return Adopt<WinHttpRequest>(request);
  }

  bool SetTimeouts(HttpHandle handle, int resolveTimeout, int connectTimeout,
                   int sendTimeout, int receiveTimeout) override {
    auto object = handles_.Find<WinHttpObject>(handle);
    if (!object) return false;
    if (!g_set_timeouts.get()(object->handle, resolveTimeout, connectTimeout,
                              sendTimeout, receiveTimeout)) {
      return false;
    }
    // WinHttpSetTimeouts leaves the wait for the response headers alone
    // (90 s on Windows, unbounded under Wine); the receive time-out is
    // meant to bound it too.
    DWORD value = static_cast<DWORD>(receiveTimeout);
    return g_set_option.get()(object->handle,
                              WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &value,
                              sizeof(value)) != FALSE;
  }

  bool SetCredentials(HttpHandle request, uint32_t authTarget,
                      uint32_t authScheme, const Bytes& userName,
                      const Bytes& password) override {
    auto object = handles_.Find<WinHttpRequest>(request);
    if (!object) return false;
    std::wstring user = Wide(userName);
    std::wstring secret = Wide(password);
    return g_set_credentials.get()(object->handle, authTarget, authScheme,
                                   OrNull(userName, user),
                                   OrNull(password, secret), nullptr) != FALSE;
  }

  bool SetOption(HttpHandle handle, uint32_t option, uint32_t value) override {
    auto object = handles_.Find<WinHttpObject>(handle);
    if (!object) return false;
    DWORD buffer = value;
    return g_set_option.get()(object->handle, option, &buffer,
                              sizeof(buffer)) != FALSE;
  }

  bool AddRequestHeaders(HttpHandle request, const Bytes& headers,
                         uint32_t length, uint32_t modifiers) override {
    auto object = handles_.Find<WinHttpRequest>(request);
    if (!object) return false;
    std::wstring block = Wide(headers);
    DWORD units = std::min<DWORD>(length, static_cast<DWORD>(block.size()));
    return g_add_request_headers.get()(object->handle, block.c_str(), units,
                                       modifiers) != FALSE;
  }

  bool SendRequest(HttpHandle request, const Bytes& headers,
                   uint32_t headersLength, const Bytes& optional,
                   uint32_t optionalLength, uint32_t totalLength,
                   uintptr_t context) override {
    auto object = handles_.Find<WinHttpRequest>(request);
    if (!object) return false;
    auto parts = std::make_shared<SentParts>();
    parts->headers = Wide(headers);
    parts->body = std::string(optional.view().substr(
        0, std::min<size_t>(optionalLength, optional.size())));
    DWORD units = std::min<DWORD>(headersLength,
                                  static_cast<DWORD>(parts->headers.size()));
    bool noHeaders = headers.empty();
    object->sent = parts;
    HINTERNET handle = object->handle;
    return RunBlocking(object->runner, [=] {
      return g_send_request.get()(
                 handle, noHeaders ? nullptr : parts->headers.c_str(), units,
                 parts->body.empty() ? nullptr : parts->body.data(),
                 static_cast<DWORD>(parts->body.size()), totalLength,
                 context) != FALSE;
    });
  }

  bool ReceiveResponse(HttpHandle request) override {
    auto object = handles_.Find<WinHttpRequest>(request);
    if (!object) return false;
    HINTERNET handle = object->handle;
    // A redirect followed here sends the body again.
    std::shared_ptr<const SentParts> parts = object->sent;
    return RunBlocking(object->runner, [handle, parts] {
      return g_receive_response.get()(handle, nullptr) != FALSE;
    });
  }

  // The body is read on a thread of its own, ahead of these calls, which
  // then take what arrived in large pieces (one hand-off between threads
  // per piece instead of two per few kilobytes).
  bool QueryDataAvailable(HttpHandle request,
                          uint32_t* bytesAvailable) override {
    *bytesAvailable = 0;
    auto object = handles_.Find<WinHttpRequest>(request);
    if (!object) return false;
    std::shared_ptr<BodyReadAhead> body = object->Body();
    return body && body->QueryDataAvailable(bytesAvailable);
  }

  bool ReadData(HttpHandle request, void* buffer, uint32_t size,
                uint32_t* bytesRead) override {
    *bytesRead = 0;
    auto object = handles_.Find<WinHttpRequest>(request);
    if (!object) return false;
    std::shared_ptr<BodyReadAhead> body = object->Body();
    return body && body->ReadData(buffer, size, bytesRead);
  }

  uint64_t BodySizeHint(HttpHandle request) override {
    auto object = handles_.Find<WinHttpRequest>(request);
    if (!object) return 0;
    DWORD length = 0;
    DWORD size = sizeof(length);
    BOOL ok = g_query_headers.get()(
        object->handle, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
        WINHTTP_HEADER_NAME_BY_INDEX, &length, &size, WINHTTP_NO_HEADER_INDEX);
    return ok ? length : 0;
  }

  bool QueryHeaders(HttpHandle request, uint32_t infoLevel, const Bytes& name,
                    void* buffer, uint32_t* bufferBytes,
                    uint32_t* index) override {
    auto object = handles_.Find<WinHttpRequest>(request);
    if (!object) return false;
    std::wstring wideName = Wide(name);
    DWORD size = *bufferBytes;
    DWORD position = *index;
    BOOL ok = g_query_headers.get()(object->handle, infoLevel,
                                    OrNull(name, wideName), buffer, &size,
                                    &position);
    *bufferBytes = size;
    *index = position;
    return ok != FALSE;
  }

  Bytes QueryUrl(HttpHandle request) override {
    auto object = handles_.Find<WinHttpRequest>(request);
    if (!object) return Bytes();
    std::wstring url = RequestPlaces::Get().Current(object->handle);
    if (url.empty()) return Bytes();
    std::string units;
    for (wchar_t unit : url) {
      units += static_cast<char>(unit & 0xFF);
      units += static_cast<char>((unit >> 8) & 0xFF);
    }
    units.append(2, '\0');
    return Bytes(std::string_view(units));
  }


  bool CloseHandle(HttpHandle handle) override {
    return handle == nullptr || handles_.Close(handle);
  }

  int32_t CoInitialize() override { return g_co_initialize.get()(nullptr); }
  void CoUninitialize() override { g_co_uninitialize.get()(); }
  void ProcessEvents() override { feed::ProcessEvents(); }
  uint32_t LastError() override { return GetLastError(); }

 private:
  template <typename T>
  HttpHandle Adopt(HINTERNET handle) {
    if (handle == nullptr) return nullptr;
    return handles_.Add(std::make_shared<T>(handle));
  }

  HandleTable handles_;
};


}  // namespace

HttpService& SystemHttpService() {
  static WinHttpService* service = new WinHttpService();
  return *service;
}

}  // namespace feed
