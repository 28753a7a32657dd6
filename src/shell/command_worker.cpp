#include "shell/command_worker.h"

#include "bridge/ibescript_component.h"
#include "scripts/package_scripts.h"

namespace qen {

CommandWorker::CommandWorker(LogSink& scriptLog, QObject* parent) : QObject(parent)
{
    thread_.setObjectName(QStringLiteral("qen10lic-work"));
    thread_.start();
    // No parent: Qt does not move an object that has one to another thread.
    onThread_ = new QObject;
    onThread_->moveToThread(&thread_);
    // Carries a failure over to the calling thread, since an exception must not unwind through the
    // worker's event loop.
    std::exception_ptr failed;
    QMetaObject::invokeMethod(
        onThread_,
        [&] {
            try {
                bridge_ = std::make_unique<TIBEScriptComponent>(nullptr);
                scripts_ = std::make_unique<PackageScripts>(*bridge_, scriptLog, std::function<void()>());
            } catch (...) {
                failed = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failed) {
        // The destructor does not run when the constructor throws, so the thread is ended here;
        // destroying a QThread that still runs aborts the program.
        QMetaObject::invokeMethod(onThread_, [this] { delete onThread_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        std::rethrow_exception(failed);
    }
}

CommandWorker::~CommandWorker()
{
    // Queued behind a job under way, so it waits for it.
    QMetaObject::invokeMethod(
        onThread_,
        [this] {
            // The scripts were built on the bridge, so they go first.
            scripts_.reset();
            bridge_.reset();
            delete onThread_;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void CommandWorker::start(Job job, std::function<void(const End&)> done)
{
    running_ = true;
    QMetaObject::invokeMethod(
        onThread_,
        [this, job = std::move(job), done = std::move(done)]() mutable {
            End end;
            try {
                end.outcome = job();
            } catch (...) {
                end.error = std::current_exception();
            }
            // Queued after the job's log lines: the window sees them first.
            QMetaObject::invokeMethod(
                this,
                [this, end = std::move(end), done = std::move(done)] {
                    // Cleared before the callback, so that done may start the next job.
                    running_ = false;
                    done(end);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

} // namespace qen
