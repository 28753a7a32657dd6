#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

namespace qen::platform {

struct CopyResult {
    enum class Outcome {
        Copied,
        NotStarted,   // the source or the target's folder is missing, or the source is no file
        TargetExists, // the target came into being meanwhile and stays as it was
        Failed,       // opening, reading, writing or flushing failed: see step, path and error
    };
    enum class Step { Read, Write, Flush };

    Outcome outcome = Outcome::NotStarted;
    Step step = Step::Read;
    std::string path; // the file the failed step was at
    std::error_code error;

    static CopyResult finished(Outcome how) { return {how, Step::Read, {}, {}}; }
    static CopyResult failed(Step at, std::string file, std::error_code why)
    {
        return {Outcome::Failed, at, std::move(file), why};
    }
};

// Copies a file to a path that must not exist yet. The copy is written under a
// temporary name beside the target ("<target>.copying-XXXXXX") and takes its
// name only when complete and on the device, without ever replacing a file
// there; the folder is flushed after. A temporary file that a killed copy left
// beside the target is removed first; one that a live copy is writing stays.
// Whatever fails, no temporary file is left.
//
// The copy is sent to the device as it goes, a few MiB ahead at most where the
// system allows it, so that `progress(bytesOnDevice, total)`, called after each
// piece, says how far it really is on a slow device and the flush at the end is
// short; progress(total, total) says that only that flush is left. It may
// throw: the temporary file is removed and the exception goes on.
//
// A throwaway copy (one a batch starts a unit from in its scratch folder, which
// a killed run leaves to the next run to remove) is not sent to the device,
// neither as it goes nor at the end, nor its folder: it is read back at once
// from the system's cache, and what is built from it is flushed on its own.
using CopyProgress = std::function<void(std::int64_t done, std::int64_t total)>;
enum class CopyDurability { OnDevice, Throwaway };
CopyResult copyFileNoReplace(const std::string& from, const std::string& to, const CopyProgress& progress = {},
                             CopyDurability durability = CopyDurability::OnDevice);

// The name part of a temporary copy, for tests and for what a killed run leaves.
inline constexpr char kCopyingSuffix[] = ".copying-";

} // namespace qen::platform
