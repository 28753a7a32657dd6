/*
 * Draws the header cells and, in the vertical header, the state marker beside the current row's
 * number. setIndicator stores row and marker and asks for a repaint; paintSection then compares
 * each section with the stored row and calls paintMarker for the one that matches.
 * sectionSizeFromContents and paintSection share markerWidth, so the reserved room and the drawn
 * marker agree.
 */
#include "widgets/grid/grid_header.h"

#include <QPainter>

#include <algorithm>
#include <QPolygon>
#include <qdrawutil.h>

namespace qen {

namespace {
constexpr int kTextMargin = 3;
// Record numbers up to this many digits fit without the column changing its
// width, so the columns do not move sideways as the search text changes the
// number of rows shown.
constexpr int kRecordNumberDigits = 6;
} // namespace

GridHeader::GridHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent)
{
    setHighlightSections(false);
    // The record numbers choose their rows (GridView); the column titles do nothing.
    setSectionsClickable(orientation == Qt::Vertical);
    setDefaultAlignment(orientation == Qt::Horizontal ? Qt::AlignLeft | Qt::AlignVCenter
                                                      : Qt::AlignRight | Qt::AlignVCenter);
}

void GridHeader::setIndicator(int row, Marker marker)
{
    // Callers may report the same state repeatedly; an unchanged one costs no repaint.
    if (row == indicatorRow_ && marker == marker_)
        return;
    indicatorRow_ = row;
    marker_ = marker;
    viewport()->update();
}

int GridHeader::markerWidth() const
{
    // The marker gets a strip as wide as the font is high, so it grows with the font; column
    // titles have none.
    return orientation() == Qt::Vertical ? fontMetrics().height() : 0;
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (orientation() == Qt::Vertical) {
        // Room for the widest record number this header can show, and the marker.
        const int digits = std::max<int>(kRecordNumberDigits, QString::number(qMax(count(), 1)).size());
        // Measured with zeros as sample digits: 42 rows still reserve six digits, 1,000,000 rows
        // need seven. With a font height of 16 and digits 7 wide, six digits give 16 + 42 + 9 + 2
        // = 69 pixels.
        const int text = fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0')));
        size.setWidth(markerWidth() + text + 3 * kTextMargin + 2);
    }
    return size;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    const QPalette& pal = palette();
    painter->fillRect(rect, pal.button());
    qDrawShadePanel(painter, rect, pal, false, 1);

    const QString text = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                                 : QString();
    QRect textRect = rect.adjusted(kTextMargin, 1, -kTextMargin, -1);
    if (orientation() == Qt::Vertical && logicalIndex == indicatorRow_ && marker_ != Marker::None) {
        // The marker stands at the left edge while the record number is right-aligned, so the two
        // stay apart in the width reserved above.
        QRect markerArea(rect.left() + 2, rect.top(), markerWidth(), rect.height());
        paintMarker(painter, markerArea);
    }
    painter->setPen(pal.color(QPalette::ButtonText));
    painter->setFont(font());
    painter->drawText(textRect, static_cast<int>(defaultAlignment()) | Qt::TextSingleLine,
                      fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

void GridHeader::paintMarker(QPainter* painter, const QRect& area) const
{
    const QColor ink = palette().color(QPalette::ButtonText);
    const QPoint c = area.center();
    // Half the marker's height: a row 20 high gives 5, and a very low row still gets 3.
    const int h = qMax(3, area.height() / 4);
    painter->setRenderHint(QPainter::Antialiasing, true);
    switch (marker_) {
    case Marker::Browse: {
        // With h = 5 the arrow reaches from 2 left of the centre to 3 right of it, and 5 above and
        // below.
        QPolygon arrow;
        arrow << QPoint(c.x() - h / 2, c.y() - h) << QPoint(c.x() + h / 2 + 1, c.y())
              << QPoint(c.x() - h / 2, c.y() + h);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ink);
        painter->drawPolygon(arrow);
        break;
    }
    case Marker::Edit:
        painter->setPen(QPen(ink, 1));
        // The I-beam is a stem with a bar 2 pixels to each side at both ends.
        painter->drawLine(c.x(), c.y() - h, c.x(), c.y() + h);
        painter->drawLine(c.x() - 2, c.y() - h, c.x() + 2, c.y() - h);
        painter->drawLine(c.x() - 2, c.y() + h, c.x() + 2, c.y() + h);
        break;
    case Marker::Insert:
        painter->setPen(ink);
        painter->drawText(area, Qt::AlignCenter, QStringLiteral("*"));
        break;
    case Marker::None:
        break;
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
}

} // namespace qen
