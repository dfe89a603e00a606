// Taking the answer: leading blanks, tabs and line feeds are skipped; a quoted
// item runs to the closing mark, an unquoted one to a comma or the end, less
// its trailing blanks.
#include "console/answer.h"

namespace dudi {

namespace {

constexpr std::string_view kSkipped = " \t\n";

}  // namespace

std::optional<std::string> takeAnswer(std::string_view line) {
    const std::size_t start = line.find_first_not_of(kSkipped);
    if (start == std::string_view::npos) {
        return std::string();
    }
    std::string_view rest = line.substr(start);
    if (rest.front() == '"') {
        rest.remove_prefix(1);
        const std::size_t close = rest.find('"');
        if (close == std::string_view::npos) {
            return std::string(rest);
        }
        if (rest.find_first_not_of(kSkipped, close + 1) != std::string_view::npos) {
            return std::nullopt;
        }
        return std::string(rest.substr(0, close));
    }
    if (rest.find(',') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t last = rest.find_last_not_of(' ');
    return std::string(rest.substr(0, last + 1));
}

}  // namespace dudi
