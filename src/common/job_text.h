#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace qen {

// A job handed to a child process of ours on its standard input, in lines:
//   <kind> 1               the first line names the job's kind and form
//   <key> <value>          values percent-encoded, so a path may hold a line break
//   end
// The child is a program of its own and does not trust what it reads: only
// this form passes (see JobTextReader), and each kind's decoder takes its
// fields with the strict readers of JobFields.
struct JobFields {
    QByteArray kind; // the first line without its " 1"
    std::map<QByteArray, QString> values;

    // Removes and returns a field; throws qen::Error when it is missing.
    QString take(const char* key);
    // A whole number written as QString::number writes it ("5", "-5"; not
    // " 5", "+5", "05"), within [min, max].
    std::int64_t takeInteger(const char* key, std::int64_t min, std::int64_t max);
    // Whole numbers as above, separated by commas; empty text is none.
    std::vector<std::int64_t> takeIntegers(const char* key);
    // "0" or "1".
    bool takeFlag(const char* key);
    // Throws qen::Error when a field was not taken: a key this kind does not know.
    void requireAllTaken() const;
};

// The job's text, in the form above.
QByteArray encodeJobText(const QByteArray& kind, const std::vector<std::pair<QByteArray, QString>>& fields);

// The error every job out of form ends in, with what was wrong.
QString badJobText(const QString& why);

// Reads a job as it comes, in linear time and bounded room: bytes are fed as
// read; it is whole once its "end" line has come. Throws qen::Error as soon
// as the text cannot be a job: longer than the limit, anything after "end".
class JobTextReader {
public:
    // Larger than any job of ours: the first copy's list of 100,000 TTs is about 2 MB.
    static constexpr qsizetype kDefaultLimit = qsizetype(16) << 20;

    explicit JobTextReader(qsizetype limit = kDefaultLimit) : limit_(limit) {}
    void feed(const char* data, qsizetype size);
    bool whole() const { return whole_; }
    // Some of a job has come.
    bool started() const { return !text_.isEmpty(); }
    // The job, once whole; throws qen::Error when out of form: an unknown
    // first line, a key twice, a key or value not in form (a bad or trailing
    // "%", characters that need encoding, bytes that are no UTF-8, a NUL).
    JobFields fields() const;

private:
    qsizetype limit_;
    QByteArray text_;
    qsizetype lineStart_ = 0; // of the line not yet ended
    qsizetype searched_ = 0;  // no line break before this but those seen
    bool whole_ = false;
};

// The same for a text read whole (tests, a job kept in memory).
JobFields parseJobText(const QByteArray& text);

} // namespace qen
