#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>

namespace qen {

// What a worker says back on its standard output, in lines:
//   qen10lic-unit-worker 1   first, always
//   alive                    the work goes on (the batch's watch on hangs)
//   note <key> <value>       something the batch may want to know, value percent-encoded
//   log <text>               a line for the operator's log, percent-encoded
//   done                     last: the unit's folder is made and in place
//   failed <text>            last: why not, percent-encoded; nothing left behind
// and nothing after the last line. A worker that has said done may be given
// another job: its answer to that one follows in the same form, without the
// first line; after failed it only ends.
namespace unit_reply {
QByteArray hello();
QByteArray alive();
QByteArray done();
QByteArray failed(const QString& why);
QByteArray note(const QByteArray& key, const QString& value);
QByteArray log(const QString& line);
} // namespace unit_reply

// Reads a worker's answer strictly: only a whole answer in that form is a
// success; a line out of place, an unknown or overlong line, anything after
// the last line, or an end without one, is not.
class UnitReplyReader {
public:
    enum class State { Working, Done, Failed, Malformed };

    // Takes the bytes read so far; returns false once the answer is malformed.
    bool feed(const char* data, qsizetype size);
    // The worker's output has ended; an answer without its last line stays Working.
    void end();
    // Done, and another job has gone to the worker: what it says next is
    // that job's answer. False in any other state.
    bool nextAnswer();

    State state() const { return state_; }
    bool ended() const { return ended_; }
    // Failed: the worker's text; Malformed: what was wrong.
    const QString& why() const { return why_; }
    // The notes, by key; the last one of a key counts.
    const std::map<QByteArray, QString>& notes() const { return notes_; }
    // Gets each log line as it is read; without one, they are dropped.
    void onLogLine(std::function<void(const QString&)> handler) { onLog_ = std::move(handler); }

private:
    void line(const QByteArray& text);
    void malformed(const QString& why);

    State state_ = State::Working;
    bool greeted_ = false;
    bool ended_ = false;
    int lines_ = 0;
    QByteArray pending_;
    QString why_;
    std::map<QByteArray, QString> notes_;
    std::function<void(const QString&)> onLog_;
};

} // namespace qen
