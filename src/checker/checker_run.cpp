/*
 * Carries one run from its arguments to an exit status. runChecker collects standard output in a
 * string stream and lets runCheck parse the options, read the file and take one of three ways: the
 * report, the preview on screen or as SVG, or the corrected copy made by runFix. Both runCheck and
 * runFix judge bytes through checkBytes, and statusOf turns the findings into the status. Error
 * messages go straight to the error stream, while the gathered text reaches the output when the
 * run ends, or earlier when a colour picture has to follow it.
 */
#include "checker/checker_run.h"

#include <sstream>

#include "checker/check_report.h"
#include "checker/checker_options.h"
#include "checker/definition_check.h"
#include "checker/definition_fix.h"
#include "checker/definition_layout.h"
#include "checker/output_file.h"
#include "checker/plain_picture.h"
#include "checker/printable_text.h"
#include "checker/selector_reading.h"
#include "checker/svg_picture.h"
#include "platform/dos_letters.h"

#ifndef DUDI_VERSION
// The version may be defined from outside; without that, --version prints this word.
#define DUDI_VERSION "unknown"
#endif

namespace dudi {

namespace {

constexpr std::string_view kUsage =
    "Usage: dudicheck [--build selbox1|selbox2|utlbox] [--encoding cp437|utf-8]\n"
    "                 [--preview [--svg FILE] [--color[=WHEN]]] FILE\n"
    "       dudicheck [--build ...] [--encoding ...] --fix OUT [--commands] [--force] FILE\n"
    "Checks a definition file of the Dudi selector: reads it as the build does and\n"
    "reports its selections and every problem the build would meet or pass over.\n"
    "\n"
    "  --build NAME  the build that reads the file (default: the build whose\n"
    "                definition file has FILE's name, else selbox1)\n"
    "  --encoding E  the file's text is code page 437 (cp437) or UTF-8 (utf-8);\n"
    "                without it, UTF-8 when all of the file is (see dudicheck(1))\n"
    "  --preview     show the menu screen the build draws\n"
    "  --color=WHEN  with --preview: the screen in colour always, never, or auto\n"
    "                (the default: when standard output is a terminal);\n"
    "                --color alone is always\n"
    "  --svg FILE    with --preview: write the screen as an SVG picture to FILE\n"
    "  --fix OUT     write a corrected copy of FILE to OUT (FILE is never changed):\n"
    "                CR LF line ends, no byte order mark, the titles of a UTF-8,\n"
    "                UTF-16 or UTF-32 file in code page 437; then check the copy\n"
    "  --commands    with --fix: convert the command lines too (for DOS and\n"
    "                Windows; a UTF-8 shell wants them as they are)\n"
    "  --force       with --fix: write the copy even when characters have no\n"
    "                glyph in code page 437 (each becomes \"?\")\n"
    "  --help, /?    show this help and end\n"
    "  --version     show the version and end\n"
    "\n"
    "Exit status: 0 the menu works and shows the file's text (warnings allowed;\n"
    "with --fix, such a copy written), 1 the menu is broken or read as other than\n"
    "the file's text (LF line ends, UTF-8 or UTF-16 text, a byte order mark), or\n"
    "the copy not written, 2 could not run (a usage error, a file that cannot be\n"
    "read or written).\n"
    "See dudicheck(1) and dudi(5).\n";

std::string plural(std::size_t count, std::string_view word) {
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

std::string codePointName(char32_t c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string digits;
    // Four hex digits up to FFFFh and six above: E9h gives U+00E9, 1F600h gives U+01F600. The
    // shift falls by four bits a digit, the highest digit first.
    for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) {
        digits += kHex[(c >> shift) & 0xF];
    }
    return "U+" + digits;
}

// Everything the checker learns about one file.
struct Checked {
    DefinitionLayout layout;
    SelectorReading reading;
    MenuPicture picture;
    DefinitionCheck check;
};

bool isDefinitionFileOf(const std::string& path, const BuildProfile& profile) {
    return sameIgnoringCase(baseName(path), profile.definitionFileName);
}

// `placed`: the file is, or is about to be, where the build reads it (by name).
Checked checkBytes(const std::string& bytes, const std::string& path, const BuildProfile& profile,
                   EncodingChoice encoding, bool placed = false) {
    // The order is fixed by the data: the reading needs the layout, the picture needs the reading,
    // and the findings need all three.
    Checked c;
    c.layout = scanDefinition(bytes, encoding);
    c.reading = readAsSelector(bytes, c.layout, profile);
    c.picture = drawMenuPicture(c.reading, profile);
    c.check = checkDefinition(c.layout, c.reading, c.picture, profile);
    if (!placed && !isDefinitionFileOf(path, profile)) {
        // checkDefinition has sorted its findings by line, so this note, which belongs to no line,
        // goes in at the front rather than at the end.
        c.check.findings.insert(
            c.check.findings.begin(),
            Finding{Severity::Note, FindingKind::FileName, 0,
                    buildName(profile) + " reads " + std::string(profile.definitionFileName) +
                        " in its working directory: put the file there "
                        "under that name"});
    }
    return c;
}

// Warnings and notes leave a menu that works.
int statusOf(const DefinitionCheck& check) {
    return check.count(Severity::Error) > 0 ? kCheckBroken : kCheckUsable;
}

// The file line (CR LF, LF or CR ending one) of the byte at `offset`.
int fileLineAt(std::string_view bytes, std::size_t offset) {
    int line = 1;
    for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
        line += bytes[i] == '\n' ||
                (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'));
    }
    return line;
}

// --fix: the copy written unless characters without a glyph are left (and
// --force is not given) or the text said to be UTF-8 is not, then checked as
// a file of its own, in code page 437.
int runFix(const CheckerOptions& options, const std::string& bytes, const BuildProfile& profile,
           CheckerFiles& files, std::ostream& out, std::ostream& err) {
    const std::string& target = *options.fixFile;
    const std::string shownFile = printableText(options.file);
    const std::string shownTarget = printableText(target);
    const FileEncoding encoding = detectEncoding(bytes, options.encoding);
    // The offset of the bad byte is counted from after the byte order mark, so the mark's length
    // is added to find its line. The run ends here before the target is written.
    if (encoding.encoding == Encoding::Utf8 && encoding.notUtf8At) {
        out << shownFile << ":" << fileLineAt(bytes, *encoding.notUtf8At + encoding.markLength)
            << ": error: a byte of this line is part of no UTF-8 sequence: the file is not "
               "wholly UTF-8, as --encoding utf-8 says; "
            << shownTarget << " not written (--encoding cp437 keeps the bytes as they are)\n";
        return kCheckBroken;
    }
    const DefinitionFix fix = fixDefinition(bytes, encoding, options.fixCommands);
    // When the encoding was judged and not given, the judgement itself may be what is wrong, so
    // the messages below can also name --encoding cp437.
    const bool judged = options.encoding == EncodingChoice::Judged;
    for (const Unconvertible& u : fix.unconvertible) {
        out << shownFile << ":" << u.line << ": " << (options.force ? "warning" : "error") << ": \""
            << printableText(utf8Of(u.codePoint)) << "\" (" << codePointName(u.codePoint)
            << ") has no glyph in code page 437: the copy "
            << (options.force ? "has \"?\" in its place" : "is not written (--force writes \"?\")")
            << (judged && encoding.encoding == Encoding::Utf8
                    ? "; if the file is code page 437 text, --encoding cp437 says so"
                    : "")
            << "\n";
    }
    // Without --force the loop above has printed its errors and nothing is written; with it the
    // run goes on to write the copy with its question marks.
    if (!fix.unconvertible.empty() && !options.force) {
        out << plural(fix.unconvertible.size(), "character") << " without a glyph; " << shownTarget
            << " not written.\n";
        return kCheckBroken;
    }
    std::string error;
    // The copy is written before it is checked: findings about it change the status but do not
    // hold it back.
    if (!writeOutputFile(files, target, options.file, fix.bytes, error)) {
        err << "dudicheck: " << shownTarget << ": " << error << "\n";
        return kCheckCouldNotRun;
    }
    std::string changes;
    const auto change = [&changes](const std::string& what) {
        changes += (changes.empty() ? "" : ", ") + what;
    };
    if (fix.encoding.markLength > 0) {
        change("byte order mark removed");
    }
    // A UTF-8 mark does not prove what the text after it is. When that text is not UTF-8 the file
    // is handled as bytes, and the list of changes says that they were kept.
    if (fix.encoding.utf8Mark() && fix.encoding.encoding == Encoding::Bytes) {
        change("the text after it kept as code page 437, since it is not UTF-8");
    }
    if (isWide(fix.encoding.encoding)) {
        change("read as " + encodingName(fix.encoding) + ", written one byte a character");
    }
    if (fix.lineEndsChanged > 0) {
        change(plural(static_cast<std::size_t>(fix.lineEndsChanged), "line end") + " made CR LF");
    }
    const std::size_t replaced = fix.unconvertible.size();
    const std::size_t converted = static_cast<std::size_t>(fix.charactersConverted);
    // For a wide file the entry above already tells of the conversion, so the character count is
    // left out.
    if (converted > 0 && !isWide(fix.encoding.encoding)) {
        change(plural(converted, "character") + " of UTF-8 made code page 437");
    }
    if (replaced > 0) {
        change(plural(replaced, "character") + " without a glyph made \"?\"");
    }
    out << shownFile << ": wrote " << shownTarget << " ("
        << (changes.empty() ? "unchanged" : changes) << ")\n";
    // The recipe "--fix NEW FILE && mv NEW FILE" puts the copy where FILE is.
    const bool placed =
        isDefinitionFileOf(options.file, profile) || isDefinitionFileOf(target, profile);
    // The copy is in code page 437 by now, and judging it afresh could take a pair of its bytes
    // for a UTF-8 character, so the encoding is stated.
    const Checked copy = checkBytes(fix.bytes, target, profile, EncodingChoice::Cp437, placed);
    out << formatFindings(copy.check, shownTarget);
    return statusOf(copy.check);
}

// The run, its standard output gathered in `out` and handed to `output`
// where a picture in colour goes between the texts.
int runCheck(std::span<const std::string_view> arguments, CheckerFiles& files,
             CheckerOutput& output, std::ostringstream& out, std::ostream& err, bool terminal) {
    const CheckerOptions options = parseCheckerOptions(arguments);
    if (!options.error.empty()) {
        err << "dudicheck: " << printableText(options.error)
            << "\nTry 'dudicheck --help' for more.\n";
        return kCheckCouldNotRun;
    }
    if (options.action == CheckerOptions::Action::Help) {
        out << kUsage;
        return kCheckUsable;
    }
    if (options.action == CheckerOptions::Action::Version) {
        out << "dudicheck (Dudi selector) " << DUDI_VERSION << "\n";
        return kCheckUsable;
    }

    const std::string shownFile = printableText(options.file);
    std::string error;
    const std::optional<std::string> bytes = readDefinitionFile(files, options.file, error);
    // The test is for a missing value, so a text of no bytes passes on to the checks.
    if (!bytes) {
        err << "dudicheck: " << shownFile << ": " << error << "\n";
        return kCheckCouldNotRun;
    }
    // A name that may not be written is refused before any work is done.
    for (const std::optional<std::string>& target : {options.svgFile, options.fixFile}) {
        if (target) {
            if (const std::optional<std::string> refusal =
                    outputRefusal(files, *target, options.file)) {
                err << "dudicheck: " << printableText(*target) << ": " << *refusal << "\n";
                return kCheckCouldNotRun;
            }
        }
    }
    if (options.fixFile) {
        // The copy is read by the build whose file it becomes, else as the original.
        const BuildProfile& byCopy = buildForFile(*options.fixFile);
        // buildForFile falls back to SELBOX1 for a name it does not know, so the target's name is
        // compared once more: on a true match its build reads the copy, and otherwise the name of
        // the input decides. --build overrides both.
        const BuildProfile& profile =
            options.build ? *options.build
            : sameIgnoringCase(baseName(*options.fixFile), byCopy.definitionFileName)
                ? byCopy
                : buildForFile(options.file);
        return runFix(options, *bytes, profile, files, out, err);
    }
    const BuildProfile& profile = options.build ? *options.build : buildForFile(options.file);
    const Checked c = checkBytes(*bytes, options.file, profile, options.encoding);
    const DefinitionCheck& check = c.check;
    if (!options.preview) {
        out << formatReport(check, c.layout, profile, shownFile, bytes->size());
    } else if (options.svgFile) {
        // A menu that was not drawn gives no SVG file; the outcome goes to standard error and the
        // status is 1.
        if (c.picture.end == MenuPicture::End::NotDrawn) {
            err << "dudicheck: " << describeOutcome(check, profile) << "\n";
            return kCheckBroken;
        }
        const std::string title =
            buildName(profile) + " menu from " + printableText(baseName(options.file));
        if (!writeOutputFile(files, *options.svgFile, options.file, svgPicture(c.picture, title),
                             error)) {
            err << "dudicheck: " << printableText(*options.svgFile) << ": " << error << "\n";
            return kCheckCouldNotRun;
        }
        out << formatFindings(check, shownFile);
    } else {
        if (c.picture.end == MenuPicture::End::NotDrawn) {
            out << describeOutcome(check, profile) << "\n";
        } else {
            // --color=auto follows the caller's word on the terminal. Without colour the picture
            // is plain text and joins the rest in `out`.
            if (options.colour == CheckerOptions::Colour::Always ||
                (options.colour == CheckerOptions::Colour::Auto && terminal)) {
                // The picture goes to the output directly, not through `out`. The text gathered so
                // far is handed over first to keep the order, and the stream is emptied because
                // runChecker hands over whatever it holds at the end, which would print that text
                // twice.
                output.text(out.str());
                out.str("");
                output.colourPicture(c.picture);
            } else {
                out << plainPicture(c.picture);
            }
            // A picture can be there although the menu fails or is refused, so the outcome is told
            // below it.
            if (check.outcome.kind != MenuOutcome::Kind::Shown) {
                out << describeOutcome(check, profile) << "\n";
            }
        }
        out << formatFindings(check, shownFile);
    }
    // The preview on screen and the report end with the same status for the same file, since it
    // comes from the findings and not from what was printed.
    return statusOf(check);
}

}  // namespace

int runChecker(std::span<const std::string_view> arguments, CheckerFiles& files,
               CheckerOutput& output, std::ostream& err, bool terminal) {
    std::ostringstream out;
    const int status = runCheck(arguments, files, output, out, err, terminal);
    // An early return inside runCheck also ends here, so text gathered before a failure is still
    // shown.
    output.text(out.str());
    return status;
}

}  // namespace dudi
