// The character set of the locale the program runs in, for what it writes to
// the terminal or a stream (see characterSetOf for the rule).
#pragma once

#include <string_view>

#include "platform/character_set.h"

namespace dudi {

// The locale's name as the C library takes it for LC_CTYPE: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty; empty when none is.
std::string_view localeName();

// Whether the name alone settles the character set: it names a codeset
// ("ru_RU.KOI8-R", "C.UTF-8"), or it is empty, "C" or "POSIX". Then loading
// the locale (setlocale(LC_CTYPE, ""), which reads the locale alias file and
// archive and costs more than the rest of a start) tells nothing more.
bool localeNameSettlesCharacterSet();

// From `nl_langinfo(CODESET)` (the C locale's unless the locale was loaded)
// and localeName().
CharacterSet localeCharacterSet();

}  // namespace dudi
