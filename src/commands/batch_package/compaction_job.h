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

} // namespace qen
