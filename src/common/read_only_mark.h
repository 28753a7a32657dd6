#pragma once

#include <QString>

namespace qen {

// A file with no write bit at all is the operator's mark that it stays: a
// package so marked is never replaced, whatever rights the running user has
// ("4. Tạo file" and the batch alike). A missing file carries no mark.
bool markedReadOnly(const QString& path);

} // namespace qen
