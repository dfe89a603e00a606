// Fuzz target: taking the answer from the typed line. The input is the line.
//
// Invariants: the answer is a piece of the line, never longer than it; an
// unquoted line is refused exactly when it holds a comma, and its answer
// neither begins with a skipped character nor ends with a blank; a quoted
// answer holds no quotation mark; an unquoted answer taken again is itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/answer.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using dudi::fuzz::check;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> answer = dudi::takeAnswer(line);

    constexpr std::string_view kSkipped = " \t\n";
    const std::size_t start = line.find_first_not_of(kSkipped);
    const bool quoted = start != std::string_view::npos && line[start] == '"';
    if (!quoted) {
        check(answer.has_value() == (line.find(',') == std::string_view::npos),
              "an unquoted line is refused exactly when it holds a comma");
    }
    if (!answer) {
        return 0;
    }
    check(answer->size() <= line.size(), "the answer is never longer than the line");
    check(answer->empty() || line.find(*answer) != std::string_view::npos,
          "the answer is a piece of the line");
    if (quoted) {
        check(answer->find('"') == std::string::npos, "a quoted answer holds no quotation mark");
        return 0;
    }
    check(answer->empty() || kSkipped.find(answer->front()) == std::string_view::npos,
          "no skipped character at the start of an unquoted answer");
    check(answer->empty() || answer->back() != ' ', "no blank at the end of an unquoted answer");
    check(dudi::takeAnswer(*answer) == answer, "an unquoted answer taken again is itself");
    return 0;
}
