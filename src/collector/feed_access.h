// The product's way to reach the feed service and to pause: the built-in
// request or the user's own (a request file) through WebRequest, directly
// or through a proxy, and PumpingWait for the pauses.

#ifndef FEED_COLLECTOR_COLLECTOR_FEED_ACCESS_H_
#define FEED_COLLECTOR_COLLECTOR_FEED_ACCESS_H_

#include "collector/collection_run.h"
#include "collector/program_settings.h"

namespace feed {

// One request as a run makes it with the built-in request: POST to |url|
// with |body| and the run's cookie text, every other setting at its
// default (default headers, no proxy or credentials, 30 s time-out,
// redirects followed); broken off when |stop| is requested. A failure the
// HTTP service can explain has its words after the web request's error
// text (WithConnectionFailure).
Text FetchFeedPage(const Text& url, const Text& body, Text& cookies,
                   Text& statusText, const StopSignal& stop, ExchangeEnd& end);

// A pause of |milliseconds| that lets the thread's window messages through
// and ends early when |stop| is requested.
void PauseBetweenFetches(int32_t milliseconds, const StopSignal& stop);

// The request |settings| name: their request file's (its method, URL,
// headers as requestHeaders, body, and its cookies as every run's starting
// cookie text), else the built-in one to their api-host (empty: the
// address the program was built with); through their proxy when they name
// one, which failure reasons then name as the server. Without a request
// file or a proxy each fetch is FetchFeedPage.
FeedAccess ProductFeedAccess(const ProgramSettings& settings = {});

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_FEED_ACCESS_H_
