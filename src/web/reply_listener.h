// Hears a reply's text while the body is still arriving, so that a caller
// can start on a long reply before all of it is in.

#ifndef FEED_COLLECTOR_WEB_REPLY_LISTENER_H_
#define FEED_COLLECTOR_WEB_REPLY_LISTENER_H_

#include <string_view>

namespace feed {

class ReplyListener {
 public:
  virtual ~ReplyListener() = default;

  // |text| goes on from where the text of the earlier calls ended. All of
  // it together is always the beginning of the text the request returns:
  // nothing is heard of a reply that will be returned otherwise (re-decoded
  // from a declared charset, or not at all), and nothing of it after its
  // first zero byte. Called on the requesting thread between reads of the
  // body, never after the request returned; |text| holds no zero byte and
  // is only valid during the call.
  virtual void Heard(std::string_view text) = 0;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_WEB_REPLY_LISTENER_H_
