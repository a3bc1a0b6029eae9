// What one fetch of a run came to: fed (its reply held at least one item)
// or failed, with a short reason a user can act on. Decided here once, for
// the window's status line and the headless summary alike.
//
// Platform-free; every function is safe to call from any thread.

#ifndef FEED_COLLECTOR_COLLECTOR_FETCH_OUTCOME_H_
#define FEED_COLLECTOR_COLLECTOR_FETCH_OUTCOME_H_

#include "text/text_primitives.h"

namespace feed {

// What the run knows of one fetch once it has handled its reply.
struct FetchReport {
  // The web request's status text: "200 OK", or one of its numbered error
  // texts ("712 服务器未响应!"); empty when nothing said.
  Text statusText;
  // The reply up to its first "reco_reason" (all of it when it has none),
  // code page 936: a refusal, an error page or a feed page's head.
  Text replyHead;
  // How many of the reply's handled pieces gave a record with an id.
  int items = 0;
  // The request failed only once its whole time-out had passed.
  bool timedOut = false;
  // The reply ended before it was whole (its last piece was not handled).
  bool cut = false;
  // The request failed because its redirects went on too long (a loop).
  bool tooManyRedirects = false;
};

struct FetchOutcome {
  bool fed = false;
  // Failed only: one line, code page 936, no control characters, at most
  // kFailureReasonMaxBytes bytes.
  Text reason;
  // Failed only: the reason as a narrow line shows it (the window's status
  // line, which may cut its end). A request's numbered error puts its
  // number and the address it tried first ("711 127.0.0.1:9
  // 发送请求失败!"); any other reason is the same as |reason|.
  Text shortReason;
};

inline constexpr size_t kFailureReasonMaxBytes = 160;

// Fed when |report| has an item, whatever else it says (a reply cut after
// whole items is fed). Otherwise failed, and the reason is the first of:
// the web request's error text, naming |server| (the host and port where
// the request failed: "192.0.2.1:80") and whether the request timed out
// (for a redirect loop, its number and "重定向过多!" in place of its
// words); "HTTP " and a status that is not 2xx (a 407 without a message of
// the service's says the proxy wants credentials); the service's own
// "error_msg" with JSON's escapes decoded (what code page 936 cannot hold
// becomes "?", an escape that is none is kept as it stands, and a message
// the reply cut off ends in "…"); "服务拒绝(result N)" for a reply whose
// "result" is not 1 and that has no message; the program's own words for a
// JSON reply that broke off, an empty reply, an empty feed list or a reply
// without items.
FetchOutcome JudgeFetch(const FetchReport& report, const Text& server);

// "host:port" of an http or https URL ("http://192.0.2.1/..." gives
// "192.0.2.1:80", "https://a.example/" "a.example:443"); empty for anything
// else.
Text ServerOfUrl(const Text& url);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_FETCH_OUTCOME_H_
