// What a build makes of a definition file: the selections it shows, how the
// run goes, and every problem it meets or passes over without a word. Pure:
// it works on the file's layout, the selector reader's result and the menu
// drawn by the selector's screen steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "checker/definition_layout.h"
#include "checker/menu_preview.h"
#include "checker/selector_reading.h"
#include "selector/build_profile.h"

namespace dudi {

enum class Severity { Error, Warning, Note };

// Errors: the run fails, the menu is refused, or the selector reads the file
// as something other than the text its author sees in an editor (LF alone,
// UTF-8, UTF-16 or UTF-32 text, a byte order mark). Warnings: what the reading
// does without a word and without changing the text. Notes: for information.
enum class FindingKind {
    // The run fails or the menu is refused.
    ColourOutOfRange,    // error 5 at 790
    ColourTypeMismatch,  // error 13 at 220
    TooManySelections,   // the refusal and the stop at 500
    LineTooLong,         // error 5 at 110
    OutOfStringSpace,    // error 14
    ReadingFails,        // any other failure of the reading
    // Read as other than the file's text.
    LinesJoined,    // LF alone does not end a line
    Utf8Title,      // UTF-8 the screen shows byte by byte
    ByteOrderMark,  // a UTF-8 byte order mark read as three glyphs
    WideEncoding,   // UTF-16 or UTF-32, read byte by byte
    NotUtf8,        // said to be UTF-8 (--encoding utf-8), and it is not
    // Applied without a word.
    TitleCut,
    CommandLinesDropped,
    TextAfterEndMark,
    NulBytes,
    MarkerInsideLine,  // "***" after other text makes a header line
    ColourCodeNotTaken,
    InvisibleColour,
    ControlInTitle,  // a code the screen acts on (tab, bell, cursor moves)
    NoSelections,
    NoCommandLines,  // a heading alone: it leaves the hand-off file empty, as Ctrl+C does
    Utf8Command,     // for information: commands receive the bytes as they are
    // For information.
    Preamble,
    FileName,  // the build reads a file of another name
};

// The same finding for several selections is one finding that names them.
struct Finding {
    Severity severity = Severity::Warning;
    FindingKind kind = FindingKind::TitleCut;
    int line = 0;  // file line, 0 for the file as a whole
    std::string message;
    int selection = 0;  // the selection it is about, 0 for none
};

struct SelectionSummary {
    int number = 0;
    int line = 0;       // file line of its header line
    std::string title;  // as the menu shows it
    bool titleCut = false;
    int colour = 0;
    std::vector<std::string> commandLines;  // those kept, in order
    int droppedLines = 0;
};

struct MenuOutcome {
    enum class Kind {
        Shown,         // the menu waits for an answer
        ReadingFails,  // the reading stops: the menu is never drawn
        DrawingFails,  // the menu fails while it is drawn
        Refused,       // more than 32 selections
    };
    Kind kind = Kind::Shown;
    int errorNumber = 0;
    std::uint16_t statement = 0;
    int line = 0;       // the file line the failure met (ReadingFails, DrawingFails)
    int selection = 0;  // the entry being drawn (DrawingFails)
};

struct DefinitionCheck {
    int selectionCount = 0;  // header lines read, those past the 32nd included
    int preambleLines = 0;
    std::vector<SelectionSummary> selections;  // the ones the table holds
    MenuOutcome outcome;
    std::vector<Finding> findings;  // by line

    int count(Severity severity) const;
    // Errors and warnings; notes are not problems.
    bool problems() const { return count(Severity::Error) + count(Severity::Warning) > 0; }
};

DefinitionCheck checkDefinition(const DefinitionLayout& layout, const SelectorReading& reading,
                                const MenuPicture& picture, const BuildProfile& profile);

// The name of a selection colour: "yellow", "blinking light red", ...
std::string colourName(int colour);

// An error number as the messages name it: "error 5 (Illegal function call)".
std::string errorText(int number);

// Bytes of a definition file as the glyphs the screen shows for them, safe to
// print on a terminal.
std::string glyphText(std::string_view bytes);

}  // namespace dudi
