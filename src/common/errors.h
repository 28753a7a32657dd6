#pragma once

#include <QString>
#include <exception>
#include <string>

namespace qen {

// A failure whose text is meant for the operator, shown as it stands in the error box.
class Error : public std::exception {
public:
    explicit Error(QString text) : text_(std::move(text)), utf8_(text_.toStdString()) {}
    const QString& text() const noexcept { return text_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString text_;
    std::string utf8_;
};

// Ends a command without any message; the application never shows it.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "silent abort"; }
};

} // namespace qen
