#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace qen {

// What a worker is given to make one unit's folder, or a copy for units to
// start from (a group copy, the batch's first copy). It travels over the
// worker's standard input, never its command line or environment, where
// other users' `ps` would show the passwords.
struct UnitJob {
    std::int64_t tt = 0;
    QString sourceFolder;  // what the unit's "2. Open" copies from
    QString masterFolder;  // txtPathS: "4. Tạo file" keeps the master out of reach
    QString stagingFolder; // where the unit is made, out of the operator's sight
    QString unitFolder;    // where it goes once made
    QString connectionPassword;
    QString scriptPassword;
    unsigned zipThreads = 1;
    // Not empty: a group copy for other units to start from, holding these
    // units; made and compacted in staging, and left there.
    std::vector<std::int64_t> group = {};
    // The batch's first copy, from the master: when DMDV has triggers of its
    // own, it is left uncut, and the answer notes "triggers".
    bool firstCopy = false;
};

// The job as lines "key value", each value percent-encoded (a path may hold
// a line break), between a first line naming the format and a line "end".
QByteArray encodeUnitJob(const UnitJob& job);

// The job back from what encodeUnitJob wrote, "end" line included; anything
// else (an unknown, missing or repeated key, a bad value, no "end") throws
// qen::Error.
UnitJob decodeUnitJob(const QByteArray& text);

// Whether `text` holds a whole job (its "end" line), so reading can stop.
bool holdsWholeUnitJob(const QByteArray& text);

} // namespace qen
