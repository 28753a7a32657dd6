#pragma once

#include <QString>

namespace qen {

// The text with every "Password=" value replaced by "*****", so a statement
// that carries a parameter string can be shown. The value ends at the next
// ";" or quote; a doubled single quote is part of it, as in a script literal.
QString maskPasswords(const QString& text);

} // namespace qen
