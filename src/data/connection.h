#pragma once

#include <QObject>
#include <QString>

namespace Firebird {
class IAttachment;
class IMaster;
} // namespace Firebird

namespace qen {

// The connection `cnn`: one attachment of the embedded engine to a database
// file opened directly (no server). Text is exchanged as UTF-8.
// One thread at a time: the window hands it to its worker only while no
// list over it is open or the list stays untouched.
class TConnection : public QObject {
    Q_OBJECT
public:
    explicit TConnection(QObject* parent = nullptr);
    ~TConnection() override; // closes

    // Client library option, a bare name found by the platform's library
    // search (kClientLibraryName by default).
    QString clientLibrary() const { return clientLibrary_; }
    void setClientLibrary(const QString& name) { clientLibrary_ = name; }

    // The database file's path.
    QString database() const { return database_; }
    void setDatabase(const QString& path) { database_ = path; }

    // Always "SYSDBA".
    QString userName() const { return QStringLiteral("SYSDBA"); }
    // From the settings; never shown or put into an error text.
    void setPassword(const QString& password) { password_ = password; }

    // Attaches; no-op when connected. Throws Error with the engine's own text
    // (or the client library error); stays disconnected on failure.
    void open();
    // Ends the bound transactions and datasets first (aboutToDisconnect),
    // then detaches. Never throws; no-op when closed.
    void close();
    bool connected() const { return attachment_ != nullptr; }

    // For the data-access classes of this folder; null while closed.
    Firebird::IAttachment* attachment() const { return attachment_; }
    Firebird::IMaster* master() const { return master_; }

signals:
    // Emitted by close() while still attached: transactions end themselves,
    // and they close their datasets before that.
    void aboutToDisconnect();
    void connectedChanged(bool connected);

private:
    QString clientLibrary_;
    QString database_;
    QString password_;
    Firebird::IMaster* master_ = nullptr;
    Firebird::IAttachment* attachment_ = nullptr;
};

} // namespace qen
