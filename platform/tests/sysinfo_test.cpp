/*
 * Checks that IsNtFamily reports the NT family for every CORVANE_PLATFORM value except exactly
 * "win9x"; the match is case- and whitespace-sensitive, so "WIN9X" and "win9x " still count as NT.
 */
#include "platform/sysinfo/sysinfo.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvane::platform {
namespace {

TEST(Sysinfo, NtFamilyUnlessWin9xIsAsked) {
    struct Case {
        const char* value;
        bool nt;
    } const cases[] = {{nullptr, true}, {"", true},       {"win9x", false}, {"nt", true},
                       {"WIN9X", true}, {"win9x ", true}, {"win95", true}};
    for (const auto& c : cases) {
        c.value ? setenv("CORVANE_PLATFORM", c.value, 1) : unsetenv("CORVANE_PLATFORM");
        EXPECT_EQ(IsNtFamily(), c.nt) << (c.value ? c.value : "(unset)");
    }
    // Leaves the variable unset so later tests see the default.
    unsetenv("CORVANE_PLATFORM");
}

}  // namespace
}  // namespace corvane::platform
