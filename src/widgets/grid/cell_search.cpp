#include "widgets/grid/cell_search.h"

#include <QAbstractItemModel>

namespace qen {

namespace {

bool matches(const QAbstractItemModel& model, const CellSearch& s, int row, int column)
{
    // In NFC, as the search panel compares.
    const QString cell =
        model.index(row, column).data(Qt::DisplayRole).toString().normalized(QString::NormalizationForm_C);
    const QString text = s.text.normalized(QString::NormalizationForm_C);
    const Qt::CaseSensitivity cs = s.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return s.fromStart ? cell.startsWith(text, cs) : cell.contains(text, cs);
}

} // namespace

std::optional<int> findRowStartingWith(const QAbstractItemModel& model, int column, const QString& prefix)
{
    // An empty prefix would match the first row, as each string starts with the empty one; it
    // counts as no match instead. A column of -1, from an invalid current index, ends here too.
    if (prefix.isEmpty() || column < 0 || column >= model.columnCount())
        return std::nullopt;
    const CellSearch s{prefix, {column}, false, true};
    for (int row = 0; row < model.rowCount(); ++row) {
        if (matches(model, s, row, column))
            return row;
    }
    return std::nullopt;
}

std::optional<GridCell> findNextCell(const QAbstractItemModel& model, const CellSearch& search, GridCell from)
{
    const int rows = model.rowCount();
    const auto columns = static_cast<int>(search.columns.size());
    if (search.text.isEmpty() || rows == 0 || columns == 0)
        return std::nullopt;
    // Positions are numbered row-major over the searched columns.
    int start = 0;
    const int col = static_cast<int>(search.columns.indexOf(from.column));
    // With columns {2, 0} and from at row 1, column 2, start is 1 * 2 + 0 = 2, and the first cell
    // tried is position 3: row 1, column 0. A current column that is not searched counts as the
    // last position of its row, so the search goes on in the next row.
    if (from.row >= 0 && from.row < rows)
        start = from.row * columns + (col < 0 ? columns - 1 : col);
    else
        start = rows * columns - 1; // nothing current: begin at the top
    const int total = rows * columns;
    // Steps run from 1 to total, so the starting cell is tried last and each position once.
    for (int step = 1; step <= total; ++step) {
        const int pos = (start + step) % total;
        const int row = pos / columns;
        const int column = search.columns.at(pos % columns);
        if (matches(model, search, row, column))
            return GridCell{row, column};
    }
    return std::nullopt;
}

} // namespace qen
