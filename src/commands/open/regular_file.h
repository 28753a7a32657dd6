#pragma once

#include <QString>

namespace qen {

// What a path is when it is there but no regular file ("là một thư mục", "là
// một thiết bị", ...), for a message about a master that cannot be copied;
// empty for a regular file or nothing at all.
QString notARegularFile(const QString& path);

} // namespace qen
