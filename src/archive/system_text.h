#pragma once

#include <QString>

#include <system_error>

namespace qen {

// The system's own words for an errno value, as shown after a path in our messages.
inline QString systemText(int err)
{
    if (err == 0)
        return QStringLiteral("lỗi không rõ");
    return QString::fromStdString(std::generic_category().message(err));
}

} // namespace qen
