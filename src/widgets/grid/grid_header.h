#pragma once

#include <QHeaderView>

namespace qen {

// Header of the grid drawn as raised three-dimensional fixed cells. The
// vertical one is the row indicator: the record number of each row, and for
// the current row a marker of the dataset's state (arrow when browsing,
// I-beam while editing, star for a new row). A press on a record number, and
// each number the pointer then enters with the button held, is reported as
// sectionPressed / sectionEntered.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    enum class Marker { None, Browse, Edit, Insert };

    explicit GridHeader(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setIndicator(int row, Marker marker);
    int indicatorRow() const { return indicatorRow_; }
    Marker indicatorMarker() const { return marker_; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    int markerWidth() const;
    void paintMarker(QPainter* painter, const QRect& area) const;

    int indicatorRow_ = -1;
    Marker marker_ = Marker::None;
};

} // namespace qen
