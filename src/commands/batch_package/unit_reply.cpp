/*
 * Both ends of the line protocol between worker and batch: small builders for the worker's lines,
 * and a reader that turns the bytes back into a state, notes and log lines. The reader gathers
 * bytes until a newline, then judges each line by the state it is in. Done opens the way to
 * another answer through nextAnswer; Failed and Malformed do not.
 */
#include "commands/batch_package/unit_reply.h"

namespace qen {

namespace {

const QByteArray kHello = "qen10lic-unit-worker 1";
const QByteArray kAlive = "alive";
const QByteArray kDone = "done";
// The trailing space belongs to the prefix, so a bare "failed" matches nothing and is malformed.
const QByteArray kFailed = "failed ";
const QByteArray kNote = "note ";
const QByteArray kLog = "log ";

// Far above any real line (an engine error percent-encoded); a worker writing
// more is not one of ours.
constexpr qsizetype kMaxLine = 64 * 1024;

} // namespace

namespace unit_reply {

QByteArray hello()
{
    return kHello + '\n';
}

QByteArray alive()
{
    return kAlive + '\n';
}

QByteArray done()
{
    return kDone + '\n';
}

// Percent-encoding keeps the text on one line: a newline becomes %0A, while spaces stay readable.
QByteArray failed(const QString& why)
{
    return kFailed + why.toUtf8().toPercentEncoding(" ") + '\n';
}

// The key is written as it is, so it must be made of lowercase letters and hyphens, like
// "copy-bytes", or the reader refuses the line.
QByteArray note(const QByteArray& key, const QString& value)
{
    return kNote + key + ' ' + value.toUtf8().toPercentEncoding(" ") + '\n';
}

QByteArray log(const QString& line)
{
    return kLog + line.toUtf8().toPercentEncoding(" ") + '\n';
}

} // namespace unit_reply

// The bytes may be split anywhere: "do" waits in pending_ until "ne" and the newline arrive.
bool UnitReplyReader::feed(const char* data, qsizetype size)
{
    if (state_ == State::Malformed)
        return false;
    pending_.append(data, size);
    for (qsizetype nl = pending_.indexOf('\n'); nl >= 0 && state_ != State::Malformed; nl = pending_.indexOf('\n')) {
        const QByteArray text = pending_.left(nl);
        pending_.remove(0, nl + 1);
        line(text);
    }
    // Bounds what is held while a newline is awaited. lines_ counts finished lines, hence the one
    // added for the number.
    if (state_ != State::Malformed && pending_.size() > kMaxLine)
        malformed(QStringLiteral("dòng %1 quá dài").arg(lines_ + 1));
    return state_ != State::Malformed;
}

void UnitReplyReader::end()
{
    ended_ = true;
    // A "done" without its newline is a cut line too, not a success.
    if (state_ != State::Malformed && !pending_.isEmpty())
        malformed(QStringLiteral("dòng cuối bị cắt"));
}

// The greeting stays accepted, so a second one would be malformed, and line numbers run on across
// answers.
bool UnitReplyReader::nextAnswer()
{
    if (state_ != State::Done || ended_)
        return false;
    state_ = State::Working;
    notes_.clear();
    return true;
}

void UnitReplyReader::line(const QByteArray& text)
{
    ++lines_;
    if (state_ != State::Working) {
        malformed(QStringLiteral("còn dòng sau dòng kết quả"));
        return;
    }
    if (!greeted_) {
        if (text != kHello) {
            malformed(QStringLiteral("dòng đầu không phải của tiến trình làm đơn vị"));
            return;
        }
        greeted_ = true;
        return;
    }
    if (text == kAlive)
        return;
    if (text.startsWith(kNote)) {
        const QByteArray rest = text.mid(kNote.size());
        // Only the first space separates, so a value may hold more. With no space, or one in
        // front, the key is empty and the line is refused.
        const qsizetype space = rest.indexOf(' ');
        const QByteArray key = space > 0 ? rest.left(space) : QByteArray();
        bool plain = !key.isEmpty();
        for (char c : key)
            plain = plain && ((c >= 'a' && c <= 'z') || c == '-');
        if (!plain) {
            malformed(QStringLiteral("dòng %1 không đúng dạng").arg(lines_));
            return;
        }
        notes_[key] = QString::fromUtf8(QByteArray::fromPercentEncoding(rest.mid(space + 1)));
        return;
    }
    if (text.startsWith(kLog)) {
        if (onLog_)
            onLog_(QString::fromUtf8(QByteArray::fromPercentEncoding(text.mid(kLog.size()))));
        return;
    }
    if (text == kDone) {
        state_ = State::Done;
        return;
    }
    if (text.startsWith(kFailed)) {
        state_ = State::Failed;
        why_ = QString::fromUtf8(QByteArray::fromPercentEncoding(text.mid(kFailed.size())));
        if (why_.isEmpty())
            why_ = QStringLiteral("không rõ lý do");
        return;
    }
    malformed(QStringLiteral("dòng %1 không đúng dạng").arg(lines_));
}

// Replaces an outcome already read: one more line after "done" turns Done into Malformed.
void UnitReplyReader::malformed(const QString& why)
{
    state_ = State::Malformed;
    why_ = why;
}

} // namespace qen
