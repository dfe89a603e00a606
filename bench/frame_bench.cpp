// Figures for the menu frame and for a whole run, each beside the floor (a
// program that writes a careful precomputed frame of the same menu and does
// nothing else) where there is one. The frame: bytes sent for the first frame,
// for a redraw and for single keys at the prompt, write calls per frame, the
// time from process start to the first full frame. A whole run (start, first
// frame, X, end) of a realistic menu at 20 and at 32 selections: wall and CPU
// time, system calls (strace), instructions (valgrind's callgrind) and what
// each selection more costs, peak memory, bytes on the wire; the 20 once more
// with the menu in memory (tmpfs), beside the floor: the share of the disk's
// file system; and the job alone (bench/job_floor.cpp: raw mode, the frame,
// the answer, the hand-off file replaced, with none of the selectors' care)
// beside the floor: what no program that does a whole run can do without. A
// tool that is missing gives "n/a" with the reason.
//
//   dudi_bench [RUNS]               print the figures (RUNS timed runs each, default 200)
//   dudi_bench --floor-header FILE  write the floor frame as a C++ header (build step)
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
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

// One run of `argv` in an 80x25 pseudo-terminal from `directory`: the start,
// the first frame (the cursor shown: the prompt waits), then, for a program
// that asks, X and Enter typed, and the end.
struct Run {
    double toFrameMicros = -1;  // from fork to the first frame received
    double wallMicros = -1;     // from fork to the end of the process
    double cpuMicros = 0;       // user and system time of the process
    long peakKilobytes = 0;     // its largest resident set (a traced run only)
    std::size_t bytes = 0;      // everything it sent to the terminal
    int status = -1;
};

// The high-water mark of the resident set of the process `pid` (VmHWM), in
// kilobytes. Unlike the rusage of a child, it does not count what the forked
// copy of the bench held before the exec.
long peakOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

// `traced`: the program is stopped at its end (ptrace) to read its peak memory.
Run runInTerminal(const std::vector<std::string>& argv, const std::string& directory, bool answers,
                  bool traced = false) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        if (traced) {
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);  // stops at the exec
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    Run run;
    int status = 0;
    if (traced && waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
        ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT);
        ptrace(PTRACE_CONT, child, nullptr, nullptr);
    }
    // A traced program stops at its end with the terminal still open: the
    // stop is looked for between reads.
    const auto lookForTheEnd = [&] {
        if (traced && waitpid(child, &status, WNOHANG) == child && WIFSTOPPED(status)) {
            if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
                run.peakKilobytes = peakOf(child);
            }
            const int signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
            ptrace(PTRACE_CONT, child, nullptr, signal);
        }
    };
    const auto since = [&start] {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count();
    };
    std::string seen;
    char buffer[4096];
    for (;;) {
        if (traced) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 5) == 0) {
                lookForTheEnd();
                continue;
            }
        }
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;  // EIO: the program's side is closed
        }
        seen.append(buffer, static_cast<std::size_t>(n));
        if (run.toFrameMicros < 0 && seen.find("\x1b[?25h") != std::string::npos) {
            run.toFrameMicros = since();
            if (answers) {
                [[maybe_unused]] const ssize_t w = write(master, "X\r", 2);
            }
        }
    }
    struct rusage usage {};
    wait4(child, &run.status, 0, &usage);
    run.wallMicros = since();
    close(master);
    const auto micros = [](const timeval& t) { return t.tv_sec * 1e6 + t.tv_usec; };
    run.cpuMicros = micros(usage.ru_utime) + micros(usage.ru_stime);
    run.bytes = seen.size();
    return run;
}

// A run under a tool that writes its report to `log` (valgrind, strace), the
// report's text; empty, with the reason in `why`, when it cannot be had.
std::optional<std::string> reportOfRun(std::vector<std::string> tool, const std::string& log,
                                       const std::string& program, const std::string& directory,
                                       bool answers, std::string& why) {
    tool.push_back(program);
    const Run run = runInTerminal(tool, directory, answers);
    if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 127) {
        why = tool.front() + " is not installed";
        return std::nullopt;
    }
    std::ifstream in(log);
    std::string report(std::istreambuf_iterator<char>(in), {});
    if (report.empty()) {
        why = tool.front() + " wrote no report";
        return std::nullopt;
    }
    return report;
}

// The instructions of a whole run (callgrind's count).
std::optional<double> instructionsOfRun(const std::string& program, const std::string& directory,
                                        bool answers, std::string& why) {
    const std::string log = directory + "/callgrind.log";
    const auto report = reportOfRun(
        {"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", "--log-file=" + log},
        log, program, directory, answers, why);
    const std::size_t at = report ? report->find("Collected : ") : std::string::npos;
    if (at == std::string::npos) {
        why = report ? "valgrind reported no count" : why;
        return std::nullopt;
    }
    return std::stod(report->substr(at + 12));
}

