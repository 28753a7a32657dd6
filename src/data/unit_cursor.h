#pragma once

namespace qen {

// Where the unit list stands among its shown rows: the current row and
// whether the last move ran past either end. Holds no rows; each move is
// told how many there are.
class UnitCursor {
public:
    int row() const { return row_; } // -1 when the list is empty
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }

    // Stands on `row` clamped to the rows there are, with the flags given;
    // with no rows on none (-1), both flags set. True when the row changed.
    bool moveTo(int row, int count, bool eof, bool bof);
    bool first(int count) { return moveTo(0, count, count == 0, true); }
    bool last(int count) { return moveTo(count - 1, count, true, count == 0); }
    // At the last row it stays there and sets eof.
    bool next(int count);
    void clear();

private:
    int row_ = -1;
    bool eof_ = true;
    bool bof_ = true;
};

} // namespace qen
