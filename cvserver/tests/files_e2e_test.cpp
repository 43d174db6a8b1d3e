// Drives, listings, path confinement, file operations, attributes and flash protection of
// cvserver, through the client's link code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>

#include "protocol/code_pages.h"
#include "protocol/crc32.h"
#include "protocol/hex_field.h"
#include "testing/server_test_util.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets a freshly started and connected server session; a test that needs other server
// options calls Begin again, which replaces s_.
class ServerFiles : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Begin({})); }
    void Begin(ServerSetup setup) {
        s_ = std::make_unique<ServerSession>();
        ASSERT_NO_FATAL_FAILURE(StartConnected(*s_, setup));
    }
    fs::path C(const std::string& rel = {}) const { return s_->Drive('C') / rel; }
    fs::path A(const std::string& rel = {}) const { return s_->Drive('A') / rel; }
    // The status of a request with a code-page-866 payload given in UTF-8.
    uint8_t Status(uint8_t fn, uint8_t sub, const std::string& utf8, int waitMs = 0) {
        // Every exchange is expected to have received its answer (receive 0), so a status is only
        // compared when a frame came back.
        auto r = s_->Exchange(fn, sub, Win2Dos(utf8), waitMs);
        EXPECT_EQ(r.receive, 0);
        return r.status;
    }
    std::string List(const char* kind) {
        // A listing takes two requests: the kind with a 50 ms wait, answered 0x80 with the
        // records, then "0F", which must answer 0. The records come back converted to UTF-8 for
        // comparison.
        auto r = s_->Exchange(5, 7, kind, 50);
        EXPECT_EQ(r.status, 0x80) << kind;
        EXPECT_EQ(s_->Exchange(5, 7, "0F").status, 0);
        return Dos2Win(r.data);
    }
    std::unique_ptr<ServerSession> s_;
};

TEST_F(ServerFiles, DrivesAndFreeSpace) {
    // Request 5/6 answers the configured drive letters, here C then A, and 5/5 answers the current
    // one.
    EXPECT_EQ(s_->Exchange(5, 6, "").data, "CA");
    EXPECT_EQ(s_->Exchange(5, 5, "").data, "C");
    const auto free = s_->Exchange(5, 4, "", 50);
    // The free space comes back as exactly eight hex digits.
    ASSERT_EQ(free.data.size(), 8u);
    EXPECT_GT(ParseHex8(free.data), 0u);
    EXPECT_LE(ParseHex8(free.data), 0x7FFFFFFFu) << "shown signed by the client";
    EXPECT_EQ(Status(5, 11, "A"), 0);
    EXPECT_EQ(s_->Exchange(5, 5, "").data, "A");
    EXPECT_EQ(Status(5, 11, "c"), 0) << "letters in any case";
    EXPECT_EQ(s_->Exchange(5, 5, "").data, "C");
    // An unconfigured letter and an empty payload give different statuses, 42 and 20.
    EXPECT_EQ(Status(5, 11, "Q"), 42);
    EXPECT_EQ(Status(5, 11, ""), 20);
}

TEST_F(ServerFiles, ListingsCarryRecordsInCodePage866) {
    WriteFile(C("AUTOEXEC.BAT"), std::string(282, 'x'));
    WriteFile(C("Отчет.txt"), "abc");
    // These names cannot be listed: one holds the comma that separates a name from its size, the
    // other holds characters outside code page 866. Neither expected list contains them.
    WriteFile(C("a,b.txt"), "unlistable");
    WriteFile(C("日本.txt"), "no code page 866");
    fs::create_directories(C("DOS"));
    fs::create_directories(C("Папка"));
    // LINK.BAT points inside the drive and is listed with its target's size, 0x11A = 282. OUTSIDE
    // and OUTDIR point out of the tree and show in neither list.
    fs::create_symlink("AUTOEXEC.BAT", C("LINK.BAT"));
    fs::create_symlink("/etc/passwd", C("OUTSIDE"));
    fs::create_symlink("/tmp", C("OUTDIR"));
    EXPECT_EQ(List("02"), "DOS,00000000;Папка,00000000;");
    EXPECT_EQ(List("04"), "AUTOEXEC.BAT,0000011A;LINK.BAT,0000011A;Отчет.txt,00000003;");
    // Raw bytes: the Cyrillic name travels in code page 866.
    auto raw = s_->Exchange(5, 7, "02", 50);
    EXPECT_NE(raw.data.find("\x8F\xA0\xAF\xAA\xA0,"), std::string::npos);
    EXPECT_EQ(s_->Exchange(5, 7, "0F").status, 0);
    // 03 is not a listing kind, so the server answers 20.
    EXPECT_EQ(s_->Exchange(5, 7, "03").status, 20);
}

