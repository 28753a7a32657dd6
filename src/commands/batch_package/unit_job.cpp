/*
 * Turns a unit job into job text and back, and refuses folder layouts in which clearing the job's
 * folders would reach the source or the master. Encoding and decoding share one set of keys, so a
 * field added to one must be added to the other. Decoding judges only the form of the values; the
 * folders are judged by requireUnitJobPaths, which compares resolved paths. The unit and group
 * copy makers call that check before they open or empty staging.
 */
#include "commands/batch_package/unit_job.h"

#include "commands/batch_package/batch_scratch.h"

#include "common/errors.h"
#include "common/job_text.h"
#include "common/result_path.h"
#include "common/result_folder.h"
#include "common/same_folder.h"
#include "common/source_folder.h"

#include <QFileInfo>
#include <QStringList>

#include <limits>

namespace qen {

namespace {

constexpr std::int64_t kMostZipThreads = 1024;

// {3, 7} becomes "3,7". An empty list becomes an empty string, which is how the job of a single
// unit travels.
QString numbers(const std::vector<std::int64_t>& values)
{
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(values.size()));
    for (std::int64_t v : values)
        parts << QString::number(v);
    return parts.join(u',');
}

// Works on the text alone, without looking at the disk, so the path must be resolved already:
// "/r/7" gives "/r".
QString parentOf(const QString& resolved)
{
    return QFileInfo(resolved).path();
}

// "/r/7" gives "7"; a path ending in a slash gives an empty name, which requireUnitJobPaths
// refuses for staging.
QString nameOf(const QString& resolved)
{
    return QFileInfo(resolved).fileName();
}

// The slash is added before the prefix is compared, so "/r/1" holds "/r/1/a" but not "/r/12". A
// root folder already ends in one and gets no second.
bool isOrHolds(const QString& folder, const QString& path)
{
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// The folder, and the master file as the system finds it, a link followed.
QStringList whatMustStay(const SourceFolder& folder)
{
    QStringList out{folder.resolved()};
    // A master that is a link may lead outside its folder, so its target needs an entry of its
    // own. The path is empty when the file does not exist, and then the folder alone is kept.
    const QString file = QFileInfo(folder.master()).canonicalFilePath();
    if (!file.isEmpty())
        out << file;
    return out;
}

Error badPaths(const QString& why)
{
    return Error(badJobText(why));
}

} // namespace

QByteArray encodeUnitJob(const UnitJob& job)
{
    return encodeJobText(kUnitJobKind, {
                                           {"tt", QString::number(job.tt)},
                                           {"source", job.sourceFolder},
                                           {"master", job.masterFolder},
                                           {"staging", job.stagingFolder},
                                           {"unit", job.unitFolder},
                                           {"connection-password", job.connectionPassword},
                                           {"script-password", job.scriptPassword},
                                           {"zip-threads", QString::number(job.zipThreads)},
                                           {"group", numbers(job.group)},
                                           {"first-copy", job.firstCopy ? QStringLiteral("1") : QStringLiteral("0")},
                                           {"staging-id", job.stagingIdentity},
                                       });
}

// The kind is checked before any key is taken, so a text of another kind is refused for what it is
// and not for a missing key.
UnitJob decodeUnitJob(JobFields fields)
{
    if (fields.kind != kUnitJobKind)
        throw Error(badJobText(QStringLiteral("không phải việc tạo file cho đơn vị")));
    UnitJob job;
    job.tt = fields.takeInteger("tt", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    job.sourceFolder = fields.take("source");
    job.masterFolder = fields.take("master");
    job.stagingFolder = fields.take("staging");
    job.unitFolder = fields.take("unit");
    job.connectionPassword = fields.take("connection-password");
    job.scriptPassword = fields.take("script-password");
    // The range is checked before the cast, so zero, negative or huge counts never reach the
    // unsigned field.
    job.zipThreads = static_cast<unsigned>(fields.takeInteger("zip-threads", 1, kMostZipThreads));
    job.group = fields.takeIntegers("group");
    job.firstCopy = fields.takeFlag("first-copy");
    job.stagingIdentity = fields.take("staging-id");
    // Must follow the last take: a key that has not been taken by now counts as unknown and the
    // job is refused.
    fields.requireAllTaken();
    platform::FileIdentity id;
    // Parsed only to test its form; the text is what the job keeps. Staging parses it again
    // without looking at the result, and so relies on this check.
    if (!job.stagingIdentity.isEmpty() && !BatchScratch::identityFromText(job.stagingIdentity, id))
        throw Error(badJobText(QStringLiteral("staging-id không đúng dạng")));
    return job;
}

void requireUnitJobPaths(const UnitJob& job)
{
    requireUnitJobPaths(job, SourceFolder(job.sourceFolder), SourceFolder(job.masterFolder),
                        ResultFolder(job.stagingFolder));
}

// For TT 7 and a result folder /r, staging must be /r/.qen10lic-tam/7 and the unit's folder /r/7.
// A group copy's staging may have any name inside the scratch folder.
void requireUnitJobPaths(const UnitJob& job, const SourceFolder& source, const SourceFolder& master,
                         const ResultFolder& stagingFolder)
{
    for (const QString* text : {&source.text(), &master.text(), &stagingFolder.text()})
        if (text->isEmpty())
            throw badPaths(QStringLiteral("thiếu thư mục"));
    const QString& staging = stagingFolder.resolved();
    const QString scratch = parentOf(staging);
    if (nameOf(scratch) != kScratchFolderName || nameOf(staging).isEmpty())
        throw badPaths(QStringLiteral("thư mục tạm %1 không nằm trong thư mục %2").arg(job.stagingFolder,
                                                                                      kScratchFolderName));
    // The folders whose contents the worker may clear. A group copy stays in staging, so only a
    // unit's job adds a second one.
    QStringList emptied{staging};
    if (job.group.empty()) {
        const QString unit = resolvedFolder(job.unitFolder);
        const QString expected = parentOf(scratch) + u'/' + QString::number(job.tt);
        if (trimFolderText(job.unitFolder).isEmpty() || unit != expected || nameOf(staging) != QString::number(job.tt))
            throw badPaths(QStringLiteral("thư mục đơn vị %1 không phải thư mục %2 bên cạnh %3")
                               .arg(job.unitFolder, QString::number(job.tt), kScratchFolderName));
        emptied << unit;
    } else if (!job.unitFolder.isEmpty()) {
        throw badPaths(QStringLiteral("bản sao nhóm không có thư mục đơn vị"));
    }
    QStringList kept = whatMustStay(source);
    kept << whatMustStay(master);
    // Tested in one direction only: a kept folder may hold an emptied one. With the master in /m
    // and the unit in /m/out/7, clearing the unit's folder leaves /m itself alone, so the job
    // passes.
    for (const QString& folder : emptied)
        for (const QString& path : kept)
            if (isOrHolds(folder, path))
                throw badPaths(QStringLiteral("thư mục %1 chứa hoặc là %2").arg(folder, path));
}

} // namespace qen
