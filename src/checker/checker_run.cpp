#include "checker/checker_run.h"

#include "checker/ansi_picture.h"
#include "checker/check_report.h"
#include "checker/checker_options.h"
#include "checker/definition_check.h"
#include "checker/definition_layout.h"
#include "checker/menu_preview.h"
#include "checker/selector_reading.h"
#include "checker/svg_picture.h"
#include "platform/dos_letters.h"

#ifndef DUDI_VERSION
#define DUDI_VERSION "unknown"
#endif

namespace dudi {

namespace {

constexpr std::string_view kUsage =
    "Usage: dudicheck [--build selbox1|selbox2|utlbox] [--preview [--svg FILE]] FILE\n"
    "Checks a definition file of the Dudi selector: reads it as the build does and\n"
    "reports its selections and every problem the build would meet or pass over.\n"
    "\n"
    "  --build NAME  the build that reads the file (default: the build whose\n"
    "                definition file has FILE's name, else selbox1)\n"
    "  --preview     show the menu screen the build draws, in colour\n"
    "  --svg FILE    with --preview: write the screen as an SVG picture to FILE\n"
    "  --help        show this help and end\n"
    "  --version     show the version and end\n"
    "\n"
    "Exit status: 0 no problems, 1 problems found, 2 a usage or file error.\n"
    "See dudicheck(1) and dudi(5).\n";

std::string baseName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

int runChecker(std::span<const std::string_view> arguments, CheckerFiles& files, std::ostream& out,
               std::ostream& err) {
    const CheckerOptions options = parseCheckerOptions(arguments);
    if (!options.error.empty()) {
        err << "dudicheck: " << options.error << "\nTry 'dudicheck --help' for more.\n";
        return kCheckUsage;
    }
    if (options.action == CheckerOptions::Action::Help) {
        out << kUsage;
        return kCheckClean;
    }
    if (options.action == CheckerOptions::Action::Version) {
        out << "dudicheck (Dudi selector) " << DUDI_VERSION << "\n";
        return kCheckClean;
    }

    std::string error;
    const std::optional<std::string> bytes = files.read(options.file, error);
    if (!bytes) {
        err << "dudicheck: " << options.file << ": " << error << "\n";
        return kCheckUsage;
    }
    const BuildProfile& profile = options.build ? *options.build : buildForFile(options.file);
    const DefinitionLayout layout = scanDefinition(*bytes);
    const SelectorReading reading = readAsSelector(*bytes, layout, profile);
    const MenuPicture picture = drawMenuPicture(reading, profile);
    DefinitionCheck check = checkDefinition(layout, reading, picture, profile);
    const std::string fileName = baseName(options.file);
    if (!sameIgnoringCase(fileName, profile.definitionFileName)) {
        check.findings.insert(
            check.findings.begin(),
            Finding{Severity::Note, FindingKind::FileName, 0,
                    buildName(profile) + " reads " + std::string(profile.definitionFileName) +
                        " in its working directory: put the file there "
                        "under that name"});
    }

    if (!options.preview) {
        out << formatReport(check, layout, profile, options.file, bytes->size());
    } else if (options.svgFile) {
        if (picture.end == MenuPicture::End::NotDrawn) {
            err << "dudicheck: " << describeOutcome(check, profile) << "\n";
            return kCheckProblems;
        }
        const std::string title = buildName(profile) + " menu from " + fileName;
        if (!files.write(*options.svgFile, svgPicture(picture, title), error)) {
            err << "dudicheck: " << *options.svgFile << ": " << error << "\n";
            return kCheckUsage;
        }
        out << formatFindings(check, options.file);
    } else {
        if (picture.end == MenuPicture::End::NotDrawn) {
            out << describeOutcome(check, profile) << "\n";
        } else {
            out << ansiPicture(picture);
            if (check.outcome.kind != MenuOutcome::Kind::Shown) {
                out << describeOutcome(check, profile) << "\n";
            }
        }
        out << formatFindings(check, options.file);
    }
    return check.problems() ? kCheckProblems : kCheckClean;
}

}  // namespace dudi
