#pragma once

#include "data/unit_row.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qen {

// The search text's rule (unitRowPasses: case-insensitive, anywhere in the
// display text of TT, TEN_CQ1 or TEN_CQ2) answered from the rows' display
// texts case-folded once, when a row comes or changes, not on every key. A
// text that contains one answered before (the operator typing on) is looked
// for only among the rows that one matched; the answers for the texts it
// contains are kept, so deleting back answers at once. Folding is Unicode's
// simple case folding code point by code point of the text in NFC, the same
// as the rule's comparison: a letter with a combining mark is its precomposed
// letter, whichever of the two the row or the typed text holds.
//
// Rows are counted by their place in the list, and the owner tells of every
// row that comes, changes or goes; any of that forgets the kept answers.
class UnitSearch {
public:
    // False for a text this cannot answer, which the rule itself must then
    // be asked: one holding the character kept between a row's columns, or a
    // character outside Unicode's first plane (UTF-16 surrogates).
    static bool answers(const QString& text);

    void clear();
    // Room for these rows' texts, made before they come one by one: room
    // that runs short doubles, which for a million rows holds the old and the
    // new room at once, hundreds of MB.
    void reserve(const UnitRows& rows);
    void append(const UnitRow& row);
    void insert(size_t at, const UnitRow& row);
    void replace(size_t at, const UnitRow& row);
    // Drops the rows flagged (one flag per row).
    void erase(const std::vector<char>& drop);
    size_t size() const { return spans_.size(); }

    // The places of the rows that `text` (not empty, answers(text)) passes, ascending.
    const std::vector<uint32_t>& matches(const QString& text);

private:
    struct Span {
        size_t offset = 0;
        uint32_t length = 0;
    };
    struct Answer {
        QString folded;
        std::vector<uint32_t> rows;
    };

    Span fold(const UnitRow& row);
    const Answer* narrowest(const QString& folded) const;
    std::vector<uint32_t> scan(const QString& folded, const std::vector<uint32_t>* among) const;

    std::vector<char16_t> texts_; // every row's folded columns, one after another
    std::vector<Span> spans_;      // each row's part of texts_
    std::vector<Answer> answers_;  // texts the last one asked contains, oldest first
};

} // namespace qen
