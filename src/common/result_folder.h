#pragma once

#include <QString>

namespace qen {

// The folder a command writes its working copy and package into, resolved
// once where the command starts and handed down as it is: no layer below
// reads the folder field's text.
class ResultFolder {
public:
    // Trims the text by the result path rule and resolves it (resolvedFolder).
    explicit ResultFolder(const QString& folderText);

    // The trimmed text, empty when the field is: the folder to create.
    const QString& text() const { return text_; }
    // The folder as the file system resolves it, to compare folders by.
    const QString& resolved() const { return resolved_; }
    // "ZAVEZO10.E" and "QEN10LIC.ZIP" in it.
    const QString& workingCopy() const { return workingCopy_; }
    const QString& package() const { return package_; }
    // Any other file in it, by the result path rule.
    QString file(const QString& fileName) const;

private:
    QString text_;
    QString resolved_;
    QString workingCopy_;
    QString package_;
};

} // namespace qen
