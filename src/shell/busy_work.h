#pragma once

#include "common/work_monitor.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <vector>

class QAbstractScrollArea;
class QKeyEvent;
class QWidget;

namespace qen {

namespace platform {
class TaskbarButton;
}

// The window's side of a long command, for as long as the object lives: the
// given controls are disabled, the cursor shows that the program is busy, and
// the operator's input to the window is dropped, so nothing clicked meanwhile
// is carried out afterwards. The window's event loop runs on as usual (the
// work is on another thread); boxes of other windows work as usual. Esc sets
// the stop flag, which the work reads on its own thread. The one area given
// to read (the log) still scrolls: by the wheel over it, and by the arrow,
// page and Ctrl+Home/End keys wherever the focus is, which do nothing else.
// The window's taskbar button, when given, shows how far the work says it is.
//
// Before the controls come back, the events that arrived during the work are
// run once more while they are still out of reach.
//
// The window's thread only; one at a time.
class BusyWork final : public QObject {
public:
    BusyWork(QWidget* window, const std::vector<QWidget*>& controls, QAbstractScrollArea* readable = nullptr,
             platform::TaskbarButton* button = nullptr);
    ~BusyWork() override;
    BusyWork(const BusyWork&) = delete;
    BusyWork& operator=(const BusyWork&) = delete;

    const std::atomic<bool>& stopFlag() const { return stop_; }
    // Written by the work (StopFlagMonitor), shown on the taskbar button.
    WorkProgress& progress() { return progress_; }
    // As Esc does.
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool scrollReadable(const QKeyEvent& key);
    void showProgress();

    QPointer<QWidget> window_;
    QPointer<QAbstractScrollArea> readable_;
    std::vector<QPointer<QWidget>> disabled_;
    std::atomic<bool> stop_{false};
    WorkProgress progress_;
    platform::TaskbarButton* button_;
    QTimer showProgress_;
};

} // namespace qen
