#pragma once

#include <QString>

namespace qen {

// A folder text trimmed by the result path rule (trimFolderText) as the
// folder it names: empty is the root folder, made absolute against the
// current folder, with ".." and symbolic links resolved as the file system
// resolves them. Parts that do not exist yet are taken as written. On Windows
// a drive ("D:/") or a share ("//server/share/") is the root that ".." never
// leaves, and either separator may be written.
QString resolvedFolder(const QString& trimmedText);

// Two resolved folders are one when their texts are equal; on Windows without
// regard to case, as Windows names files ("D:/QEN10" and "d:/qen10").
bool sameResolvedFolder(const QString& a, const QString& b);

// True when both paths exist and are one file (a link, or a hard link).
bool sameFile(const QString& a, const QString& b);

} // namespace qen
