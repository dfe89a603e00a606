// The usage and version texts of the three programs.
#include "selector/program_arguments.h"

namespace dudi {

namespace {

// "selbox1" for the module "SELBOX1 ": the name the program is installed under.
std::string programName(const BuildProfile& profile) {
    // The length is the index of the last non-blank plus one: for "SELBOX1 " that is 6 + 1 = 7. A
    // name of blanks alone gives npos + 1, which wraps to 0, so the result is empty.
    std::string name(profile.moduleName.substr(0, profile.moduleName.find_last_not_of(' ') + 1));
    for (char& c : name) {
        // Only A to Z change, whatever the locale; the digit in SELBOX1 stays as it is.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

std::string versionLine(const std::string& name, std::string_view version) {
    return name + " (Dudi selector) " + std::string(version) + "\n";
}

// The file names come from the profile, so the text follows the build; the style picks the options
// shown and whether the closing Posix lines appear.
std::string usage(const BuildProfile& profile, const std::string& name, ArgumentStyle style) {
    const std::string definition(profile.definitionFileName);
    const std::string handOff(profile.handOffFileName);
    const std::string errorHandOff(profile.errorHandOffFileName);
    std::string text = "Usage: " + name +
                       (style == ArgumentStyle::Windows ? " [/? | --help | --version]\n"
                                                        : " [--help | --version]\n");
    text += "Shows the menu of " + definition + " in the working directory and writes\n";
    text += "the commands of the chosen selection to " + handOff + ", for the calling\n";
    text += "script to run; after a failure, the error hand-off file " + errorHandOff + ".\n";
    text += "Any other argument is ignored.\n";
    if (style == ArgumentStyle::Posix) {
        text += "Drive B is the directory DUDI_DRIVE_B names. See " + name + "(1) and dudi(5);\n";
        text += "dudimenu runs the menu in a loop.\n";
    }
    return text;
}

}  // namespace

std::optional<std::string> informationAsked(const BuildProfile& profile, std::string_view version,
                                            int argc, const char* const* argv,
                                            ArgumentStyle style) {
    // Two entries are the program's name and one argument, so --help --version together gives
    // none. The null test must come before the string_view below, which measures the string
    // through the pointer.
    if (argc != 2 || argv[1] == nullptr) {
        return std::nullopt;
    }
    const std::string_view argument = argv[1];
    const std::string name = programName(profile);
    if (argument == "--version") {
        return versionLine(name, version);
    }
    // The match is exact and case-sensitive; /? in the Posix style falls through to none.
    if (argument == "--help" || (style == ArgumentStyle::Windows && argument == "/?")) {
        return versionLine(name, version) + usage(profile, name, style);
    }
    return std::nullopt;
}

}  // namespace dudi
