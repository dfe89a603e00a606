// dudimenu_facts: writes what dudimenu knows of the selector as shell
// functions, from the programs' own constants and runs: the file names of each
// build, the message of each error number, the statements dudimenu names
// (found by running the selector over files in memory), and the error hand-off
// file the selector writes, as the README shows it. generate.sh puts them into
// the dudimenu script, so that nothing the selector decides is written again
// in shell.
#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "checker/definition_disk.h"
#include "checker/menu_preview.h"
#include "checker/preview_devices.h"
#include "checker/selector_reading.h"
#include "console/run_error.h"
#include "platform/dos_files.h"
#include "platform/error_numbers.h"
#include "selector/build_profile.h"
#include "selector/driver.h"

namespace {

using dudi::BuildProfile;
using dudi::DosFiles;
using dudi::DosInputFile;
using dudi::DosOutputFile;
using dudi::FileFailure;

constexpr std::array<const BuildProfile*, 3> kBuilds{&dudi::kSELBOX1, &dudi::kSELBOX2,
                                                     &dudi::kUTLBOX};

// The error numbers that have a message of their own: every number below
// the catalogue's "unprintable" one whose message differs from it.
std::vector<int> numbersWithMessages() {
    const std::string_view unprintable = dudi::errorMessage(dudi::err::UnprintableError);
    std::vector<int> numbers;
    for (int number = 1; number < dudi::err::UnprintableError; ++number) {
        if (dudi::errorMessage(number) != unprintable) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

// TEXT in single quotes for the shell.
std::string quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// The program's name: the module name without its blanks, in lower case.
std::string programName(const BuildProfile& build) {
    std::string name;
    for (char c : build.moduleName) {
        if (c != ' ') {
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return name;
}

std::string definitionName(const BuildProfile& build) {
    return std::string(build.definitionFileName);
}

// What NAME gives for each build, joined by SEPARATOR, or as "a, b or c".
std::string listed(std::string (*name)(const BuildProfile&), std::string_view separator = "") {
    std::string text;
    for (std::size_t i = 0; i < kBuilds.size(); ++i) {
        if (i > 0) {
            text += !separator.empty() ? separator : i + 1 == kBuilds.size() ? " or " : ", ";
        }
        text += name(*kBuilds[i]);
    }
    return text;
}

void writeBuilds(std::ostream& out) {
    out << "# build_facts NAME: sets build, definition, handoff_name, error_name and\n"
           "# exit_command for the build NAME (any letter case); fails for no build.\n"
           "build_facts() {\n"
           "    case $1 in\n";
    for (const BuildProfile* build : kBuilds) {
        const std::string name = programName(*build);
        std::string upper = name;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        out << "        " << name << " | " << upper << ") build=" << name
            << " definition=" << quoted(build->definitionFileName)
            << " handoff_name=" << quoted(build->handOffFileName)
            << " error_name=" << quoted(build->errorHandOffFileName)
            << " exit_command=" << quoted(build->exitCommand) << " ;;\n";
    }
    out << "        *) return 1 ;;\n"
           "    esac\n"
           "}\n"
           "# The builds' names and their definition files, for messages.\n";
    out << "build_names=" << quoted(listed(&programName)) << "\n"
        << "build_choices=" << quoted(listed(&programName, "|")) << "\n"
        << "definition_names=" << quoted(listed(&definitionName)) << "\n";
}

// Drive C holds the definition file, if any, and takes no new file; drive B
// takes every file, which is kept.
class MemoryDisk : public DosFiles {
public:
    explicit MemoryDisk(std::optional<std::string> definition)
        : definition_(std::move(definition)) {}

    std::map<std::string, std::string, std::less<>> written;  // by resolved name

    char currentDrive() override { return 'C'; }
    std::string currentDirectory(char /*drive*/) override { return ""; }
    std::unique_ptr<DosInputFile> openInput(std::string_view resolvedName,
                                            std::string_view spelling) override {
        if (!definition_ || !resolvedName.starts_with("C:")) {
            throw FileFailure{dudi::err::FileNotFound};
        }
        return dudi::DefinitionDisk(*definition_).openInput(resolvedName, spelling);
    }
    std::unique_ptr<DosOutputFile> openOutput(std::string_view resolvedName,
                                              std::string_view /*spelling*/) override {
        if (!resolvedName.starts_with("B:")) {
            throw FileFailure{dudi::err::PermissionDenied};
        }
        std::string& bytes = written[std::string(resolvedName)];
        bytes.clear();
        return std::make_unique<Kept>(bytes);
    }

private:
    class Kept : public DosOutputFile {
    public:
        explicit Kept(std::string& bytes) : bytes_(bytes) {}
        void cut() override {}
        std::size_t write(std::span<const std::uint8_t> bytes) override {
            bytes_.append(bytes.begin(), bytes.end());
            return bytes.size();
        }
        void close() override {}

    private:
        std::string& bytes_;
    };

    std::optional<std::string> definition_;
};

// The error hand-off file SELBOX1 writes on drive B for a run over MemoryDisk.
std::string errorHandOffOf(std::optional<std::string> definition) {
    MemoryDisk disk(std::move(definition));
    dudi::PreviewDisplay display;
    dudi::NoKeys keys;
    dudi::PreviewConsole console;
    dudi::runSelector(dudi::kSELBOX1, display, keys, console, disk, nullptr);
    return disk.written.empty() ? "" : disk.written.begin()->second;
}

// The number after "MARKER" in the error hand-off file BYTES.
int numberAfter(std::string_view bytes, std::string_view marker) {
    const std::size_t at = bytes.find(marker);
    return at == std::string_view::npos ? 0
                                        : std::stoi(std::string(bytes.substr(at + marker.size())));
}

// The statement a run fails at, as its error hand-off file gives it.
int failingStatement(std::optional<std::string> definition) {
    return numberAfter(errorHandOffOf(std::move(definition)), "error line --->");
}

void writeStatements(std::ostream& out) {
    // Where the colour of an entry is set while the menu is drawn: a colour
    // the screen refuses.
    const std::string badColour = "***#99#A\r\n";
    const dudi::SelectorReading reading =
        dudi::readAsSelector(badColour, dudi::scanDefinition(badColour), dudi::kSELBOX1);
    const dudi::MenuPicture picture = dudi::drawMenuPicture(reading, dudi::kSELBOX1);
    out << "# The statements dudimenu names, as the selector fails at them: the\n"
           "# definition file opened (no such file), the hand-off file made (drive C\n"
           "# refuses it), an entry's colour set while the menu is drawn (colour 99).\n"
        << "statement_definition_open=" << failingStatement(std::nullopt) << "\n"
        << "statement_handoff_open=" << failingStatement(std::string()) << "\n"
        << "statement_entry_colour=" << picture.statement << "\n";
}

// The README's sample: the error hand-off file of a run without a definition
// file, a line each, without the CR LF that ends each.
void writeErrorSample(std::ostream& out) {
    std::istringstream lines(errorHandOffOf(std::nullopt));
    out << "# error_sample: the error hand-off file of SELBOX1 without its definition\n"
           "# file, its CR LF line ends left out.\n"
           "error_sample() {\n";
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        out << "    printf '%s\\n' " << quoted(line) << "\n";
    }
    out << "}\n";
}

void writeMessages(std::ostream& out) {
    const std::vector<int> numbers = numbersWithMessages();
    out << "# error_message NUMBER: the selector's message for the error NUMBER.\n"
           "error_message() {\n"
           "    case $1 in\n";
    for (int number : numbers) {
        out << "        " << number << ") printf '%s\\n' " << quoted(dudi::errorMessage(number))
            << " ;;\n";
    }
    out << "        *) printf '%s\\n' " << quoted(dudi::errorMessage(dudi::err::UnprintableError))
        << " ;;\n"
           "    esac\n"
           "}\n"
           "# error_number MESSAGE: the error number of a message of the selector's.\n"
           "error_number() {\n"
           "    case $1 in\n";
    for (int number : numbers) {
        out << "        " << quoted(dudi::errorMessage(number)) << ") echo " << number << " ;;\n";
    }
    out << "        *) return 1 ;;\n"
           "    esac\n"
           "}\n";
}

}  // namespace

int main() {
    std::cout << "# Written by dudimenu_facts from the selector's build profiles and its\n"
                 "# message catalogue.\n";
    writeBuilds(std::cout);
    writeMessages(std::cout);
    writeStatements(std::cout);
    writeErrorSample(std::cout);
    std::cout.flush();
    return std::cout ? 0 : 1;
}
