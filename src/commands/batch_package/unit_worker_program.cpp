#include "commands/batch_package/unit_worker_program.h"

#include "common/errors.h"
#include "vfs/virtual_files.h"

#include <QDir>
#include <QFileInfo>

namespace qen {

namespace {

// The file's name: Windows' programs end in .exe.
#ifdef _WIN32
const QString kWorkerName = QStringLiteral("qen10lic-unit-worker.exe");
#else
const QString kWorkerName = QStringLiteral("qen10lic-unit-worker");
#endif

} // namespace

QString unitWorkerProgram()
{
    const QString folder = executableFolder();
    const QString beside = folder + u'/' + kWorkerName;
    const QString installed = QDir::cleanPath(folder + QStringLiteral("/../lib/qen10lic/") + kWorkerName);
    for (const QString& path : {beside, installed}) {
        const QFileInfo info(path);
        // Both tests are needed: a folder of that name usually has its execute bit set too.
        if (info.isFile() && info.isExecutable())
            return path;
    }
    throw Error(QStringLiteral("Không tìm thấy chương trình %1 (cần ở %2 hoặc %3)").arg(kWorkerName, beside, installed));
}

} // namespace qen
