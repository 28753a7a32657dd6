#include "zipper.h"

#include "entry_name.h"
#include "entry_writer.h"
#include "errors.h"
#include "hardware_threads.h"
#include "package_contents.h"
#include "package_output.h"
#include "removable_drive.h"
#include "source_file.h"
#include "system_text.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qen {

namespace {

// The one-segment split marker of the application note, ahead of the first local header.
constexpr char kSplitMarker[4] = {'P', 'K', '0', '0'};

// Closes a minizip archive on every way out; minizip frees its state in zipClose.
class ZipHandle {
public:
    explicit ZipHandle(zipFile zip) : zip_(zip) {}
    ~ZipHandle()
    {
        if (zip_ != nullptr)
            zipClose(zip_, nullptr);
    }
    ZipHandle(const ZipHandle&) = delete;
    ZipHandle& operator=(const ZipHandle&) = delete;
    zipFile get() const { return zip_; }
    int close()
    {
        const int result = zipClose(zip_, nullptr);
        zip_ = nullptr;
        return result;
    }

private:
    zipFile zip_;
};

// Progress goes out only when this much more is done, so that a handler that
// repaints a window runs a few times a second, not once per block.
constexpr qint64 kProgressStepBytes = qint64(4) << 20;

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
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || ::close(fd) != 0)
        throw Error(QStringLiteral("Không tạo được file nén: %1: %2").arg(path, systemText(errno)));
}

} // namespace

Zipper::Zipper()
    : Zipper([](const QString& folder) { return isOnRemovableDrive(folder); })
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

    struct stat st {};
    if (::stat(QFile::encodeName(packagePath).constData(), &st) != 0) {
        if (errno != ENOENT)
            throw Error(QStringLiteral("Không đọc được file nén cũ: %1: %2").arg(packagePath, systemText(errno)));
        createEmptyPackage(packagePath);
    } else if (!S_ISREG(st.st_mode)) {
        throw Error(QStringLiteral("Không phải là file: %1").arg(packagePath));
    } else if (st.st_size > 0) {
        saved_ = readEntryNames(packagePath);
    }
    path_ = packagePath;
}

void Zipper::requireFileName() const
{
    if (path_.isEmpty())
        throw Error(QStringLiteral("Chưa có tên file nén"));
}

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
    requireFileName();
    const QString name = bareEntryName(fullPath);
    if (name.isEmpty())
        throw Error(QStringLiteral("Không phải là file: %1").arg(fullPath));
    SourceFile::check(fullPath);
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
    std::vector<bool> stored(pending_.size(), false);
    while (!writeArchive(marker, stored)) {
    }
    for (const Pending& p : pending_)
        saved_ << p.name;
    pending_.clear();
}

// Stored-if-larger without compressing twice in the common case: each entry is
// deflated straight into the package, and only when one comes out strictly larger
// than its file is the archive written again from the start with that entry stored.
// Minizip cannot take back an entry it has finished, and a package holds one entry,
// so starting over costs nothing but the one extra pass over an incompressible file.
// Returns false after such a restart was found necessary.
bool Zipper::writeArchive(bool marker, std::vector<bool>& stored)
{
    PackageOutput output(path_);
    try {
        if (marker)
            output.write(kSplitMarker, sizeof kSplitMarker);
        // The marker is already written, so minizip counts every offset from the
        // true start of the file, which is what readers expect.
        ZipHandle zip(zipOpen2_64(QFile::encodeName(path_).constData(), APPEND_STATUS_CREATE, nullptr,
                                  output.functions()));
        if (zip.get() == nullptr)
            throw output.failure();

        const unsigned threads = threads_ == 0 ? hardwareThreads() : threads_;
        ProgressReport progress(progress_, pendingBytes());
        qint64 before = 0; // bytes of the entries already written
        for (size_t i = 0; i < pending_.size(); ++i) {
            const EntryMethod method = stored[i] ? EntryMethod::Store : EntryMethod::Deflate;
            qint64 entryDone = 0;
            const EntryOutcome outcome =
                writeEntry(zip.get(), output, pending_[i].path, pending_[i].name, method, threads,
                           [&](std::uint64_t done) {
                               entryDone = static_cast<qint64>(done);
                               progress.at(before + entryDone);
                           });
            before += entryDone;
            if (outcome == EntryOutcome::DeflateGrew) {
                stored[i] = true;
                zip.close();
                output.discard();
                return false;
            }
        }
        const int result = zip.close();
        if (result != ZIP_OK)
            throw output.failure();
        output.finish();
        progress.finish(before);
        return true;
    } catch (...) {
        output.discard();
        throw;
    }
}

qint64 Zipper::pendingBytes() const
{
    qint64 total = 0;
    for (const Pending& p : pending_)
        total += QFileInfo(p.path).size();
    return total;
}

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
