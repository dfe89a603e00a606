/*
 * Checks how a failure point leads back to a statement number, and how the closing report line is
 * put together from such a point. The lookup rule is tried on a small table first and then on the
 * program's own table. There failurePointIn supplies the points, and kStatementNumbers tells which
 * statements have operations and can therefore be found. The report tests use the same points for
 * the address in the line.
 */
#include "selector/statements.h"

#include <gtest/gtest.h>

#include "console/program_ends.h"

namespace dudi {
namespace {

TEST(StatementTable, LookupRule) {
    // Number first, then start, deliberately out of order. The lookup takes the greatest start
    // strictly below the point, so 100 still gives 5 and 101 gives 20, the greater of the two
    // numbers starting at 100.
    static constexpr StatementEntry entries[] = {{10, 100}, {20, 100}, {30, 200}, {5, 50}};
    const StatementTable table{entries};
    struct Case {
        std::uint32_t point;
        std::optional<std::uint16_t> statement;
    } cases[] = {
        {50, std::nullopt},  // nothing strictly below
        {51, 5},
        {100, 5},   // the start of a statement still belongs to the one before
        {101, 20},  // a tie goes to the greater number
        {200, 20},
        {201, 30},
        {9999, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        EXPECT_EQ(table.lookup(c.point), c.statement);
    }
}

TEST(StatementTable, EveryStatementWithOperationsNamesItselfAndNoOtherIsNamed) {
    for (const StatementNumber& s : kStatementNumbers) {
        SCOPED_TRACE(s.number);
        const auto found = kStatementTable.lookup(failurePointIn(s.number));
        if (s.hasOperations) {
            EXPECT_EQ(found, s.number);
        } else {
            ASSERT_TRUE(found.has_value());
            EXPECT_GT(*found, s.number);  // the next statement that has operations
            EXPECT_TRUE(std::any_of(
                kStatementNumbers.begin(), kStatementNumbers.end(),
                [&](const StatementNumber& o) { return o.number == *found && o.hasOperations; }));
        }
    }
    // Statement 50 has no operations of its own, so its point falls to 60.
    EXPECT_EQ(kStatementTable.lookup(failurePointIn(50)), 60);
    EXPECT_EQ(kStatementTable.lookup(0), std::nullopt);
}

TEST(FatalReport, LineAndAddressAreFixedByTheFailurePoint) {
    const std::string line =
        fatalReportLine("Disk not ready", 870, "SELBOX2 ", failurePointIn(870));
    EXPECT_EQ(line.substr(0, 53), "Disk not ready in line 870 of module SELBOX2  at addr");
    EXPECT_EQ(line, fatalReportLine("Disk not ready", 870, "SELBOX2 ", failurePointIn(870)));
    const std::string address = reportAddress(failurePointIn(870));
    ASSERT_EQ(address.size(), 9u);
    EXPECT_EQ(address[4], ':');
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 7, 8}) {
        EXPECT_TRUE(std::isdigit(address[i]) || (address[i] >= 'A' && address[i] <= 'F'))
            << address;
    }
    // The line ends with nine address characters and CR LF, 11 in all.
    EXPECT_EQ(line.substr(line.size() - 11), address + "\r\n");
    EXPECT_NE(reportAddress(failurePointIn(860)), address);
    EXPECT_EQ(fatalReportLine("STOP", 500, "UTLBOX  ", 0).substr(0, 39),
              "STOP in line 500 of module UTLBOX   at ");
}

}  // namespace
}  // namespace dudi
