// Figures for the menu frame: bytes sent to the terminal for the first frame,
// for a redraw and for single keys at the prompt, write calls per frame, the
// time from process start to the first full frame, and the instructions of a
// whole run (valgrind's callgrind; "n/a" with the reason without it), each
// beside the floor (a careful precomputed frame of the same menu written by a
// program that does nothing else) where there is one.
//
//   dudi_bench [RUNS]               print the figures (RUNS timed starts, default 200)
//   dudi_bench --floor-header FILE  write the floor frame as a C++ header (build step)
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/careful_frame.h"
#include "fakes/memory_display.h"
#include "fakes/memory_dos_console.h"
#include "fakes/memory_files.h"
#include "fakes/scripted_keyboard.h"
#include "platform/terminal_display.h"
#include "selector/build_profile.h"
#include "selector/driver.h"

namespace {

using namespace dudi;

std::string exampleDefinition() {
    std::ifstream in(std::string(DUDI_SOURCE_DIR) + "/examples/selbox1.dat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Records each write, and which key wait it came before.
struct Recorder {
    std::vector<std::vector<std::string>> framesOfWrites{1};
};

class RecordingOutput : public DisplayOutput {
public:
    explicit RecordingOutput(Recorder& r) : recorder_(r) {}
    void write(std::string_view bytes) override {
        recorder_.framesOfWrites.back().emplace_back(bytes);
    }
    std::optional<DisplayGeometry> size() override { return DisplayGeometry{25, 80}; }

private:
    Recorder& recorder_;
};

class MarkingKeyboard : public Keyboard {
public:
    MarkingKeyboard(Recorder& r, std::vector<Key> keys) : recorder_(r), keys_(std::move(keys)) {}
    std::optional<Key> readKey() override {
        recorder_.framesOfWrites.emplace_back();
        if (next_ == keys_.size()) {
            return std::nullopt;
        }
        return keys_[next_++];
    }
    void discardTypeAhead() override {}

private:
    Recorder& recorder_;
    std::vector<Key> keys_;
    std::size_t next_ = 0;
};

struct FrameFigures {
    std::size_t bytes = 0;
    std::size_t writes = 0;
};

FrameFigures figuresOf(const std::vector<std::string>& writes) {
    FrameFigures f;
    for (const std::string& w : writes) {
        f.bytes += w.size();
        ++f.writes;
    }
    return f;
}

// The cells and cursor of the first frame. With no keys the run ends at the
// first wait (error 62 in the trap, which draws nothing), so the last frame
// the display holds is the first one.
test::MemoryDisplay firstFrameCells(const std::string& definition) {
    test::MemoryDisplay display;
    test::ScriptedKeyboard keyboard;
    test::MemoryDosConsole dos{false, false};
    test::MemoryFiles files;
    files.files["C:\\SELBOX1.DAT"] = definition;
    runSelector(kSELBOX1, display, keyboard, dos, files, nullptr);  // the cells alone
    return display;
}

std::string floorFrame(const std::string& definition) {
    const test::MemoryDisplay cells = firstFrameCells(definition);
    return bench::carefulFrame(cells.cells, cells.rows, cells.columns, cells.cursorRow,
                               cells.cursorColumn);
}

// Microseconds from fork to the moment the terminal has received `marker`.
double timeToMarker(const std::vector<std::string>& argv, const std::string& directory,
                    const std::string& marker) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) {
            _exit(127);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    double micros = -1;
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find(marker) != std::string::npos) {
            micros =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count();
            break;
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(master);
    return micros;
}

// Instructions of one whole run under valgrind's callgrind in an 80x25
// pseudo-terminal: start, first frame, then (for a program that asks) X and
// Enter, and the end. Empty, with the reason in `why`, when it cannot be had.
std::optional<double> instructionsOfRun(const std::string& program, const std::string& directory,
                                        bool answers, std::string& why) {
    const std::string log = directory + "/callgrind.log";
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        const std::string logOption = "--log-file=" + log;
        execlp("valgrind", "valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
               logOption.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    bool answered = !answers;
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        seen.append(buffer, static_cast<std::size_t>(n));
        if (!answered && seen.find("\x1b[?25h") != std::string::npos) {
            answered = true;
            const ssize_t w = write(master, "X\r", 2);
            (void)w;
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        why = "valgrind is not installed";
        return std::nullopt;
    }
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t at = line.find("Collected : ");
        if (at != std::string::npos) {
            return std::stod(line.substr(at + 12));
        }
    }
    why = "valgrind reported no count";
    return std::nullopt;
}

std::string menuOf(int selections) {
    std::string text;
    for (int i = 1; i <= selections; ++i) {
        text += "***Item " + std::to_string(i) + "\r\necho " + std::to_string(i) + "\r\n";
    }
    return text;
}

void printInstructions(const std::string& bin, const std::filesystem::path& scratch) {
    std::string why;
    const auto runOf = [&](const std::string& program, int selections,
                           bool answers) -> std::optional<double> {
        if (selections > 0) {
            std::ofstream(scratch / "selbox1.dat", std::ios::binary) << menuOf(selections);
        }
        return instructionsOfRun(bin + "/" + program, scratch.string(), answers, why);
    };
    const std::optional<double> at20 = runOf("selbox1", 20, true);
    const std::optional<double> at32 = runOf("selbox1", 32, true);
    const std::optional<double> floor = runOf("dudi_floor", 0, false);
    const std::optional<double> empty = runOf("dudi_empty", 0, false);
    if (!at20 || !at32 || !floor || !empty) {
        std::printf("%-34s %10s   (%s)\n", "instructions, whole run", "n/a", why.c_str());
        return;
    }
    std::printf("%-34s %9.3fM %9.3fM %8.2f\n", "instructions, run of 20 selections", *at20 / 1e6,
                *floor / 1e6, *at20 / *floor);
    std::printf("%-34s %9.1fk %10s %8s\n", "instructions, each selection more",
                (*at32 - *at20) / 12 / 1e3, "-", "");
    std::printf("%-34s %10s %9.3fM %8s\n", "instructions, empty static program", "-", *empty / 1e6,
                "");
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int printFigures(int runs) {
    const std::string definition = exampleDefinition();
    Recorder recorder;
    {
        test::MemoryDosConsole dos{true, true};
        test::MemoryFiles files;
        files.files["C:\\SELBOX1.DAT"] = definition;
        RecordingOutput output(recorder);
        TerminalDisplay display(output);
        MarkingKeyboard keyboard(
            recorder,
            {Key::typed('0'), Key::typed('\r'), Key::of(KeyCode::Redraw), Key::typed('1'),
             Key::typed(8), Key::typed('1'), Key::typed(27), Key::typed('X'), Key::typed('\r')});
        runSelector(kSELBOX1, display, keyboard, dos, files, nullptr);
    }
    // Writes before the first key wait: the first frame. Before the third: the
    // menu drawn again after the answer 0 (only what differs is sent). Before
    // the fourth: the whole screen sent again, as after a resize.
    const FrameFigures first = figuresOf(recorder.framesOfWrites.at(0));
    const FrameFigures redraw = figuresOf(recorder.framesOfWrites.at(2));
    const FrameFigures full = figuresOf(recorder.framesOfWrites.at(3));
    // Then the keys at the prompt: a first digit, Backspace, a digit, Esc.
    const FrameFigures digit = figuresOf(recorder.framesOfWrites.at(4));
    const FrameFigures backspace = figuresOf(recorder.framesOfWrites.at(5));
    const FrameFigures escape = figuresOf(recorder.framesOfWrites.at(7));
    const std::string floor = floorFrame(definition);

    const std::string bin = DUDI_BINARY_DIR;
    const auto scratch =
        std::filesystem::temp_directory_path() / ("dudi-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    std::ofstream(scratch / "selbox1.dat", std::ios::binary) << definition;
    std::vector<double> selector, floorTimes;
    for (int i = 0; i < runs; ++i) {
        selector.push_back(timeToMarker({bin + "/selbox1"}, scratch.string(), "\x1b[?25h"));
        floorTimes.push_back(timeToMarker({bin + "/dudi_floor"}, scratch.string(), "\x1b[?25h"));
    }

    const double ts = median(selector);
    const double tf = median(floorTimes);
    std::printf("%-34s %10s %10s %8s\n", "figure", "selbox1", "floor", "ratio");
    std::printf("%-34s %10zu %10zu %8.2f\n", "bytes, first frame", first.bytes, floor.size(),
                double(first.bytes) / double(floor.size()));
    std::printf("%-34s %10zu %10s %8s\n", "bytes, menu again after answer 0", redraw.bytes, "-",
                "-");
    std::printf("%-34s %10zu %10zu %8.2f\n", "bytes, whole screen again (resize)", full.bytes,
                floor.size(), double(full.bytes) / double(floor.size()));
    std::printf("%-34s %10zu %10s %8s\n", "bytes, first digit at the prompt", digit.bytes, "-", "");
    std::printf("%-34s %10zu %10s %8s\n", "bytes, Backspace at the prompt", backspace.bytes, "-",
                "");
    std::printf("%-34s %10zu %10s %8s\n", "bytes, Esc at the prompt", escape.bytes, "-", "");
    std::printf("%-34s %10zu %10d %8s\n", "write calls, first frame", first.writes, 1, "");
    std::printf("%-34s %10zu %10s %8s\n", "write calls, redraw", redraw.writes, "-", "");
    std::printf("%-34s %10zu %10s %8s\n", "write calls, whole screen again", full.writes, "-", "");
    std::printf("%-34s %10.0f %10.0f %8.2f\n", "microseconds, start to first frame", ts, tf,
                ts / tf);
    std::printf("(median of %d starts each, in an 80x25 pseudo-terminal)\n", runs);
    printInstructions(bin, scratch);
    std::printf("(callgrind's count: start, first frame, X, end)\n");
    std::filesystem::remove_all(scratch);
    return 0;
}

int writeFloorHeader(const char* path) {
    const std::string floor = floorFrame(exampleDefinition());
    std::ofstream out(path, std::ios::binary);
    out << "// Generated by dudi_bench --floor-header: the careful first frame of the menu.\n";
    out << "inline constexpr unsigned char kFloorFrame[] = {";
    for (std::size_t i = 0; i < floor.size(); ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << int(static_cast<unsigned char>(floor[i])) << ",";
    }
    out << "\n};\n";
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--floor-header") == 0) {
        return writeFloorHeader(argv[2]);
    }
    return printFigures(argc > 1 ? std::atoi(argv[1]) : 200);
}
