#pragma once

#include "core/Transcriber.h"
#include "session/TaskHandle.h"

#include <functional>
#include <memory>

// Moves the recognizer's events to the main thread, one at a time.
namespace TranscriptEventPump {

// Handles one event; false ends the pump (its session is gone).
using Handler = std::function<bool(const TranscriptEvent&)>;

// Consumes events on the calling thread until the stream ends, the handler
// returns false or the task is cancelled. The pump is the stream's only
// reader, so cancelling ends the stream: the events already in it are handled
// at once, and nothing after.
TaskHandle start(std::shared_ptr<TranscriptEventStream> events, Handler handler);

} // namespace TranscriptEventPump
