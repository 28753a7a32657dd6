#pragma once

#include "dialogs.h"

namespace qen {

// The boxes of start-up, besides those every command may show.
class StartupDialogs : public Dialogs {
public:
    // Error icon and a single Close button.
    virtual void showErrorWithClose(const QString& title, const QString& text) = 0;
};

} // namespace qen
