#include "common/job_text.h"

#include "common/errors.h"

#include <QStringDecoder>
#include <QStringList>

#include <limits>

namespace qen {

namespace {

const QByteArray kFormSuffix = " 1";
const QByteArray kEndLine = "end";

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool isName(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isNameChar(c))
            return false;
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// What QByteArray::toPercentEncoding leaves as it is.
bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// Strict percent-decoding, then strict UTF-8; QByteArray::fromPercentEncoding
// would let "%zz" and a trailing "%" through as they stand.
QString decodeValue(QByteArrayView encoded, const QByteArray& key)
{
    const auto bad = [&key](const QString& what) {
        return Error(badJobText(QStringLiteral("mục %1 %2").arg(QString::fromLatin1(key), what)));
    };
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            if (i + 2 >= encoded.size())
                throw bad(QStringLiteral("có dấu % ở cuối"));
            const int h = hexValue(encoded[i + 1]);
            const int l = hexValue(encoded[i + 2]);
            if (h < 0 || l < 0)
                throw bad(QStringLiteral("có mã %-xx sai"));
            const char decoded = static_cast<char>(h * 16 + l);
            if (decoded == '\0')
                throw bad(QStringLiteral("có ký tự NUL"));
            bytes += decoded;
            i += 2;
        } else if (isUnreserved(c)) {
            bytes += c;
        } else {
            throw bad(QStringLiteral("có ký tự chưa mã hóa"));
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        throw bad(QStringLiteral("không phải UTF-8"));
    return text;
}

std::int64_t parseInteger(const QString& text, std::int64_t min, std::int64_t max, bool& ok)
{
    std::int64_t value = text.toLongLong(&ok);
    // The one way of writing it: no sign "+", no blank, no leading zero, no "-0".
    ok = ok && QString::number(value) == text && value >= min && value <= max;
    return ok ? value : 0;
}

} // namespace

QString badJobText(const QString& why)
{
    return QStringLiteral("Việc giao cho tiến trình con không đúng dạng: %1").arg(why);
}

QString JobFields::take(const char* key)
{
    const auto it = values.find(key);
    if (it == values.end())
        throw Error(badJobText(QStringLiteral("thiếu mục %1").arg(QString::fromLatin1(key))));
    QString value = std::move(it->second);
    values.erase(it);
    return value;
}

std::int64_t JobFields::takeInteger(const char* key, std::int64_t min, std::int64_t max)
{
    bool ok = false;
    const std::int64_t value = parseInteger(take(key), min, max, ok);
    if (!ok)
        throw Error(badJobText(QStringLiteral("mục %1 không phải số đúng dạng").arg(QString::fromLatin1(key))));
    return value;
}

std::vector<std::int64_t> JobFields::takeIntegers(const char* key)
{
    const QString text = take(key);
    std::vector<std::int64_t> out;
    if (text.isEmpty())
        return out;
    for (const QString& part : text.split(u',')) {
        bool ok = false;
        out.push_back(parseInteger(part, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max(), ok));
        if (!ok)
            throw Error(badJobText(QStringLiteral("mục %1 có số không đúng dạng").arg(QString::fromLatin1(key))));
    }
    return out;
}

bool JobFields::takeFlag(const char* key)
{
    return takeInteger(key, 0, 1) == 1;
}

void JobFields::requireAllTaken() const
{
    if (!values.empty())
        throw Error(badJobText(QStringLiteral("mục lạ %1").arg(QString::fromLatin1(values.begin()->first))));
}

QByteArray encodeJobText(const QByteArray& kind, const std::vector<std::pair<QByteArray, QString>>& fields)
{
    QByteArray out = kind + kFormSuffix + '\n';
    for (const auto& [key, value] : fields) {
        out += key;
        out += ' ';
        out += value.toUtf8().toPercentEncoding();
        out += '\n';
    }
    out += kEndLine + '\n';
    return out;
}

void JobTextReader::feed(const char* data, qsizetype size)
{
    if (size <= 0)
        return;
    if (whole_)
        throw Error(badJobText(QStringLiteral("có dữ liệu sau dòng cuối")));
    if (size > limit_ - text_.size())
        throw Error(badJobText(QStringLiteral("dài quá %1 byte").arg(limit_)));
    text_.append(data, size);
    // Each byte looked at once: a long line fed in pieces is not searched again.
    for (qsizetype nl = text_.indexOf('\n', searched_); nl >= 0; nl = text_.indexOf('\n', searched_)) {
        const QByteArrayView line = QByteArrayView(text_).sliced(lineStart_, nl - lineStart_);
        lineStart_ = searched_ = nl + 1;
        if (line == kEndLine) {
            if (lineStart_ != text_.size())
                throw Error(badJobText(QStringLiteral("có dữ liệu sau dòng cuối")));
            whole_ = true;
            return;
        }
    }
    searched_ = text_.size();
}

JobFields JobTextReader::fields() const
{
    if (!whole_)
        throw Error(badJobText(QStringLiteral("thiếu dòng cuối")));
    JobFields out;
    qsizetype at = 0;
    bool first = true;
    for (;;) {
        const qsizetype nl = text_.indexOf('\n', at);
        const QByteArrayView line = QByteArrayView(text_).sliced(at, nl - at);
        at = nl + 1;
        if (first) {
            first = false;
            if (!line.endsWith(kFormSuffix) || !isName(line.chopped(kFormSuffix.size())))
                throw Error(badJobText(QStringLiteral("thiếu dòng đầu")));
            out.kind = line.chopped(kFormSuffix.size()).toByteArray();
            continue;
        }
        if (line == kEndLine)
            return out;
        const qsizetype space = line.indexOf(' ');
        if (space <= 0 || !isName(line.first(space)))
            throw Error(badJobText(QStringLiteral("dòng không đúng dạng")));
        const QByteArray key = line.first(space).toByteArray();
        QString value = decodeValue(line.sliced(space + 1), key);
        if (!out.values.emplace(key, std::move(value)).second)
            throw Error(badJobText(QStringLiteral("mục %1 hai lần").arg(QString::fromLatin1(key))));
    }
}

JobFields parseJobText(const QByteArray& text)
{
    JobTextReader reader(std::max<qsizetype>(text.size(), 1));
    reader.feed(text.constData(), text.size());
    return reader.fields();
}

} // namespace qen
