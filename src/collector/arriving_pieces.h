// A feed reply cut into the pieces the run handles, while the reply is still
// arriving: the reply's UTF-8 text is converted to code page 936 and cut at
// every "reco_reason" as it comes, and each piece goes to the run as soon as
// the rest of the reply can no longer change it or take it away. Rows then
// follow the download instead of waiting for the whole of a long reply.

#ifndef FEED_COLLECTOR_COLLECTOR_ARRIVING_PIECES_H_
#define FEED_COLLECTOR_COLLECTOR_ARRIVING_PIECES_H_

#include <functional>
#include <string>
#include <string_view>

#include "text/split_stream.h"
#include "text/text_primitives.h"
#include "web/reply_listener.h"

namespace feed {

// What a reply is cut at.
inline constexpr char kPieceSeparator[] = "reco_reason";

// The pieces handed to |handle|, first while the reply arrives (Heard) and
// then when it is complete (Finish), are in order exactly the pieces of
// SplitText(Utf8ToGbk(reply), kPieceSeparator), less the last one when the
// reply was cut short. |handle| runs on the thread that calls Heard and
// Finish. One object serves one reply.
class ArrivingPieces : public ReplyListener {
 public:
  using Handler = std::function<void(const Text& piece)>;

  explicit ArrivingPieces(Handler handle);

  // The reply's next bytes, as a web request hears them.
  void Heard(std::string_view text) override;

  // The whole reply, as the request returned it, which begins with what was
  // heard (a request's listener is promised that); a reply shorter than
  // that hands out nothing further. The pieces not yet handed out follow,
  // all but the last when |cut|.
  void Finish(const Text& reply, bool cut);

 private:
  void Convert(std::string_view utf8);

  const Handler handle_;
  size_t heard_ = 0;         // bytes heard
  std::string unconverted_;  // the heard bytes not yet converted
  SplitStream pieces_{kPieceSeparator};
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_ARRIVING_PIECES_H_