TEST_F(ServerFiles, ListingThatDoesNotFitEndsWith37) {
    // 256 empty files overflow the listing answer. After one is removed, 255 records fit, each
    // ending in ';'.
    for (int i = 0; i < 256; ++i) WriteFile(C("F" + std::to_string(i) + ".TXT"), "");
    auto r = s_->Exchange(5, 7, "04", 50);
    // The answer keeps the 0x80 bit, carries 37 in the low bits and holds no records at all,
    // rather than a cut-off list.
    EXPECT_EQ(r.status, 0x80 | 37);
    EXPECT_EQ(r.data, "");
    fs::remove(C("F0.TXT"));
    r = s_->Exchange(5, 7, "04", 50);
    EXPECT_EQ(r.status, 0x80);
    EXPECT_EQ(std::count(r.data.begin(), r.data.end(), ';'), 255);
}

TEST_F(ServerFiles, PathsStayInsideTheirDrive) {
    fs::create_directories(C("DOS/UTIL"));
    WriteFile(C("DOS/UTIL/TOOL.TXT"), "t");
    fs::create_directories(s_->Root() / "secret");
    WriteFile(s_->Root() / "secret/KEY.TXT", "key");
    fs::create_symlink("../secret", C("ESCAPE"));
    fs::create_symlink("DOS/UTIL", C("INSIDE"));
    // An absolute link from inside C to a file outside the tree: its local-looking name must still
    // be refused.
    fs::create_symlink(s_->Root() / "secret/KEY.TXT", C("KEY.TXT"));
    // A dot file next to AUTOEXEC.BAT. The zero-byte cases below must leave both files unchanged.
    WriteFile(C(".AUTOEXEC.BAT"), "hidden");
    WriteFile(C("AUTOEXEC.BAT"), "autoexec");

    struct Case {
        const char* name;
        uint8_t fn, sub;
        std::string payload;
        uint8_t status;
    } const cases[] = {
        {"cd into a subdirectory", 5, 12, "DOS\\UTIL\\", 0},
        {"cd above the root", 5, 12, "..\\", 42},
        {"cd above the root, deeper", 5, 12, "DOS\\..\\..\\..\\secret\\", 42},
        {"cd through a link out", 5, 12, "ESCAPE\\", 42},
        {"cd through a link inside", 5, 12, "INSIDE\\", 0},
        {"cd with an unknown drive", 5, 12, "Q:\\", 42},
        {"cd to a missing directory", 5, 12, "NOPE\\", 59},
        {"download a file outside through a link", 4, 21, "KEY.TXT", 42},
        {"download through a dotted path", 4, 21, "..\\..\\secret\\KEY.TXT", 42},
        {"download from an unknown drive", 4, 21, "Q:\\X.TXT", 42},
        {"delete through a link out", 8, 18, "ESCAPE\\KEY.TXT", 42},
        {"paste out of the tree", 9, 19, "C:\\DOS\\UTIL\\TOOL.TXT;C:\\ESCAPE\\T.TXT", 42},
        {"upload through a link out", 3, 1, "ESCAPE\\NEW.TXT", 42},
        {"create above the root", 7, 15, "..\\NEWDIR", 42},
        {"rename out of the tree", 6, 14, "DOS\\UTIL\\TOOL.TXT;..\\..\\..\\T.TXT", 42},
    };
    // Each case starts from the drive root, so that a successful cd in one case cannot shift the
    // next. The status is masked with 0x7F because some answers carry the 0x80 bit.
    for (const Case& c : cases) {
        ASSERT_EQ(Status(5, 12, ""), 0);
        auto r = s_->Exchange(c.fn, c.sub, Win2Dos(c.payload));
        EXPECT_EQ(r.receive, 0) << c.name;
        EXPECT_EQ(r.status & 0x7F, c.status) << c.name;
    }
    EXPECT_EQ(ReadFile(s_->Root() / "secret/KEY.TXT"), "key");
    EXPECT_FALSE(fs::exists(s_->Root() / "secret/NEW.TXT"));
    EXPECT_FALSE(fs::exists(s_->Root() / "secret/T.TXT"));
    EXPECT_FALSE(fs::exists(s_->Root() / "NEWDIR"));
    EXPECT_EQ(ReadFile(C("DOS/UTIL/TOOL.TXT")), "t");
    // The system would end these names at the zero byte: another file than the one named. The
    // client's frames never carry one; a frame built by hand does.
    const Case withZero[] = {
        {"upload", 3, 1, std::string("AUTOEXEC.BAT\0x", 14), 20},
        {"delete", 8, 18, std::string("AUTOEXEC.BAT\0x", 14), 20},
        {"cd", 5, 12, std::string("DOS\0\\", 5), 20},
    };
    for (const Case& c : withZero) {
        ASSERT_EQ(Status(5, 12, ""), 0);
        // The frame is built by hand as the client builds it: "ATCOM", then fn, sub and the
        // payload length in hex, then the payload. The CRC32 of all of that follows as two hex
        // halves, high half first, and the frame ends with CR.
        std::string frame = "ATCOM" + HexDigits(c.fn, 8) + HexDigits(c.sub, 8) +
                            HexDigits(uint32_t(c.payload.size()), 16) + c.payload;
        const uint32_t crc = Crc32(frame.data(), int32_t(frame.size()));
        frame += HexDigits(crc >> 16, 16) + HexDigits(crc & 0xFFFF, 16) + "\r";
        // Stale received bytes are dropped, so Receive reads only this request's answer.
        s_->Port().PurgeRx();
        ASSERT_EQ(s_->WriteRaw(frame), 0);
        const auto r = s_->Receive(c.fn, c.sub);
        EXPECT_EQ(r.receive, 0) << c.name;
        EXPECT_EQ(r.status & 0x7F, c.status) << c.name;
    }
    // Had a name been cut at the zero byte, the upload or delete would have hit AUTOEXEC.BAT.
    EXPECT_EQ(ReadFile(C(".AUTOEXEC.BAT")), "hidden");
    EXPECT_EQ(ReadFile(C("AUTOEXEC.BAT")), "autoexec");
    // After the refused change the directory is the last good one.
    ASSERT_EQ(Status(5, 12, "DOS\\"), 0);
    // From C:\DOS, "..\..\" climbs above the root and is refused. The directory listing that
    // follows still shows DOS's contents, so the refused cd left the current directory as it was.
    EXPECT_EQ(Status(5, 12, "..\\..\\"), 42);
    EXPECT_EQ(List("02"), "UTIL,00000000;");
}

