/*
 * Keeps two handles open, one on the result folder and one on the scratch folder in it, and
 * reaches what lies below by names relative to a handle. open() has to succeed before
 * makeStaging(); remove() and drop() do nothing while no scratch folder is held. open() and
 * makeStaging() turn a failed platform call into an Error, while remove() and drop() ignore its
 * result. The identity text that makeStaging() returns is read back by identityFromText().
 */
#include "commands/batch_package/batch_scratch.h"

#include "commands/batch_package/unit_job.h"
#include "common/errors.h"
#include "platform/system_error_text.h"

#include <QFile>

namespace qen {

namespace {

std::string native(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

QString systemText(const std::error_code& e)
{
    return QString::fromStdString(platform::systemText(e));
}

} // namespace

// The last wording also covers codes not listed here, such as file_exists from makeStaging().
QString notOurFolderLine(const QString& path, const std::error_code& error)
{
    const QString what = error == std::errc::too_many_symbolic_link_levels ? QStringLiteral("là một liên kết")
        : error == std::errc::not_a_directory                           ? QStringLiteral("không phải thư mục")
        : error == std::errc::permission_denied                         ? QStringLiteral("là thư mục của người khác")
                                                                        : QStringLiteral("đã bị thay bằng thư mục khác");
    return QStringLiteral("%1 %2, không phải thư mục chương trình đã tạo: chương trình không dùng và không xoá gì "
                          "trong đó. Hãy chuyển nó đi rồi chạy lại")
        .arg(path, what);
}

void BatchScratch::open(const QString& resultFolder)
{
    // A second open() first clears the folder held so far, which drop() can do only while result_
    // still leads to its parent.
    drop();
    path_ = resultFolder + u'/' + kScratchFolderName;
    if (const std::error_code e = platform::openFolderAsFound(native(resultFolder), result_))
        throw Error(QStringLiteral("Không mở được thư mục %1: %2").arg(resultFolder, systemText(e)));
    const std::string name = native(kScratchFolderName);
    if (const std::error_code e = platform::removeOwnFolderIn(result_, name)) {
        if (platform::notOwnFolder(e))
            throw Error(notOurFolderLine(path_, e) + QStringLiteral(". Chưa tạo file nào."));
        throw Error(QStringLiteral("Không dọn được thư mục tạm %1: %2").arg(path_, systemText(e)));
    }
    if (const std::error_code e = platform::makeOwnFolderIn(result_, name, scratch_)) {
        // Left invalid, so that drop(), which the destructor calls too, does not act on a folder
        // whose making failed.
        scratch_ = {};
        throw Error(QStringLiteral("Không tạo được thư mục tạm %1: %2").arg(path_, systemText(e)));
    }
}

QString BatchScratch::makeStaging(const QStringList& parts)
{
    const platform::OwnFolder* parent = &scratch_;
    // Two slots are enough, since only the direct parent must stay open. With three parts, the
    // first folder moves to held[0], the second is made in it and moves to held[1], and the third
    // is made in that one and stays in made.
    platform::OwnFolder held[2];
    QString path = path_;
    platform::OwnFolder made;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += u'/' + parts[i];
        const std::string name = native(parts[i]);
        // Each level is cleared and made anew, not just the last, so a call that shares its first
        // part with an earlier call removes that call's folders too.
        std::error_code e = platform::removeOwnFolderIn(*parent, name);
        if (!e)
            e = platform::makeOwnFolderIn(*parent, name, made);
        if (e)
            throw Error(platform::notOwnFolder(e) || e == std::errc::file_exists
                            ? notOurFolderLine(path, e)
                            : QStringLiteral("không tạo được thư mục %1: %2").arg(path, systemText(e)));
        if (i + 1 < parts.size()) {
            held[i % 2] = std::move(made);
            parent = &held[i % 2];
        }
    }
    return identityText(made.identity());
}

void BatchScratch::remove(const QString& name)
{
    if (scratch_.valid())
        platform::removeOwnFolderIn(scratch_, native(name));
}

void BatchScratch::drop()
{
    if (!scratch_.valid())
        return;
    // Emptied through the handle; its name goes only while it leads to it.
    platform::removeHeldFolderIn(result_, scratch_);
    result_ = {};
}

QString BatchScratch::identityText(const platform::FileIdentity& identity)
{
    return QStringLiteral("%1-%2").arg(identity.volume).arg(identity.index);
}

bool BatchScratch::identityFromText(const QString& text, platform::FileIdentity& identity)
{
    const qsizetype dash = text.indexOf(u'-');
    if (dash <= 0 || dash + 1 >= text.size())
        return false;
    // With one dash inside, "5-12" passes; "-12" and "5-" were refused above, and "5-1-2" fails
    // here on its second dash.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (i != dash && !text[i].isDigit())
            return false;
    bool a = false, b = false;
    // A number that does not fit clears its flag, but identity is already written by then: use it
    // only when the result is true.
    identity.volume = text.left(dash).toULongLong(&a);
    identity.index = text.mid(dash + 1).toULongLong(&b);
    return a && b;
}

} // namespace qen
