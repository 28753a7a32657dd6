#pragma once

#include <QString>

#include <cstdint>

namespace qen {

class ResultFolder;

// Before anything is copied or made: throws qen::Error, with the reason and
// what to do, when the embedded engine could not work in the result folder
// (enginePathProblem, a drive Windows reports as remote), or when a copy of
// `copyBytes` (none: -1) could not be a file there (FAT ends files below
// 4 GiB). The engine's files go into `subfolder` of it (relative, "/" between
// folders; empty: the folder itself). The source folder is read by the
// program alone, and may be anywhere.
void requireEngineFolder(const ResultFolder& result, const QString& subfolder, std::int64_t copyBytes);

// The largest file FAT takes.
inline constexpr std::int64_t kFatMaxFileBytes = 0xFFFFFFFFll;

} // namespace qen
