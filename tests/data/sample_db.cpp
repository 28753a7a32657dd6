#include "sample_db.h"

#include "spawned_program.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

namespace qen::test {

void makeSampleDb(const QString& path, int units, int blobBytes, int seed)
{
    const Spawned p = spawnProgram(QStringLiteral(QEN_MAKE_SAMPLE_DB),
                                   {QStringLiteral("--out"), path, QStringLiteral("--units"), QString::number(units),
                                    QStringLiteral("--blob-bytes"), QString::number(blobBytes),
                                    QStringLiteral("--seed"), QString::number(seed)});
    ASSERT_FALSE(p.timedOut);
    ASSERT_EQ(p.exitCode, 0) << p.output.toStdString();
    ASSERT_TRUE(QFileInfo::exists(path));
}

QString runIsql(const QString& path, const QString& input)
{
    QString isql = QProcessEnvironment::systemEnvironment().value(QStringLiteral("ISQL"));
    if (isql.isEmpty())
        isql = QStringLiteral("isql-fb");
    QStringList args{QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("SYSDBA"), QStringLiteral("-ch"),
                     QStringLiteral("UTF8")};
    if (!path.isEmpty())
        args << path;
    // A service run that failed may still hold the file for a moment after it
    // reported the error: the engine's service thread lets go on its own.
    QString err;
    for (int attempt = 0; attempt < 50; ++attempt) {
        SpawnOptions options;
        options.input = input.toUtf8();
        options.mergeErrors = false;
        options.timeoutMs = 60000;
        const Spawned p = spawnProgram(isql, args, options);
        EXPECT_TRUE(p.exitCode >= 0 && !p.timedOut) << "isql-fb did not run: " << p.errors.toStdString();
        err = QString::fromUtf8(p.errors);
        if (!err.contains(QStringLiteral("Database already opened with engine instance"))) {
            EXPECT_TRUE(err.trimmed().isEmpty()) << err.toStdString();
            return QString::fromUtf8(p.output);
        }
        QThread::msleep(100);
    }
    ADD_FAILURE() << err.toStdString();
    return {};
}

void makeDbWithDdl(const QString& path, const QString& ddl)
{
    runIsql(QString(), QStringLiteral("CREATE DATABASE '%1' DEFAULT CHARACTER SET UTF8;\n%2\nCOMMIT;\n")
                           .arg(path, ddl));
    ASSERT_TRUE(QFileInfo::exists(path));
}

QString runTool(const QString& program, const QStringList& arguments, int* exitCode)
{
    const Spawned p = spawnProgram(program, arguments);
    if (exitCode)
        *exitCode = p.exitCode;
    return QString::fromUtf8(p.output);
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

QString unitsDigest(const QString& path)
{
    // The order by TT makes two files comparable, and simplified() folds column padding and line
    // breaks into single spaces, so the digest of one unit can be looked for inside that of a
    // larger file.
    return runIsql(path, QStringLiteral("set heading off;\n"
                                        "select TT, TEN_CQ1, octet_length(DULIEU), hash(DULIEU) from DMDV order by TT;\n"))
        .simplified();
}

} // namespace qen::test
