// The constants of one build. Each program has one of the three compiled in.
#pragma once

#include <string_view>

namespace dudi {

// The members are views that own nothing. The constants below point them at string literals, which
// last for the whole run; a profile built from temporary strings would dangle, as the selector
// keeps only a reference to it.
struct BuildProfile {
    std::string_view moduleName;  // 8 characters, filled out with blanks
    std::string_view definitionFileName;
    std::string_view title;  // exactly 30 characters
    std::string_view handOffFileName;
    std::string_view exitCommand;
    std::string_view errorHandOffFileName;
    std::string_view errorEchoCommand;
    std::string_view errorClearCommand;
};

// clang-format off
inline constexpr BuildProfile kSELBOX1{
    .moduleName = "SELBOX1 ",
    .definitionFileName = "selbox1.dat",
    .title = "    APPLICATIONS  DUDI  1     ",
    .handOffFileName = "control.bat",
    .exitCommand = "CLS",
    .errorHandOffFileName = "b:control.bat",
    .errorEchoCommand = "echo on",
    .errorClearCommand = "cls",
};

// Differs from kSELBOX1 only in the module name, the definition file and the digit in the title.
inline constexpr BuildProfile kSELBOX2{
    .moduleName = "SELBOX2 ",
    .definitionFileName = "selbox2.dat",
    .title = "    APPLICATIONS  DUDI  2     ",
    .handOffFileName = "control.bat",
    .exitCommand = "CLS",
    .errorHandOffFileName = "b:control.bat",
    .errorEchoCommand = "echo on",
    .errorClearCommand = "cls",
};

inline constexpr BuildProfile kUTLBOX{
    .moduleName = "UTLBOX  ",
    .definitionFileName = "UTLBOX.DAT",
    .title = "      DOS UTILITIES DUDI      ",
    .handOffFileName = "CONTROL.BAT",
    .exitCommand = "CLS",
    .errorHandOffFileName = "B:CONTROL.BAT",
    .errorEchoCommand = "ECHO ON",
    .errorClearCommand = "CLS",
};
// clang-format on

static_assert(kSELBOX1.moduleName.size() == 8 && kSELBOX2.moduleName.size() == 8 &&
              kUTLBOX.moduleName.size() == 8);
// The title is written between two border characters without padding, under an edge of 30. With 29
// characters the right border would stand one column too far left, so a wrong length stops the
// build.
static_assert(kSELBOX1.title.size() == 30 && kSELBOX2.title.size() == 30 &&
              kUTLBOX.title.size() == 30);

}  // namespace dudi