// The system calls of a whole run (strace's count, execve included).
std::optional<double> systemCallsOfRun(const std::string& program, const std::string& directory,
                                       bool answers, std::string& why) {
    const std::string log = directory + "/strace.log";
    const auto report =
        reportOfRun({"strace", "-f", "-c", "-o", log}, log, program, directory, answers, why);
    if (!report) {
        return std::nullopt;
    }
    // The last line: "100.00 SECONDS USECS/CALL CALLS [ERRORS] total".
    const std::size_t end = report->rfind(" total");
    const std::size_t at = end == std::string::npos ? end : report->rfind('\n', end);
    std::istringstream total(at == std::string::npos ? "" : report->substr(at));
    std::string percent, seconds, perCall;
    double calls = 0;
    if (!(total >> percent >> seconds >> perCall >> calls)) {
        why = "strace reported no total";
        return std::nullopt;
    }
    return calls;
}

// The bench's realistic menu: two command lines per selection, a colour code
// on every third title.
std::string menuOf(int selections) {
    std::string text = "@echo off\r\n";
    for (int i = 1; i <= selections; ++i) {
        const std::string n = std::to_string(i);
        text += "***" + std::string(i % 3 == 0 ? "#14#" : "") + "Application " + n + "\r\n";
        text += "cd \\app" + n + "\r\nrun" + n + "\r\n";
    }
    return text;
}

// statfs's f_type of a tmpfs file system.
constexpr long kTmpfsMagic = 0x01021994;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The figures of one program's whole runs.
struct Figures {
    Figures(std::string p, std::string d, bool a)
        : program(std::move(p)), directory(std::move(d)), answers(a) {}
    std::string program, directory;
    bool answers;
    std::vector<double> wall, cpu;
    long peak = 0;
    std::size_t bytes = 0;
    std::optional<double> calls, instructions;
};

// Whole runs (start, first frame, X, end) of the realistic menu at 20 and at
// 32 selections, beside the floor program (start, its frame, end), the job
// alone, and the 20 selections on tmpfs where there is one.
struct WholeRuns {
    int runs = 0;
    Figures at20, at32, floor, job;
    std::optional<Figures> at20InMemory;
    std::optional<double> emptyInstructions;  // of a static program that does nothing
    std::vector<std::string> notes;           // why a figure could not be had
};

WholeRuns collectWholeRuns(const std::string& bin, const std::filesystem::path& scratch, int runs) {
    const std::string selbox1 = bin + "/selbox1";
    const std::string floorProgram = bin + "/dudi_floor";
    // A directory per menu, so that the runs of the three can take turns:
    // whatever else the machine does then weighs on each alike.
    const auto directoryWith = [&](int selections) {
        const std::filesystem::path d = scratch / ("menu" + std::to_string(selections));
        std::filesystem::create_directories(d);
        std::ofstream(d / "selbox1.dat", std::ios::binary) << menuOf(selections);
        return d.string();
    };
    // The job alone (bench/job_floor.cpp), answering as the selector does.
    const std::filesystem::path jobDirectory = scratch / "job20";
    std::filesystem::create_directories(jobDirectory);
    std::ofstream(jobDirectory / "selbox1.dat", std::ios::binary) << menuOf(20);
    WholeRuns w{runs,
                {selbox1, directoryWith(20), true},
                {selbox1, directoryWith(32), true},
                {floorProgram, directoryWith(0), false},
                {bin + "/dudi_job_floor", jobDirectory.string(), true},
                std::nullopt,
                std::nullopt,
                {}};
    // The 20 selections once more in a directory in memory (tmpfs), where
    // replacing the hand-off file starts no write-back and frees no blocks of
    // a disk: the difference to the first column is the file system's.
    const std::filesystem::path inMemory = "/dev/shm/dudi-bench-" + std::to_string(getpid());
    struct statfs memory {};
    std::error_code ignored;
    if (statfs("/dev/shm", &memory) == 0 && memory.f_type == kTmpfsMagic &&
        std::filesystem::create_directories(inMemory, ignored) &&
        std::ofstream(inMemory / "selbox1.dat", std::ios::binary) << menuOf(20)) {
        w.at20InMemory.emplace(selbox1, inMemory.string(), true);
    }
    std::vector<Figures*> timed{&w.at20, &w.at32, &w.floor, &w.job};
    if (w.at20InMemory) {
        timed.push_back(&*w.at20InMemory);
    }
    // A new order each round: what runs just before a run weighs on it.
    std::mt19937 shuffler(20261225);
    for (int i = 0; i < runs; ++i) {
        std::shuffle(timed.begin(), timed.end(), shuffler);
        for (Figures* f : timed) {
            const Run run = runInTerminal({f->program}, f->directory, f->answers);
            f->wall.push_back(run.wallMicros);
            f->cpu.push_back(run.cpuMicros);
            f->bytes = run.bytes;
        }
    }
    std::filesystem::remove_all(inMemory, ignored);
    for (Figures* f : {&w.at20, &w.at32, &w.floor}) {
        f->peak = runInTerminal({f->program}, f->directory, f->answers, true).peakKilobytes;
        std::string why;
        f->calls = systemCallsOfRun(f->program, f->directory, f->answers, why);
        if (!f->calls) {
            w.notes.push_back("(system calls: " + why + ")");
        }
        f->instructions = instructionsOfRun(f->program, f->directory, f->answers, why);
        if (!f->instructions) {
            w.notes.push_back("(instructions: " + why + ")");
        }
    }
    std::string why;
    w.emptyInstructions = instructionsOfRun(bin + "/dudi_empty", w.floor.directory, false, why);
    return w;
}

