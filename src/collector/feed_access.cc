#include "collector/feed_access.h"

#include "text/pumping_wait.h"
#include "web/web_request.h"

namespace feed {

Text FetchFeedPage(const Text& url, const Text& body, Text& cookies,
                   Text& statusText, const StopSignal& stop, ExchangeEnd& end) {
  return WebRequest(url, kMethodPost, body, &cookies, /*newCookies=*/nullptr,
                    /*requestHeaders=*/Text(), /*responseHeaders=*/nullptr,
                    /*noRedirect=*/false, /*user=*/Text(), /*password=*/Text(),
                    /*proxy=*/Text(), /*proxyUser=*/Text(),
                    /*proxyPassword=*/Text(),
                    static_cast<int>(kFeedRequestTimeout.count()),
                    /*redirectTarget=*/nullptr, &statusText,
                    /*responseBody=*/nullptr, &stop, /*service=*/nullptr,
                    &end);
}

void PauseBetweenFetches(int32_t milliseconds, const StopSignal& stop) {
  PumpingWait(milliseconds, /*unit=*/0, &stop);
}

FeedAccess ProductFeedAccess(const Text& apiHost) {
  FeedAccess access;
  if (!apiHost.empty()) access.url = FeedRequestUrl(apiHost);
  access.fetch = &FetchFeedPage;
  access.pause = &PauseBetweenFetches;
  return access;
}

}  // namespace feed
