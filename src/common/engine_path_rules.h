#pragma once

#include <QString>

namespace qen {

// Whose rules a path is read by: the Windows build's, or those of POSIX,
// where the engine takes every path the system does.
enum class PathStyle { Posix, Windows };

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// The longest path, in bytes of UTF-8 (the code page the engine's Windows
// file calls get), that the engine opens on Windows: MAX_PATH less its end.
inline constexpr int kEngineMaxPathBytes = 259;

// Why the embedded engine could not open a file at `deepestFile` (absolute,
// with the style's separators), the deepest it makes in the result folder
// `folder` (the folder as the operator gave it, shown in the message); empty
// when nothing in the path stands in its way. Windows: a share or a "\\?\"
// form, which the engine reads as a server's name; a character or a name
// Windows keeps for itself (CON, a trailing dot or space); too long a path.
QString enginePathProblem(const QString& folder, const QString& deepestFile, PathStyle style);

// The same reason for a folder on a drive that Windows reports as remote.
QString networkFolderProblem(const QString& folder);

} // namespace qen
