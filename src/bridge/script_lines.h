#pragma once

#include <QString>
#include <QStringList>

namespace qen {

// The script as a list of lines. A text given to it is split at every line
// break (CR LF, a lone CR or a lone LF); its text hands each line back
// followed by CR LF, the last one too, as the script engine expects.
class ScriptLines {
public:
    ScriptLines() = default;

    QString text() const;
    void setText(const QString& text);
    void assign(const QString& text) { setText(text); }
    // Lines taken as they are, like append().
    void assign(const QStringList& lines) { lines_ = lines; }

    void append(const QString& line) { lines_.append(line); }
    void clear() { lines_.clear(); }
    qsizetype count() const { return lines_.size(); }
    bool isEmpty() const { return lines_.isEmpty(); }
    const QString& at(qsizetype index) const { return lines_.at(index); }
    const QStringList& lines() const { return lines_; }

private:
    QStringList lines_;
};

} // namespace qen
