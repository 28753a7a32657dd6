/*
 * Makes Firebird databases for the tests and reads them back by running outside programs as child
 * processes. makeDbWithDdl and unitsDigest both go through runIsql, which feeds a script to the
 * standard input of isql and hands back what it printed. Trouble is recorded as a gtest failure
 * where it happens. An ASSERT_ macro leaves only the function it stands in, so a caller that must
 * not go on wraps the call in ASSERT_NO_FATAL_FAILURE.
 */
#include "sample_db.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

namespace qen::test {

void makeSampleDb(const QString& path, int units, int blobBytes, int seed)
{
    QProcess p;
    p.start(QStringLiteral(QEN_MAKE_SAMPLE_DB),
            {QStringLiteral("--out"), path, QStringLiteral("--units"), QString::number(units),
             QStringLiteral("--blob-bytes"), QString::number(blobBytes), QStringLiteral("--seed"),
             QString::number(seed)});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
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
    // Fifty attempts 100 ms apart wait about five seconds in all. Each attempt is a new process
    // that gets the whole script again, and only the "already opened" message leads to another
    // one.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QProcess p;
        p.start(isql, args);
        EXPECT_TRUE(p.waitForStarted(10000)) << "isql-fb did not start";
        p.write(input.toUtf8());
        // The end of input is what lets isql finish; with the channel open it would wait for more
        // statements until the timeout.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        err = QString::fromUtf8(p.readAllStandardError());
        if (!err.contains(QStringLiteral("Database already opened with engine instance"))) {
            EXPECT_TRUE(err.trimmed().isEmpty()) << err.toStdString();
            return QString::fromUtf8(p.readAllStandardOutput());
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
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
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
