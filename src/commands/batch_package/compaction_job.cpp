/*
 * Turns a compaction job into text for a worker and back, and checks it in two stages.
 * decodeCompactionJob() looks only at the form: the kind, the fields, and the file names and
 * folders compared as text. requireCompactionJobPaths() then goes to the disk, resolving folders
 * and looking for files already there, so a decoded job is ready for use only after passing it
 * too. Both stages allow the restore target one other place, a folder recognised by
 * restoredAside().
 */
#include "commands/batch_package/compaction_job.h"

#include "common/errors.h"
#include "common/job_text.h"
#include "common/result_folder.h"
#include "common/result_path.h"
#include "common/same_folder.h"
#include "common/separate_folders.h"
#include "common/source_folder.h"

#include <QFileInfo>

namespace qen {

namespace {

// Restored in a folder of this user's made for it, where the result folder
// refuses the restore's fchmod (a FAT stick).
bool restoredAside(const QString& path)
{
    // Judges by the path's text alone: the file name must be the restore target's, and its
    // folder's name the prefix with exactly six more characters.
    const QFileInfo info(path);
    const QString made = QFileInfo(info.path()).fileName();
    return info.fileName() == kRestoredFileName && made.startsWith(kRestoreAsidePrefix)
        && made.size() == kRestoreAsidePrefix.size() + 6;
}

} // namespace

QByteArray encodeCompactionJob(const CompactionJob& job)
{
    // The names must match those taken in decodeCompactionJob(): a field added on one side only
    // makes the decoding fail.
    return encodeJobText(kCompactionJobKind, {
                                                 {"working", job.working},
                                                 {"backup", job.backup},
                                                 {"restored", job.restored},
                                                 {"source", job.sourceFolder},
                                                 {"result", job.resultFolder},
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
    job.sourceFolder = fields.take("source");
    job.resultFolder = fields.take("result");
    job.connectionPassword = fields.take("connection-password");
    job.scriptPassword = fields.take("script-password");
    // Comes after the last take(), as a field still left over counts as an error.
    fields.requireAllTaken();

    const QFileInfo working(job.working);
    const QString folder = working.path();
    // Folders are compared as written, without resolving: for a working copy in /r/5, a backup
    // given in /r/./5 is refused although it is the same place.
    const auto beside = [&](const QString& path, const QString& name) {
        const QFileInfo info(path);
        return info.fileName() == name && info.path() == folder;
    };
    if (working.fileName() != kDatabaseFileName || !beside(job.backup, kBackupFileName)
        || !(beside(job.restored, kRestoredFileName) || restoredAside(job.restored)))
        throw Error(badJobText(QStringLiteral("các file không phải %1, %2 và %1.new trong cùng một thư mục")
                                   .arg(kDatabaseFileName, kBackupFileName)));
    return job;
}

void requireCompactionJobPaths(const CompactionJob& job)
{
    if (job.sourceFolder.isEmpty() || job.resultFolder.isEmpty())
        throw Error(badJobText(QStringLiteral("thiếu thư mục")));
    const SourceFolder source(job.sourceFolder);
    const ResultFolder result(job.resultFolder);
    requireSeparateFolders(source, result);
    // Here folders are compared once resolved, so another spelling of the result folder, or a link
    // to it, is accepted. Only the folder part is resolved, not the file itself.
    const auto inResult = [&](const QString& path) {
        return resolvedFolder(QFileInfo(path).path()) == result.resolved();
    };
    if (!inResult(job.working) || !inResult(job.backup) || !(inResult(job.restored) || restoredAside(job.restored)))
        throw Error(badJobText(QStringLiteral("các file không nằm trong thư mục kết quả %1").arg(job.resultFolder)));
    for (const QString& made : {job.backup, job.restored}) {
        const QFileInfo there(made);
        // exists() follows links and is false for one whose target is gone; isSymLink() catches
        // that case, so a dangling link also counts as taken.
        if (there.exists() || there.isSymLink())
            throw Error(QStringLiteral("File %1 đã có mà không phải do chương trình tạo: không ghi đè nó").arg(made));
    }
}

} // namespace qen
