// The constants of one build. Each program has one of the three compiled in.
#pragma once

#include <string_view>

namespace dudi {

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

inline constexpr BuildProfile kSELBOX1{
    "SELBOX1 ",      "selbox1.dat", "    APPLICATIONS  DUDI  1     ", "control.bat", "CLS",
    "b:control.bat", "echo on",     "cls",
};

inline constexpr BuildProfile kSELBOX2{
    "SELBOX2 ",      "selbox2.dat", "    APPLICATIONS  DUDI  2     ", "control.bat", "CLS",
    "b:control.bat", "echo on",     "cls",
};

inline constexpr BuildProfile kUTLBOX{
    "UTLBOX  ",      "UTLBOX.DAT", "      DOS UTILITIES DUDI      ", "CONTROL.BAT", "CLS",
    "B:CONTROL.BAT", "ECHO ON",    "CLS",
};

static_assert(kSELBOX1.moduleName.size() == 8 && kSELBOX2.moduleName.size() == 8 &&
              kUTLBOX.moduleName.size() == 8);
static_assert(kSELBOX1.title.size() == 30 && kSELBOX2.title.size() == 30 &&
              kUTLBOX.title.size() == 30);

}  // namespace dudi
