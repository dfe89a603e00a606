/*
 * Turns a scanned definition file, the selector's reading of it and the drawn menu into findings,
 * a summary of the selections and one outcome. checkDefinition builds a Checker for one call, and
 * its run method first splits the lines at their header lines. The checks then add findings to a
 * shared result; those that merely follow from a wide encoding are taken out again, repeats are
 * merged and the list is sorted by line. The messages foretell failures by error and statement
 * number, so the limits used here have to agree with those of the selector.
 */
#include "checker/definition_check.h"

#include <algorithm>
#include <array>
#include <optional>

#include "checker/printable_text.h"
#include "checker/text_encoding.h"
#include "console/number.h"
#include "console/run_error.h"
#include "platform/character_set.h"
#include "selector/statements.h"

namespace dudi {

namespace {

constexpr int kDefaultColour = 6;
// Colours 16 to 31 are the first sixteen again, blinking, as colourName spells them.
constexpr int kHighestColour = 31;
// A line of 32,766 bytes passes and one of 32,767 is reported. The message in checkBytes spells
// the number out and has to change with it.
constexpr std::size_t kLongestLine = 32766;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kFixRemedy = "dudicheck --fix OUT FILE writes a converted copy";

// The statement that names a failure in the step of statement `number`, as the
// selector's statement table gives it; a number that is no statement with
// operations of its own does not compile.
consteval std::uint16_t statementOf(std::uint16_t number) {
    // The lookup has to give back the very number asked for. Being consteval, the function runs in
    // the compiler, where reaching the throw is a compile error, so a wrong number below stops the
    // build and not the program.
    const std::optional<std::uint16_t> named = kStatementTable.lookup(failurePointIn(number));
    if (!named || *named != number) {
        throw "not a statement with operations of its own";
    }
    return *named;
}

// The steps whose failures the findings foretell.
constexpr std::uint16_t kLineRead = statementOf(110);        // a line longer than a string
constexpr std::uint16_t kColourCodeRead = statementOf(220);  // a code that is no number
constexpr std::uint16_t kStopped = statementOf(500);         // more than 32 selections
constexpr std::uint16_t kEntryColour = statementOf(790);     // a colour outside 0 to 31

std::string atStatement(std::uint16_t statement) {
    return " at " + std::to_string(statement);
}

// Whether the bytes hold a valid UTF-8 multibyte sequence.
bool holdsUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // ASCII bytes are passed over before the sequence test, so plain text does not count. The
        // first multibyte sequence settles the answer.
        if (static_cast<unsigned char>(bytes[i]) >= 0x80 && utf8SequenceAt(bytes, i)) {
            return true;
        }
    }
    return false;
}

std::string quoted(std::string_view bytes) {
    return "\"" + glyphText(bytes) + "\"";
}

std::string lineRange(int first, int last) {
    return first == last ? "line " + std::to_string(first)
                         : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

// Numbers in rising order as words: "1 to 30", "2, 5 and 7 to 9".
std::string numberList(const std::vector<int>& numbers) {
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        // The inner loop stretches j to the end of a run of consecutive numbers. In 2, 5, 7, 8, 9
        // the runs are 2, then 5, then 7 to 9. A repeated number would break a run, so
        // groupRepeats removes duplicates first.
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) {
            ++j;
        }
        // A run of three or more becomes a range; two neighbours stay apart, so 3, 4 reads "3 and
        // 4".
        if (j >= i + 2) {
            parts.push_back(std::to_string(numbers[i]) + " to " + std::to_string(numbers[j]));
        } else {
            for (std::size_t k = i; k <= j; ++k) {
                parts.push_back(std::to_string(numbers[k]));
            }
        }
        i = j + 1;
    }
    std::string text;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        text += (k == 0 ? "" : k + 1 == parts.size() ? " and " : ", ") + parts[k];
    }
    return text;
}

