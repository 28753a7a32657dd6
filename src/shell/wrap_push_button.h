#pragma once

#include <QPushButton>

namespace qen {

// A push button whose caption wraps at word boundaries to fit its width.
class WrapPushButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qen
