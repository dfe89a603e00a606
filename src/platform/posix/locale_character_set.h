// The character set of the locale the program runs in, for what it writes to
// the terminal or a stream (see characterSetOf for the rule).
#pragma once

#include "platform/character_set.h"

namespace dudi {

// From `nl_langinfo(CODESET)` after the program's setlocale(LC_CTYPE, ""), and
// the first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
CharacterSet localeCharacterSet();

}  // namespace dudi
