#pragma once

#include "data/unit_row.h"

#include <QString>

namespace qen {

// A field's value as the grid shows it: TT in decimal, names as they are,
// DULIEU "(BLOB)" or empty; null as empty.
QString unitDisplayText(int field, const QVariant& value);

// The search panel's rule: case-insensitive, the text occurring anywhere in
// the display text of TT, TEN_CQ1 or TEN_CQ2, both compared in NFC (some
// keyboards send a Vietnamese letter as its base letter and a combining
// mark). Empty text lets every row pass.
bool unitRowPasses(const UnitRow& row, const QString& filterText);

} // namespace qen
