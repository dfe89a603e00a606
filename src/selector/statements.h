// The selector's statement numbers, in the order of the program text, and the
// table that turns a failure point into the statement that failed.
#pragma once

#include <array>
#include <cstdint>

#include "console/statement_table.h"

namespace dudi {

struct StatementNumber {
    std::uint16_t number;
    bool hasOperations;
};

// Every statement of the selector, those that carry no operation included.
// clang-format off
inline constexpr std::array<StatementNumber, 106> kStatementNumbers{{
    {5, false},   {10, false},  {20, false},  {30, false},  {40, true},   {50, false},
    {60, true},   {70, true},   {80, false},  {90, true},   {100, true},  {110, true},
    {120, true},  {130, false}, {140, true},  {150, false}, {160, true},  {170, true},
    {180, true},  {190, true},  {200, true},  {210, true},  {220, true},  {230, true},
    {240, false}, {250, true},  {260, false}, {270, true},  {280, true},  {290, false},
    {300, true},  {310, false}, {320, true},  {330, false}, {340, false}, {350, true},
    {360, true},  {370, true},  {380, true},  {390, true},  {400, true},  {410, false},
    {420, true},  {430, true},  {440, true},  {450, false}, {460, false}, {470, true},
    {480, true},  {490, true},  {500, true},  {510, false}, {511, true},  {512, true},
    {513, true},  {514, true},  {515, true},  {516, true},  {519, false}, {520, false},
    {530, true},  {540, true},  {550, true},  {560, true},  {570, true},  {580, true},
    {590, true},  {600, true},  {610, true},  {620, false}, {621, true},  {630, true},
    {640, true},  {650, false}, {660, false}, {670, true},  {680, true},  {690, true},
    {700, true},  {710, false}, {720, true},  {730, false}, {740, false}, {750, false},
    {760, true},  {770, true},  {780, true},  {790, true},  {800, true},  {810, true},
    {820, true},  {830, true},  {840, true},  {850, false}, {860, true},  {870, true},
    {880, true},  {890, true},  {900, true},  {910, true},  {920, true},  {930, true},
    {940, true},  {950, true},  {960, true},  {970, true},
}};
// clang-format on

// Room each statement's operations take in the sequence of operations.
inline constexpr std::uint32_t kStatementSpan = 16;
// Where the selector's operations begin.
inline constexpr std::uint32_t kFirstPosition = 0x0010;

// Positions: statements with operations follow one another; one without
// operations shares the position of the next statement that has some.
constexpr std::array<StatementEntry, kStatementNumbers.size()> makeStatementEntries() {
    std::array<StatementEntry, kStatementNumbers.size()> entries{};
    std::uint32_t next = kFirstPosition + kStatementSpan * kStatementNumbers.size();
    for (std::size_t i = kStatementNumbers.size(); i-- > 0;) {
        const StatementNumber& s = kStatementNumbers[i];
        if (s.hasOperations) {
            next = kFirstPosition + kStatementSpan * static_cast<std::uint32_t>(i);
        }
        entries[i] = StatementEntry{s.number, next};
    }
    return entries;
}

inline constexpr std::array<StatementEntry, kStatementNumbers.size()> kStatementEntries =
    makeStatementEntries();
inline constexpr StatementTable kStatementTable{kStatementEntries};

// The failure point of an operation of statement `number`: just after its start.
constexpr std::uint32_t failurePointIn(std::uint16_t number) {
    return kStatementTable.positionOf(number) + 1;
}

static_assert(kStatementTable.lookup(failurePointIn(60)) == 60);
static_assert(kStatementTable.lookup(kStatementTable.positionOf(50) + 1) == 60);
static_assert(kStatementTable.lookup(failurePointIn(970)) == 970);

}  // namespace dudi
