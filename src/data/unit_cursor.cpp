#include "data/unit_cursor.h"

#include <algorithm>

namespace qen {

bool UnitCursor::moveTo(int row, int count, bool eof, bool bof)
{
    if (count <= 0) {
        row = -1;
        eof = bof = true;
    } else {
        row = std::clamp(row, 0, count - 1);
    }
    eof_ = eof;
    bof_ = bof;
    const bool moved = row != row_;
    row_ = row;
    return moved;
}

bool UnitCursor::next(int count)
{
    if (row_ + 1 < count)
        return moveTo(row_ + 1, count, false, false);
    return moveTo(row_, count, true, count == 0);
}

void UnitCursor::clear()
{
    row_ = -1;
    eof_ = bof_ = true;
}

} // namespace qen