TEST_F(ServerFiles, CreateRenameDeletePaste) {
    // Create: a dotted name is a file, any other a directory; a name in use is refused.
    EXPECT_EQ(Status(7, 15, "NEW.TXT", 500), 0);
    EXPECT_EQ(Status(7, 15, "Новая", 500), 0);
    EXPECT_TRUE(fs::is_regular_file(C("NEW.TXT")));
    EXPECT_TRUE(fs::is_directory(C("Новая")));
    EXPECT_EQ(Status(7, 15, "NEW.TXT"), 42);

    // Rename a file; the new name may not be in use.
    WriteFile(C("Отчет.TXT"), "report");
    EXPECT_EQ(Status(6, 14, "Отчет.TXT;Итог.TXT"), 0);
    EXPECT_EQ(ReadFile(C("Итог.TXT")), "report");
    EXPECT_EQ(Status(6, 14, "Итог.TXT;NEW.TXT"), 42);
    EXPECT_EQ(Status(6, 14, "MISSING.TXT;X.TXT"), 59);
    EXPECT_EQ(Status(6, 14, "Новая;X"), 42) << "a directory is not renamed as a file";
    EXPECT_EQ(Status(6, 14, "no separator"), 20);

    // Rename a directory as the client does: it makes the directory current first.
    ASSERT_EQ(Status(5, 12, "Новая\\"), 0);
    EXPECT_EQ(Status(6, 13, "Новая;Старая", 50), 0);
    EXPECT_TRUE(fs::is_directory(C("Старая")));
    EXPECT_EQ(Status(7, 15, "INSIDE.TXT"), 0) << "the current directory moved along";
    EXPECT_TRUE(fs::exists(C("Старая/INSIDE.TXT")));

    // Delete a directory: only an empty one; as the client does it, while it is current.
    EXPECT_EQ(Status(8, 17, "Старая", 50), 42);
    EXPECT_EQ(Status(8, 18, "INSIDE.TXT", 200), 0);
    EXPECT_EQ(Status(8, 17, "Старая", 50), 0);
    EXPECT_FALSE(fs::exists(C("Старая")));
    EXPECT_EQ(List("04"), "NEW.TXT,00000000;Итог.TXT,00000006;") << "back at the parent";

    // Delete files: not a directory, not a read-only file, not a missing one.
    fs::create_directories(C("DIR"));
    EXPECT_EQ(Status(8, 18, "DIR"), 42);
    WriteFile(C("RO.TXT"), "ro");
    fs::permissions(C("RO.TXT"), fs::perms::owner_read);
    // The file keeps only owner_read, so the delete is refused.
    EXPECT_EQ(Status(8, 18, "RO.TXT"), 42);
    EXPECT_EQ(Status(8, 18, "GONE.TXT"), 59);

    // Paste after copy and after cut, with the client's full paths.
    fs::create_directories(C("DOS"));
    WriteFile(C("DOS/README.TXT"), "readme");
    EXPECT_EQ(Status(9, 19, "C:\\DOS\\README.TXT;C:\\README.TXT", 100), 0);
    EXPECT_EQ(ReadFile(C("README.TXT")), "readme");
    EXPECT_EQ(ReadFile(C("DOS/README.TXT")), "readme");
    // A copy onto itself is refused and leaves the content intact.
    EXPECT_EQ(Status(9, 19, "C:\\README.TXT;C:\\README.TXT", 100), 42) << "onto itself";
    EXPECT_EQ(ReadFile(C("README.TXT")), "readme");
    WriteFile(C("README.TXT"), "newer");
    EXPECT_EQ(Status(9, 19, "C:\\README.TXT;C:\\DOS\\README.TXT", 100), 0) << "replaces";
    EXPECT_EQ(ReadFile(C("DOS/README.TXT")), "newer");
    // 9/20 moves the file, so its source is gone afterwards. Unlike a copy, moving a file onto
    // itself answers 0.
    EXPECT_EQ(Status(9, 20, "C:\\DOS\\README.TXT;A:\\MOVED.TXT", 100), 0);
    EXPECT_FALSE(fs::exists(C("DOS/README.TXT")));
    EXPECT_EQ(ReadFile(A("MOVED.TXT")), "newer");
    EXPECT_EQ(Status(9, 20, "A:\\MOVED.TXT;A:\\MOVED.TXT", 100), 0);
    // A missing source answers 59, and a directory as source answers 42.
    EXPECT_EQ(Status(9, 19, "C:\\NONE.TXT;C:\\X.TXT", 100), 59);
    EXPECT_EQ(Status(9, 19, "C:\\DOS;C:\\X", 100), 42);
}

