#include "common/result_path.h"

namespace qen {

QString trimFolderText(const QString& folderText)
{
    // Code points up to the space: the space itself and every control character.
    qsizetype begin = 0;
    qsizetype end = folderText.size();
    while (begin < end && folderText.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && folderText.at(end - 1).unicode() <= u' ')
        --end;
    return folderText.mid(begin, end - begin);
}

QString resultPath(const QString& folderText, const QString& fileName)
{
    return appendFileName(trimFolderText(folderText), fileName);
}

QString appendFileName(const QString& trimmedFolder, const QString& fileName)
{
    if (trimmedFolder.endsWith(kPathSeparator))
        return trimmedFolder + fileName;
    return trimmedFolder + kPathSeparator + fileName;
}

} // namespace qen
