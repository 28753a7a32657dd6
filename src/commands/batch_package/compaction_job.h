#pragma once

#include <QByteArray>
#include <QString>

namespace qen {

struct JobFields;

// What a worker is given to run the engine's part of "4. Tạo file" (see
// CompactionEngine): the working copy backed up beside itself, the backup
// restored beside it, the restored copy checked. Nothing else is touched.
struct CompactionJob {
    QString working;
    QString backup;
    QString restored;
    QString sourceFolder; // the master's: never reached
    QString resultFolder; // the three files lie directly in it
    QString connectionPassword;
    QString scriptPassword;
};

// The kind on a compaction job's first line (common/job_text.h).
inline const QByteArray kCompactionJobKind = "qen10lic-compaction-job";

QByteArray encodeCompactionJob(const CompactionJob& job);

// The job back from its fields. Throws qen::Error for anything out of form,
// and unless the three files are the working copy, its backup and its
// restore target by their names, side by side in one folder: the engine
// writes the last two, and may write nothing else.
CompactionJob decodeCompactionJob(JobFields fields);

// Throws qen::Error, before any file is touched, unless the job's three files
// lie directly in its result folder, that folder is not the source folder
// (through links and ".." too) and the working copy is not the master; and
// unless the backup and the restore target are not there yet: a file of that
// name that the command did not leave for the engine is the operator's, and
// is never overwritten.
void requireCompactionJobPaths(const CompactionJob& job);

} // namespace qen
