#include "common/durable_file.h"

#include "common/errors.h"
#include "common/own_files.h"
#include "platform/file_system.h"
#include "platform/flush_observer.h"
#include "platform/system_error_text.h"

#include <QFileInfo>

namespace qen {

namespace {

[[noreturn]] void failed(const QString& path, const std::error_code& error)
{
    throw Error(QStringLiteral("Không ghi được xuống thiết bị: %1: %2")
                    .arg(path, QString::fromStdString(platform::systemText(error))));
}

} // namespace

void flushFile(const QString& path)
{
    if (const std::error_code error = platform::flushFile(path.toStdString()))
        failed(path, error);
}

void flushFile(const QString& path, const std::function<void(qint64 done, qint64 total)>& progress)
{
    // Calling an empty std::function throws, so a caller that wants no progress is caught here.
    const auto reported = [&](std::int64_t done, std::int64_t total) {
        if (progress)
            progress(done, total);
    };
    if (const std::error_code error = platform::flushFile(path.toStdString(), reported))
        failed(path, error);
}

void flushFolder(const QString& folder)
{
    const QString path = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (const std::error_code error = platform::flushFolder(path.toStdString()))
        failed(path, error);
}

void renameDurably(const QString& from, const QString& to)
{
    const std::string source = from.toStdString();
    const std::string target = to.toStdString();
    if (const std::error_code error = replaceOwnFile(from, to))
        throw Error(QStringLiteral("Không đổi được tên %1 thành %2: %3").arg(from, to, failureWords(error)));
    try {
        flushFolder(QFileInfo(to).absolutePath());
    } catch (const Error& e) {
        if (!platform::replaceFile(target, source) || !platform::removeFile(target))
            throw;
        throw Error(QStringLiteral("%1; file %2 vẫn còn đó nhưng có thể không còn sau khi mất điện")
                        .arg(e.text(), to));
    }
}

void setFlushObserver(FlushObserver o)
{
    // Wrapped in the lambda below, an empty observer would look set and throw once called.
    if (!o) {
        platform::setFlushObserver({});
        return;
    }
    platform::setFlushObserver([o = std::move(o)](platform::Flushed what, const std::string& path) {
        o(what == platform::Flushed::File ? Flushed::File : Flushed::Folder, QString::fromStdString(path));
    });
}

} // namespace qen
