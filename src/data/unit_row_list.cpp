#include "data/unit_row_list.h"

#include "data/unit_filter.h"

#include <algorithm>
#include <cassert>

namespace qen {

void UnitRowList::assign(Rows rows)
{
    search_.clear();
    search_.reserve(rows);
    for (const std::unique_ptr<UnitRow>& row : rows)
        search_.append(*row);
    all_ = std::move(rows);
    chooseShown();
}

void UnitRowList::assign(const std::vector<UnitRow>& rows)
{
    Rows owned;
    owned.reserve(rows.size());
    for (const UnitRow& row : rows)
        owned.push_back(std::make_unique<UnitRow>(row));
    assign(std::move(owned));
}

void UnitRowList::clear()
{
    all_.clear();
    shown_.clear();
    search_.clear();
}

UnitRowList UnitRowList::takeAll()
{
    UnitRowList taken;
    taken.all_.swap(all_);
    taken.search_ = std::move(search_);
    search_ = UnitSearch();
    shown_.clear();
    return taken;
}

int UnitRowList::shownIndexOf(const UnitRow& row) const
{
    for (size_t i = 0; i < shown_.size(); ++i) {
        if (all_[shown_[i]].get() == &row)
            return static_cast<int>(i);
    }
    return -1;
}

void UnitRowList::insertShown(size_t at, const UnitRow& row)
{
    assert(at <= shown_.size());
    const uint32_t place = at < shown_.size() ? shown_[at] : static_cast<uint32_t>(all_.size());
    all_.insert(all_.begin() + place, std::make_unique<UnitRow>(row));
    search_.insert(place, row);
    for (uint32_t& p : shown_) {
        if (p >= place)
            ++p;
    }
    shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(at), place);
}

void UnitRowList::replaceShown(size_t at, const UnitRow& row)
{
    *all_[shown_[at]] = row;
    search_.replace(shown_[at], row);
}

UnitRowList::Rows UnitRowList::eraseShown(const std::vector<char>& gone)
{
    assert(gone.size() == shown_.size());
    std::vector<char> drop(all_.size(), 0);
    for (size_t i = 0; i < shown_.size(); ++i)
        drop[shown_[i]] = gone[i];
    // Where each kept row lands, for the shown positions below.
    std::vector<uint32_t> moved(all_.size());
    Rows erased;
    erased.reserve(all_.size() - std::count(drop.begin(), drop.end(), char(0)));
    uint32_t kept = 0;
    for (size_t p = 0; p < all_.size(); ++p) {
        moved[p] = kept;
        if (drop[p])
            erased.push_back(std::move(all_[p]));
        else
            all_[kept++] = std::move(all_[p]);
    }
    all_.resize(kept);
    search_.erase(drop);
    size_t shownKept = 0;
    for (size_t i = 0; i < shown_.size(); ++i) {
        if (!gone[i])
            shown_[shownKept++] = moved[shown_[i]];
    }
    shown_.resize(shownKept);
    return erased;
}

int UnitRowList::setFilterText(const QString& text, const UnitRow* keep)
{
    filter_ = text;
    chooseShown();
    return keep ? std::max(shownIndexOf(*keep), 0) : 0;
}

void UnitRowList::chooseShown()
{
    shown_.clear();
    if (filter_.isEmpty()) {
        shown_.resize(all_.size());
        for (uint32_t p = 0; p < shown_.size(); ++p)
            shown_[p] = p;
    } else if (UnitSearch::answers(filter_)) {
        shown_ = search_.matches(filter_);
    } else {
        for (uint32_t p = 0; p < all_.size(); ++p) {
            if (unitRowPasses(*all_[p], filter_))
                shown_.push_back(p);
        }
    }
}

} // namespace qen
