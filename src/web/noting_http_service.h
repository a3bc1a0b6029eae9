// An HttpService that hands every call to another one and notes why the
// last of its failed exchange calls failed, so that a caller of WebRequest
// can tell a refused certificate or an unreachable proxy from other
// failures after the request has returned.
//
// Lives on the stack of one WebRequest call. Its calls may come from the
// thread that runs the request and from one that closes it; the note is
// taken on the former only.

#ifndef FEED_COLLECTOR_WEB_NOTING_HTTP_SERVICE_H_
#define FEED_COLLECTOR_WEB_NOTING_HTTP_SERVICE_H_

#include <atomic>
#include <cstdint>

#include "web/http_service.h"

namespace feed {

class NotingHttpService : public HttpService {
 public:
  explicit NotingHttpService(HttpService& inner) : inner_(inner) {}

  // The inner service's LastError right after the last failed call of
  // Connect, OpenRequest, SendRequest, ReceiveResponse, QueryDataAvailable
  // or ReadData; 0 when none failed.
  uint32_t NotedError() const { return noted_.load(); }

  bool CheckPlatform() override { return inner_.CheckPlatform(); }
  bool CrackUrl(const Bytes& url, uint32_t length, uint32_t flags,
                UrlComponents* components) override {
    return inner_.CrackUrl(url, length, flags, components);
  }
  HttpHandle Open(const Bytes& userAgent, uint32_t accessType,
                  const Bytes& proxyName, const Bytes& proxyBypass,
                  uint32_t flags) override {
    return inner_.Open(userAgent, accessType, proxyName, proxyBypass, flags);
  }
  HttpHandle Connect(HttpHandle session, const Bytes& serverName,
                     int port) override {
    return Note(inner_.Connect(session, serverName, port));
  }
  HttpHandle OpenRequest(HttpHandle connection, const Bytes& verb,
                         const Bytes& objectName, const Bytes& version,
                         const Bytes& referrer,
                         const std::vector<Bytes>& acceptTypes,
                         uint32_t flags) override {
    return Note(inner_.OpenRequest(connection, verb, objectName, version,
                                   referrer, acceptTypes, flags));
  }
  bool SetTimeouts(HttpHandle handle, int resolveTimeout, int connectTimeout,
                   int sendTimeout, int receiveTimeout) override {
    return inner_.SetTimeouts(handle, resolveTimeout, connectTimeout,
                              sendTimeout, receiveTimeout);
  }
  bool SetCredentials(HttpHandle request, uint32_t authTarget,
                      uint32_t authScheme, const Bytes& userName,
                      const Bytes& password) override {
    return inner_.SetCredentials(request, authTarget, authScheme, userName,
                                 password);
  }
  bool SetOption(HttpHandle handle, uint32_t option, uint32_t value) override {
    return inner_.SetOption(handle, option, value);
  }
  bool AddRequestHeaders(HttpHandle request, const Bytes& headers,
                         uint32_t length, uint32_t modifiers) override {
    return inner_.AddRequestHeaders(request, headers, length, modifiers);
  }
  bool SendRequest(HttpHandle request, const Bytes& headers,
                   uint32_t headersLength, const Bytes& optional,
                   uint32_t optionalLength, uint32_t totalLength,
                   uintptr_t context) override {
    return Note(inner_.SendRequest(request, headers, headersLength, optional,
                                   optionalLength, totalLength, context));
  }
  bool ReceiveResponse(HttpHandle request) override {
    return Note(inner_.ReceiveResponse(request));
  }
  bool QueryDataAvailable(HttpHandle request,
                          uint32_t* bytesAvailable) override {
    return Note(inner_.QueryDataAvailable(request, bytesAvailable));
  }
  bool ReadData(HttpHandle request, void* buffer, uint32_t size,
                uint32_t* bytesRead) override {
    return Note(inner_.ReadData(request, buffer, size, bytesRead));
  }
  Bytes QueryUrl(HttpHandle request) override {
    return inner_.QueryUrl(request);
  }
  uint64_t BodySizeHint(HttpHandle request) override {
    return inner_.BodySizeHint(request);
  }
  bool QueryHeaders(HttpHandle request, uint32_t infoLevel, const Bytes& name,
                    void* buffer, uint32_t* bufferBytes,
                    uint32_t* index) override {
    return inner_.QueryHeaders(request, infoLevel, name, buffer, bufferBytes,
                               index);
  }
  bool CloseHandle(HttpHandle handle) override {
    return inner_.CloseHandle(handle);
  }
  int32_t CoInitialize() override { return inner_.CoInitialize(); }
  void CoUninitialize() override { inner_.CoUninitialize(); }
  void ProcessEvents() override { inner_.ProcessEvents(); }
  uint32_t LastError() override { return inner_.LastError(); }

 private:
  template <typename Result>
  Result Note(Result result) {
    if (!result) noted_.store(inner_.LastError());
    return result;
  }

  HttpService& inner_;
  std::atomic<uint32_t> noted_{0};
};

}  // namespace feed

#endif  // FEED_COLLECTOR_WEB_NOTING_HTTP_SERVICE_H_
