#include "collector/feed_access.h"

#include "collector/connection_failure.h"
#include "text/pumping_wait.h"
#include "web/noting_http_service.h"
#include "web/web_request.h"

namespace feed {
namespace {

// What a fetch sends besides the URL, the body and the cookies.
struct FetchSettings {
  int method = kMethodPost;
  Text headers;
  ProxySetting proxy;
};

// One exchange; a failure the HTTP service can explain gets its words in
// |statusText| (a refused certificate, an unreachable proxy).
Text Fetch(const FetchSettings& settings, const Text& url, const Text& body,
           Text& cookies, Text& statusText, const StopSignal& stop,
           ExchangeEnd& end) {
  NotingHttpService service(SystemHttpService());
  Text reply = WebRequest(
      url, settings.method, body, &cookies, /*newCookies=*/nullptr,
      settings.headers, /*responseHeaders=*/nullptr, /*noRedirect=*/false,
      /*user=*/Text(), /*password=*/Text(), settings.proxy.server,
      settings.proxy.user, settings.proxy.password,
      static_cast<int>(kFeedRequestTimeout.count()),
      /*redirectTarget=*/nullptr, &statusText, /*responseBody=*/nullptr,
      &stop, &service, &end);
  statusText = WithConnectionFailure(statusText, service.NotedError());
  return reply;
}

}  // namespace

Text FetchFeedPage(const Text& url, const Text& body, Text& cookies,
                   Text& statusText, const StopSignal& stop, ExchangeEnd& end) {
  return Fetch(FetchSettings(), url, body, cookies, statusText, stop, end);
}

void PauseBetweenFetches(int32_t milliseconds, const StopSignal& stop) {
  PumpingWait(milliseconds, /*unit=*/0, &stop);
}

FeedAccess ProductFeedAccess(const ProgramSettings& settings) {
  FeedAccess access;
  access.pause = &PauseBetweenFetches;
  if (!settings.request && settings.proxy.server.empty()) {
    if (!settings.apiHost.empty()) access.url = FeedRequestUrl(settings.apiHost);
    access.fetch = &FetchFeedPage;
    return access;
  }
  FetchSettings fetch;
  fetch.proxy = settings.proxy;
  if (settings.request) {
    const UserRequest& request = *settings.request;
    access.url = Text(request.url);
    access.body = Text(request.body);
    access.cookies = Text(request.cookies);
    fetch.method = WebRequestMethod(request);
    fetch.headers = RequestHeaderText(request);
  } else if (!settings.apiHost.empty()) {
    access.url = FeedRequestUrl(settings.apiHost);
  }
  // Every connection goes to the proxy, so that is where one fails.
  if (!settings.proxy.server.empty()) {
    access.server = ProxyAsServer(settings.proxy.server);
  }
  access.fetch = [fetch](const Text& url, const Text& body, Text& cookies,
                         Text& statusText, const StopSignal& stop,
                         ExchangeEnd& end) {
    return Fetch(fetch, url, body, cookies, statusText, stop, end);
  };
  return access;
}

}  // namespace feed
