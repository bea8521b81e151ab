#pragma once

namespace Zor::Backend::Service {

// Whether a thread that ran out of work should poll for a while before it blocks. Polling pays when the next job
// usually comes within the window (a reply posted back, the next request of a busy client) and only burns a core
// when it does not (a trickle of messages from many quiet connections). So a thread polls while its recent polls
// found work; after `missLimit` polls in a row that found nothing it blocks at once, polling again only on every
// `probeEvery`-th idle moment to notice when the load turns busy. One per thread; not thread-safe.
class IdleSpin {
public:
    explicit IdleSpin(int missLimit = 4, int probeEvery = 16);

    // Whether to poll now that the thread has nothing to run.
    bool ShouldPoll();
    // What the poll ShouldPoll allowed found: work (true) or nothing within the window (false).
    void Record(bool foundWork);

private:
    const int missLimit_;
    const int probeEvery_;
    int misses_ = 0;   // polls in a row that found nothing
    int skipped_ = 0;  // idle moments without a poll since the last one
};

} // namespace Zor::Backend::Service
