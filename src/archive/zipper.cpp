/*
 * Keeps two lists, the names already in the package file and the files still queued, and moves
 * names from the second to the first once a save has gone through. A path has to be set before
 * anything is queued or saved, and setting one drops the earlier queue. Queuing checks the file
 * and its name; saving hands the whole queue to writePackage() as UTF-8 strings and thins its byte
 * counts into calls to the progress handler.
 */
#include "archive/zipper.h"

#include "archive/core_errors.h"
#include "archive/entry_name.h"
#include "common/errors.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/hardware_threads.h"
#include "archive/package_contents.h"
#include "archive_core/package_writer.h"
#include "platform/removable_drive.h"
#include "archive_core/source_file.h"
#include "platform/system_error_text.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace qen {

namespace {

QString systemText(const std::error_code& error)
{
    return QString::fromStdString(platform::systemText(error));
}

// Progress goes out only when this much more is done, so that a handler that
// repaints a window runs a few times a second, not once per block.
constexpr qint64 kProgressStepBytes = qint64(4) << 20;

// Thins byte counts by remembering the last one passed on. With a 4 MiB step, counts of 3, 5, 8
// and 9 MiB lead to calls at 5 and 9 only. It holds the handler by reference, so the handler must
// outlive it.
class ProgressReport {
public:
    ProgressReport(const Zipper::ProgressHandler& handler, qint64 total)
        : handler_(handler)
        , total_(total)
    {
        report(0);
    }

    void at(qint64 done)
    {
        if (done - reported_ >= kProgressStepBytes)
            report(done);
    }

    void finish(qint64 done)
    {
        // Replacing the total makes the last call read as complete even when a file shrank after
        // its size was taken.
        total_ = done; // what was there to read, in the end
        report(done);
    }

private:
    void report(qint64 done)
    {
        reported_ = done;
        if (handler_)
            handler_(done, std::max(total_, done)); // a file may grow while it is read
    }

    const Zipper::ProgressHandler& handler_;
    qint64 total_;
    qint64 reported_ = 0;
};

void createEmptyPackage(const QString& path)
{
    platform::File file;
    std::error_code error = file.open(path.toStdString(), platform::File::Mode::CreateNew);
    if (!error)
        error = file.close();
    if (error)
        throw Error(QStringLiteral("Không tạo được file nén: %1: %2").arg(path, systemText(error)));
}

} // namespace

Zipper::Zipper()
    : Zipper([](const QString& folder) { return platform::isOnRemovableDrive(folder.toStdString()); })
{
}

Zipper::Zipper(RemovableProbe onRemovableDrive)
    : onRemovableDrive_(std::move(onRemovableDrive))
{
}

void Zipper::setFileName(const QString& packagePath)
{
    close();
    if (packagePath.isEmpty())
        throw Error(QStringLiteral("Chưa có tên file nén"));

    platform::FileStatus status;
    if (const std::error_code error = platform::pathStatus(packagePath.toStdString(), status)) {
        // Only a path that is missing leads to a new file; any other error throws, since an old
        // package may be there that could not be examined.
        if (!platform::meansMissing(error))
            throw Error(QStringLiteral("Không đọc được file nén cũ: %1: %2").arg(packagePath, systemText(error)));
        createEmptyPackage(packagePath);
    } else if (!status.regular) {
        throw Error(QStringLiteral("Không phải là file: %1").arg(packagePath));
    } else if (status.size > 0) {
        saved_ = readEntryNames(packagePath);
    }
    // Set last, so that a throw above leaves the object closed and requireFileName() refuses what
    // follows.
    path_ = packagePath;
}

void Zipper::requireFileName() const
{
    if (path_.isEmpty())
        throw Error(QStringLiteral("Chưa có tên file nén"));
}

// Looks through the queue as well as the saved names: with Data.bak queued from one folder,
// DATA.BAK from another is already held.
bool Zipper::holds(const QString& name) const
{
    if (saved_.contains(name, Qt::CaseInsensitive))
        return true;
    for (const Pending& p : pending_)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool Zipper::addFile(const QString& fullPath)
{
    return addFile(fullPath, bareEntryName(fullPath));
}

bool Zipper::addFile(const QString& fullPath, const QString& entryName)
{
    requireFileName();
    const QString name = bareEntryName(entryName);
    if (name.isEmpty())
        throw Error(QStringLiteral("Không phải là file: %1").arg(fullPath));
    withQtErrors([&] { SourceFile::check(fullPath.toStdString()); });
    // Asked before the check for an old package, so a name it holds gives false and only a new
    // name throws. A save fills saved_ too, so after it new names are refused the same way.
    if (holds(name))
        return false;
    if (!saved_.isEmpty())
        throw Error(QStringLiteral("Không ghi thêm được vào file nén cũ: %1").arg(path_));
    pending_.push_back({fullPath, name});
    return true;
}

void Zipper::setPassword(const QString& password)
{
    if (!password.isEmpty())
        throw Error(QStringLiteral("File nén không dùng mật khẩu"));
}

void Zipper::save()
{
    requireFileName();
    if (pending_.empty())
        return;
    const bool marker = onRemovableDrive_(QFileInfo(path_).absolutePath());
    std::vector<PackageEntry> entries;
    for (const Pending& p : pending_)
        entries.push_back({p.path.toStdString(), p.name.toStdString()});
    const unsigned threads = threads_ == 0 ? platform::hardwareThreads() : threads_;
    // Taken once for the whole queue, before writing starts, and used again for every pass.
    const qint64 total = pendingBytes();
    // Each pass over the entries starts from 0 (see PackageProgress).
    std::optional<ProgressReport> progress;
    const std::uint64_t written = withQtErrors([&] {
        return writePackage(path_.toStdString(), entries, marker, threads, [&](std::uint64_t done) {
            // A count of 0 has to come first, as it fills the optional that at() is then called
            // on. A fresh report also resets the last count passed on; without that, a second pass
            // would stay silent until it overtook the first.
            if (done == 0)
                progress.emplace(progress_, total);
            else
                progress->at(static_cast<qint64>(done));
        });
    });
    if (progress)
        progress->finish(static_cast<qint64>(written));
    // A throw from writePackage() skips this, so the queue stays as it was.
    for (const Pending& p : pending_)
        saved_ << p.name;
    pending_.clear();
}

qint64 Zipper::pendingBytes() const
{
    qint64 total = 0;
    for (const Pending& p : pending_)
        total += QFileInfo(p.path).size();
    return total;
}

// Drops queued files without writing them; the progress handler, thread count and drive probe stay
// set.
void Zipper::close()
{
    path_.clear();
    saved_.clear();
    pending_.clear();
}

QStringList Zipper::entryNames() const
{
    QStringList names = saved_;
    for (const Pending& p : pending_)
        names << p.name;
    return names;
}

} // namespace qen
