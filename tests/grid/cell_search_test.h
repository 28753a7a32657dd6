#pragma once

#include <QObject>

// Find and incremental-search rules over a plain model.
class CellSearchTest : public QObject {
    Q_OBJECT
private slots:
    void findNextCell_data();
    void findNextCell();
    void rowStartingWith();
};
