#pragma once

#include <QString>

namespace qen {

// Every modal box the program shows goes through here, so tests can record
// them instead of blocking on them.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Plain message with an OK button.
    virtual void showMessage(const QString& text) = 0;
    // Error icon, OK button.
    virtual void showError(const QString& title, const QString& text) = 0;
    // OK / Cancel question; true for OK.
    virtual bool confirm(const QString& text) = 0;
};

} // namespace qen
