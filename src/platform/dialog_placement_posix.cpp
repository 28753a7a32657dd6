/*
 * Ignores the position and sets no hook, so hook_ stays null.
 */
#include "platform/dialog_placement.h"

namespace qen::platform {

NextDialogPlacement::NextDialogPlacement(int, int) {}

NextDialogPlacement::~NextDialogPlacement() = default;

} // namespace qen::platform
