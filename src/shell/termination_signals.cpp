#include "termination_signals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace qen {

namespace {

sigset_t endingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void TerminationSignals::block()
{
    const sigset_t set = endingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    const sigset_t set = endingSignals();
    fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0)
        return; // the signals then keep waiting: no worse than a program that ignores them
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::read);
}

TerminationSignals::~TerminationSignals()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

void TerminationSignals::endWith(QWidget* window)
{
    window_ = window;
    if (asked_)
        QMetaObject::invokeMethod(this, &TerminationSignals::end, Qt::QueuedConnection);
}

void TerminationSignals::read()
{
    signalfd_siginfo info{};
    bool any = false;
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        any = true;
    if (!any || asked_)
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
