#pragma once

#include "core/AsyncStream.h"
#include "core/TranscriptEvent.h"

#include <cstddef>
#include <deque>

// A full transcript stream keeps every finalized text and failure. A new
// hypothesis supersedes the newest queued one when nothing final follows
// that, and takes its place; otherwise it is queued too.
struct CoalesceHypotheses
{
    static std::size_t admit(std::deque<TranscriptEvent>& events, TranscriptEvent event)
    {
        if (event.kind != TranscriptEvent::Kind::Volatile ||
            events.back().kind != TranscriptEvent::Kind::Volatile) {
            events.push_back(std::move(event));
            return 0;
        }
        events.back() = std::move(event);
        return 1;
    }
};

using TranscriptEventStream = AsyncStream<TranscriptEvent, CoalesceHypotheses>;
