/*
 * Runs a stored callable for QML and, for asynchronous work, keeps a running flag that is raised
 * before the action is called and dropped in Finish, which is reached through the watcher, after a
 * throw, or directly for a future that is already over.
 */
#include "gui/command.h"

#include <utility>

namespace facetry {

Command::Command(std::function<void()> action, QObject* parent) : QObject(parent), action_(std::move(action)) {}

Command::Command(QObject* parent) : QObject(parent) {}

bool Command::CanExecute() const
{
    return true;
}

void Command::Execute()
{
    if (action_) {
        action_();
    }
}

AsyncCommand::AsyncCommand(std::function<QFuture<void>()> action, QObject* parent)
    : Command(parent), action_(std::move(action))
{
    connect(&watcher_, &QFutureWatcher<void>::finished, this, &AsyncCommand::Finish);
}

bool AsyncCommand::CanExecute() const
{
    return !running_;
}

void AsyncCommand::Execute()
{
    if (running_ || !action_) {
        return;
    }
    running_ = true;
    emit CanExecuteChanged();
    QFuture<void> future;
    try {
        future = action_();
    } catch (...) {
        Finish();
        throw;
    }
    // Ends the run within this call instead of waiting for the watcher's signal.
    if (future.isFinished()) {
        Finish();
        return;
    }
    watcher_.setFuture(future);
}

void AsyncCommand::Finish()
{
    if (!running_) {
        return;
    }
    running_ = false;
    emit CanExecuteChanged();
}

}  // namespace facetry
