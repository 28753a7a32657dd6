#pragma once

#include <QString>

namespace qen {

// The platform's folder separator as the result path rule applies it.
#ifdef _WIN32
inline constexpr QChar kPathSeparator = u'\\';
#else
inline constexpr QChar kPathSeparator = u'/';
#endif

// Spaces and control characters removed at both ends.
QString trimFolderText(const QString& folderText);

// Trimmed folder text, a separator unless it already ends in one, then the file name.
// An empty folder gives the separator followed by the file name.
QString resultPath(const QString& folderText, const QString& fileName);

// The same for a folder text trimmed already (SourceFolder, ResultFolder).
QString appendFileName(const QString& trimmedFolder, const QString& fileName);

inline const QString kDatabaseFileName = QStringLiteral("ZAVEZO10.E");
inline const QString kBackupFileName = QStringLiteral("ZAVEZO.BK");
inline const QString kPackageFileName = QStringLiteral("QEN10LIC.ZIP");
// What the restore writes beside the working copy, the longest name the
// engine makes in a result folder.
inline const QString kRestoredFileName = kDatabaseFileName + QStringLiteral(".new");
// The package is written and checked under this name and renamed into place
// only when it is sound and on the device: no file named like the package is
// ever anything but a finished one, whenever the run is cut short.
inline const QString kPartialPackageName = kPackageFileName + QStringLiteral(".part");
// Where a replaced old package waits, linked, until a unit of a batch is in place.
inline const QString kOldPackageName = kPackageFileName + QStringLiteral(".cu");
// The name, before six random characters, of the folder the restore goes to
// when the result folder refuses its fchmod (FAT and exFAT).
inline const QString kRestoreAsidePrefix = QStringLiteral("qen10lic-phuc-hoi-");

} // namespace qen
