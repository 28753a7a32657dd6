#include "shell/busy_work.h"

#include "platform/taskbar_button.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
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

BusyWork::BusyWork(QWidget* window, const std::vector<QWidget*>& controls, QAbstractScrollArea* readable,
                   platform::TaskbarButton* button)
    : window_(window), readable_(readable), button_(button)
{
    if (button_) {
        button_->working();
        showProgress_.setInterval(250);
        connect(&showProgress_, &QTimer::timeout, this, &BusyWork::showProgress);
        showProgress_.start();
    }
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
    if (button_)
        button_->clear();
}

void BusyWork::showProgress()
{
    button_->show(progress_.done.load(std::memory_order_relaxed), progress_.total.load(std::memory_order_relaxed));
}

bool BusyWork::eventFilter(QObject* watched, QEvent* event)
{
    if (!isOperatorInput(event->type()) || !window_)
        return false;
    // Only the busy window is out of reach; a box on top of it works.
    if (windowOf(watched) != window_)
        return false;
    if (event->type() == QEvent::Wheel && readable_ && watched->isWidgetType() &&
        (watched == readable_ || readable_->isAncestorOf(static_cast<QWidget*>(watched))))
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape)
            stop_.store(true, std::memory_order_relaxed);
        else
            scrollReadable(*key);
    }
    return true;
}

bool BusyWork::scrollReadable(const QKeyEvent& key)
{
    if (!readable_)
        return false;
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    if (mods == Qt::NoModifier) {
        switch (key.key()) {
        case Qt::Key_Up: action = QAbstractSlider::SliderSingleStepSub; break;
        case Qt::Key_Down: action = QAbstractSlider::SliderSingleStepAdd; break;
        case Qt::Key_PageUp: action = QAbstractSlider::SliderPageStepSub; break;
        case Qt::Key_PageDown: action = QAbstractSlider::SliderPageStepAdd; break;
        default: break;
        }
    } else if (mods == Qt::ControlModifier) {
        if (key.key() == Qt::Key_Home)
            action = QAbstractSlider::SliderToMinimum;
        else if (key.key() == Qt::Key_End)
            action = QAbstractSlider::SliderToMaximum;
    }
    if (action == QAbstractSlider::SliderNoAction)
        return false;
    readable_->verticalScrollBar()->triggerAction(action);
    return true;
}

} // namespace qen
