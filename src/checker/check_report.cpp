/*
 * Puts the result of a definition check into words. formatReport builds the full text: a heading,
 * the layout of the file, the outcome sentence from describeOutcome, the selections that were
 * kept, and last the list from formatFindings, which can also be had alone. The small helpers
 * above them supply counts, names and padded titles. Everything is returned as a string; nothing
 * is printed or stored here.
 */
#include "checker/check_report.h"

#include <algorithm>

namespace dudi {

namespace {

// Only a count of exactly 1 stays singular, so zero reads "0 lines". The plural just adds an s, so
// the word passed in must form its plural that way.
std::string plural(int count, std::string_view word) {
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

std::string lineEnds(const DefinitionLayout& layout) {
    // Each comparison adds 0 or 1, so this is how many different kinds of line end occur, not how
    // many line ends there are.
    const int kinds = (layout.crLfEnds > 0) + (layout.crEnds > 0) + (layout.lfEnds > 0);
    if (kinds == 0) {
        return "no line ends";
    }
    if (kinds == 1) {
        return layout.crLfEnds > 0 ? "CR LF line ends"
               : layout.crEnds > 0 ? "CR line ends"
                                   : "LF line ends";
    }
    std::string text = "line ends";
    // The first kind listed follows a colon and later ones a comma; kinds with no occurrence are
    // skipped. Ten CR LF and two LF give "line ends: 10 CR LF, 2 LF alone".
    const char* separator = ": ";
    const auto add = [&](int count, std::string_view kind) {
        if (count > 0) {
            text += separator + std::to_string(count) + " " + std::string(kind);
            separator = ", ";
        }
    };
    add(layout.crLfEnds, "CR LF");
    add(layout.crEnds, "CR alone");
    add(layout.lfEnds, "LF alone");
    return text;
}

std::string layoutText(int count) {
    if (count == 0) {
        return "an empty menu";
    }
    const std::string selections = plural(count, "selection");
    // The limits are 1 to 8 for one column, 9 to 16 for two, and from 17 on two columns with one
    // selection to a row.
    if (count < 9) {
        return selections + " in one column";
    }
    if (count < 17) {
        return selections + " in two columns";
    }
    return selections + " in two columns, one to a row";
}

// The title padded to the width of the longest, counting one cell per byte.
std::string paddedTitle(std::string_view title, std::size_t width) {
    // The padding is counted from the raw title, not from the length of what glyphText returns.
    // The min keeps the unsigned subtraction from wrapping when a title is longer than the width;
    // it then gets no padding.
    return glyphText(title) + std::string(width - std::min(width, title.size()), ' ');
}

// The words of the build's menu title, without the blanks that centre them.
std::string menuTitle(const BuildProfile& profile) {
    const std::string_view title = profile.title;
    // The title must hold at least one character that is not a blank, since substr throws when the
    // search finds none. For "  ABC " first is 2 and the last is 4, so 3 characters are taken.
    const std::size_t first = title.find_first_not_of(' ');
    return std::string(title.substr(first, title.find_last_not_of(' ') - first + 1));
}

const char* severityWord(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Note:
            break;
    }
    return "note";
}

}  // namespace

std::string buildName(const BuildProfile& profile) {
    std::string_view name = profile.moduleName;
    // For a name of blanks alone the search gives npos, and adding 1 wraps to 0, so the result is
    // empty rather than an error.
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    return std::string(name);
}

std::string describeOutcome(const DefinitionCheck& check, const BuildProfile& profile) {
    const MenuOutcome& outcome = check.outcome;
    const std::string build = buildName(profile);
    const std::string trapFile(profile.errorHandOffFileName);
    // Shared by the two failing outcomes; the statement number they give after "at" appears again
    // here as the error line.
    const auto errorFile = [&] {
        return trapFile + " reports error # " + std::to_string(outcome.errorNumber) +
               ", error line " + std::to_string(outcome.statement);
    };
    switch (outcome.kind) {
        case MenuOutcome::Kind::Shown:
            return build + " shows " + layoutText(check.selectionCount) + ".";
        case MenuOutcome::Kind::ReadingFails:
            return build + " stops reading at line " + std::to_string(outcome.line) + " with " +
                   errorText(outcome.errorNumber) + " at " + std::to_string(outcome.statement) +
                   ": it never draws the menu, and " + errorFile() + ".";
        case MenuOutcome::Kind::DrawingFails:
            return build + " fails drawing selection " + std::to_string(outcome.selection) +
                   " (line " + std::to_string(outcome.line) + ") with " +
                   errorText(outcome.errorNumber) + " at " + std::to_string(outcome.statement) +
                   ": the menu stays half drawn, and " + errorFile() + ".";
        case MenuOutcome::Kind::Refused:
            // Refused leaves the switch for the sentence below it, which is therefore also the
            // return that ends the function.
            break;
    }
    return build + " refuses the menu: " + plural(check.selectionCount, "selection") +
           ", at most 32. It shows TOO MANY DUDI SELECTIONS and stops at " +
           std::to_string(outcome.statement) + ", leaving " + std::string(profile.handOffFileName) +
           " empty.";
}

std::string formatFindings(const DefinitionCheck& check, std::string_view fileName) {
    std::string text;
    for (const Finding& finding : check.findings) {
        text += fileName;
        if (finding.line > 0) {
            text += ":" + std::to_string(finding.line);
        }
        text += ": ";
        text += severityWord(finding.severity);
        text += ": " + finding.message + "\n";
    }
    const int errors = check.count(Severity::Error);
    const int warnings = check.count(Severity::Warning);
    // Notes are listed above but not counted, so a check that found only notes still ends with "No
    // problems found."
    if (errors + warnings == 0) {
        text += "No problems found.\n";
    } else {
        std::string counts;
        if (errors > 0) {
            counts = plural(errors, "error");
        }
        if (warnings > 0) {
            counts += (counts.empty() ? "" : ", ") + plural(warnings, "warning");
        }
        text += counts + ".\n";
    }
    return text;
}

std::string formatReport(const DefinitionCheck& check, const DefinitionLayout& layout,
                         const BuildProfile& profile, std::string_view fileName,
                         std::size_t byteCount) {
    std::string text(fileName);
    text += ": as " + buildName(profile) + " reads it (" + std::string(profile.definitionFileName) +
            ", menu \"" + menuTitle(profile) + "\")\n";
    text += "  " + plural(layout.fileLines, "line") + ", " +
            plural(static_cast<int>(byteCount), "byte") + ", " + lineEnds(layout) + "\n";
    text += "  " + describeOutcome(check, profile) + "\n";

    if (!check.selections.empty()) {
        // The widest kept title has to be known before the first row is written, so that the
        // colour column lines up; hence two passes over the selections.
        std::size_t width = 0;
        for (const SelectionSummary& s : check.selections) {
            width = std::max(width, s.title.size());
        }
        text += "\n";
        for (const SelectionSummary& s : check.selections) {
            std::string number = std::to_string(s.number);
            // Right-aligns the number in four places, so 7 gets three blanks and 12 gets two. The
            // number must not exceed four characters, or the unsigned subtraction would wrap.
            text += std::string(4 - number.size(), ' ') + number + ". " +
                    paddedTitle(s.title, width) + "  colour " + std::to_string(s.colour) + " " +
                    colourName(s.colour) + ", line " + std::to_string(s.line) +
                    (s.titleCut ? ", title cut" : "") + "\n";
            for (const std::string& command : s.commandLines) {
                text += "        " + glyphText(command) + "\n";
            }
            if (s.commandLines.empty()) {
                text += "        (no command lines)\n";
            }
            if (s.droppedLines > 0) {
                text += "        (" + plural(s.droppedLines, "more command line") + ", dropped)\n";
            }
        }
        // The count covers every selection, the list just the kept ones. With 32 kept out of 35
        // this line reads "33 to 35: counted, not kept".
        if (check.selectionCount > static_cast<int>(check.selections.size())) {
            text += "  " + std::to_string(check.selections.size() + 1) + " to " +
                    std::to_string(check.selectionCount) + ": counted, not kept\n";
        }
    }
    // The findings close every report, even one without selections.
    text += "\n" + formatFindings(check, fileName);
    return text;
}

}  // namespace dudi
