/*
 * Reads the locale's name from the environment afresh on each call and pairs it with the C
 * library's codeset for characterSetOf.
 */
#include "platform/posix/locale_character_set.h"

#include <langinfo.h>

#include <cstdlib>

namespace dudi {

std::string_view localeName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            // The view points into the environment itself, so it holds only until that variable is
            // changed.
            return value;
        }
    }
    return {};
}

bool localeNameSettlesCharacterSet() {
    const std::string_view name = localeName();
    return name.empty() || name == "C" || name == "POSIX" ||
           name.find('.') != std::string_view::npos;
}

CharacterSet localeCharacterSet() {
    const char* codeset = ::nl_langinfo(CODESET);
    return characterSetOf(codeset != nullptr ? codeset : "", localeName());
}

}  // namespace dudi
