#pragma once

#include "data/unit_row.h"
#include "data/unit_search.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qen {

// Every row of the unit list, in list order, and the ones that pass the
// search text ("shown"), counted by their position among the shown rows. A
// row keeps its address while it is in the list.
//
// The shown rows are chosen again only when the search text changes: a row
// inserted or changed meanwhile stays shown until then. They are chosen by
// UnitSearch, which keeps every row's texts folded for it.
class UnitRowList {
public:
    using Rows = UnitRows;

    // Replaces every row; the search text stays.
    void assign(Rows rows);
    void assign(const std::vector<UnitRow>& rows); // copies of them
    void clear();
    // Hands every row over in a list of its own (to be freed elsewhere); this
    // one is left empty, its search text kept.
    UnitRowList takeAll();

    size_t storedCount() const { return all_.size(); }
    size_t shownCount() const { return shown_.size(); }
    const UnitRow& stored(size_t at) const { return *all_[at]; }
    const UnitRow& shown(size_t at) const { return *all_[shown_[at]]; }
    // Position among the shown rows; -1 when hidden or not in the list.
    int shownIndexOf(const UnitRow& row) const;

    // A new row, shown at position `at` (at most shownCount()): in list order
    // it goes before the row shown there, or after the last row.
    void insertShown(size_t at, const UnitRow& row);
    void replaceShown(size_t at, const UnitRow& row);
    // Takes out the shown rows flagged in `gone` (one flag per shown row) and
    // hands them back, so that the caller chooses where they are freed.
    [[nodiscard]] Rows eraseShown(const std::vector<char>& gone);

    const QString& filterText() const { return filter_; }
    // Chooses the shown rows for `text`; returns where `keep` now shows, 0
    // when it is hidden or null.
    int setFilterText(const QString& text, const UnitRow* keep = nullptr);

private:
    void chooseShown();

    Rows all_;
    std::vector<uint32_t> shown_; // positions in all_, ascending
    QString filter_;
    UnitSearch search_;           // row by row as all_
};

} // namespace qen
