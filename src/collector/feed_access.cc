#include "collector/feed_access.h"

#include "text/pumping_wait.h"
#include "web/web_request.h"

namespace feed {

Text FetchFeedPage(const Text& url, const Text& body, Text& cookies,
                   Text& statusText, const StopSignal& stop) {
  return WebRequest(url, kMethodPost, body, &cookies, /*newCookies=*/nullptr,
                    /*requestHeaders=*/Text(), /*responseHeaders=*/nullptr,
                    /*noRedirect=*/false, /*user=*/Text(), /*password=*/Text(),
                    /*proxy=*/Text(), /*proxyUser=*/Text(),
                    /*proxyPassword=*/Text(),
                    static_cast<int>(kFeedRequestTimeout.count()),
                    /*redirectTarget=*/nullptr, &statusText,
                    /*responseBody=*/nullptr, &stop);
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
  int method = kMethodPost;
  Text headers;
  if (settings.request) {
    const UserRequest& request = *settings.request;
    access.url = Text(request.url);
    access.body = Text(request.body);
    access.cookies = Text(request.cookies);
    method = WebRequestMethod(request);
    headers = RequestHeaderText(request);
  } else if (!settings.apiHost.empty()) {
    access.url = FeedRequestUrl(settings.apiHost);
  }
  ProxySetting proxy = settings.proxy;
  access.fetch = [method, headers, proxy](const Text& url, const Text& body,
                                          Text& cookies, Text& statusText,
                                          const StopSignal& stop) {
    return WebRequest(url, method, body, &cookies, /*newCookies=*/nullptr,
                      headers, /*responseHeaders=*/nullptr,
                      /*noRedirect=*/false, /*user=*/Text(),
                      /*password=*/Text(), proxy.server, proxy.user,
                      proxy.password,
                      static_cast<int>(kFeedRequestTimeout.count()),
                      /*redirectTarget=*/nullptr, &statusText,
                      /*responseBody=*/nullptr, &stop);
  };
  return access;
}

}  // namespace feed
