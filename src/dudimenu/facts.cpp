// dudimenu_facts: writes what dudimenu knows of the selector as shell
// functions, from the programs' own constants: the file names of each build
// and the message of each error number. generate.sh puts them into the
// dudimenu script, so that nothing the selector decides is written again in
// shell.
#include <array>
#include <cctype>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/run_error.h"
#include "platform/error_numbers.h"
#include "selector/build_profile.h"

namespace {

using dudi::BuildProfile;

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
    std::cout.flush();
    return std::cout ? 0 : 1;
}
