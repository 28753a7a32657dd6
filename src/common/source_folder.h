#pragma once

#include <QString>

namespace qen {

// The folder holding the master copy, resolved once where a command starts
// and handed down as it is: no layer below reads the folder field's text.
class SourceFolder {
public:
    // Trims the text by the result path rule and resolves it (resolvedFolder).
    explicit SourceFolder(const QString& folderText);

    // The trimmed text, from which every path is built.
    const QString& text() const { return text_; }
    // The folder as the file system resolves it, to compare folders by.
    const QString& resolved() const { return resolved_; }
    // The master "ZAVEZO10.E".
    const QString& master() const { return master_; }

private:
    QString text_;
    QString resolved_;
    QString master_;
};

} // namespace qen
