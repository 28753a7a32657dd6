#include "common/settings.h"

#include "common/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <optional>

namespace qen {

namespace {

const QString kDatabaseSection = QStringLiteral("Database");
const QString kConnectionPasswordKey = QStringLiteral("ConnectionPassword");
const QString kScriptPasswordKey = QStringLiteral("ScriptPassword");

bool blank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Only spaces and tabs go. Any other white space, such as a no-break space, stays part of the
// value.
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The keys the program reads; any other is a typing mistake that would
// otherwise leave a password unset without a word.
bool known(const QString& section, const QString& name)
{
    // Section and key names match in any letter case, here and in find(), so a key accepted by the
    // strict check is also found later.
    return section.compare(kDatabaseSection, Qt::CaseInsensitive) == 0
        && (name.compare(kConnectionPasswordKey, Qt::CaseInsensitive) == 0
            || name.compare(kScriptPasswordKey, Qt::CaseInsensitive) == 0);
}

class Reader {
public:
    // A strict reader also refuses keys the program does not know.
    Reader(const QString& path, bool strict) : path_(path), strict_(strict) {}

    // The value of section/key, or nothing when the file lacks it. Every line
    // is read, the ones after the key too, so one fault anywhere is reported.
    std::optional<QString> find(const QString& section, const QString& key) const
    {
        const QFileInfo info(path_);
        // The tests run from missing to wrong kind to unreadable, so that each case gets its own
        // message; a folder, for instance, exists but is no file.
        if (!info.exists())
            throw Error(QStringLiteral("Không tìm thấy file cài đặt %1").arg(path_));
        if (!info.isFile())
            throw Error(QStringLiteral("%1 không phải là file cài đặt").arg(path_));
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Không có quyền đọc file cài đặt %1").arg(path_));
        QString text = QString::fromUtf8(file.readAll());
        if (text.startsWith(QChar(0xFEFF))) // as Windows editors save UTF-8
            text.remove(0, 1);
        const QStringList lines = text.split(u'\n');

        std::optional<QString> found;
        QString current;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString line = lines.at(i);
            // Splitting at LF leaves the CR of a CR LF line end, which trimBlanks() does not
            // remove. It would make "[Database]" fail the test for its closing bracket and would
            // end up in unquoted values.
            if (line.endsWith(u'\r'))
                line.chop(1);
            line = trimBlanks(line);
            if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
                continue;
            // Counted from 1, with blank and comment lines included, to match what an editor
            // shows.
            const int number = int(i) + 1;
            if (line.startsWith(u'[')) {
                if (!line.endsWith(u']'))
                    fault(number, QStringLiteral("thiếu dấu \"]\" sau tên mục"));
                current = trimBlanks(line.mid(1, line.size() - 2));
                continue;
            }
            // Refuses a line with no "=" (-1) and one with no name before it (0). The first "="
            // divides the line, so a value may hold more of them: "Key=a=b" gives "a=b".
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0)
                fault(number, QStringLiteral("không có dạng Tên=giá trị"));
            const QString name = trimBlanks(line.left(eq));
            // Parsed before the key is compared, so a badly quoted value is reported even when
            // another key was asked for.
            const QString value = parseValue(trimBlanks(line.mid(eq + 1)), number, name);
            // Keys above the first section line have an empty section, so a strict reader refuses
            // them as well.
            if (strict_ && !known(current, name))
                fault(number, QStringLiteral("mục không xác định %1")
                                  .arg(current.isEmpty() ? name : current + u'/' + name));
            // When a key appears twice, the later line wins.
            if (current.compare(section, Qt::CaseInsensitive) == 0 && name.compare(key, Qt::CaseInsensitive) == 0)
                found = value;
        }
        return found;
    }

private:
    [[noreturn]] void fault(int line, const QString& what) const
    {
        throw Error(QStringLiteral("File cài đặt %1, dòng %2: %3").arg(path_).arg(line).arg(what));
    }

