#pragma once

#include <QString>

namespace qen {

// A folder text as the folder it names: trimmed like the result path rule
// (empty is the root folder), made absolute against the current folder, with
// ".." and symbolic links resolved as the file system resolves them. Parts that
// do not exist yet are taken as written.
QString resolvedFolder(const QString& folderText);

// True when two folder texts name the same folder, also through links or "..".
// The master copy must never be the working copy.
bool sameFolder(const QString& a, const QString& b);

// True when both paths exist and are one file (a link, or a hard link).
bool sameFile(const QString& a, const QString& b);

} // namespace qen