// The colour a header line gives, by the reader's number reading; empty when
// that reading raises the type mismatch.
std::optional<int> colourOf(const HeaderLine& header) {
    // Whatever the reason a code was not taken, it is not read as a number here, so it cannot
    // raise an error and leaves the default.
    if (header.code != HeaderLine::Code::Taken) {
        return kDefaultColour;
    }
    try {
        // The reader's own functions are called so that an odd code gives the same number, or the
        // same failure, as in the selector's reading.
        return roundToInt16(readColourCode(header.codeText));
    } catch (const RunError&) {
        return std::nullopt;
    }
}

bool allDigits(std::string_view text) {
    // all_of is true for an empty range, so an empty text is turned down first.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The control codes the text screen acts on instead of showing their glyphs.
std::string_view controlName(char code) {
    switch (code) {
        case '\x07':
            return "07h (a bell)";
        case '\x08':
            return "08h (a backspace)";
        case '\t':
            return "09h (a tab)";
        case '\n':
            return "0Ah (a line feed)";
        case '\x0B':
            return "0Bh (cursor home)";
        case '\x0C':
            return "0Ch (clear screen)";
        case '\r':
            return "0Dh (a line end)";
        // The four cursor codes share one text, so a title with several of them names them once in
        // checkHeader.
        case '\x1C':
        case '\x1D':
        case '\x1E':
        case '\x1F':
            return "1Ch to 1Fh (cursor moves)";
        default:
            return "";
    }
}

// One header line with the lines up to the next one. lineIndex counts from 0 in the layout's lines
// and is no file line number; fileLine translates it.
struct Header {
    std::size_t lineIndex = 0;
    HeaderLine parsed;
    std::vector<std::size_t> commandLines;  // indices of its command lines, all of them
};

// Gathers one DefinitionCheck. It keeps references to its four inputs, which must outlive it, and
// run adds to its lists without clearing them, so one object serves one run.
class Checker {
public:
    Checker(const DefinitionLayout& layout, const SelectorReading& reading,
            const MenuPicture& picture, const BuildProfile& profile)
        : layout_(layout), reading_(reading), picture_(picture), profile_(profile) {}

    DefinitionCheck run() {
        // The order matters. headers_ and preamble_ must be filled before the checks read them.
        // checkEncoding removes findings and so follows the checks that add them, and groupRepeats
        // comes when no more are added. decideOutcome looks through the summaries that summarise
        // has made.
        splitIntoSelections();
        summarise();
        checkBytes();
        checkSelections();
        checkReading();
        checkEncoding();
        groupRepeats();
        decideOutcome();
        std::stable_sort(result_.findings.begin(), result_.findings.end(),
                         [](const Finding& a, const Finding& b) { return a.line < b.line; });
        return result_;
    }

private:
    int fileLine(std::size_t lineIndex) const { return layout_.lines[lineIndex].firstLine; }

    // A selection of 0 means that the finding is not tied to a single selection, which also keeps
    // groupRepeats away from it.
    void add(Severity severity, FindingKind kind, int line, std::string message,
             int selection = 0) {
        result_.findings.push_back(Finding{severity, kind, line, std::move(message), selection});
    }

    // What one finding says of several selections, SELECTIONS ("selections 1
    // to 30"); empty for a kind that is not grouped.
    std::string groupMessage(FindingKind kind, const std::string& selections) const {
        // Each text here is the plural of one that checkHeader adds, so the two are best changed
        // together.
        switch (kind) {
            case FindingKind::ColourOutOfRange:
                return "the colours of " + selections +
                       " are outside 0 to 31: the menu fails with " +
                       errorText(err::IllegalFunctionCall) + atStatement(kEntryColour) +
                       " when it draws the first of them";
            case FindingKind::Utf8Title:
                return "the titles of " + selections +
                       " are UTF-8 text: the screen shows each byte as a glyph of code page 437 "
                       "(save the file in code page 437; " +
                       std::string(kFixRemedy) + ")";
            case FindingKind::TitleCut:
                return "the titles of " + selections +
                       " have more than 30 characters: the menu shows the first 30 of each";
            case FindingKind::CommandLinesDropped:
                return selections +
                       " have more than 15 command lines: only the first 15 of each "
                       "are kept";
            case FindingKind::MarkerInsideLine:
                return "\"***\" inside a line makes a header line of it: " + selections +
                       " come from such lines, which are no command lines, and the text before "
                       "\"***\" is ignored";
            case FindingKind::ColourCodeNotTaken:
                return selections +
                       " have no colour code (more than two characters between the \"#\", or "
                       "no closing \"#\"): they keep colour 6, and their titles begin with \"#\"";
            case FindingKind::InvisibleColour:
                return selections + " are black on black (colour 0 or 16): they cannot be seen";
            case FindingKind::ControlInTitle:
                return "the titles of " + selections +
                       " hold codes the screen acts on instead of showing a glyph (a tab, a "
                       "bell, a line feed, a cursor move): their entries are drawn out of place";
            case FindingKind::NoCommandLines:
                return selections + " have no command lines: " + headingOnly("one");
            case FindingKind::Utf8Command:
                return "command lines of " + selections +
                       " are UTF-8 text: the commands receive their bytes as they are, which a "
                       "UTF-8 shell reads as written and a DOS or Windows console shows as code "
                       "page 437 glyphs (dudicheck --fix OUT --commands FILE converts them)";
            default:
                return "";
        }
    }

    // What choosing a selection without command lines does.
    std::string headingOnly(std::string_view which) const {
        const std::string handOff(profile_.handOffFileName);
        return "choosing " + std::string(which) + " leaves " + handOff +
               " empty, as Ctrl+C does, which ends a dudimenu or menu.bat loop (for a heading "
               "that does not, give it a command line that does nothing: \":\" alone for a "
               "shell, REM for DOS)";
    }

    // The same finding for several selections becomes one, at the first one's line.
    void groupRepeats() {
        std::vector<Finding>& findings = result_.findings;
        // The size is asked for again on each pass because merging erases findings behind the
        // current one.
        for (std::size_t i = 0; i < findings.size(); ++i) {
            const Finding first = findings[i];
            // groupMessage gives an empty text for a kind that is not merged, so a call with no
            // names serves as the test.
            if (first.selection == 0 || groupMessage(first.kind, "").empty()) {
                continue;
            }
            std::vector<int> numbers;
            for (const Finding& f : findings) {
                if (f.kind == first.kind && f.selection != 0) {
                    numbers.push_back(f.selection);
                }
            }
            std::sort(numbers.begin(), numbers.end());
            // A selection with three UTF-8 command lines has put its number in three times. The
            // numbers are made distinct before they are counted, so several findings of one
            // selection do not look like a group.
            numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
            if (numbers.size() < 2) {
                continue;  // one selection's findings stay as they are
            }
            findings[i].message = groupMessage(first.kind, "selections " + numberList(numbers));
            // Clearing the number marks the finding as merged: later passes skip it, and the
            // removal below starts after it.
            findings[i].selection = 0;
            findings.erase(
                std::remove_if(
                    findings.begin() + static_cast<std::ptrdiff_t>(i) + 1, findings.end(),
                    [&](const Finding& f) { return f.kind == first.kind && f.selection != 0; }),
                findings.end());
        }
    }

    void splitIntoSelections() {
        // Until the first header line a line is preamble; from then on it belongs to the latest
        // header line. headers_ may hold more than 32 entries, so that checkSelections can count
        // them all.
        for (std::size_t i = 0; i < layout_.lines.size(); ++i) {
            if (std::optional<HeaderLine> header = parseHeaderLine(layout_.lines[i].text)) {
                headers_.push_back(Header{i, std::move(*header), {}});
            } else if (headers_.empty()) {
                preamble_.push_back(i);
            } else {
                headers_.back().commandLines.push_back(i);
            }
        }
    }

    // The selections as the reader stored them. When the reading stopped, the
    // selection it was in has the command lines read before the stop, and one
    // whose header line it stopped in has nothing stored.
    void summarise() {
        const DudiTable& table = reading_.table;
        result_.selectionCount = table.selectionCount;
        result_.preambleLines = static_cast<int>(preamble_.size());
        // The stop is an index into the lines. Without a failure it lies behind the last line, so
        // the comparisons below let all lines through.
        const std::size_t stop =
            reading_.failure ? reading_.failure->lineIndex : layout_.lines.size();
        // The number is used both in the table and in headers_, so it may pass the end of neither,
        // nor the highest number of selections.
        const int kept = std::min({static_cast<int>(table.selectionCount), kMaxSelections,
                                   static_cast<int>(headers_.size())});
        for (int number = 1; number <= kept; ++number) {
            const Header& header = headers_[static_cast<std::size_t>(number - 1)];
            if (header.lineIndex >= stop) {
                break;
            }
            const std::size_t commands = static_cast<std::size_t>(
                std::count_if(header.commandLines.begin(), header.commandLines.end(),
                              [stop](std::size_t index) { return index < stop; }));
            const DudiEntry& entry = table.entry(number);
            SelectionSummary summary;
            summary.number = number;
            summary.line = fileLine(header.lineIndex);
            summary.title = entry.title;
            // Title and colour come from the table, as the reader stored them, while the cut is
            // told from the title as the file has it, which may be longer.
            summary.titleCut = header.parsed.title.size() > kMaxTitleLength;
            summary.colour = entry.colour;
            const std::size_t stored = std::min<std::size_t>(commands, kMaxCommandLines);
            for (std::size_t k = 1; k <= stored; ++k) {
                summary.commandLines.emplace_back(entry.line(static_cast<int>(k)));
            }
            summary.droppedLines = static_cast<int>(commands - stored);
            result_.selections.push_back(std::move(summary));
        }
    }

    void checkBytes() {
        std::vector<std::string> joined;
        int firstJoined = 0;
        for (const DefinitionLine& line : layout_.lines) {
            // First and last file lines that differ mean that the selector sees several file lines
            // as one. All such ranges go into one finding, placed at the first of them.
            if (line.lastLine > line.firstLine) {
                joined.push_back(std::to_string(line.firstLine) + " to " +
                                 std::to_string(line.lastLine));
                firstJoined = firstJoined == 0 ? line.firstLine : firstJoined;
            }
            if (line.text.size() > kLongestLine) {
                add(Severity::Error, FindingKind::LineTooLong, line.firstLine,
                    "a line of " + std::to_string(line.text.size()) +
                        " bytes: the reading stops with " + errorText(err::IllegalFunctionCall) +
                        atStatement(kLineRead) + ", since a line holds at most 32,766 bytes");
            }
        }
        if (!joined.empty()) {
            std::string ranges;
            for (std::size_t k = 0; k < joined.size(); ++k) {
                ranges += (k == 0 ? "" : k + 1 == joined.size() ? " and " : ", ") + joined[k];
            }
            add(Severity::Error, FindingKind::LinesJoined, firstJoined,
                "file lines " + ranges + (joined.size() == 1 ? " are" : " are each") +
                    " one line to the selector: an LF alone does not end a line (save the file "
                    "with CR LF line ends; " +
                    std::string(kFixRemedy) + ")");
        }
        if (layout_.nulBytes > 0) {
            std::string where;
            for (int line : layout_.nulLines) {
                where += (where.empty() ? "" : ", ") + std::to_string(line);
            }
            add(Severity::Warning, FindingKind::NulBytes, layout_.nulLines.front(),
                std::to_string(layout_.nulBytes) + " NUL byte" +
                    (layout_.nulBytes == 1 ? "" : "s") + " (line" +
                    (layout_.nulLines.size() == 1 ? " " : "s ") + where +
                    "): the selector drops them from the lines it reads");
        }
        // endMarkLine is read without a test of its own, so it has to be set whenever this flag
        // is.
        if (layout_.textAfterEndMark) {
            add(Severity::Warning, FindingKind::TextAfterEndMark, *layout_.endMarkLine,
                "a Ctrl-Z byte (1Ah) ends the file here: the " +
                    std::to_string(layout_.bytesAfterEndMark) + " bytes after it are never read");
        }
        if (!preamble_.empty()) {
            const int first = fileLine(preamble_.front());
            const int last = layout_.lines[preamble_.back()].lastLine;
            add(Severity::Note, FindingKind::Preamble, first,
                lineRange(first, last) +
                    (first == last ? " comes before the first selection: it is read, never shown"
                                   : " come before the first selection: they are read, never "
                                     "shown"));
        }
    }

    void checkSelections() {
        if (headers_.empty()) {
            add(Severity::Warning, FindingKind::NoSelections, 0,
                "no header line (a line with \"***\"): the menu has no selections");
        }
        // Header lines past the thirty-second are checked too. For them checkHeader leaves out
        // what concerns the drawn entry or its commands, and keeps what concerns the place of the
        // marker and the form of the colour code.
        for (std::size_t k = 0; k < headers_.size(); ++k) {
            checkHeader(static_cast<int>(k + 1), headers_[k]);
        }
        // Indices count from 0, so kMaxSelections is the index of the thirty-third header line,
        // the first one too many, and the finding is placed there.
        if (headers_.size() > static_cast<std::size_t>(kMaxSelections)) {
            add(Severity::Error, FindingKind::TooManySelections,
                fileLine(headers_[kMaxSelections].lineIndex),
                "selection 33 of " + std::to_string(headers_.size()) +
                    ": a menu of more than 32 selections is refused (\"TOO MANY DUDI "
                    "SELECTIONS\", then STOP" +
                    atStatement(kStopped) + ", and " + std::string(profile_.handOffFileName) +
                    " is left empty)");
        }
    }

    void checkHeader(int number, const Header& header) {
        const int line = fileLine(header.lineIndex);
        const HeaderLine& parsed = header.parsed;
        const std::string selection = "selection " + std::to_string(number);
        const std::string text = layout_.lines[header.lineIndex].text;
        const std::string_view before = std::string_view(text).substr(0, parsed.marker);
        // A UTF-8 mark in front of "***" on the first line would otherwise be taken for ignored
        // text; checkEncoding reports the mark under its own kind. Spaces and tabs before the
        // marker are let pass below.
        const bool markBefore =
            header.lineIndex == 0 && layout_.encoding.markLength > 0 && before == kUtf8Mark;
        if (!markBefore && before.find_first_not_of(" \t") != std::string_view::npos) {
            add(Severity::Warning, FindingKind::MarkerInsideLine, line,
                "\"***\" inside this line makes it a header line, " + selection + " titled " +
                    quoted(parsed.title.substr(0, kMaxTitleLength)) +
                    ": it is no command line, and " + quoted(before) + " before it is ignored",
                number);
        }

        const std::string code = "#" + std::string(parsed.codeText) + "#";
        const std::optional<int> colour = colourOf(parsed);
        if (parsed.code == HeaderLine::Code::TooLong || parsed.code == HeaderLine::Code::Unclosed) {
            const std::string why = parsed.code == HeaderLine::Code::TooLong
                                        ? "more than two characters between the \"#\""
                                        : "no closing \"#\"";
            add(Severity::Warning, FindingKind::ColourCodeNotTaken, line,
                "no colour code (" + why + "): " + selection +
                    " keeps colour 6, and its title begins with \"#\"",
                number);
        }
        // An empty colour must be handled first, since the branches after it read its value. This
        // finding carries no selection number and so is not merged, and it applies past selection
        // 32 as well.
        if (!colour) {
            add(Severity::Error, FindingKind::ColourTypeMismatch, line,
                "the colour code " + quoted(code) + " is no number the reader can take: the " +
                    "reading stops with " + errorText(err::TypeMismatch) +
                    atStatement(kColourCodeRead));
        } else if (number <= kMaxSelections && (*colour < 0 || *colour > kHighestColour)) {
            add(Severity::Error, FindingKind::ColourOutOfRange, line,
                "colour " + std::to_string(*colour) + " of " + selection +
                    " is outside 0 to 31: the menu fails with " +
                    errorText(err::IllegalFunctionCall) + atStatement(kEntryColour) +
                    " when it draws this entry",
                number);
        } else if (number <= kMaxSelections && (*colour == 0 || *colour == 16)) {
            std::string how = "colour " + std::to_string(*colour);
            // A code that is not digits alone can still read as 0 or 16. The message then quotes
            // it with its number, so that the user can see where the colour comes from.
            if (!allDigits(parsed.codeText)) {
                how = "the colour code " + quoted(code) + " reads as " + std::to_string(*colour) +
                      ", and colour " + std::to_string(*colour);
            }
            add(Severity::Warning, FindingKind::InvisibleColour, line,
                how + " is black on black: " + selection + " cannot be seen", number);
        }

        if (number <= kMaxSelections && parsed.title.size() > kMaxTitleLength) {
            add(Severity::Warning, FindingKind::TitleCut, line,
                "the title of " + selection + " has " + std::to_string(parsed.title.size()) +
                    " characters: the menu shows the first 30, " +
                    quoted(parsed.title.substr(0, kMaxTitleLength)),
                number);
        }
        std::string controls;
        // Just the part that is shown is searched, since a control code after the cut does not
        // reach the screen.
        for (char c : parsed.title.substr(0, kMaxTitleLength)) {
            const std::string_view name = controlName(c);
            // A name already in the list is not added again: two tabs and a bell give "09h (a
            // tab), 07h (a bell)".
            if (!name.empty() && controls.find(name) == std::string::npos) {
                controls += (controls.empty() ? "" : ", ") + std::string(name);
            }
        }
        if (number <= kMaxSelections && !controls.empty()) {
            add(Severity::Warning, FindingKind::ControlInTitle, line,
                "the title of " + selection + " holds " + controls +
                    ": the screen acts on it instead of showing a glyph, and the entry is "
                    "drawn out of place",
                number);
        }
        const std::string shown(parsed.title.substr(0, kMaxTitleLength));
        const bool utf8 = layout_.encoding.encoding == Encoding::Utf8;
        // The test takes the cut title: after 29 ASCII characters a two-byte character loses its
        // second byte, and the half left over is no UTF-8 sequence. The encoding is asked too,
        // because code page 437 text can hold bytes that look like one.
        if (number <= kMaxSelections && utf8 && holdsUtf8(shown)) {
            add(Severity::Error, FindingKind::Utf8Title, line,
                "the title of " + selection + " is UTF-8 text, \"" + printableText(shown) +
                    "\": the screen shows each byte as a glyph of code page 437, " + quoted(shown) +
                    " (save the file in code page 437; " + std::string(kFixRemedy) + ")",
                number);
        }
        for (std::size_t index : header.commandLines) {
            const std::string& command = layout_.lines[index].text;
            if (number <= kMaxSelections && utf8 && holdsUtf8(command)) {
                // A note and not an error, so it does not change the exit status: the bytes reach
                // the commands unchanged and may be right for a UTF-8 shell. It is placed at the
                // command line itself, not at the header line.
                add(Severity::Note, FindingKind::Utf8Command, fileLine(index),
                    "this command line is UTF-8 text, \"" + printableText(command) +
                        "\": the commands receive its bytes as they are, which a UTF-8 shell "
                        "reads as written and a DOS or Windows console shows as " +
                        quoted(command) + " (dudicheck --fix OUT --commands FILE converts it)",
                    number);
            }
        }
        const std::size_t commands = header.commandLines.size();
        if (number <= kMaxSelections && commands > static_cast<std::size_t>(kMaxCommandLines)) {
            // Index 15 is the sixteenth command line, the first one not kept. With 18 command
            // lines the range goes from the sixteenth to the eighteenth.
            const int first = fileLine(header.commandLines[kMaxCommandLines]);
            const int last = layout_.lines[header.commandLines.back()].lastLine;
            add(Severity::Warning, FindingKind::CommandLinesDropped, first,
                selection + " has " + std::to_string(commands) +
                    " command lines: only the first 15 are kept, file " + lineRange(first, last) +
                    (first == last ? " is dropped" : " are dropped"),
                number);
        }
        if (number <= kMaxSelections && commands == 0) {
            add(Severity::Warning, FindingKind::NoCommandLines, line,
                selection + " has no command lines: " + headingOnly("it"), number);
        }
    }

    // Failures the bytes alone do not show: the string space, and anything unforeseen.
    void checkReading() {
        if (!reading_.failure) {
            return;
        }
        const ReadFailure& failure = *reading_.failure;
        const int line = fileLine(failure.lineIndex);
        // The earlier checks look at lines one by one and cannot tell when the space runs out, so
        // line and statement are taken from the failure.
        if (failure.number == err::OutOfStringSpace) {
            add(Severity::Error, FindingKind::OutOfStringSpace, line,
                "the file's text no longer fits the program's string space here: the reading " +
                    std::string("stops with ") + errorText(failure.number) +
                    atStatement(failure.statement));
            return;
        }
        // These two were foretold from the bytes, by checkHeader for the colour code and by
        // checkBytes for the long line, and would otherwise be reported twice. The statement is
        // compared as well as the error, since the same error at another step has another cause.
        const bool foreseen =
            (failure.number == err::TypeMismatch && failure.statement == kColourCodeRead) ||
            (failure.number == err::IllegalFunctionCall && failure.statement == kLineRead);
        if (!foreseen) {
            add(Severity::Error, FindingKind::ReadingFails, line,
                "the reading stops with " + errorText(failure.number) +
                    atStatement(failure.statement));
        }
    }

    // A byte order mark, UTF-16 and UTF-32 are named as such; for the wide
    // encodings, what follows from reading them byte by byte (NUL bytes, LF
    // alone, a stray prefix) is no separate finding.
    void checkEncoding() {
        const FileEncoding& encoding = layout_.encoding;
        // Without --encoding a file counts as UTF-8 when all of it is, so a stray byte in a UTF-8
        // file means that the encoding was given.
        if (encoding.notUtf8At && encoding.encoding == Encoding::Utf8) {
            const std::size_t offset = *encoding.notUtf8At + encoding.markLength;
            add(Severity::Error, FindingKind::NotUtf8, lineOfOffset(offset),
                "a byte of this line is part of no UTF-8 sequence: the file is not wholly "
                "UTF-8, as --encoding utf-8 says, and --fix does not convert it (--encoding "
                "cp437 takes it as code page 437; without --encoding dudicheck judges it)");
        }
        if (encoding.utf8Mark()) {
            std::string where = "the start of line 1";
            if (!layout_.lines.empty() && !parseHeaderLine(layout_.lines[0].text)) {
                where += ", a line the selector takes as text";
            }
            std::string rest;
            // Here the mark is followed by other text than it promises: the file is treated as
            // bytes, and the message names the line of a byte that does not fit.
            if (encoding.encoding == Encoding::Bytes && encoding.notUtf8At) {
                rest = "; the text after it is not UTF-8 (line " +
                       std::to_string(lineOfOffset(*encoding.notUtf8At + encoding.markLength)) +
                       "): it is taken as code page 437, and --fix keeps its bytes";
            }
            add(Severity::Error, FindingKind::ByteOrderMark, 1,
                "the file begins with a UTF-8 byte order mark (EFh BBh BFh): the selector reads "
                "it as the glyphs " +
                    quoted(kUtf8Mark) + " at " + where + rest + " (save the file without it; " +
                    std::string(kFixRemedy) + ")");
            return;
        }
        if (!isWide(encoding.encoding)) {
            return;
        }
        // A wide file gets one finding that names the cause in place of these, which would repeat
        // its effects line by line. They are in the list by now because the other checks have run.
        // Findings of other kinds, such as a line that is too long or a failed reading, stay.
        std::erase_if(result_.findings, [](const Finding& f) {
            return f.kind == FindingKind::NulBytes || f.kind == FindingKind::LinesJoined ||
                   f.kind == FindingKind::MarkerInsideLine ||
                   f.kind == FindingKind::ControlInTitle || f.kind == FindingKind::Utf8Title ||
                   f.kind == FindingKind::Utf8Command ||
                   f.kind == FindingKind::ColourCodeNotTaken ||
                   f.kind == FindingKind::NoCommandLines;
        });
        add(Severity::Error, FindingKind::WideEncoding, 0,
            "the file is " + encodingName(encoding) +
                ": the selector reads it byte by byte: it drops the NUL bytes that come with "
                "each character, and every line after the first begins with an LF byte (save "
                "the file as code page 437 text with CR LF line ends; " +
                std::string(kFixRemedy) + ")");
    }

    // The file line that holds the byte at `offset`, as far as the layout has it.
    int lineOfOffset(std::size_t offset) const {
        // endOffset lies just behind a line, so the first line whose end is greater holds the
        // byte: with ends at 10 and 25, offset 10 is on the second line.
        for (const DefinitionLine& line : layout_.lines) {
            if (offset < line.endOffset) {
                return line.firstLine;
            }
        }
        return layout_.lines.empty() ? 1 : layout_.lines.back().lastLine;
    }

    void decideOutcome() {
        MenuOutcome& outcome = result_.outcome;
        // A failed reading is settled before the picture is looked at: its own error, statement
        // and line are the outcome.
        if (reading_.failure) {
            outcome.kind = MenuOutcome::Kind::ReadingFails;
            outcome.errorNumber = reading_.failure->number;
            outcome.statement = reading_.failure->statement;
            outcome.line = fileLine(reading_.failure->lineIndex);
            return;
        }
        switch (picture_.end) {
            case MenuPicture::End::Stop:
                outcome.kind = MenuOutcome::Kind::Refused;
                outcome.statement = picture_.statement;
                break;
            case MenuPicture::End::Failure:
                outcome.kind = MenuOutcome::Kind::DrawingFails;
                outcome.errorNumber = picture_.errorNumber;
                outcome.statement = picture_.statement;
                // The first selection in the summaries with a colour outside 0 to 31 is named, as
                // the one the drawing reaches first. When there is none, the selection and the
                // line keep their defaults.
                for (const SelectionSummary& s : result_.selections) {
                    if (s.colour < 0 || s.colour > kHighestColour) {
                        outcome.selection = s.number;
                        outcome.line = s.line;
                        break;
                    }
                }
                break;
            case MenuPicture::End::Prompt:
            case MenuPicture::End::NotDrawn:
                outcome.kind = MenuOutcome::Kind::Shown;
                break;
        }
    }

    const DefinitionLayout& layout_;
    const SelectorReading& reading_;
    const MenuPicture& picture_;
    const BuildProfile& profile_;
    std::vector<std::size_t> preamble_;
    std::vector<Header> headers_;
    DefinitionCheck result_;
};

}  // namespace

