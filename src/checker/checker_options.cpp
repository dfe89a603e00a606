/*
 * Turns the arguments of one run into a CheckerOptions value, and matches build names and
 * definition file names to build profiles. parseCheckerOptions goes through the words once from
 * left to right, asks buildNamed for the value of --build, and checks which options go together
 * after the last word. A usage error comes back as text in the error field for the caller to
 * print. buildForFile is there to choose a build when no --build was given.
 */
#include "checker/checker_options.h"

#include <algorithm>
#include <array>

#include "platform/dos_letters.h"

namespace dudi {

namespace {

struct NamedBuild {
    std::string_view name;
    const BuildProfile* profile;
};

// Both lookups go through this table: buildNamed compares the names, buildForFile the definition
// file names of the profiles. The message for an unknown build lists the same names in words and
// has to change with it.
constexpr std::array<NamedBuild, 3> kBuilds{{
    {"selbox1", &kSELBOX1},
    {"selbox2", &kSELBOX2},
    {"utlbox", &kUTLBOX},
}};

}  // namespace

const BuildProfile* buildNamed(std::string_view name) {
    for (const NamedBuild& build : kBuilds) {
        if (sameIgnoringCase(build.name, name)) {
            return build.profile;
        }
    }
    // Null is how parseCheckerOptions learns of an unknown name; it makes a usage error of it.
    return nullptr;
}

std::string_view baseName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    // With no separator the whole path is the name. A path that ends in a separator gives an empty
    // name, and "a/b\c" gives "c".
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

const BuildProfile& buildForFile(std::string_view path) {
    const std::string_view base = baseName(path);
    for (const NamedBuild& build : kBuilds) {
        if (sameIgnoringCase(build.profile->definitionFileName, base)) {
            return *build.profile;
        }
    }
    return kSELBOX1;
}

CheckerOptions parseCheckerOptions(std::span<const std::string_view> arguments) {
    CheckerOptions options;
    std::optional<std::string> file;
    // Sets the error and returns a copy of the options as they stand, so the parsing can be left
    // with one statement.
    const auto fail = [&options](std::string message) {
        options.error = std::move(message);
        return options;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // A lone "-" and an empty word are too short for an option and count as file names, and so
        // does "/x", since "/?" is the one option with a slash.
        if (optionsEnded || argument.size() < 2 || (argument[0] != '-' && argument != "/?")) {
            if (file) {
                return fail("one definition file at a time");
            }
            file = std::string(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h" || argument == "/?") {
            options.action = CheckerOptions::Action::Help;
            return options;
        }
        if (argument == "--version") {
            options.action = CheckerOptions::Action::Version;
            return options;
        }
        if (argument == "--preview") {
            options.preview = true;
            continue;
        }
        if (argument == "--color" || argument.starts_with("--color=")) {
            // "--color" has seven characters, and substr would throw for a start of 8; the minimum
            // gives an empty text instead. "--color=never" gives "never".
            const std::string_view when =
                argument.substr(std::min<std::size_t>(argument.size(), 8));
            if (argument == "--color" || when == "always") {
                options.colour = CheckerOptions::Colour::Always;
            } else if (when == "auto") {
                options.colour = CheckerOptions::Colour::Auto;
            } else if (when == "never") {
                options.colour = CheckerOptions::Colour::Never;
            } else {
                return fail("'--color' is auto, always or never, not '" + std::string(when) + "'");
            }
            continue;
        }
        if (argument == "--commands") {
            options.fixCommands = true;
            continue;
        }
        if (argument == "--force") {
            options.force = true;
            continue;
        }
        // The options with a value: "--name value" or "--name=value".
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        if (name != "--build" && name != "--svg" && name != "--fix" && name != "--encoding") {
            return fail("unknown option '" + std::string(argument) + "'");
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next word is the value whatever it looks like, and the index moves past it so
            // that it is not parsed again.
            value = arguments[++i];
        } else {
            return fail("option '" + std::string(name) + "' needs a value");
        }
        if (name == "--build") {
            options.build = buildNamed(value);
            if (options.build == nullptr) {
                return fail("no build '" + std::string(value) +
                            "': it is selbox1, selbox2 or utlbox");
            }
        } else if (name == "--encoding") {
            if (value == "cp437" || value == "437") {
                options.encoding = EncodingChoice::Cp437;
            } else if (value == "utf-8" || value == "utf8" || value == "UTF-8") {
                options.encoding = EncodingChoice::Utf8;
            } else {
                return fail("no encoding '" + std::string(value) + "': it is cp437 or utf-8");
            }
        } else {
            if (value.empty()) {
                return fail("option '" + std::string(name) + "' needs a file name");
            }
            (name == "--svg" ? options.svgFile : options.fixFile) = std::string(value);
        }
    }
    // These pairs are checked after the loop because a later word may still bring the option that
    // is needed.
    if (options.svgFile && !options.preview) {
        return fail("'--svg' goes with '--preview'");
    }
    if (options.fixFile && options.preview) {
        return fail("'--fix' and '--preview' go one at a time");
    }
    if ((options.fixCommands || options.force) && !options.fixFile) {
        return fail(std::string(options.force ? "'--force'" : "'--commands'") +
                    " goes with '--fix'");
    }
    if (!file) {
        return fail("no definition file given");
    }
    options.file = *file;
    return options;
}

}  // namespace dudi
