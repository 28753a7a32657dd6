#include "data/fb_call.h"

namespace qen {

QString engineErrorText(Firebird::IMaster* master, Firebird::IStatus* status)
{
    char text[4096];
    master->getUtilInterface()->formatStatus(text, sizeof text, status);
    return QString::fromUtf8(text).trimmed();
}

} // namespace qen
