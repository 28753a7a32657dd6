#pragma once

#include "platform/file_identity.h"

#include <QString>

#include <optional>

namespace qen {

class TConnection;
class TUnitDataSet;
class WorkingCopyClaim;

// The working copy the open list was read from, as it was when the list
// opened. A folder deleted or renamed, or a stick pulled out, since then is
// noticed before the next command acts on a file that is no longer there.
class ListedCopy {
public:
    // At the end of an Open: the file the list was read from.
    void opened(const QString& path);

    // Before a command on the open list: Error saying the file is gone when it
    // is not the one the list was read from any more; the list closes then,
    // and the claim goes with it. A claim whose lock file alone went is taken
    // again (Error when another window has taken the folder meanwhile).
    void requireThere(TConnection& connection, TUnitDataSet& units, WorkingCopyClaim& claim) const;

private:
    QString path_;
    std::optional<platform::FileIdentity> identity_;
};

} // namespace qen
