// The checker's report as text: what the build makes of the file, its
// selections, and the findings as "FILE:LINE: severity: message" lines. Pure.
#pragma once

#include <string>
#include <string_view>

#include "checker/definition_check.h"
#include "checker/definition_layout.h"
#include "selector/build_profile.h"

namespace dudi {

// The build's name as its users know it: "SELBOX1".
std::string buildName(const BuildProfile& profile);

// One sentence on how a run of the build goes with this file.
std::string describeOutcome(const DefinitionCheck& check, const BuildProfile& profile);

// The findings, one a line, and the closing count ("No problems found.").
std::string formatFindings(const DefinitionCheck& check, std::string_view fileName);

// The whole report: the file, the outcome, the selections, the findings.
std::string formatReport(const DefinitionCheck& check, const DefinitionLayout& layout,
                         const BuildProfile& profile, std::string_view fileName,
                         std::size_t byteCount);

}  // namespace dudi
