#pragma once

#include <QIcon>

namespace qen {

// The program's own icon (resources/icons/qen10lic.svg, drawn at each size
// at build time): the window's on every platform, so that no desktop falls
// back to the toolkit's.
QIcon programIcon();

} // namespace qen
