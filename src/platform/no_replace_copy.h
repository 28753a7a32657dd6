#pragma once

#include <functional>
#include <string>
#include <system_error>

namespace qen::platform {

struct CopyResult {
    enum class Outcome {
        Copied,
        NotStarted,   // the source cannot be opened or is no file; no temporary file could be made
        TargetExists, // the target came into being meanwhile and stays as it was
        Failed,       // reading, writing or flushing failed: see step, path and error
    };
    enum class Step { Read, Write, Flush };

    Outcome outcome = Outcome::NotStarted;
    Step step = Step::Read;
    std::string path; // the file the failed step was at
    std::error_code error;
};

// Copies a file to a path that must not exist yet. The copy is written under a
// temporary name beside the target ("<target>.copying-XXXXXX") and takes its
// name only when complete and on the device, without ever replacing a file
// there; the folder is flushed after. A temporary file that a killed copy left
// beside the target is removed first; one that a live copy is writing stays.
// Whatever fails, no temporary file is left. onChunk runs after each piece of a
// few MiB, and may throw: the temporary file is removed and the exception goes on.
CopyResult copyFileNoReplace(const std::string& from, const std::string& to,
                             const std::function<void()>& onChunk = {});

// The name part of a temporary copy, for tests and for what a killed run leaves.
inline constexpr char kCopyingSuffix[] = ".copying-";

} // namespace qen::platform
