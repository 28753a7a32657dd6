#pragma once

#include <QFont>
#include <QString>

namespace qen {

// Visual styles are style sheets carried as resources under ":/VCLSTYLE/";
// the first line of each names it: "/* Style: Cyan Dusk */".

inline const QString kVisualStyleName = QStringLiteral("Cyan Dusk");

// The style sheet whose stored name matches, without regard to case; empty
// when there is none.
QString findVisualStyle(const QString& name);

// Applies that style to the whole application; false (and nothing changed)
// when no style of that name is available.
bool applyVisualStyle(const QString& name);

// Tahoma 8 pt (11 pixels high) as the window is drawn, with fallbacks that
// carry every Vietnamese glyph where Tahoma is not installed.
QFont windowFont();

} // namespace qen
