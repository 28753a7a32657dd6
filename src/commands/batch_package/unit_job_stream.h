#pragma once

#include "common/job_text.h"

#include <memory>
#include <optional>

namespace qen {

namespace platform {
class UniqueHandle;
}

// The jobs a worker reads one after another on the job's channel, each as
// strictly as one job is read alone (JobTextReader: the same form, the same
// room), each whole within `deadlineMs` of the wait for it. A thread of its
// own reads the channel all along; while a job is under way nothing may come
// on it, so input then, or its end, means the batch is gone or wants the
// worker gone, and the process ends at once with `goneCode`.
//
// The stream and its thread live until the process ends: the channel must too.
class UnitJobStream {
public:
    UnitJobStream(const platform::UniqueHandle& channel, int goneCode);
    UnitJobStream(const UnitJobStream&) = delete;
    UnitJobStream& operator=(const UnitJobStream&) = delete;

    // The next job, once whole; the worker is busy with it from the moment
    // it is whole until idle(), which must come before the next call. Nothing when the channel ended between two jobs. Throws
    // qen::Error (badJobText) for a job out of form or too long, one that
    // has not come whole in time, or a channel that ended inside one.
    std::optional<JobFields> next(int deadlineMs);
    // The job is over, before its last line is written: the batch may now
    // send the next one or end the channel.
    void idle();

    struct State;

private:
    std::shared_ptr<State> s_;
};

} // namespace qen
