#include "common/read_only_mark.h"

#include <QFileInfo>

namespace qen {

bool markedReadOnly(const QString& path)
{
    const QFileInfo info(path);
    return info.exists()
        && !(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

} // namespace qen
