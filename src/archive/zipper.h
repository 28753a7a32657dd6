#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace qen {

// Writes the delivery package: a ZIP archive whose entries carry bare file names,
// deflated with the "super fast" option (general-purpose bits 1 and 2), stored
// instead when deflating would make them larger. Never encrypted. Files over
// 4 GiB get Zip64 records. On a removable drive the archive begins with the
// one-segment split marker "PK00".
//
// Life of a package: setFileName() creates the file, empty, when it is missing,
// or reads the entry names of an old one; addFile() queues a file; save() writes
// the queued files in one go, streaming each; close() forgets the package.
// Nothing is written before save(), and save() with nothing queued writes nothing.
// An old package that still holds entries is never changed: a file of a name it
// holds is refused (addFile() returns false), any other file throws.
//
// Deflating runs on one thread per hardware thread (setThreadCount() to choose),
// in blocks whose output does not depend on the count; see ParallelDeflater.
// The writing itself is the package core's (writePackage), which has no Qt.
//
// Every failure throws qen::Error with the operator's text; after a failed save
// the package is back to zero bytes, so nothing half-written looks like a result.
// Use from one thread: save() starts its own workers and has them done before it
// returns; the progress handler is called on the thread that called save().
class Zipper {
public:
    // Whether a folder lies on a removable drive; tests swap in their own.
    using RemovableProbe = std::function<bool(const QString& folder)>;

    // Bytes of the queued files read and written so far, of bytesTotal (their
    // sizes when save() began). Called at the start, then every few MiB, and
    // with bytesDone == bytesTotal at the end. By the first call every queued
    // file is open and is read from there on: it may then be renamed. When an entry has to be written
    // again stored, bytesDone starts over from 0. What the handler throws ends
    // save() as a failure would.
    using ProgressHandler = std::function<void(qint64 bytesDone, qint64 bytesTotal)>;

    Zipper();
    explicit Zipper(RemovableProbe onRemovableDrive);

    void setFileName(const QString& packagePath);
    const QString& fileName() const { return path_; }

    // Queues the file under its bare name. False, with nothing queued, when the
    // package already holds or awaits an entry of that name (names compare as
    // Windows does, without case). Throws when the file cannot be read.
    [[nodiscard]] bool addFile(const QString& fullPath);
    // The same under another bare name: a file read before it takes its own.
    [[nodiscard]] bool addFile(const QString& fullPath, const QString& entryName);

    // Only the empty password is accepted: packages are never encrypted.
    void setPassword(const QString& password);

    void save();
    void close();

    void setProgressHandler(ProgressHandler handler) { progress_ = std::move(handler); }

    // Threads to deflate on; 0, the default, is one per hardware thread.
    void setThreadCount(unsigned threads) { threads_ = threads; }

    // What the package holds, or will hold once saved.
    QStringList entryNames() const;

private:
    struct Pending {
        QString path;
        QString name;
    };

    void requireFileName() const;
    bool holds(const QString& name) const;
    qint64 pendingBytes() const;

    RemovableProbe onRemovableDrive_;
    QString path_;
    QStringList saved_;
    std::vector<Pending> pending_;
    ProgressHandler progress_;
    unsigned threads_ = 0;
};

} // namespace qen
