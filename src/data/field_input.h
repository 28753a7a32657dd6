#pragma once

#include <QVariant>

namespace qen {

// A value typed into a unit field as the list keeps it: TT an integer from
// an integer or its text (empty text is null), names text of at most their
// length in characters; null stays null. Throws the user's text (in
// Vietnamese) for text that is no integer, a name too long, and DULIEU,
// which is not typed in.
QVariant fieldValueFromInput(int field, const QVariant& input);

} // namespace qen
