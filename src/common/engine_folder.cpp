#include "common/engine_folder.h"

#include "common/engine_path_rules.h"
#include "common/errors.h"
#include "common/result_folder.h"
#include "common/result_path.h"
#include "platform/volume_kind.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace qen {

namespace {

QString gibibytes(std::int64_t bytes)
{
    return QLocale(QLocale::Vietnamese).toString(static_cast<double>(bytes) / (1024.0 * 1024 * 1024), 'f', 1);
}

} // namespace

void requireEngineFolder(const ResultFolder& result, const QString& subfolder, std::int64_t copyBytes)
{
    const QString shown = QDir::toNativeSeparators(result.text());
    // A share or a "\\?\" form is kept as it was typed: a cleaned path would hide it.
    QString folder = shown;
    if (!shown.startsWith(QStringLiteral("\\\\")) && !shown.startsWith(QStringLiteral("//")))
        folder = QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(result.text())));
    QString file = folder;
    if (!file.endsWith(u'/') && !file.endsWith(u'\\'))
        file += QDir::separator();
    if (!subfolder.isEmpty())
        file += QDir::toNativeSeparators(subfolder) + QDir::separator();
    file += kRestoredFileName;
    if (const QString problem = enginePathProblem(shown, file, kNativePathStyle); !problem.isEmpty())
        throw Error(problem);

    platform::VolumeKind kind;
    if (platform::volumeKind(folder.toStdString(), kind))
        return; // the folder's own making will say what is wrong with it
    if (kind.remote)
        throw Error(networkFolderProblem(shown));
    if (kind.fat && copyBytes > kFatMaxFileBytes)
        throw Error(QStringLiteral("File gốc dài %1 GiB, mà thư mục kết quả %2 nằm trên một ổ FAT32, nơi mỗi file "
                                   "phải nhỏ hơn 4 GiB; chưa sao chép gì. Hãy chọn một thư mục trên ổ NTFS hoặc "
                                   "exFAT (USB định dạng lại bằng exFAT cũng được).")
                        .arg(gibibytes(copyBytes), shown));
}

} // namespace qen
