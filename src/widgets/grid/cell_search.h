#pragma once

#include <QList>
#include <QString>

#include <optional>

class QAbstractItemModel;

namespace qen {

struct GridCell {
    int row = -1;
    int column = -1;
    bool operator==(const GridCell&) const = default;
};

// The cell texts are the model's display texts.
struct CellSearch {
    QString text;
    QList<int> columns;      // in the order they are shown; searched left to right
    bool caseSensitive = false;
    bool fromStart = false;  // the cell must start with the text (else anywhere in it)
};

// The first row, from the top, whose cell in `column` starts with `prefix`
// (any letter case): incremental search.
std::optional<int> findRowStartingWith(const QAbstractItemModel& model, int column, const QString& prefix);

// The next matching cell after `from`, row by row, wrapping round once and
// ending with `from` itself; nothing when no cell matches.
std::optional<GridCell> findNextCell(const QAbstractItemModel& model, const CellSearch& search, GridCell from);

} // namespace qen
