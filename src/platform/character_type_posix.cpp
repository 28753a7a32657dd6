#include "platform/character_type.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <langinfo.h>
#include <locale.h>

namespace qen::platform {

namespace {

bool utf8CharacterType()
{
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

const char* const kCategoriesBesideCharacterType[] = {
    "LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LC_PAPER",
    "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION",
};

bool installed(const char* locale)
{
    const locale_t l = ::newlocale(LC_ALL_MASK, locale, locale_t(nullptr));
    if (l)
        ::freelocale(l);
    return l != locale_t(nullptr);
}

} // namespace

// The character type goes into the environment, not only into this process's
// locale: the application object sets the locale from the environment again
// when it is built, and the engine's tools we start inherit the environment.
void useUtf8CharacterType()
{
    const char* utf8 = nullptr;
    for (const char* name : {"C.UTF-8", "C.utf8"}) {
        if (installed(name)) {
            utf8 = name;
            break;
        }
    }
    if (!utf8) {
        std::setlocale(LC_ALL, "");
        return; // no UTF-8 locale on this machine: nothing better to offer
    }

    // One variable that names a locale this machine lacks makes every program
    // fall back to "C" in every category, the character type too.
    auto replaceMissing = [utf8](const char* variable) {
        const char* value = std::getenv(variable);
        if (value && *value && !installed(value))
            ::setenv(variable, utf8, 1);
    };
    replaceMissing("LC_ALL");
    replaceMissing("LC_CTYPE");
    replaceMissing("LANG");
    for (const char* category : kCategoriesBesideCharacterType)
        replaceMissing(category);

    std::setlocale(LC_ALL, "");
    if (utf8CharacterType())
        return;
    // LC_ALL would override LC_CTYPE: the other categories keep its value one by one.
    const char* all = std::getenv("LC_ALL");
    if (all && *all) {
        const std::string value = all;
        for (const char* category : kCategoriesBesideCharacterType)
            ::setenv(category, value.c_str(), 1);
        ::unsetenv("LC_ALL");
    }
    ::setenv("LC_CTYPE", utf8, 1);
    std::setlocale(LC_ALL, "");
}

} // namespace qen::platform
