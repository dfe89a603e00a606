#include "platform/posix/locale_character_set.h"

#include <langinfo.h>

#include <cstdlib>
#include <string_view>

namespace dudi {

CharacterSet localeCharacterSet() {
    std::string_view name;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    const char* codeset = ::nl_langinfo(CODESET);
    return characterSetOf(codeset != nullptr ? codeset : "", name);
}

}  // namespace dudi