int DefinitionCheck::count(Severity severity) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(), [&](const Finding& f) {
        return f.severity == severity;
    }));
}

DefinitionCheck checkDefinition(const DefinitionLayout& layout, const SelectorReading& reading,
                                const MenuPicture& picture, const BuildProfile& profile) {
    return Checker(layout, reading, picture, profile).run();
}

std::string errorText(int number) {
    return "error " + std::to_string(number) + " (" + std::string(errorMessage(number)) + ")";
}

std::string colourName(int colour) {
    static constexpr std::array<std::string_view, 16> kNames{
        "black",     "blue",          "green",     "cyan",         "red",         "magenta",
        "brown",     "white",         "dark grey", "light blue",   "light green", "light cyan",
        "light red", "light magenta", "yellow",    "bright white",
    };
    // The range test guards the array index: a negative colour could give a negative remainder,
    // which the cast would turn into a huge index.
    if (colour < 0 || colour > kHighestColour) {
        return "no colour (outside 0 to 31)";
    }
    // Colour 20 has the remainder 4, "red", and is 16 or more, so it is "blinking red".
    const std::string name(kNames[static_cast<std::size_t>(colour % 16)]);
    return colour >= 16 ? "blinking " + name : name;
}

std::string glyphText(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        // A char may be signed, so the byte first becomes a number from 0 to 255. The bytes EFh
        // BBh BFh give the three glyphs "∩╗┐".
        text += cp437Utf8(static_cast<std::uint8_t>(c));
    }
    return text;
}

}  // namespace dudi
