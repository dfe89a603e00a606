// The control handler's decisions: breaks, end requests before, while and
// after the run holds them, and the events left to the system.
#include "platform/win32_control_events.h"

#include <gtest/gtest.h>

#include <array>

namespace dudi {
namespace {

using A = ControlAction;
using S = EndState;

TEST(ControlEvents, DecisionsByEventAndState) {
    // The order matters: entry i of each `decisions` array below is the answer for kStates[i], so
    // a state added or moved here needs the same change in every row.
    constexpr std::array<S, 4> kStates{S::Free, S::Held, S::Requested, S::Finished};
    struct Case {
        const char* name;
        std::uint32_t type;
        // Each decision pairs the action with the state that follows. Breaks leave the state
        // alone. An ending event is passed on while the state is Free; in Held it asks for the end
        // and moves to Requested, where another one only waits; in Finished it is passed on again.
        std::array<ControlDecision, 4> decisions;  // in the states of kStates
    } cases[] = {
        {"Ctrl+C",
         win32::kCtrlCEvent,
         {{{A::Break, S::Free},
           {A::Break, S::Held},
           {A::Break, S::Requested},
           {A::Break, S::Finished}}}},
        {"Ctrl+Break",
         win32::kCtrlBreakEvent,
         {{{A::Break, S::Free},
           {A::Break, S::Held},
           {A::Break, S::Requested},
           {A::Break, S::Finished}}}},
        {"close",
         win32::kCtrlCloseEvent,
         {{{A::PassOn, S::Free},
           {A::RequestEnd, S::Requested},
           {A::AwaitEnd, S::Requested},
           {A::PassOn, S::Finished}}}},
        {"log-off",
         win32::kCtrlLogoffEvent,
         {{{A::PassOn, S::Free},
           {A::RequestEnd, S::Requested},
           {A::AwaitEnd, S::Requested},
           {A::PassOn, S::Finished}}}},
        {"shutdown",
         win32::kCtrlShutdownEvent,
         {{{A::PassOn, S::Free},
           {A::RequestEnd, S::Requested},
           {A::AwaitEnd, S::Requested},
           {A::PassOn, S::Finished}}}},
        {"an unknown event",
         3,
         {{{A::PassOn, S::Free},
           {A::PassOn, S::Held},
           {A::PassOn, S::Requested},
           {A::PassOn, S::Finished}}}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < kStates.size(); ++i) {
            // Compares action and next state together, so a right action with a wrong state fails
            // too.
            EXPECT_EQ(decideControlEvent(c.type, kStates[i]), c.decisions[i])
                << c.name << " in state " << i;
        }
    }
}

// Only Free changes, to Held. The other states come back as they were, so holding twice does no
// harm and a request made earlier is not lost by a later hold.
TEST(ControlEvents, HoldingTakesEffectOnlyBeforeTheFirstRequest) {
    EXPECT_EQ(holdEnds(S::Free), S::Held);
    EXPECT_EQ(holdEnds(S::Held), S::Held);
    EXPECT_EQ(holdEnds(S::Requested), S::Requested) << "a request already held stays";
    EXPECT_EQ(holdEnds(S::Finished), S::Finished) << "the run has ended";
}

}  // namespace
}  // namespace dudi
