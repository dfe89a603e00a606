// Fuzz target: a whole run of SELBOX1 over the in-memory platform, with a
// fuzzed definition file, a fuzzed key stream and an injected file failure.
//
// Input: byte 0 picks the earlier files (bit 0: an old control.bat, bit 1: an
// old b:control.bat, bit 6: the old control.bat has a second name), the
// failure (bits 2 to 5, see inject()) and whether the directory takes no new
// file (bit 7); byte 1 is the failure's parameter; byte 2 the number of key
// bytes that follow; the rest is the definition file.
//
// Invariants, after every run: exit code 0; control.bat is untouched, empty,
// "CLS" CR LF, or exactly the complete list of one selection of the table;
// b:control.bat is untouched, or the eight lines of the error hand-off file
// whole, or empty with a fatal report on the screen; the fatal report, when
// there is one, is a whole line; the second name of control.bat keeps the old
// list whatever happens.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/run_error.h"
#include "console/text_channel.h"
#include "fakes/selector_harness.h"
#include "fuzz_check.h"
#include "selector/dudi_table.h"
#include "selector/run_state.h"

namespace dudi::fuzz {
namespace {

constexpr std::string_view kOld = "old\r\n";
constexpr std::string_view kOldError = "old error file\r\n";
const std::string kControl = "C:\\CONTROL.BAT";
const std::string kErrorFile = "B:\\CONTROL.BAT";
const std::string kSecondName = "C:\\OTHER.BAT";

// The table the run reads, read here on its own files; nothing when reading fails.
std::optional<DudiTable> tableOf(const std::string& definition) {
    test::MemoryFiles files;
    files.files["C:\\SELBOX1.DAT"] = definition;
    StringSpace strings;
    RunState run;
    TextChannels channels(files, strings);
    try {
        channels.open("selbox1.dat", 1, OpenMode::Input);
        loadDudiTable(run, channels, strings);
    } catch (const RunError&) {
        return std::nullopt;
    }
    return run.table;
}

bool isCompleteList(const std::string& content, const std::optional<DudiTable>& table) {
    if (content.empty() || content == "CLS\r\n") {
        return true;
    }
    if (!table) {
        return false;
    }
    const int count = std::min<int>(table->selectionCount, kMaxSelections);
    for (int slot = 1; slot <= count; ++slot) {
        const DudiEntry& entry = table->entry(slot);
        std::string list;
        for (int line = 1; line <= entry.lineCount; ++line) {
            list += entry.line(line);
            list += "\r\n";
        }
        if (list == content) {
            return true;
        }
    }
    return false;
}

// The eight lines of the error hand-off file, for some number and statement.
bool isWholeErrorFile(const std::string& content) {
    const std::string head =
        "echo on\r\ncls\r\n"
        "REM An error occuring in DUDI.EXE caused the user batch file\r\n"
        "REM to terminate.  Please retry. \r\n"
        "REM\r\n"
        "REM  error # --->           ";
    if (!content.starts_with(head) || !content.ends_with(" \r\nREM\r\n")) {
        return false;
    }
    const std::size_t lineLabel = content.find("\r\nREM  error line --->        ", head.size());
    if (lineLabel == std::string::npos) {
        return false;
    }
    const auto digitsBetween = [&](std::size_t from, std::size_t to) {
        if (to <= from + 2 || content[from] != ' ' || content[to - 1] != ' ') {
            return false;
        }
        for (std::size_t i = from + 1; i + 1 < to; ++i) {
            if (content[i] < '0' || content[i] > '9') {
                return false;
            }
        }
        return true;
    };
    const std::size_t lineStart = lineLabel + 30;
    const std::size_t lineEnd = content.size() - 7;
    return digitsBetween(head.size(), lineLabel) && digitsBetween(lineStart, lineEnd);
}

// Faults: 1, a disk that takes `parameter` * 4 more bytes; 2 to 10, one
// primitive of the directory failing at its call `parameter` % 8 (0: every
// call) with one of five kinds of host failure; 11 to 15, read-only files and
// missing, unready or write-protected drives.
void inject(test::SelectorHarness& h, unsigned fault, unsigned parameter) {
    constexpr StepNumbers kKinds[] = {failure::kNoRoom, failure::kRefused, failure::kLocked,
                                      failure::kDiskFailure, failure::kNoMedium};
    if (fault == 1) {
        h.files.spaceLeft = parameter * 4;
    } else if (fault >= 2 && fault < 2 + test::kPrimitives) {
        h.files.failAt(static_cast<test::Primitive>(fault - 2), kKinds[(parameter >> 3) % 5],
                       static_cast<int>(parameter % 8));
    } else if (fault == 11) {
        h.files.readOnly.insert(kControl);
    } else if (fault == 12) {
        h.files.readOnly.insert(kErrorFile);
    } else if (fault == 13) {
        h.files.missingDrives.insert('B');
    } else if (fault == 14) {
        h.files.notReady.insert('B');
    } else if (fault == 15) {
        h.files.writeProtected.insert(parameter % 2 == 0 ? 'C' : 'B');
    }
}

}  // namespace
}  // namespace dudi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dudi;
    using namespace dudi::fuzz;
    if (size < 3) {
        return 0;
    }
    const unsigned flags = data[0];
    const unsigned parameter = data[1];
    const std::size_t keyCount = std::min<std::size_t>(data[2], size - 3);
    const std::string keys(reinterpret_cast<const char*>(data + 3), keyCount);
    const std::string definition(reinterpret_cast<const char*>(data + 3 + keyCount),
                                 size - 3 - keyCount);

    test::SelectorHarness h;
    h.file("C:\\SELBOX1.DAT") = definition;
    const bool oldControl = (flags & 1) != 0;
    const bool oldError = (flags & 2) != 0;
    if (oldControl) {
        h.file(kControl) = std::string(kOld);
    }
    if (oldError) {
        h.file(kErrorFile) = std::string(kOldError);
    }
    const bool linked = oldControl && (flags & 0x40) != 0;
    if (linked) {
        h.files.link(kControl, kSecondName);
    }
    if ((flags & 0x80) != 0) {
        h.files.refusesNewFiles = parameter % 2 == 0 ? failure::kNoRoom : failure::kRefused;
    }
    inject(h, (flags >> 2) & 0x0F, parameter);
    h.keyboard.type(keys);

    check(h.run() == 0, "exit code 0");

    const bool reported = h.dos.out.find(" in line ") != std::string::npos;
    if (reported) {
        check(h.dos.out.find(" at address 1A2F:") != std::string::npos,
              "a fatal report names its address");
    }

    if (h.exists(kControl)) {
        const std::string& control = h.file(kControl);
        check((oldControl && control == kOld) || isCompleteList(control, tableOf(definition)),
              "control.bat untouched, empty, or one complete list");
    }

    if (linked) {
        check(h.file(kSecondName) == kOld, "a second name keeps its content");
    }

    if (h.exists(kErrorFile)) {
        const std::string& error = h.file(kErrorFile);
        const bool untouched = oldError && error == kOldError;
        check(untouched || isWholeErrorFile(error) || (error.empty() && reported),
              "b:control.bat untouched, whole, or empty with a fatal report");
    }
    return 0;
}
