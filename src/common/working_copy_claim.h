#pragma once

#include <memory>

namespace qen {

class ResultFolder;

// The result folder whose working copy this window works on, held against
// a second window of the program on the same folder, in this session or
// another, on this machine or another reaching it through a share: there a
// command stops before anything is made, copied or opened, with a message
// naming the working copy, instead of the engine's lock error once it tries
// the file. The hold is a lock file in the folder (platform::FolderLock),
// since only a file is seen by every user and machine; the working copy
// itself cannot carry it, as "4. Tạo file" replaces that file.
// Taken when a command starts on a folder that exists (Open claims a folder
// it has just made), kept until a command claims another folder, the list
// goes or the claim goes with its window; a process that dies lets go of it.
class WorkingCopyClaim {
public:
    WorkingCopyClaim();
    ~WorkingCopyClaim();
    WorkingCopyClaim(const WorkingCopyClaim&) = delete;
    WorkingCopyClaim& operator=(const WorkingCopyClaim&) = delete;

    // Holds `folder` from now on, letting go of the one held before. Nothing
    // to hold when it does not exist yet, nor on a file system that takes no
    // locks (some network shares) or in a folder where no file can be made
    // (read-only): the engine's own lock then guards the file. Error when
    // another window holds it, or the system refuses the lock; what was held
    // then stays held.
    void claim(const ResultFolder& folder);
    void release();
    // Whether `folder` is the one held, by whatever path.
    bool holds(const ResultFolder& folder) const;
    // False when the folder held has gone from under the claim (deleted, its
    // device pulled out): its lock file is no longer there. True when nothing
    // is held.
    bool inPlace() const;

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

} // namespace qen
