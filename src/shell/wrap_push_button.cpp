#include "shell/wrap_push_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace qen {

namespace {

constexpr int kTextMargin = 4;
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

} // namespace

QSize WrapPushButton::sizeHint() const
{
    const QSize base = QPushButton::sizeHint();
    // Half the one-line width makes longer captions wrap: a base width of 200 gives 100, and 108
    // with margins. The height of 1000 below only leaves room to measure.
    const int width = qMax(base.width() / 2, 60);
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, width, 1000), kTextFlags, this->text());
    return {width + 2 * kTextMargin, qMax(base.height(), text.height() + 2 * kTextMargin)};
}

void WrapPushButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear(); // the frame and focus from the style, the caption wrapped here
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    area = area.adjusted(kTextMargin / 2, 0, -kTextMargin / 2, 0);
    if (isDown())
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    painter.drawItemText(area, kTextFlags, option.palette, isEnabled(), caption, QPalette::ButtonText);
}

} // namespace qen
