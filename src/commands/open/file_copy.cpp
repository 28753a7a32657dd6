#include "commands/open/file_copy.h"

#include "common/errors.h"
#include "platform/no_replace_copy.h"
#include "platform/system_error_text.h"

namespace qen {

bool copyFileNoReplace(const QString& from, const QString& to, const std::function<void(qint64, qint64)>& progress,
                       bool throwaway)
{
    using platform::CopyResult;
    platform::CopyProgress reported;
    if (progress)
        reported = [&](std::int64_t done, std::int64_t total) { progress(done, total); };
    const CopyResult result =
        platform::copyFileNoReplace(from.toStdString(), to.toStdString(), reported,
                                    throwaway ? platform::CopyDurability::Throwaway : platform::CopyDurability::OnDevice);
    if (result.outcome != CopyResult::Outcome::Failed)
        return result.outcome == CopyResult::Outcome::Copied;

    const QString path = QString::fromStdString(result.path);
    const QString why = QString::fromStdString(platform::systemText(result.error));
    switch (result.step) {
    case CopyResult::Step::Read:
        throw Error(QStringLiteral("Không đọc được file: %1: %2").arg(path, why));
    case CopyResult::Step::Write:
        throw Error(QStringLiteral("Không ghi được file: %1: %2").arg(path, why));
    case CopyResult::Step::Flush:
        break;
    }
    throw Error(QStringLiteral("Không ghi được xuống thiết bị: %1: %2").arg(path, why));
}

} // namespace qen
