// Letter case as DOS folds names: the ASCII letters a-z to A-Z, every other
// byte (digits, signs, the code page's own letters 80h-FFh) as it is.
#pragma once

#include <string>
#include <string_view>

namespace dudi {

constexpr char dosUpperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string dosUpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = dosUpperCase(c);
    }
    return upper;
}

// Whether two names are the same once folded.
constexpr bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (dosUpperCase(a[i]) != dosUpperCase(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace dudi
