// One run's counts: what a collection run did with its fetches and its
// records since it began. Every report of a run reads these: the status
// line (status_line.h), the window's and the tests' view of the run going
// (run_status.h), and the progress and summary of a run without a window
// (headless_collection.h).

#ifndef FEED_COLLECTOR_COLLECTOR_RUN_TALLY_H_
#define FEED_COLLECTOR_COLLECTOR_RUN_TALLY_H_

#include "text/text_primitives.h"

namespace feed {

struct RunTally {
  int shown = 0;       // records shown: rows added
  int stored = 0;      // records stored, with their ids (check box checked)
  int duplicates = 0;  // records dropped as seen before (check box checked)
  int unstored = 0;    // records shown that could not be stored
  bool seenIdsUnstored = false;  // the seen-id list could not be stored
  int fetchesFed = 0;            // fetches whose reply held an item
  int fetchesFailed = 0;         // the others
  // The reason of the last failed fetch, whole (FetchOutcome::reason) and
  // in its short form (FetchOutcome::shortReason).
  Text lastFetchFailure;
  Text lastFetchShortFailure;

  // Whether anything failed: a record or the list not stored, or a fetch.
  bool AnyFailure() const {
    return unstored > 0 || seenIdsUnstored || fetchesFailed > 0;
  }
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_RUN_TALLY_H_
