#include "commands/open/regular_file.h"

#include "platform/file_system.h"

namespace qen {

QString notARegularFile(const QString& path)
{
    switch (platform::pathKind(path.toStdString())) {
    // A missing path gives an empty text too, so the caller has to test existence itself, as
    // OpenJob::check does.
    case platform::PathKind::Missing:
    case platform::PathKind::Regular: return {};
    case platform::PathKind::Folder: return QStringLiteral("là một thư mục");
    case platform::PathKind::Device: return QStringLiteral("là một thiết bị");
    case platform::PathKind::Pipe: return QStringLiteral("là một đường ống (FIFO)");
    case platform::PathKind::Socket: return QStringLiteral("là một socket");
    case platform::PathKind::Other: break;
    }
    return QStringLiteral("không phải là file thường");
}

} // namespace qen
