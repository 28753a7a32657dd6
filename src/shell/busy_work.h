#pragma once

#include "work_monitor.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;

namespace qen {

// The window's side of a long command, for as long as the object lives: the
// given controls are disabled, the cursor shows that the program is busy, and
// the operator's input to the window is dropped while pending events are run
// now and then, so the window repaints and nothing clicked meanwhile is carried
// out afterwards. Esc asks the work to stop; boxes of other windows work as
// usual.
//
// The first pulse() runs pending events at once. Before the controls come back, the events that arrived during the work are
// run once more while they are still disabled.
//
// Main thread only; one at a time.
class BusyWork final : public QObject, public WorkMonitor {
public:
    BusyWork(QWidget* window, std::vector<QWidget*> controls);
    ~BusyWork() override;
    BusyWork(const BusyWork&) = delete;
    BusyWork& operator=(const BusyWork&) = delete;

    void pulse() override;
    bool stopRequested() const override { return stop_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runPendingEvents();

    QPointer<QWidget> window_;
    std::vector<QPointer<QWidget>> disabled_;
    QElapsedTimer sincePump_;
    bool stop_ = false;
};

} // namespace qen
