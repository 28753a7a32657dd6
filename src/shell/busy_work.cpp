#include "shell/busy_work.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace qen {

namespace {

bool isOperatorInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The window a widget, or a shortcut or action held by one, belongs to.
QWidget* windowOf(QObject* o)
{
    for (; o; o = o->parent()) {
        if (o->isWidgetType())
            return static_cast<QWidget*>(o)->window();
    }
    return nullptr;
}

} // namespace

BusyWork::BusyWork(QWidget* window, const std::vector<QWidget*>& controls) : window_(window)
{
    for (QWidget* w : controls) {
        if (w && w->isEnabled()) {
            w->setEnabled(false);
            disabled_.emplace_back(w);
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

BusyWork::~BusyWork()
{
    // What the operator did during the work is dropped here, not replayed
    // on the controls once they are back (a nested event loop, with the
    // filter still on).
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    for (const QPointer<QWidget>& w : disabled_) {
        if (w)
            w->setEnabled(true);
    }
    QApplication::restoreOverrideCursor();
}

bool BusyWork::eventFilter(QObject* watched, QEvent* event)
{
    if (!isOperatorInput(event->type()) || !window_)
        return false;
    // Only the busy window is out of reach; a box on top of it works.
    if (windowOf(watched) != window_)
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        stop_.store(true, std::memory_order_relaxed);
    return true;
}

} // namespace qen