TEST_F(ServerFiles, AttributesFollowPermissionsAndPersist) {
    WriteFile(C("FILE.TXT"), "x");
    fs::create_directories(C("DIR"));
    auto get = [&](const std::string& name) {
        auto r = s_->Exchange(5, 34, ToWin1251(name));
        EXPECT_EQ(r.status, 0x80) << name;
        return r.data;
    };
    EXPECT_EQ(get("FILE.TXT"), "00000020") << "DOS leaves the archive bit on written files";
    EXPECT_EQ(get("DIR"), "00000010");
    EXPECT_EQ(s_->Exchange(5, 34, "NONE.TXT").status, 59);

    // The payload is eight hex digits of DOS attributes followed by the name. 7 is read-only,
    // hidden and system. Read-only removes every write permission bit, and the extended attribute
    // keeps the rest as "06".
    EXPECT_EQ(s_->Exchange(5, 33, "00000007FILE.TXT").status, 0);
    EXPECT_EQ(get("FILE.TXT"), "00000007");
    EXPECT_EQ(fs::status(C("FILE.TXT")).permissions() &
                  (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
    char stored[8] = {};
    // getxattr returns the two stored bytes without a terminator; stored was zero-filled, so it
    // reads as a string.
    EXPECT_EQ(getxattr(C("FILE.TXT").c_str(), "user.corvane.dosattr", stored, sizeof stored), 2);
    EXPECT_STREQ(stored, "06");
    // 0x12 is the directory bit plus hidden. The hidden bit survives on a directory too.
    EXPECT_EQ(s_->Exchange(5, 33, "00000012DIR").status, 0);
    EXPECT_EQ(get("DIR"), "00000012");
    // Names in Windows-1251.
    WriteFile(C("Файл.TXT"), "y");
    EXPECT_EQ(s_->Exchange(5, 33, "00000021" + ToWin1251("Файл.TXT")).status, 0);
    EXPECT_EQ(get("Файл.TXT"), "00000021");
    // Non-hex characters in the attribute field give 20.
    EXPECT_EQ(s_->Exchange(5, 33, "0000zz21FILE.TXT").status, 20);

    // Another server on the same directories sees the same attributes.
    s_->Server().Stop();
    ASSERT_TRUE(s_->Start()) << s_->Error();
    ASSERT_TRUE(s_->Handshake().has_value());
    EXPECT_EQ(get("FILE.TXT"), "00000007");
    EXPECT_EQ(get("DIR"), "00000012");
    EXPECT_EQ(s_->Exchange(5, 33, "00000020FILE.TXT").status, 0);
    EXPECT_EQ(get("FILE.TXT"), "00000020");
    EXPECT_TRUE((fs::status(C("FILE.TXT")).permissions() & fs::perms::owner_write) !=
                fs::perms::none);
}

TEST_F(ServerFiles, FlashProtectionRefusesWritesAndShowsTheMarker) {
    // Replaces the session started in SetUp with one whose drive A is a flash disk.
    ASSERT_NO_FATAL_FAILURE(Begin(ServerSetup().Args({"--flash", "A"})));
    WriteFile(A("DATA.TXT"), "data");
    ASSERT_EQ(Status(5, 11, "A"), 0);
    // Protect as the client does: marker, then the tool.
    ASSERT_EQ(s_->Send(11, 35, "READONLY"), 0);
    // No fdtool.exe was written under A, yet the run answers 0 and switches on protection, so the
    // server handles this command line itself. The unprotect call shows it accepts forward slashes
    // and any letter case.
    EXPECT_EQ(s_->Exchange(10, 27, "A:\\FDTOOL\\fdtool.exe PROTECT").status, 0);
    // The marker shows as a zero-size entry in the file listing.
    EXPECT_EQ(List("04"), "DATA.TXT,00000004;READONLY,00000000;");
    EXPECT_EQ(Status(3, 1, "NEW.TXT"), 42);
    EXPECT_EQ(Status(7, 15, "NEW.TXT"), 42);
    EXPECT_EQ(Status(8, 18, "DATA.TXT"), 42);
    EXPECT_EQ(Status(6, 14, "DATA.TXT;D.TXT"), 42);
    EXPECT_EQ(s_->Exchange(5, 33, "00000001DATA.TXT").status, 42);
    EXPECT_EQ(Status(9, 19, "C:\\X.TXT;A:\\X.TXT"), 42);
    EXPECT_EQ(ReadFile(A("DATA.TXT")), "data");
    // Drive C stays writable.
    EXPECT_EQ(Status(9, 19, "A:\\DATA.TXT;C:\\DATA.TXT"), 0);
    // Unprotect: writes work again; the marker stays until the clear request.
    EXPECT_EQ(s_->Exchange(10, 27, "a:/fdtool/FDTOOL.EXE unprotect").status, 0);
    EXPECT_EQ(Status(7, 15, "NEW.TXT"), 0);
    EXPECT_EQ(List("04"), "DATA.TXT,00000004;NEW.TXT,00000000;READONLY,00000000;");
    // 11/36 removes the marker from the listing. A tool call without an argument answers 20.
    ASSERT_EQ(s_->Send(11, 36, "READONLY"), 0);
    EXPECT_EQ(List("04"), "DATA.TXT,00000004;NEW.TXT,00000000;");
    EXPECT_EQ(s_->Exchange(10, 27, "A:\\FDTOOL\\fdtool.exe").status, 20);
    // The marker never shows on a drive that is not a flash disk.
    ASSERT_EQ(Status(5, 11, "C"), 0);
    // On C the same marker request leaves the listing unchanged.
    ASSERT_EQ(s_->Send(11, 35, "READONLY"), 0);
    EXPECT_EQ(List("04"), "DATA.TXT,00000004;");
}

}  // namespace
}  // namespace corvane::testing