void printWholeRuns(const WholeRuns& w) {
    for (const std::string& note : w.notes) {
        std::printf("%s\n", note.c_str());
    }
    const Figures& at20 = w.at20;
    const Figures& at32 = w.at32;
    const Figures& floor = w.floor;
    const Figures& job = w.job;
    std::printf("%-34s %9s %9s %9s %7s %7s\n", "whole run: start, frame, X, end", "20 sel.",
                "32 sel.", "floor", "x20", "x32");
    const auto row = [](const char* name, double a, double b, double f, int decimals) {
        std::printf("%-34s %9.*f %9.*f %9.*f %7.2f %7.2f\n", name, decimals, a, decimals, b,
                    decimals, f, a / f, b / f);
    };
    const auto optionalRow = [&](const char* name, const std::optional<double>& a,
                                 const std::optional<double>& b, const std::optional<double>& f,
                                 double scale) {
        if (a && b && f) {
            row(name, *a / scale, *b / scale, *f / scale, scale > 1 ? 1 : 0);
        } else {
            std::printf("%-34s %9s\n", name, "n/a");
        }
    };
    row("wall microseconds (median)", median(at20.wall), median(at32.wall), median(floor.wall), 0);
    row("CPU microseconds (median)", median(at20.cpu), median(at32.cpu), median(floor.cpu), 0);
    optionalRow("system calls", at20.calls, at32.calls, floor.calls, 1);
    optionalRow("instructions, thousands", at20.instructions, at32.instructions, floor.instructions,
                1e3);
    if (at20.instructions && at32.instructions) {
        std::printf("%-34s %9.2f\n", "instructions per selection more, k",
                    (*at32.instructions - *at20.instructions) / 12 / 1e3);
    }
    if (w.emptyInstructions) {
        std::printf("%-34s %9s %9s %9.1f\n", "instructions, empty static program", "", "",
                    *w.emptyInstructions / 1e3);
    }
    row("peak memory, kilobytes", double(at20.peak), double(at32.peak), double(floor.peak), 0);
    row("bytes on the wire", double(at20.bytes), double(at32.bytes), double(floor.bytes), 0);
    std::printf("%-34s %9.0f %9s %9.0f %7.2f\n", "wall microseconds, the job alone",
                median(job.wall), "", median(floor.wall), median(job.wall) / median(floor.wall));
    std::printf("%-34s %9.0f %9s %9.0f %7.2f\n", "CPU microseconds, the job alone", median(job.cpu),
                "", median(floor.cpu), median(job.cpu) / median(floor.cpu));
    if (w.at20InMemory) {
        const double wall = median(w.at20InMemory->wall);
        const double cpu = median(w.at20InMemory->cpu);
        std::printf("%-34s %9.0f %9s %9.0f %7.2f\n", "wall microseconds, menu on tmpfs", wall, "",
                    median(floor.wall), wall / median(floor.wall));
        std::printf("%-34s %9.0f %9s %9.0f %7.2f\n", "CPU microseconds, menu on tmpfs", cpu, "",
                    median(floor.cpu), cpu / median(floor.cpu));
    }
    std::printf(
        "(%d runs each in an 80x25 pseudo-terminal; system calls by strace -f -c,\n"
        " execve included; instructions by callgrind)\n",
        w.runs);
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

    const auto scratch =
        std::filesystem::temp_directory_path() / ("dudi-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    // The programs timed are copied afresh: how long a program's file has lain
    // in the page cache changes its start by some per cent (measured: 5 to 8
    // for the floor), and the copies are alike in that.
    const std::string bin = (scratch / "bin").string();
    std::filesystem::create_directories(bin);
    for (const char* program : {"selbox1", "dudi_floor", "dudi_job_floor", "dudi_empty"}) {
        std::filesystem::copy_file(std::filesystem::path(DUDI_BINARY_DIR) / program,
                                   std::filesystem::path(bin) / program);
    }
    std::ofstream(scratch / "selbox1.dat", std::ios::binary) << definition;
    std::vector<double> selector, floorTimes;
    for (int i = 0; i < runs; ++i) {
        selector.push_back(runInTerminal({bin + "/selbox1"}, scratch.string(), true).toFrameMicros);
        floorTimes.push_back(
            runInTerminal({bin + "/dudi_floor"}, scratch.string(), false).toFrameMicros);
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
    std::printf("(median of %d starts each, in an 80x25 pseudo-terminal)\n\n", runs);
    printWholeRuns(collectWholeRuns(bin, scratch, runs));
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
