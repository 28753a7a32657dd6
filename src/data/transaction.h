#pragma once

#include <QObject>

namespace Firebird {
class ITransaction;
}

namespace qen {

class TConnection;

// The transaction `Trans`, bound to one connection. Read committed, no wait.
// Auto-commit: the dataset calls commitRetaining() after each change it sends,
// so no transaction spans a command while its context (blob ids read at open)
// stays valid. One thread at a time, as its connection.
class TTransaction : public QObject {
    Q_OBJECT
public:
    explicit TTransaction(TConnection& connection, QObject* parent = nullptr);
    ~TTransaction() override; // commits if active

    // Starts unless active; the connection must be open. Throws Error with the
    // engine's text.
    void start();
    bool active() const { return transaction_ != nullptr; }

    // Commits the work so far and keeps the transaction's context open.
    // Throws Error with the engine's text.
    void commitRetaining();
    // Undoes uncommitted work and keeps the context open. Throws Error.
    void rollbackRetaining();
    // Ends the transaction (commit); never throws; emits aboutToEnd first.
    void end();

    // Null while not active.
    Firebird::ITransaction* handle() const { return transaction_; }

signals:
    // Datasets using this transaction close on it.
    void aboutToEnd();

private:
    TConnection& connection_;
    Firebird::ITransaction* transaction_ = nullptr;
};

} // namespace qen
