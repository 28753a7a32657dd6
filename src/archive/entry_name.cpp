#include "entry_name.h"

#include <algorithm>

namespace qen {

QString bareEntryName(const QString& path)
{
    QString name = path;
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (cut >= 0)
        name = name.mid(cut + 1);
    if (name.size() > 2 && name.at(1) == u':' && name.at(0).isLetter() && name.at(0).unicode() < 128)
        name = name.mid(2);
    if (name == u"." || name == u"..")
        return {};
    return name;
}

} // namespace qen
