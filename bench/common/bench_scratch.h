#pragma once

#include <string>
#include <vector>

namespace qen::bench {

// The folders a bench makes its samples in, and the promise that none is
// left behind: one folder of its own under each base given (an empty base is
// the temporary folder, $TMPDIR or /tmp), then the bench goes on in a child
// process while this one waits. However the child ends (done, failed,
// crashed, or stopped: SIGINT, SIGTERM and SIGHUP are passed on to it and to
// every process it started), those processes are ended and the folders
// removed; this process then ends as the child did.
//
// Returns only in the child, with the folders' paths in the order of
// `bases`. Call it before any thread starts and before the application
// object is made. Exits with a message when a folder cannot be made.
std::vector<std::string> enterScratch(const std::string& name, const std::vector<std::string>& bases);

} // namespace qen::bench
