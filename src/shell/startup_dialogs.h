#pragma once

#include "common/dialogs.h"

class QWidget;

namespace qen {

// The boxes of start-up, besides those every command may show.
class StartupDialogs : public Dialogs {
public:
    // Error icon and a single Close button.
    virtual void showErrorWithClose(const QString& title, const QString& text) = 0;
    // The main window, once it exists: every box after that is owned by it
    // and centred on it.
    virtual void setOwner(QWidget* window) { (void)window; }
};

} // namespace qen
