/*
 * Takes every locale category from the user's system settings.
 */
#include "platform/character_type.h"

#include <clocale>

namespace qen::platform {

void useUtf8CharacterType()
{
    std::setlocale(LC_ALL, "");
}

} // namespace qen::platform
