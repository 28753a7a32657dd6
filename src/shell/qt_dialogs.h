#pragma once

#include "startup_dialogs.h"

namespace qen {

// The boxes as the operator sees them: modal QMessageBoxes.
class QtDialogs : public StartupDialogs {
public:
    void showMessage(const QString& text) override;
    void showError(const QString& title, const QString& text) override;
    bool confirm(const QString& text) override;
    void showErrorWithClose(const QString& title, const QString& text) override;
};

} // namespace qen
