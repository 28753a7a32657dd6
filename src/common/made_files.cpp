#include "common/made_files.h"

#include "common/errors.h"
#include "common/own_files.h"
#include "common/result_path.h"

#include <QFile>
#include <QFileInfo>

namespace qen {

const QString MadeFilesRecord::kRecordName = QStringLiteral(".qen10lic-dang-tao");

const QStringList& MadeFilesRecord::recordedNames()
{
    static const QStringList names{kBackupFileName, kRestoredFileName, kPartialPackageName};
    return names;
}

MadeFilesRecord::MadeFilesRecord(QString folder, const QStringList& names) : record_(folder + u'/' + kRecordName)
{
    QFile file(record_);
    // A new file of its own: never one put there, nor through a link.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || file.write((names.join(u'\n') + u'\n').toUtf8()) < 0 || !file.flush()) {
        const QString why = file.errorString();
        file.close();
        record_.clear();
        throw Error(QStringLiteral("Không ghi được file: %1: %2").arg(folder + u'/' + kRecordName, why));
    }
}

MadeFilesRecord::~MadeFilesRecord()
{
    if (!record_.isEmpty())
        QFile::remove(record_);
}

QString MadeFilesRecord::removeLeftovers(const QString& folder)
{
    const QString record = folder + u'/' + kRecordName;
    if (QFileInfo(record).isSymLink())
        return {}; // not one of ours: nothing it names is taken for ours
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList names = QString::fromUtf8(file.read(4096)).split(u'\n', Qt::SkipEmptyParts);
    file.close();
    QString failed;
    for (const QString& name : names) {
        if (!recordedNames().contains(name))
            continue;
        // The name itself, a link too, never what it leads to.
        const QString path = folder + u'/' + name;
        if (const std::error_code error = removeOwnFile(path); error && failed.isEmpty())
            failed = QStringLiteral("Không xóa được file %1 còn lại từ lần trước: %2").arg(path, failureWords(error));
    }
    if (failed.isEmpty())
        QFile::remove(record);
    return failed;
}

} // namespace qen
