#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace qen {

struct JobFields;
class ResultFolder;
class SourceFolder;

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
    // The staging folder's identity as the batch made it (BatchScratch): the
    // worker uses that very folder or none. Empty: the worker makes the folder
    // itself, and refuses one that is there.
    QString stagingIdentity = {};
};

// The kind on a unit job's first line (common/job_text.h).
inline const QByteArray kUnitJobKind = "qen10lic-unit-job";

// The batch's scratch folder inside the result folder, so the copies stay on
// one device and a finished unit moves into place by a rename; a leading dot
// keeps it out of the operator's way. Only this program writes there, and
// every staging folder lies directly in it.
inline const QString kScratchFolderName = QStringLiteral(".qen10lic-tam");

// The job as a job text of kind kUnitJobKind.
QByteArray encodeUnitJob(const UnitJob& job);

// The job back from its fields; anything out of form (a key missing or
// unknown, a number not written as encodeUnitJob writes it) throws qen::Error.
UnitJob decodeUnitJob(JobFields fields);

// Throws qen::Error, before any file is touched, unless the job's folders are
// as the batch lays them out: the staging folder directly inside a scratch
// folder, a unit's folder the scratch folder's sibling named by its TT, a
// group copy's none; and no folder the worker empties or removes (staging, the
// unit's folder) is or holds the source folder, the master's folder or the
// master itself, through links or ".." too.
void requireUnitJobPaths(const UnitJob& job, const SourceFolder& source, const SourceFolder& master,
                         const ResultFolder& staging);
// The same, resolving the job's folders itself.
void requireUnitJobPaths(const UnitJob& job);

} // namespace qen
