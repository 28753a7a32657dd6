#pragma once

#include "shell/startup_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace qen {

// The boxes as the operator sees them: modal QMessageBoxes, owned by the
// main window once it exists (centred on it, kept above it), whichever window
// is active at that moment: the second box of a pair comes up while no window
// is active yet.
class QtDialogs : public StartupDialogs {
public:
    void setOwner(QWidget* window) override { owner_ = window; }
    void showMessage(const QString& text) override;
    void showError(const QString& title, const QString& text) override;
    bool confirm(const QString& text) override;
    void showErrorWithClose(const QString& title, const QString& text) override;

private:
    QWidget* owner() const;

    QPointer<QWidget> owner_;
};

} // namespace qen
