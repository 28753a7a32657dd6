#pragma once

#include <QDir>
#include <QString>

namespace qen {

// Where the master copy is looked for until the operator says otherwise.
inline QString defaultSourceFolder()
{
#ifdef _WIN32
    return QStringLiteral("D:\\QEN10");
#else
    return QDir::homePath() + QStringLiteral("/QEN10");
#endif
}

} // namespace qen
