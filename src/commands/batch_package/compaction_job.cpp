#include "commands/batch_package/compaction_job.h"

#include "common/errors.h"
#include "common/job_text.h"
#include "common/result_path.h"

#include <QFileInfo>

namespace qen {

QByteArray encodeCompactionJob(const CompactionJob& job)
{
    return encodeJobText(kCompactionJobKind, {
                                                 {"working", job.working},
                                                 {"backup", job.backup},
                                                 {"restored", job.restored},
                                                 {"connection-password", job.connectionPassword},
                                                 {"script-password", job.scriptPassword},
                                             });
}

CompactionJob decodeCompactionJob(JobFields fields)
{
    if (fields.kind != kCompactionJobKind)
        throw Error(badJobText(QStringLiteral("không phải việc nén gọn file dữ liệu")));
    CompactionJob job;
    job.working = fields.take("working");
    job.backup = fields.take("backup");
    job.restored = fields.take("restored");
    job.connectionPassword = fields.take("connection-password");
    job.scriptPassword = fields.take("script-password");
    fields.requireAllTaken();

    const QFileInfo working(job.working);
    const QString folder = working.path();
    const auto beside = [&](const QString& path, const QString& name) {
        const QFileInfo info(path);
        return info.fileName() == name && info.path() == folder;
    };
    // Or restored in a folder of this user's made for it, where the result
    // folder refuses the restore's fchmod (a FAT stick).
    const auto aside = [&](const QString& path) {
        const QFileInfo info(path);
        const QString made = QFileInfo(info.path()).fileName();
        return info.fileName() == kRestoredFileName && made.startsWith(kRestoreAsidePrefix)
            && made.size() == kRestoreAsidePrefix.size() + 6;
    };
    if (working.fileName() != kDatabaseFileName || !beside(job.backup, kBackupFileName)
        || !(beside(job.restored, kRestoredFileName) || aside(job.restored)))
        throw Error(badJobText(QStringLiteral("các file không phải %1, %2 và %1.new trong cùng một thư mục")
                                   .arg(kDatabaseFileName, kBackupFileName)));
    return job;
}

} // namespace qen
