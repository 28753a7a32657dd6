/*
 * Makes sample databases with a separate tool and reads them back through a new Session or isql,
 * so tests can compare the file with what the grid shows.
 */
#include "grid_fixture.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtDebug>

namespace qen::test {

bool makeSampleDb(const QString& path, int units, int seed)
{
    QProcess p;
    p.start(QStringLiteral(QEN_MAKE_SAMPLE_DB), {QStringLiteral("--out"), path, QStringLiteral("--units"),
                                                 QString::number(units), QStringLiteral("--blob-bytes"),
                                                 QStringLiteral("200"), QStringLiteral("--seed"),
                                                 QString::number(seed)});
    // waitForFinished is also false when the tool could not be started.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning() << "make_sample_db failed:" << p.readAllStandardError();
        return false;
    }
    return QFileInfo::exists(path);
}

// Searches the rows the dataset shows now, so one hidden by the filter gives -1 too.
int Session::rowOf(qint64 tt) const
{
    for (int r = 0; r < qdmdv.rowCount(); ++r) {
        if (qdmdv.value(r, TUnitDataSet::TT).toLongLong() == tt)
            return r;
    }
    return -1;
}

QMap<qint64, QString> storedNames(const QString& path)
{
    // A connection and transaction of its own, so it sees only what was committed.
    Session s(path);
    s.open();
    QMap<qint64, QString> out;
    for (int r = 0; r < s.qdmdv.rowCount(); ++r)
        out.insert(s.qdmdv.value(r, TUnitDataSet::TT).toLongLong(), s.qdmdv.displayText(r, TUnitDataSet::TEN_CQ1));
    return out;
}

QString runIsql(const QString& path, const QString& input)
{
    QString isql = QProcessEnvironment::systemEnvironment().value(QStringLiteral("ISQL"));
    if (isql.isEmpty())
        isql = QStringLiteral("isql-fb");
    QProcess p;
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("SYSDBA"), QStringLiteral("-ch"),
                   QStringLiteral("UTF8"), path});
    // The failure comes back as text, so it shows up in the caller's message.
    if (!p.waitForStarted(10000))
        return QStringLiteral("<isql-fb did not start>");
    p.write(input.toUtf8());
    // End of input makes isql quit; otherwise the wait would last its full 60 s.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

} // namespace qen::test
