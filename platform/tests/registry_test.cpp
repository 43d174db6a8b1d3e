/*
 * Tests Registry and RegistryKey, which keep registry keys and typed values in one text file in
 * the registry editor's export format. Each test builds its hive in a fresh temporary directory
 * and opens keys through Registry::OpenKey. It checks both the values read back and the exact file
 * text. The tests cover round trips of the value types, hand-made exports with names in any case,
 * partial reads of damaged files with line-numbered errors, writes that replace the file and leave
 * it unchanged on failure, and that every call reads the file anew instead of caching it.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/registry/reg_text.h"
#include "testing/test_files.h"

namespace corvane::platform {
namespace {

using testing::ListDir;
using testing::ReadFile;
using testing::RunInChild;
using testing::TempDir;
using testing::WriteFile;

// Key path used by most tests; lookups ignore case, as ReadsAnEditorExport shows, and a single
// leading backslash is accepted.
constexpr const char* kKey = "\\Software\\VLX\\Corvane";
// Header line and blank line that every written file starts with; expected file texts are built on
// it.
const std::string kHead = "Windows Registry Editor Version 5.00\n\n";

class RegistryTest : public ::testing::Test {
  protected:
    std::string Hive() const { return dir_ / "HKLM.reg"; }
    // The Registry is destroyed on return while the key is still used, so the tests rely on a
    // RegistryKey working on its own once opened.
    RegistryKey Open(bool create = true) {
        Registry reg(Hive());
        auto key = reg.OpenKey(kKey, create);
        EXPECT_TRUE(key.has_value()) << reg.ErrorText();
        return std::move(*key);
    }
    TempDir dir_;
};

// DefaultHivePath takes CORVANE_REGISTRY when it is set and non-empty, else
// XDG_CONFIG_HOME/corvane/HKLM.reg when that is absolute, else HOME/.config/corvane/HKLM.reg. For
// example, with CORVANE_REGISTRY empty and XDG_CONFIG_HOME "relative/cfg" the result is
// /home/u/.config/corvane/HKLM.reg.
TEST(RegistryPath, FromEnvironment) {
    // HOME is copied before setenv can change it and is restored at the end, so later tests in the
    // same process see the original environment.
    const char* keep = std::getenv("HOME");
    const std::string home = keep ? keep : "";
    struct Case {
        const char* registry;
        const char* config;
        std::string expected;
    } const cases[] = {
        {"/srv/hive.reg", "/x/cfg", "/srv/hive.reg"},
        {nullptr, "/x/cfg", "/x/cfg/corvane/HKLM.reg"},
        {"", "/x/cfg", "/x/cfg/corvane/HKLM.reg"},
        {nullptr, "relative/cfg", "/home/u/.config/corvane/HKLM.reg"},
        {nullptr, nullptr, "/home/u/.config/corvane/HKLM.reg"},
    };
    setenv("HOME", "/home/u", 1);
    for (const auto& c : cases) {
        c.registry ? setenv("CORVANE_REGISTRY", c.registry, 1) : unsetenv("CORVANE_REGISTRY");
        c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(Registry::DefaultHivePath(), c.expected);
    }
    unsetenv("CORVANE_REGISTRY");
    unsetenv("XDG_CONFIG_HOME");
    keep ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

// Writes every value through one key, then reads them through a fresh Registry so that each value
// comes from the file. It covers the default value (empty name), names with quotes and
// backslashes, non-ASCII and multi-line text, DWORD limits, and types without their own
// constructor stored as raw bytes through Other.
TEST_F(RegistryTest, EveryTypeRoundTrips) {
    const NamedValue values[] = {
        {"Comport", RegistryValue::Text("COM2")},
        {"Empty", RegistryValue::Text("")},
        {"Escapes", RegistryValue::Text(R"(C:\ "quoted" \\server\share\)")},
        {"Cyrillic", RegistryValue::Text("Нету порта")},
        {"Two lines", RegistryValue::Text("first\r\nsecond\n")},
        {"Имя \"с\" \\", RegistryValue::Text("name with quotes and backslash")},
        {"", RegistryValue::Text("the default value")},
        {"Expand", RegistryValue::ExpandText("%USERPROFILE%\\Рабочий стол")},
        {"ExpandEmpty", RegistryValue::ExpandText("")},
        {"ExpandWide", RegistryValue::ExpandText("emoji \U0001F600 end")},
        {"Zero", RegistryValue::Dword(0)},
        {"Answer", RegistryValue::Dword(42)},
        {"Max", RegistryValue::Dword(0xFFFFFFFF)},
        {"Binary", RegistryValue::Other(kRegBinary, {0x00, 0xFF, 0x10, 0x80})},
        {"BinaryEmpty", RegistryValue::Other(kRegBinary, {})},
        {"Long", RegistryValue::Other(kRegBinary, std::vector<uint8_t>(300, 0xAB))},
        {"Multi", RegistryValue::Other(7, {'A', 0, 0, 0, 'B', 0, 0, 0, 0, 0})},
        {"Qword", RegistryValue::Other(0xB, {1, 2, 3, 4, 5, 6, 7, 8})},
        {"None", RegistryValue::Other(0, {9})},
    };
    {
        RegistryKey key = Open();
        for (const auto& v : values) ASSERT_TRUE(key.WriteValue(v.name, v.value)) << v.name;
    }
    Registry reg(Hive());
    auto key = reg.OpenKey(kKey, false);
    ASSERT_TRUE(key);
    EXPECT_EQ(reg.ErrorText(), "");
    std::vector<std::string> names;
    for (const auto& v : values) {
        names.push_back(v.name);
        const auto read = key->ReadValue(v.name);
        ASSERT_TRUE(read) << v.name;
        EXPECT_EQ(*read, v.value) << v.name;
    }
    // ValueNames lists names in the order they were first written.
    EXPECT_EQ(key->ValueNames(), names);
    // Texts end at their first zero, as registry texts do.
    ASSERT_TRUE(key->WriteText("Cut", std::string("ab\0cd", 5)));
    EXPECT_EQ(Open().ReadValue("Cut")->text, "ab");
}

// Each write rewrites the whole file. Plain texts are quoted with quote and backslash escaped, and
// a DWORD becomes eight lowercase hex digits (42 gives 0000002a). Expand texts become hex(2)
// UTF-16LE bytes with a closing 00,00, wrapped with a trailing backslash and a two-space indent. A
// text with a line break is stored as hex(1) instead of quotes.
TEST_F(RegistryTest, FileTextIsTheEditorsFormat) {
    RegistryKey key = Open();
    ASSERT_TRUE(key.WriteText("Comport", "COM2"));
    ASSERT_TRUE(key.WriteText("UpdServerDestLocation", "C:\\"));
    ASSERT_TRUE(key.WriteText("Quote", "say \"hi\""));
    ASSERT_TRUE(key.WriteText("Port", "Нету порта"));
    ASSERT_TRUE(key.WriteDword("PortAutoOpen", 1));
    ASSERT_TRUE(key.WriteDword("HowManySystemStarts", 42));
    ASSERT_TRUE(key.WriteValue("Path", RegistryValue::ExpandText("%TEMP%\\Данные")));
    ASSERT_TRUE(key.WriteValue("Blob", RegistryValue::Other(kRegBinary, {0xDE, 0xAD, 0xBE, 0xEF})));
    ASSERT_TRUE(key.WriteValue("Q", RegistryValue::Other(0xB, {1, 0, 0, 0, 0, 0, 0, 0})));
    ASSERT_TRUE(key.WriteValue("", RegistryValue::Text("d")));
    ASSERT_TRUE(key.WriteValue("Lines", RegistryValue::Text("a\nb")));
    ASSERT_TRUE(key.WriteText("Comport", "COM3"));  // replaced where it stands
    EXPECT_EQ(
        ReadFile(Hive()),
        kHead +
            "[HKEY_LOCAL_MACHINE\\Software\\VLX\\Corvane]\n"
            "\"Comport\"=\"COM3\"\n"
            "\"UpdServerDestLocation\"=\"C:\\\\\"\n"
            "\"Quote\"=\"say \\\"hi\\\"\"\n"
            "\"Port\"=\"Нету порта\"\n"
            "\"PortAutoOpen\"=dword:00000001\n"
            "\"HowManySystemStarts\"=dword:0000002a\n"
            "\"Path\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,5c,00,14,04,30,04,3d,04,3d,\\\n"
            "  04,4b,04,35,04,00,00\n"
            "\"Blob\"=hex:de,ad,be,ef\n"
            "\"Q\"=hex(b):01,00,00,00,00,00,00,00\n"
            "@=\"d\"\n"
            "\"Lines\"=hex(1):61,00,0a,00,62,00,00,00\n"
            "\n");
}

// The reader accepts a UTF-8 byte order mark, CRLF line ends, comment lines, a key without values,
// and spaces around '='. It also takes hex(4) as a little-endian DWORD (2a,00,00,00 gives 42),
// hex(1) as text, wrapped hex lines, and a quoted text whose lone backslash is kept as is.
TEST_F(RegistryTest, ReadsAnEditorExport) {
    WriteFile(Hive(),
              "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
              "; exported by hand\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VLX]\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VLX\\Corvane]\r\n"
              "\"ShowHints\"=dword:00000001\r\n"
              "\"Upper\" = dword:0000FFFF\r\n"
              "\"Dir\"=hex(2):43,00,3a,00,5c,00,00,00\r\n"
              "\"Sz\"=hex(1):41,00,0d,00,0a,00,42,00,00,00\r\n"
              "\"D4\"=hex(4):2a,00,00,00\r\n"
              "\"Wrapped\"=hex:00,01,02,\\\r\n"
              "  03,04\r\n"
              "\"Lenient\"=\"C:\\Temp\"\r\n"
              "@=\"default\"\r\n\r\n");
    Registry reg(Hive());
    // The file spells the key SOFTWARE\VLX, so these lookups show that key paths and value names
    // are matched without regard to case.
    EXPECT_TRUE(reg.KeyExists("\\software\\vlx"));
    auto key = reg.OpenKey("\\software\\vlx\\CORVANE", false);
    ASSERT_TRUE(key);
    EXPECT_EQ(reg.ErrorText(), "");
    EXPECT_EQ(key->ReadValue("showhints"), RegistryValue::Dword(1));
    EXPECT_EQ(key->ReadValue("Upper"), RegistryValue::Dword(0xFFFF));
    EXPECT_EQ(key->ReadValue("Dir"), RegistryValue::ExpandText("C:\\"));
    EXPECT_EQ(key->ReadValue("Sz"), RegistryValue::Text("A\r\nB"));
    EXPECT_EQ(key->ReadValue("D4"), RegistryValue::Dword(42));
    EXPECT_EQ(key->ReadValue("Wrapped"), RegistryValue::Other(kRegBinary, {0, 1, 2, 3, 4}));
    EXPECT_EQ(key->ReadValue("Lenient"), RegistryValue::Text("C:\\Temp"));
    EXPECT_EQ(key->ReadValue(""), RegistryValue::Text("default"));
    EXPECT_FALSE(key->ValueExists("Missing"));
}

// One damaged file text with what reading it must still give.
struct DamagedCase {
    const char* name;
    std::string text;
    std::vector<std::string> readable;  // values of the key that must still be read
    std::string error;                  // part of the reported error
};

// The key opens in every case, and values before the damage are read. After a bad value line
// (garbage, bad dword, bad hex, zero byte) reading goes on, while a cut-off text or a broken key
// line loses what follows. The error names the hive path and the line number.
TEST_F(RegistryTest, DamagedFileIsReadAsFarAsItParses) {
    const std::string key = kHead + "[HKEY_LOCAL_MACHINE\\Software\\VLX\\Corvane]\n\"A\"=\"1\"\n";
    const DamagedCase cases[] = {
        {"cut inside a text", key + "\"B\"=\"tex", {"A"}, "line 5: text not closed"},
        {"cut inside hex lines",
         key + "\"B\"=hex:00,01,\\\n  02,\\\n",
         {"A"},
         "line 5: value cut short"},
        {"cut inside a name", key + "\"B", {"A"}, "line 5: value name not closed"},
        {"garbage between values", key + "garbage\n\"C\"=dword:00000002\n", {"A", "C"}, "line 5"},
        {"bad dword", key + "\"B\"=dword:12345678a\n\"C\"=\"3\"\n", {"A", "C"}, "line 5: dword"},
        {"bad hex", key + "\"B\"=hex:0g\n\"C\"=\"3\"\n", {"A", "C"}, "line 5: hex data"},
        {"unknown type", key + "\"B\"=str:1\n", {"A"}, "line 5: value type not known"},
        {"values of a broken key line",
         key + "[HKEY_LOCAL_MACHINE\\Other\n\"B\"=\"2\"\n",
         {"A"},
         "line 5: key line not closed"},
        {"deletion entry", key + "\"B\"=-\n", {"A"}, "line 5: deletion entries"},
        {"zero byte in a text",
         key + std::string("\"B\"=\"x\0y\"\n\"C\"=\"3\"\n", 18),
         {"A", "C"},
         "line 5: zero byte in the text"},
        {"no header",
         "[HKEY_LOCAL_MACHINE\\Software\\VLX\\Corvane]\n\"A\"=\"1\"\n",
         {"A"},
         "line 1: the file does not start with"},
        {"binary junk", key + std::string("\0\x01\xFF[\"=\\\n\"\xC3", 10), {"A"}, "line 5"},
    };
    for (const auto& c : cases) {
        WriteFile(Hive(), c.text);
        Registry reg(Hive());
        auto k = reg.OpenKey(kKey, false);
        ASSERT_TRUE(k) << c.name;
        std::vector<std::string> names = k->ValueNames();
        EXPECT_EQ(names, c.readable) << c.name;
        EXPECT_NE(reg.ErrorText().find(c.error), std::string::npos)
            << c.name << ": " << reg.ErrorText();
        EXPECT_NE(reg.ErrorText().find(Hive()), std::string::npos) << c.name;
        // A key reports the same error text as the Registry that opened it.
        EXPECT_EQ(k->ErrorText(), reg.ErrorText()) << c.name;
    }
}

TEST_F(RegistryTest, WritingOverADamagedFileKeepsTheOriginal) {
    const std::string damaged =
        kHead +
        "[HKEY_LOCAL_MACHINE\\Software\\VLX\\Corvane]\n\"A\"=\"1\"\n???\n\"B\"=dword:00000002\n";
    WriteFile(Hive(), damaged);
    RegistryKey key = Open(false);
    ASSERT_TRUE(key.WriteText("C", "3"));
    EXPECT_EQ(ReadFile(Hive() + ".bad"), damaged);
    // ParseHive checks the written text itself, not only what Registry is willing to read from it.
    const HiveParse now = ParseHive(ReadFile(Hive()));
    EXPECT_TRUE(now.errors.empty());
    Registry reg(Hive());
    EXPECT_EQ(reg.OpenKey(kKey, false)->ValueNames(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(reg.ErrorText(), "");
}

// A missing file is an empty registry, not an error: lookups fail with an empty ErrorText and
// create nothing. Only OpenKey with create makes the directories and the file.
TEST_F(RegistryTest, MissingFile) {
    Registry reg(dir_ / "sub/dir/HKLM.reg");
    EXPECT_FALSE(reg.KeyExists(kKey));
    EXPECT_FALSE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ErrorText(), "");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "sub"));
    // Creating the key creates the file and its directories.
    auto key = reg.OpenKey(kKey, true);
    ASSERT_TRUE(key) << reg.ErrorText();
    EXPECT_TRUE(key->ValueNames().empty());
    EXPECT_EQ(ReadFile(dir_ / "sub/dir/HKLM.reg"),
              kHead + "[HKEY_LOCAL_MACHINE\\Software\\VLX\\Corvane]\n\n");
    // Creating a key also makes its parent keys exist, and the empty path names the root, which
    // counts as existing.
    EXPECT_TRUE(reg.KeyExists("Software"));
    EXPECT_TRUE(reg.KeyExists(""));
}

// When the hive path is not a readable file, creating a key fails with an error and what is there
// is left in place.
TEST_F(RegistryTest, UnreadableFileIsNotOverwritten) {
    std::filesystem::create_directory(Hive());  // a directory where the file should be
    Registry reg(Hive());
    EXPECT_FALSE(reg.OpenKey(kKey, true));
    EXPECT_NE(reg.ErrorText(), "");
    EXPECT_TRUE(std::filesystem::is_directory(Hive()));
}

// Refused paths are an empty component from a doubled backslash, a trailing backslash, a leading
// doubled backslash, and a line break. They are refused before the file is touched, so no hive is
// created.
TEST_F(RegistryTest, BadKeyPaths) {
    Registry reg(Hive());
    for (const char* path : {"Software\\\\VLX", "Software\\", "\\\\Software", "a\nb"}) {
        EXPECT_FALSE(reg.OpenKey(path, true)) << path;
        EXPECT_NE(reg.ErrorText().find("not a key path"), std::string::npos) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(Hive()));
    // Value names containing a line break are refused as well.
    EXPECT_FALSE(Open().WriteText("bad\nname", "x"));
}

// DeleteValue ignores case ("a" removes "A") and returns false once the value is gone. DeleteKey
// removes the key and its subkeys but keeps the parent and sibling keys, fails on a key that is
// already gone, and fails on the root path "\".
TEST_F(RegistryTest, DeleteValueAndKey) {
    Registry reg(Hive());
    ASSERT_TRUE(reg.OpenKey("Software\\VLX\\Corvane\\Sub", true));
    ASSERT_TRUE(reg.OpenKey("Software\\VLX\\Other", true)->WriteText("Keep", "1"));
    RegistryKey key = Open();
    ASSERT_TRUE(key.WriteText("A", "1"));
    ASSERT_TRUE(key.WriteDword("B", 2));
    EXPECT_TRUE(key.DeleteValue("a"));
    EXPECT_FALSE(key.ValueExists("A"));
    EXPECT_FALSE(key.DeleteValue("A"));
    EXPECT_EQ(Open().ValueNames(), std::vector<std::string>{"B"});

    EXPECT_TRUE(reg.DeleteKey(kKey));
    EXPECT_FALSE(reg.KeyExists(kKey));
    EXPECT_FALSE(reg.KeyExists("Software\\VLX\\Corvane\\Sub"));
    EXPECT_TRUE(reg.KeyExists("Software\\VLX"));
    EXPECT_EQ(reg.OpenKey("Software\\VLX\\Other", false)->ReadValue("Keep"),
              RegistryValue::Text("1"));
    EXPECT_FALSE(reg.DeleteKey(kKey));
    EXPECT_FALSE(reg.DeleteKey("\\"));
    EXPECT_TRUE(reg.KeyExists("Software"));
}

// Each RegistryKey call reads the file and writes it back, so two keys on the same path see each
// other's writes.
TEST_F(RegistryTest, NothingIsCached) {
    RegistryKey first = Open();
    ASSERT_TRUE(first.WriteText("A", "1"));
    // Another program changes the file while the key is open.
    RegistryKey second = Open();
    ASSERT_TRUE(second.WriteText("B", "2"));
    ASSERT_TRUE(first.WriteText("C", "3"));
    EXPECT_EQ(Open().ValueNames(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(first.ValueNames(), (std::vector<std::string>{"A", "B", "C"}));
    // The key deleted behind an open key: writing creates it again.
    ASSERT_TRUE(Registry(Hive()).DeleteKey(kKey));
    EXPECT_FALSE(Registry(Hive()).KeyExists(kKey));
    // A write through a key whose key was deleted creates the key again.
    ASSERT_TRUE(first.WriteDword("HowManySystemStarts", 0));
    EXPECT_EQ(Open(false).ValueNames(), std::vector<std::string>{"HowManySystemStarts"});
}

// The file is replaced, never rewritten in place: a write that cannot finish leaves the old
// file as it was and no temporary file behind.
TEST_F(RegistryTest, FailedWriteLeavesTheOldFile) {
    // The writes inside the child processes go through this key, so it is opened before
    // permissions change.
    RegistryKey key = Open();
    ASSERT_TRUE(key.WriteText("A", "old"));
    const std::string before = ReadFile(Hive());
    const auto listing = ListDir(dir_.Path());
    // Both the directory and the file are made read-only, so neither an in-place write nor a
    // replacement can succeed.
    chmod(dir_.Path().c_str(), 0555);
    chmod(Hive().c_str(), 0444);
    // Each failing check returns its own nonzero code, so a result other than 0 tells which one
    // broke.
    const int readOnly = RunInChild(
        [&] {
            if (key.WriteText("A", "new")) return 1;
            if (key.ErrorText().empty()) return 2;
            Registry reg(Hive());
            if (!reg.KeyExists(kKey)) return 3;
            // The key cannot be opened or created with a file that cannot be written.
            if (reg.OpenKey(kKey, false) || reg.OpenKey(kKey, true)) return 4;
            if (reg.OpenKey("Software\\New", true)) return 5;
            if (reg.DeleteKey(kKey)) return 6;
            return 0;
        },
        true);
    EXPECT_EQ(readOnly, 0);
    // Permissions are restored so later writes and the removal of the temporary directory work.
    chmod(dir_.Path().c_str(), 0755);
    chmod(Hive().c_str(), 0644);
    EXPECT_EQ(ReadFile(Hive()), before);

    // A write cut off by the file size limit (as by a full disk) half way through.
    const int cutOff = RunInChild(
        [&] {
            // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing
            // the child. The 64-byte limit is far below the 1000-byte text, so the write stops
            // partway.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit small{64, 64};
            setrlimit(RLIMIT_FSIZE, &small);
            return key.WriteText("A", std::string(1000, 'x')) ? 1 : 0;
        },
        false);
    EXPECT_EQ(cutOff, 0);
    EXPECT_EQ(ReadFile(Hive()), before);
    // An unchanged directory listing shows that no temporary file was left behind.
    EXPECT_EQ(ListDir(dir_.Path()), listing);
    // The file keeps its permissions across a replacement.
    chmod(Hive().c_str(), 0600);
    ASSERT_TRUE(key.WriteText("A", "new"));
    struct stat st {};
    ASSERT_EQ(stat(Hive().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace corvane::platform
