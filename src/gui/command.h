#pragma once

// Commands the window binds to by name: `Execute()` runs the action, `CanExecute` tells a
// button whether it is enabled. A plain command is always executable; an asynchronous one
// refuses a second start while its previous run has not finished.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace facetry {

class Command : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands belong to a view model")
    Q_PROPERTY(bool CanExecute READ CanExecute NOTIFY CanExecuteChanged)

public:
    explicit Command(std::function<void()> action, QObject* parent = nullptr);

    virtual bool CanExecute() const;
    Q_INVOKABLE virtual void Execute();

signals:
    void CanExecuteChanged();

protected:
    explicit Command(QObject* parent);

private:
    std::function<void()> action_;
};

class AsyncCommand : public Command {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands belong to a view model")

public:
    // `action` starts the work and returns a future that finishes when it is over.
    explicit AsyncCommand(std::function<QFuture<void>()> action, QObject* parent = nullptr);

    bool CanExecute() const override;
    bool IsRunning() const { return running_; }
    void Execute() override;

private:
    void Finish();

    std::function<QFuture<void>()> action_;
    QFutureWatcher<void> watcher_;
    bool running_ = false;
};

}  // namespace facetry
