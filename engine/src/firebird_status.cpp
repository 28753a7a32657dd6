/*
 * Has the client library format a status as text, converts it and trims the trailing line breaks
 * and spaces; a fixed message stands in when nothing is left.
 */
#include "firebird_status.h"

#include "code_page_text.h"

#include <firebird/Interface.h>

namespace qen::script {

std::string statusText(Firebird::IMaster* master, const Firebird::IStatus* status)
{
    char text[4096] = {};
    master->getUtilInterface()->formatStatus(text, sizeof text - 1, const_cast<Firebird::IStatus*>(status));
    std::string s = fromFirebird(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s.empty() ? "lỗi không rõ của Firebird" : s;
}

} // namespace qen::script
