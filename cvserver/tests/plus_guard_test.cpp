// The guard that keeps a traced program's own "+++" from standing alone on the line.
#include "cvserver/plus_guard.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace corvane::server {
namespace {

// "|" in a step marks a quiet gap on the line (the guard releases what it holds); any other
// step is program output. written: what went on the line, one entry per step.
struct GuardCase {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> written;
};

void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.name;
}

class PlusGuardCases : public ::testing::TestWithParam<GuardCase> {};

TEST_P(PlusGuardCases, NeverEndsAWriteWithThreePlusSignsSinceAGap) {
    PlusGuard guard;
    std::vector<std::string> written;
    std::string all, sinceGap;
    for (const std::string& step : GetParam().steps) {
        std::string out;
        if (step == "|") {
            out = guard.ReleaseAfterGap();
            sinceGap.clear();
        } else {
            out = guard.Pass(step);
        }
        written.push_back(out);
        all += out;
        sinceGap += out;
        // What the line carries up to a quiet moment never ends in "+++".
        ASSERT_FALSE(sinceGap.size() >= 3 && sinceGap.compare(sinceGap.size() - 3, 3, "+++") == 0)
            << "after step " << written.size();
    }
    EXPECT_EQ(written, GetParam().written);
    // Nothing is lost or reordered once the guard has let everything go.
    while (guard.Holding()) all += guard.ReleaseAfterGap();
    std::string input;
    for (const std::string& step : GetParam().steps)
        if (step != "|") input += step;
    EXPECT_EQ(all, input);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PlusGuardCases,
    ::testing::Values(
        GuardCase{"PlainTextPasses", {"abc\r\n", "+-+\r\n", "a+"}, {"abc\r\n", "+-+\r\n", "a+"}},
        GuardCase{
            "MarkerOnALineWithItsEndLater", {"x\r\n+++", "\r\nmore"}, {"x\r\n++", "+\r\nmore"}},
        GuardCase{"MarkerAloneThenAGap", {"+++", "|", "after"}, {"++", "+", "after"}},
        GuardCase{
            "RunBuiltFromPieces", {"+", "+", "+", "+", "|", "|"}, {"+", "+", "", "", "++", ""}},
        GuardCase{"LongRunGoesTwoAtATime", {"a++++++", "|", "|"}, {"a++", "++", "++"}},
        GuardCase{"OutputAfterAGapStartsAfresh", {"++", "|", "+"}, {"++", "", "+"}},
        GuardCase{"HeldSignsGoWithTheNextOutput", {"ab+++", "+", "c"}, {"ab++", "", "++c"}}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace corvane::server
