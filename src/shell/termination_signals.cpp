#include "shell/termination_signals.h"

#include <QApplication>
#include <QTimer>

namespace qen {

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent),
      requests_([this] { QMetaObject::invokeMethod(this, &TerminationSignals::requested, Qt::QueuedConnection); })
{
}

void TerminationSignals::endWith(QWidget* window)
{
    window_ = window;
    if (asked_)
        QMetaObject::invokeMethod(this, &TerminationSignals::end, Qt::QueuedConnection);
}

void TerminationSignals::requested()
{
    if (asked_)
        return;
    asked_ = true;
    end();
    // Boxes the running command shows from now on get the same answer.
    auto* again = new QTimer(this);
    connect(again, &QTimer::timeout, this, &TerminationSignals::end);
    again->start(100);
}

void TerminationSignals::end()
{
    // A box waits for the operator, who may be gone: it is answered as its
    // close button would (OK for a message, Cancel for a question).
    if (QWidget* box = QApplication::activeModalWidget())
        box->close();
    if (window_ && window_->isVisible())
        window_->close(); // deferred by the window while a command runs
}

} // namespace qen
