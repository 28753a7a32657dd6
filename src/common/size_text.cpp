#include "common/size_text.h"

#include <QLocale>

namespace qen {

QString sizeText(std::int64_t bytes)
{
    const QLocale vi(QLocale::Vietnamese);
    const double b = static_cast<double>(bytes);
    if (b >= 1e9)
        return QStringLiteral("%1 GB").arg(vi.toString(b / 1e9, 'f', 1));
    if (b >= 1e6)
        return QStringLiteral("%1 MB").arg(vi.toString(b / 1e6, 'f', 1));
    if (b >= 1e3)
        return QStringLiteral("%1 KB").arg(vi.toString(b / 1e3, 'f', 1));
    return QStringLiteral("%1 byte").arg(bytes);
}

} // namespace qen
