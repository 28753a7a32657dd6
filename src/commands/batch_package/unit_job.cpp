/*
 * Writes a job as text and reads it back under strict checks. The two directions share the key
 * names, the first line and the end line, so a field added to one must be added to the other in
 * the same change. The decoder gathers the lines into a map, then takes the keys it knows out of
 * it; what stays behind is unknown and refused. holdsWholeUnitJob looks for the end line and
 * checks nothing else.
 */
#include "unit_job.h"

#include "errors.h"

#include <QList>
#include <QStringList>

#include <map>

namespace qen {

namespace {

const QByteArray kFirstLine = "qen10lic-unit-job 1";
const QByteArray kEndLine = "end";

QString badJob(const QString& why)
{
    return QStringLiteral("Việc giao cho tiến trình con không đúng dạng: %1").arg(why);
}

} // namespace

QByteArray encodeUnitJob(const UnitJob& job)
{
    QByteArray out = kFirstLine + '\n';
    const auto field = [&out](const char* key, const QString& value) {
        out += key;
        out += ' ';
        // Percent-encoding leaves no space or line break in a value: "/a b" goes out as
        // "%2Fa%20b", so the first space of a line ends its key.
        out += value.toUtf8().toPercentEncoding();
        out += '\n';
    };
    field("tt", QString::number(job.tt));
    field("source", job.sourceFolder);
    field("master", job.masterFolder);
    field("staging", job.stagingFolder);
    field("unit", job.unitFolder);
    field("connection-password", job.connectionPassword);
    field("script-password", job.scriptPassword);
    field("zip-threads", QString::number(job.zipThreads));
    QStringList group;
    for (std::int64_t tt : job.group)
        group << QString::number(tt);
    field("group", group.join(u','));
    field("first-copy", job.firstCopy ? QStringLiteral("1") : QStringLiteral("0"));
    out += kEndLine + '\n';
    return out;
}

bool holdsWholeUnitJob(const QByteArray& text)
{
    // The line break before "end" is part of the match, so a value that is the word itself, as in
    // "unit end", does not stop the reading early.
    return text.startsWith(kEndLine + '\n') || text.contains('\n' + kEndLine + '\n');
}

UnitJob decodeUnitJob(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || lines.front() != kFirstLine)
        throw Error(badJob(QStringLiteral("thiếu dòng đầu")));
    std::map<QByteArray, QString> values;
    qsizetype i = 1;
    for (; i < lines.size() && lines[i] != kEndLine; ++i) {
        const QByteArray& line = lines[i];
        const qsizetype space = line.indexOf(' ');
        // Refuses a line with no space (-1) and one with an empty key (0); an empty value, as in
        // "group ", passes.
        if (space <= 0)
            throw Error(badJob(QStringLiteral("dòng %1").arg(i + 1)));
        const QByteArray key = line.left(space);
        if (!values.emplace(key, QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(space + 1)))).second)
            throw Error(badJob(QStringLiteral("mục %1 hai lần").arg(QString::fromLatin1(key))));
    }
    // Only the empty rest after the last line break may follow "end".
    if (i >= lines.size() || i + 2 != lines.size() || !lines.back().isEmpty())
        throw Error(badJob(QStringLiteral("thiếu dòng cuối")));

    // Removes the key it returns, which is what lets the check for unknown keys below look at the
    // leftovers alone.
    const auto take = [&values](const char* key) {
        const auto it = values.find(key);
        if (it == values.end())
            throw Error(badJob(QStringLiteral("thiếu mục %1").arg(QString::fromLatin1(key))));
        QString value = it->second;
        values.erase(it);
        return value;
    };
    UnitJob job;
    bool ok = false;
    job.tt = take("tt").toLongLong(&ok);
    if (!ok)
        throw Error(badJob(QStringLiteral("TT")));
    job.sourceFolder = take("source");
    job.masterFolder = take("master");
    job.stagingFolder = take("staging");
    job.unitFolder = take("unit");
    job.connectionPassword = take("connection-password");
    job.scriptPassword = take("script-password");
    job.zipThreads = take("zip-threads").toUInt(&ok);
    if (!ok || job.zipThreads == 0)
        throw Error(badJob(QStringLiteral("số luồng nén")));
    const QString first = take("first-copy");
    if (first != QStringLiteral("0") && first != QStringLiteral("1"))
        throw Error(badJob(QStringLiteral("bản sao đầu")));
    job.firstCopy = first == QStringLiteral("1");
    const QString group = take("group");
    // An empty group arrives as an empty value; without SkipEmptyParts it would split into one
    // empty part, which is no number, and a single unit's job would be refused.
    for (const QString& tt : group.split(u',', Qt::SkipEmptyParts)) {
        job.group.push_back(tt.toLongLong(&ok));
        if (!ok)
            throw Error(badJob(QStringLiteral("TT trong nhóm")));
    }
    if (!values.empty())
        throw Error(badJob(QStringLiteral("mục lạ %1").arg(QString::fromLatin1(values.begin()->first))));
    // A group copy stays in staging, so only a job without a group must name a unit folder.
    if (job.stagingFolder.isEmpty() || (job.group.empty() && job.unitFolder.isEmpty()))
        throw Error(badJob(QStringLiteral("thiếu thư mục")));
    return job;
}

} // namespace qen
