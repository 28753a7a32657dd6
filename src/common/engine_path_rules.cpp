#include "common/engine_path_rules.h"

#include <QRegularExpression>
#include <QStringList>

namespace qen {

namespace {

const QString kPickLocal = QStringLiteral("Hãy chọn một thư mục trên máy này hoặc trên USB.");

bool isDriveLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool startsWithDrive(const QString& path, qsizetype at = 0)
{
    return path.size() >= at + 2 && isDriveLetter(path.at(at)) && path.at(at + 1) == u':';
}

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

// CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9: devices in every folder, with
// any extension, and with spaces before it.
bool reservedName(const QString& part)
{
    QString base = part.section(u'.', 0, 0);
    while (base.endsWith(u' '))
        base.chop(1);
    base = base.toUpper();
    if (base == QLatin1String("CON") || base == QLatin1String("PRN") || base == QLatin1String("AUX")
        || base == QLatin1String("NUL"))
        return true;
    return base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))
        && base.at(3) >= u'1' && base.at(3) <= u'9';
}

QString shareProblem(const QString& folder)
{
    return QStringLiteral("Thư mục kết quả %1 nằm trên ổ mạng (thư mục dùng chung qua mạng). Bộ máy dữ liệu "
                          "Firebird trong chương trình không mở được file dữ liệu ở đó, nên chưa sao chép gì. %2 "
                          "Thư mục chứa file gốc thì để trên ổ mạng vẫn được.")
        .arg(folder, kPickLocal);
}

QString windowsProblem(const QString& folder, const QString& file)
{
    if (file.size() >= 2 && isSeparator(file.at(0)) && isSeparator(file.at(1))) {
        // "\\?\D:\x" and "\\.\D:\x" name a local drive, yet the engine takes
        // what follows the two separators for a server.
        const bool device = file.size() >= 4 && (file.at(2) == u'?' || file.at(2) == u'.') && isSeparator(file.at(3));
        if (device && startsWithDrive(file, 4)) {
            QString plain = folder.mid(4);
            plain.replace(u'/', u'\\');
            return QStringLiteral("Thư mục kết quả %1 được viết ở dạng \\\\?\\, mà bộ máy dữ liệu Firebird đọc như "
                                  "tên một máy chủ trong mạng, nên chưa sao chép gì. Hãy viết thư mục ở dạng "
                                  "thường: %2")
                .arg(folder, plain);
        }
        return shareProblem(folder);
    }

    for (qsizetype i = 0; i < file.size(); ++i) {
        const QChar c = file.at(i);
        const bool badColon = c == u':' && !(i == 1 && startsWithDrive(file));
        if (c.unicode() < 0x20 || badColon || QStringLiteral("<>\"|?*").contains(c)) {
            const QString shown = c.unicode() < 0x20 ? QStringLiteral("mã %1").arg(c.unicode())
                                                     : QStringLiteral("“%1”").arg(c);
            return QStringLiteral("Thư mục kết quả %1 có ký tự %2, mà Windows không nhận trong tên thư mục. "
                                  "Hãy bỏ ký tự đó khỏi tên.")
                .arg(folder, shown);
        }
    }

    const QString rest = startsWithDrive(file) ? file.mid(2) : file;
    for (const QString& part : rest.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            continue;
        if (part.endsWith(u'.') || part.endsWith(u' '))
            return QStringLiteral("Tên “%1” trong thư mục kết quả %2 kết thúc bằng dấu chấm hoặc dấu cách: Windows "
                                  "bỏ dấu đó đi khi tạo thư mục, còn bộ máy dữ liệu thì không, nên hai bên sẽ không "
                                  "gặp nhau ở cùng một file. Hãy bỏ dấu đó khỏi tên.")
                .arg(part, folder);
        if (reservedName(part))
            return QStringLiteral("Tên “%1” trong thư mục kết quả %2 là tên Windows dành cho thiết bị (CON, PRN, AUX, "
                                  "NUL, COM1 đến COM9, LPT1 đến LPT9), không dùng làm tên thư mục được. Hãy chọn "
                                  "tên khác.")
                .arg(part, folder);
    }

    const qsizetype bytes = file.toUtf8().size();
    if (bytes > kEngineMaxPathBytes)
        return QStringLiteral("Đường dẫn của thư mục kết quả %1 quá dài cho bộ máy dữ liệu Firebird: file %2 dài %3 "
                              "byte, mà nó chỉ mở được đường dẫn tối đa %4 byte (chữ có dấu tính 2 đến 3 byte). "
                              "Chưa sao chép gì. Hãy chọn một thư mục có đường dẫn ngắn hơn.")
            .arg(folder, file)
            .arg(bytes)
            .arg(kEngineMaxPathBytes);
    return {};
}

} // namespace

QString enginePathProblem(const QString& folder, const QString& deepestFile, PathStyle style)
{
    if (style == PathStyle::Windows)
        return windowsProblem(folder, deepestFile);
    return {};
}

QString networkFolderProblem(const QString& folder)
{
    return shareProblem(folder);
}

} // namespace qen
