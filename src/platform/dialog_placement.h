#pragma once

namespace qen::platform {

// While it lives, the next dialog box of the system's that this thread shows
// (the system's folder chooser, which takes no position from Qt) comes up with
// its top-left corner at (x, y), in the screen's pixels, moved back inside its
// monitor's work area where it would stick out. Windows: a hook on the
// thread's window activations, gone with the object. POSIX: nothing, Qt's
// own chooser is placed by Qt.
class NextDialogPlacement {
public:
    NextDialogPlacement(int x, int y);
    ~NextDialogPlacement();
    NextDialogPlacement(const NextDialogPlacement&) = delete;
    NextDialogPlacement& operator=(const NextDialogPlacement&) = delete;

private:
    void* hook_ = nullptr;
};

} // namespace qen::platform
