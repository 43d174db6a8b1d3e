/*
 * Tests the COMn naming functions with the link directory pointed at a temporary directory through
 * CORVANE_DOSDEVICES, so real user settings are not touched. The tests cover parsing COMn text and
 * the order in which the environment picks the directory. They also cover creating, replacing and
 * resolving links, the numbering of enumerated ports, and a link that cannot be written.
 */
#include "platform/dosdevices/com_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "testing/test_files.h"

namespace corvane::platform {
namespace {
namespace fs = std::filesystem;

class ComNamesTest : public ::testing::Test {
  protected:
    // The dosdevices directory is not created here; SetComLink creates it on first use.
    void SetUp() override { setenv("CORVANE_DOSDEVICES", (dir_.Path() / "dosdevices").c_str(), 1); }
    void TearDown() override { unsetenv("CORVANE_DOSDEVICES"); }
    testing::TempDir dir_;
};

TEST(ComNumber, Table) {
    struct Case {
        const char* text;
        int number;
    } const cases[] = {{"COM1", 1}, {"com4", 4}, {"CoM10", 10}, {"COM255", 255}, {"COM256", 0},
                       {"COM0", 0}, {"COM", 0},  {"COMX", 0},   {"LPT1", 0},     {"COM01", 0}};
    for (const auto& c : cases) EXPECT_EQ(ComNumber(c.text), c.number) << c.text;
}

TEST_F(ComNamesTest, DirectoryFromEnvironment) {
    EXPECT_EQ(DosDevicesDir(), (dir_.Path() / "dosdevices").string());
    unsetenv("CORVANE_DOSDEVICES");
    // With CORVANE_DOSDEVICES gone, XDG_CONFIG_HOME decides the directory.
    setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
    EXPECT_EQ(DosDevicesDir(), "/x/cfg/corvane/dosdevices");
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ComNamesTest, LinksResolveInNumberOrderAndFoundDevicesTakeFreeNumbers) {
    ASSERT_TRUE(SetComLink(7, "/dev/null"));
    ASSERT_TRUE(SetComLink(2, "/dev/zero"));
    EXPECT_EQ(ResolveComPort(7), "/dev/null");
    EXPECT_EQ(ResolveComPort(2), "/dev/zero");
    // Replacing a link is atomic and takes effect.
    ASSERT_TRUE(SetComLink(7, "/dev/full"));
    EXPECT_EQ(ResolveComPort(7), "/dev/full");

    // Found devices depend on the machine, so the test checks only ascending numbers, the names,
    // and that only 2 and 7 are linked.
    const auto ports = EnumerateComPorts();
    int last = 0;
    for (const auto& p : ports) {
        EXPECT_GT(p.number, last);
        last = p.number;
        EXPECT_EQ(p.name, "COM" + std::to_string(p.number));
        if (p.number == 2 || p.number == 7)
            EXPECT_TRUE(p.linked) << p.name;
        else
            EXPECT_FALSE(p.linked) << p.name;
    }
    // An unused number without any device falls back to the classic ttyS name.
    EXPECT_EQ(ResolveComPort(250), "/dev/ttyS249");
}

TEST_F(ComNamesTest, LinkIntoUnwritableDirectoryFails) {
    // /proc accepts no new directories, so both the directory and the link fail.
    setenv("CORVANE_DOSDEVICES", "/proc/corvane-no-such", 1);
    std::string error;
    EXPECT_FALSE(SetComLink(1, "/dev/null", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace corvane::platform
