#pragma once

#include "data/unit_row.h"

#include <vector>

namespace qen {

class UnitRowList;

// Every statement finds its rows by TT alone, so one meant for some rows
// reaches every other row that has one of their TTs. Those other rows of the
// list, shown or hidden; rows without a TT reach none.
std::vector<const UnitRow*> rowsSharingTt(const UnitRowList& list, const std::vector<const UnitRow*>& meant);

// Throw the user's text, before anything changes, when a statement for this
// stored row alone would reach others of the list too.
void refuseUpdateOfSharedTt(const UnitRowList& list, const UnitRow& stored);
void refuseDeleteOfSharedTt(const UnitRowList& list, const UnitRow& stored);

} // namespace qen
