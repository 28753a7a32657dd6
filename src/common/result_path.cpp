#include "result_path.h"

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
    QString folder = trimFolderText(folderText);
    if (!folder.endsWith(kPathSeparator))
        folder += kPathSeparator;
    return folder + fileName;
}

} // namespace qen
