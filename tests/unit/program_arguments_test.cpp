/*
 * Checks which command lines make the program give information instead of running, and what that
 * text says. A helper builds an argument array as main receives it and passes it to
 * informationAsked, whose empty result means that the program runs as usual. The first test covers
 * which arguments count under each style; the second looks into the text, which follows the build
 * profile.
 */
#include "selector/program_arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace dudi {
namespace {

std::optional<std::string> asked(std::vector<const char*> arguments, ArgumentStyle style,
                                 const BuildProfile& profile = kSELBOX1) {
    // {"--help"} becomes the program name, "--help" and a null pointer: three entries but a count
    // of 2, as the closing null is not counted. The name stays selbox1 for every profile, so
    // "utlbox" in a text can only come from the profile.
    arguments.insert(arguments.begin(), "selbox1");
    arguments.push_back(nullptr);
    return informationAsked(profile, "1.2.3", static_cast<int>(arguments.size()) - 1,
                            arguments.data(), style);
}

TEST(ProgramArguments, OnlyARequestAsTheOnlyArgumentIsTaken) {
    using enum ArgumentStyle;
    const struct {
        std::vector<const char*> arguments;
        ArgumentStyle style;
        const char* first;  // the first line of the text, or nullptr to run
    } cases[] = {
        {{}, Posix, nullptr},
        {{"--version"}, Posix, "selbox1 (Dudi selector) 1.2.3"},
        {{"--help"}, Posix, "selbox1 (Dudi selector) 1.2.3"},
        {{"--help"}, Windows, "selbox1 (Dudi selector) 1.2.3"},
        {{"/?"}, Windows, "selbox1 (Dudi selector) 1.2.3"},
        {{"/?"}, Posix, nullptr},
        {{"--help", "--version"}, Posix, nullptr},
        {{"x", "--help"}, Posix, nullptr},
        {{"-h"}, Posix, nullptr},
        {{"--HELP"}, Posix, nullptr},
        {{"--versions"}, Posix, nullptr},
        {{""}, Posix, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arguments.size() << " arguments, first '"
                                        << (c.arguments.empty() ? "" : c.arguments[0]) << "'");
        const std::optional<std::string> text = asked(c.arguments, c.style);
        if (c.first == nullptr) {
            EXPECT_FALSE(text);
            continue;
        }
        ASSERT_TRUE(text);
        EXPECT_EQ(text->substr(0, text->find('\n')), c.first);
        EXPECT_EQ(text->back(), '\n');
    }
    // A count of 0, without even a program name. The helper always puts one in, so this call is
    // made directly.
    const char* none[] = {nullptr};
    EXPECT_FALSE(informationAsked(kSELBOX1, "1", 0, none, ArgumentStyle::Posix));
}

TEST(ProgramArguments, TheUsageNamesTheBuildsFiles) {
    const std::string utlbox = asked({"--help"}, ArgumentStyle::Posix, kUTLBOX).value();
    EXPECT_EQ(utlbox.substr(0, utlbox.find('\n')), "utlbox (Dudi selector) 1.2.3");
    EXPECT_NE(utlbox.find("Usage: utlbox [--help | --version]\n"), std::string::npos);
    for (const char* name : {"UTLBOX.DAT", "CONTROL.BAT", "B:CONTROL.BAT", "utlbox(1)"}) {
        EXPECT_NE(utlbox.find(name), std::string::npos) << name;
    }
    const std::string windows = asked({"/?"}, ArgumentStyle::Windows, kSELBOX2).value();
    EXPECT_NE(windows.find("Usage: selbox2 [/? | --help | --version]\n"), std::string::npos);
    EXPECT_NE(windows.find("selbox2.dat"), std::string::npos);
    EXPECT_EQ(windows.find("DUDI_DRIVE_B"), std::string::npos);
    // Compared whole, not by its first line: a version request gives this one line and no usage
    // after it.
    EXPECT_EQ(asked({"--version"}, ArgumentStyle::Posix, kSELBOX2),
              "selbox2 (Dudi selector) 1.2.3\n");
}

}  // namespace
}  // namespace dudi
