#include "common/own_files.h"

#include "platform/file_system.h"
#include "platform/system_error_text.h"

#include <chrono>
#include <functional>
#include <thread>

namespace qen {

namespace {

std::error_code whileHeld(const std::function<std::error_code()>& call)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHeldFileWaitMs);
    for (;;) {
        const std::error_code error = call();
        if (!platform::mayBeHeldByAnother(error) || std::chrono::steady_clock::now() >= until)
            return error;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

std::error_code removeOwnFile(const QString& path)
{
    const std::string file = path.toStdString();
    const std::error_code error = whileHeld([&] { return platform::removeFile(file); });
    return platform::meansMissing(error) ? std::error_code() : error;
}

std::error_code replaceOwnFile(const QString& from, const QString& to)
{
    const std::string source = from.toStdString();
    const std::string target = to.toStdString();
    return whileHeld([&] { return platform::replaceFile(source, target); });
}

QString failureWords(const std::error_code& error)
{
    QString words = QString::fromStdString(platform::systemText(error));
    if (platform::meansHeldByAnother(error))
        words += QStringLiteral(" (một chương trình khác đang mở file này; hãy đóng chương trình đó rồi làm lại)");
    else if (platform::mayBeHeldByAnother(error))
        words += QStringLiteral(" (file chỉ đọc, không được phép ghi, hoặc một chương trình khác đang mở nó)");
    return words;
}

} // namespace qen