    QString parseValue(const QString& text, int line, const QString& name) const
    {
        // An unquoted value may be empty and may hold "#" or quotes further in; only ";" is
        // refused.
        if (!text.startsWith(u'"')) {
            if (text.contains(u';'))
                fault(line, QStringLiteral("giá trị của %1 có dấu \";\" nằm ngoài dấu ngoặc kép, nên bị cắt ở đó. "
                                           "Hãy viết cả giá trị trong dấu ngoặc kép: %1=\"...\"")
                                .arg(name));
            return text;
        }
        QString value;
        for (qsizetype i = 1; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // A backslash is dropped only before a quote or another backslash: a\"b gives a"b,
            // while a\n keeps both characters. Taking the pair together also keeps an escaped
            // quote from ending the value.
            if (c == u'\\' && i + 1 < text.size() && (text.at(i + 1) == u'"' || text.at(i + 1) == u'\\')) {
                value += text.at(++i);
            } else if (c == u'"') {
                // After the closing quote only a comment may follow, so "abc" ; note gives abc.
                const QString rest = trimBlanks(text.mid(i + 1));
                if (!rest.isEmpty() && !rest.startsWith(u';') && !rest.startsWith(u'#'))
                    fault(line, QStringLiteral("giá trị của %1 có chữ sau dấu ngoặc kép đóng").arg(name));
                return value;
            } else {
                value += c;
            }
        }
        // Reached when the text runs out before a closing quote; a value cannot go on to the next
        // line. fault() never returns, so no return is needed after it.
        fault(line, QStringLiteral("giá trị của %1 thiếu dấu ngoặc kép đóng").arg(name));
    }

    QString path_;
    bool strict_;
};

} // namespace

QString Settings::defaultPath()
{
#ifdef _WIN32
    return pathFor(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()),
                   qEnvironmentVariable("ProgramData"));
#else
    return pathFor(QCoreApplication::applicationDirPath());
#endif
}

QString Settings::pathFor(const QString& executableFolder, const QString& machineFolder)
{
    // The machine's file, which an installer keeps across installs, comes
    // first; a folder copied whole carries its own beside the program.
    const QString beside = QDir::toNativeSeparators(executableFolder + QStringLiteral("/qen10lic.ini"));
    if (machineFolder.isEmpty())
        return beside;
    const QString machine = QDir::toNativeSeparators(machineFolder + QStringLiteral("/qen10lic/qen10lic.ini"));
    if (QFileInfo::exists(machine) || !QFileInfo::exists(beside))
        return machine;
    return beside;
}

QString Settings::pathFor(const QString& executableFolder)
{
#ifdef QEN_INSTALL_BINDIR
    // The bin folder is absolute, so a match starts at a folder boundary.
    const QString binFolder = QStringLiteral(QEN_INSTALL_BINDIR);
    // Cutting the bin folder off leaves the root: with /usr/bin as the bin folder, /stage/usr/bin
    // leaves /stage, and /usr/bin leaves an empty text, to which the settings path is added.
    if (executableFolder.endsWith(binFolder))
        return executableFolder.chopped(binFolder.size()) + QStringLiteral(QEN_INSTALL_SETTINGS);
#endif
    return executableFolder + QStringLiteral("/qen10lic.ini");
}

Settings::Settings(QString path) : path_(std::move(path)) {}

QString Settings::connectionPassword() const
{
    return value(kDatabaseSection, kConnectionPasswordKey);
}

QString Settings::scriptPassword() const
{
    return value(kDatabaseSection, kScriptPasswordKey);
}

void Settings::check() const
{
    // Each pass reads the whole file strictly. A missing key already throws inside value(), so
    // only an empty one is left to test here.
    for (const QString& key : {kConnectionPasswordKey, kScriptPasswordKey}) {
        if (value(kDatabaseSection, key, true).isEmpty())
            throw Error(QStringLiteral("File cài đặt %1 để trống mục %2/%3").arg(path_, kDatabaseSection, key));
    }
}

QString Settings::value(const QString& section, const QString& key, bool strict) const
{
    // An empty optional means that the key is absent. A key present with an empty value is
    // returned as an empty text, which only check() refuses.
    const std::optional<QString> v = Reader(path_, strict).find(section, key);
    if (!v)
        throw Error(QStringLiteral("File cài đặt %1 thiếu mục %2/%3").arg(path_, section, key));
    return *v;
}

} // namespace qen
