// The remote operations against cvserver over a pseudo-terminal: the requests as the server
// logged them, the pauses between them, and the files the server ends up with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "cvclient/remote/attributes.h"
#include "cvclient/remote/download.h"
#include "cvclient/remote/drives.h"
#include "cvclient/remote/file_ops.h"
#include "cvclient/remote/flash.h"
#include "cvclient/remote/listing.h"
#include "cvclient/remote/run_trace.h"
#include "cvclient/remote/server_update.h"
#include "cvclient/remote/session.h"
#include "cvclient/remote/tests/recording_ui.h"
#include "cvclient/remote/upload.h"
#include "protocol/result_codes.h"
#include "testing/server_test_util.h"

namespace corvane::remote::testing {
namespace {

namespace fs = std::filesystem;
using corvane::testing::LogLine;
using corvane::testing::ReadFile;
using corvane::testing::ServerSession;
using corvane::testing::ServerSetup;
using corvane::testing::WriteFile;
using Lines = std::vector<std::string>;

// Each test starts a connected server session and builds a fresh Session on the server's port. The
// server's log is then read back as "IN" request lines with millisecond times.
class ServerE2E : public ::testing::Test {
  public:
    void Start(ServerSetup setup = {}) {
        ASSERT_NO_FATAL_FAILURE(corvane::testing::StartConnected(server, setup));
        // Line errors from the server's reporter reach ui, so they appear as "report" events.
        server.Reporter().SetSink(&ui);
        session = std::make_unique<Session>(server.Port(), ui);
        // The tests expect A to be the flash disk; the flash protection test works on it.
        session->FlashDisk1 = "A";
        work = server.Root() / "local";
        fs::create_directories(work);
        // Local file names given to the session resolve inside the test's own work directory.
        ui.localDirectory = work.string();
    }
    // The requests the server took in since the log held `from` lines, as "IN 05 07 \"02\"".
    Lines In(size_t from = 0) {
        Lines out;
        const auto log = server.Log();
        // Passing a mark taken before an operation limits the result to that operation's requests.
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].kind == "IN") out.push_back(log[i].rest);
        return out;
    }
    // Milliseconds between the first log lines that read `a` and, after it, `b`.
    int64_t Gap(const std::string& a, const std::string& b, size_t from = 0) {
        const auto log = server.Log();
        int64_t at = -1;
        for (size_t i = from; i < log.size(); ++i) {
            const std::string line = log[i].kind + " " + log[i].rest;
            // Only the first occurrence of a is the anchor, and b counts only when it comes after
            // it. If either is missing, the result is -1.
            if (at < 0 && line == a)
                at = log[i].ms;
            else if (at >= 0 && line == b)
                return log[i].ms - at;
        }
        return -1;
    }
    size_t LogSize() { return server.Log().size(); }
    // The stop request has no answer: waits until it is the last request the server logged.
    bool StopRequestLogged(size_t from) {
        return corvane::testing::WaitFor(
            [&] {
                const Lines now = In(from);
                // "02 00" with an empty payload is the stop request; it must be the latest
                // request, not merely present.
                return !now.empty() && now.back() == "02 00 \"\"";
            },
            5000);
    }
    std::string Local(const std::string& name) { return (work / name).string(); }

    ServerSession server;
    RecordingUi ui;
    std::unique_ptr<Session> session;
    fs::path work;
};

TEST_F(ServerE2E, DriveChangeAndListings) {
    ASSERT_NO_FATAL_FAILURE(Start());
    fs::create_directories(server.Drive('A') / "FDTOOL");
    WriteFile(server.Drive('A') / "BOOT.INI", "x");
    WriteFile(server.Drive('C') / "README.TXT", "readme");
    Session& s = *session;
    // The listing shows the drive items C then A, and the flash disk is detected.
    FillSerDiskListBox(s);
    EXPECT_EQ(ui.driveItems, (Lines{"C", "A"}));
    EXPECT_TRUE(s.FlashDiskPresent);
    EXPECT_EQ(ui.driveText.substr(0, 16), "C:       (Free: ");

    const size_t mark = LogSize();
    ui.driveText = "A";
    SwitchToBoxDrive(s);
    // Switching to A sends all these requests in this order; the test fails on any added, missing
    // or reordered request.
    EXPECT_EQ(In(mark), (Lines{"05 0B \"A\"", "05 04 \"\"", "05 0C \"\"", "05 07 \"02\"",
                               "05 07 \"0F\"", "05 07 \"04\"", "05 07 \"0F\""}));
    // The listing waits 50 ms before its answer, so "0F" follows "02" no sooner.
    EXPECT_GE(Gap("IN 05 07 \"02\"", "IN 05 07 \"0F\"", mark), 45);
    EXPECT_EQ(ui.pathLabel, "A:\\");
    ASSERT_EQ(ui.TopNodes().size(), 1u);
    EXPECT_EQ(ui.NodeText(ui.TopNodes()[0]), "FDTOOL");
    ASSERT_EQ(ui.files.size(), 1u);
    EXPECT_EQ(ui.files[0].name, "BOOT.INI");
    EXPECT_TRUE(ui.Reports().empty());
}

TEST_F(ServerE2E, FileOperationsAndPaste) {
    ASSERT_NO_FATAL_FAILURE(Start());
    fs::create_directories(server.Drive('C') / "DOS");
    const std::string readme(5000, 'r');
    WriteFile(server.Drive('C') / "DOS" / "README.TXT", readme);
    Session& s = *session;
    ui.driveText = "C";
    SerRefreshAll(s);
    ASSERT_EQ(ui.TopNodes().size(), 1u);
    SelectSerNode(s, ui.TopNodes()[0]);
    OpenSelectedNode(s);
    EXPECT_EQ(ui.pathLabel, "C:\\DOS");

    // Copy in C:\DOS, paste in the root: the payload, and the 500 ms wait of a 5000-byte file.
    s.SelectedSerItem = "README.TXT";
    CopySelection(s);
    ui.pathLabel = "C:\\";
    SerChDir(s, "");
    size_t mark = LogSize();
    PasteSelection(s);
    EXPECT_EQ(In(mark), (Lines{"05 04 \"\"", "09 13 \"C:\\\\DOS\\\\README.TXT;C:\\\\README.TXT\"",
                               "05 07 \"04\"", "05 07 \"0F\""}));
    // A 5000-byte file gives a 500 ms wait; 480 leaves room for clock slack.
    EXPECT_GE(Gap("IN 09 13 \"C:\\\\DOS\\\\README.TXT;C:\\\\README.TXT\"", "IN 05 07 \"04\"", mark),
              480);
    EXPECT_EQ(ReadFile(server.Drive('C') / "README.TXT"), readme);

    // Cut moves it; rename, create, delete.
    SerCreate(s, "NEW");
    SerChDir(s, "NEW\\");
    // The listing and clipboard are filled by hand, so the paste moves this one file to a new name
    // under NEW.
    s.ListingNames[0] = "README.TXT";
    s.ListingSizes[0] = 5000;
    s.ClipName = "README.TXT";
    s.ClipSize = 5000;
    s.ClipSource = "C:\\README.TXT";
    s.ClipDest = "C:\\NEW\\Отчет.TXT";
    s.ClipMode = kClipCut;
    SerPaste(s);
    EXPECT_FALSE(fs::exists(server.Drive('C') / "README.TXT"));
    EXPECT_EQ(ReadFile(server.Drive('C') / "NEW" / "Отчет.TXT"), readme);
    SerFileRename(s, "Отчет.TXT", "Итог.TXT");
    EXPECT_TRUE(fs::exists(server.Drive('C') / "NEW" / "Итог.TXT"));
    SerDeleteFile(s, "Итог.TXT");
    SerChDir(s, "");
    SerDirRename(s, "NEW", "OLD");
    SerDeleteDir(s, "OLD");
    EXPECT_FALSE(fs::exists(server.Drive('C') / "OLD"));
    EXPECT_TRUE(ui.Reports().empty()) << ui.Reports().front();
    // Names went in code page 866.
    const Lines in = In();
    EXPECT_NE(std::find(in.begin(), in.end(),
                        "06 0E \"\\x8E\\xE2\\xE7\\xA5\\xE2.TXT;\\x88\\xE2\\xAE\\xA3.TXT\""),
              in.end());
}

TEST_F(ServerE2E, UploadRepeatsABlockAnswered0x26Twice) {
    // The fault option makes the server answer block 5 with a CRC error twice.
    ASSERT_NO_FATAL_FAILURE(Start(ServerSetup().Args({"--fault", "upload-crc=5:2"})));
    // 6134 bytes make six 1024-byte blocks, the last one shorter.
    const std::string content = corvane::testing::RandomBytes(6 * 1024 - 10, 3);
    WriteFile(work / "SIX.BIN", content);
    Session& s = *session;
    SerChDir(s, "");
    const size_t mark = LogSize();
    EXPECT_EQ(SendFileToSer(s, Local("SIX.BIN"), "SIX.BIN"), 0);
    EXPECT_EQ(ReadFile(server.Drive('C') / "SIX.BIN"), content);
    EXPECT_EQ(s.CrcErrors, 2);
    Lines block5;
    bool in5 = false;
    for (const auto& l : server.Log()) {
        if (l.kind == "IN" && l.rest.rfind("03 03", 0) == 0)
            in5 = l.rest.substr(15, 8) == "00000005";
        if (in5 && (l.kind == "IN" || l.kind == "RAWIN"))
            block5.push_back(l.kind + " " + l.rest.substr(0, 5));
    }
    // Block 5 is announced once and its data sent three times: the first try and two repeats.
    EXPECT_EQ(block5, (Lines{"IN 03 03", "IN 03 02", "RAWIN 1024 ", "IN 03 02", "RAWIN 1024 ",
                             "IN 03 02", "RAWIN 1024 "}));
    EXPECT_EQ(In(mark).front(), "03 01 \"SIX.BIN\"");
    // Length, number, count, then the CRC.
    EXPECT_EQ(In(mark)[1].substr(7, 24), "000004000000000100000006");
    EXPECT_EQ(ui.Only("progress ").back(), "progress 6/6 CRC Error: 2");
}

TEST_F(ServerE2E, DownloadBlocksCloseAndCancel) {
    // Block 2 of each download arrives damaged once.
    ASSERT_NO_FATAL_FAILURE(Start(ServerSetup().Args({"--fault", "download-crc=2:1"})));
    const std::string small = corvane::testing::RandomBytes(2500, 4);
    const std::string five = corvane::testing::RandomBytes(5000, 5);
    WriteFile(server.Drive('C') / "SMALL.BIN", small);
    WriteFile(server.Drive('C') / "FIVE.BIN", five);
    Session& s = *session;
    SerChDir(s, "");
    size_t mark = LogSize();
    EXPECT_EQ(GetFileFromSer(s, "SMALL.BIN", Local("SMALL.BIN")), 0);
    EXPECT_EQ(ReadFile(work / "SMALL.BIN"), small);
    Lines numbers;
    for (const auto& r : In(mark))
        if (r.rfind("04 16", 0) == 0 || r.rfind("04 18", 0) == 0) numbers.push_back(r);
    // Block 2 came damaged once and was asked for again.
    EXPECT_EQ(numbers, (Lines{"04 16 \"00000001\"", "04 16 \"00000002\"", "04 16 \"00000002\"",
                              "04 16 \"00000003\"", "04 18 \"00000003\""}));
    EXPECT_EQ(s.CrcErrors, 1);

    // Cancel after block 2 of 5: the close carries 3 and the local file holds two blocks.
    ui.onProgress = [&s](const BlockProgress& p) {
        // The flag is set while block 3 is shown. The close then carries 3, and only blocks 1 and
        // 2 (2048 bytes) are written.
        if (p.blocksDone == 3) s.CancelTransfer = true;
    };
    mark = LogSize();
    EXPECT_EQ(GetFileFromSer(s, "FIVE.BIN", Local("FIVE.BIN")), 0);
    EXPECT_EQ(In(mark).back(), "04 18 \"00000003\"");
    EXPECT_EQ(ReadFile(work / "FIVE.BIN"), five.substr(0, 2048));
    EXPECT_EQ(ui.Reports(), Lines{Reported(rc::kTransferCancelled)});
}

TEST_F(ServerE2E, SelfUpdateInBothModes) {
    // --stay keeps the server offering a handshake after the stop, so the second update can
    // connect.
    ASSERT_NO_FATAL_FAILURE(Start(ServerSetup().Args({"--stay"})));
    const std::string fresh = corvane::testing::RandomBytes(3000, 6);
    WriteFile(work / "CV.EXE", fresh);
    fs::create_directories(server.Drive('C') / "SERVER");
    WriteFile(server.Drive('C') / "SERVER" / "CV.EXE", "old");
    Session& s = *session;
    size_t mark = LogSize();
    EXPECT_EQ(UpdateSerFile(s, Local("CV.EXE"), "C:\\SERVER"), 0);
    ASSERT_TRUE(StopRequestLogged(mark));
    Lines in = In(mark);
    // The size check comes before the slices below, so their iterators stay in range.
    ASSERT_GE(in.size(), 9u);
    // The cached mode changes to C:\SERVER and uploads under the cached name CV.new.
    EXPECT_EQ(Lines(in.begin(), in.begin() + 6),
              (Lines{"05 0B \"C\"", "05 0C \"\"", "05 0C \"SERVER\\\\\"", "05 04 \"\"",
                     "01 19 \"\"", "03 01 \"CV.new\""}));
    // The file is renamed over CV.EXE, and the stop follows about a second later.
    EXPECT_EQ(Lines(in.end() - 2, in.end()), (Lines{"01 1A \"CV.new;CV.EXE\"", "02 00 \"\""}));
    EXPECT_GE(Gap("IN 01 1A \"CV.new;CV.EXE\"", "IN 02 00 \"\"", mark), 950);
    EXPECT_EQ(ReadFile(server.Drive('C') / "SERVER" / "CV.EXE"), fresh);
    EXPECT_FALSE(fs::exists(server.Drive('C') / "SERVER" / "CV.new"));
    EXPECT_EQ(ui.Only("message "), Lines{"message Перезапустите сервер!"});

    // Direct mode: straight over the file, no replace request. The server offers the handshake
    // again after the stop (--stay).
    ASSERT_TRUE(server.Handshake());
    // With the cache disabled, the sixth request uploads straight under CV.EXE.
    ui.disableCache = true;
    WriteFile(work / "CV.EXE", "newer");
    mark = LogSize();
    EXPECT_EQ(UpdateSerFile(s, Local("CV.EXE"), "C:\\SERVER"), 0);
    ASSERT_TRUE(StopRequestLogged(mark));
    in = In(mark);
    EXPECT_EQ(in[5], "03 01 \"CV.EXE\"");
    for (const auto& r : in) EXPECT_NE(r.substr(0, 5), "01 1A");
    EXPECT_EQ(in.back(), "02 00 \"\"");
    EXPECT_EQ(ReadFile(server.Drive('C') / "SERVER" / "CV.EXE"), "newer");
}

TEST_F(ServerE2E, AttributesFlagArithmetic) {
    ASSERT_NO_FATAL_FAILURE(Start());
    WriteFile(server.Drive('C') / "F.TXT", "f");
    Session& s = *session;
    SerChDir(s, "");
    s.SelectedSerItem = "F.TXT";
    struct Step {
        AttrTicks ticks;
        std::string sent;
    } const steps[] = {
        {{false, true, true, true}, "05 21 \"00000026F.TXT\""},  // hidden, system, archive
        {{true, true, false, true}, "05 21 \"00000023F.TXT\""},  // read-only on, system off
        {{false, false, false, false}, "05 21 \"00000000F.TXT\""},
    };
    AttrTicks seen{};
    for (const auto& step : steps) {
        // The hook records the ticks the dialog opened with, then answers with the step's ticks.
        ui.onAttrDialog = [&](std::string&, AttrTicks& ticks) {
            seen = ticks;
            ticks = step.ticks;
            return true;
        };
        const size_t mark = LogSize();
        EditSelectedAttributes(s);
        // Index 1 is checked because the attribute set is not the first request the edit sends.
        // 0x26 is hidden, system and archive.
        EXPECT_EQ(In(mark)[1], step.sent);
        uint32_t value = 0;
        ASSERT_TRUE(GetSerAttributes(s, "F.TXT", value));
        EXPECT_EQ(TicksFromValue(value), step.ticks);
    }
    // seen holds the ticks of the last opening: the attributes that step 2 left on the server.
    EXPECT_EQ(seen, (AttrTicks{true, true, false, true}));
    EXPECT_TRUE(ui.Reports().empty());
}

TEST_F(ServerE2E, FlashProtectionOrderPausesAndMarker) {
    ASSERT_NO_FATAL_FAILURE(Start(ServerSetup().Args({"--flash", "A"})));
    Session& s = *session;
    ui.driveText = "A";
    SetSerSetDisk(s, "A");
    SerChDir(s, "");
    size_t mark = LogSize();
    EXPECT_EQ(SerFlashProtect(s), 0);
    // Protection writes the READONLY marker first, then runs the tool about a second later.
    EXPECT_EQ(In(mark),
              (Lines{"0B 23 \"READONLY\"", "0A 1B \"A:\\\\FDTOOL\\\\fdtool.exe PROTECT\""}));
    EXPECT_GE(Gap("IN 0B 23 \"READONLY\"", "IN 0A 1B \"A:\\\\FDTOOL\\\\fdtool.exe PROTECT\"", mark),
              950);
    GetSerFileList(s);
    EXPECT_TRUE(s.DirReadOnly);
    // After protection, the listing marks the directory read-only and shows the read-only hint.
    EXPECT_EQ(ui.fileListHint, "Только чтение!");

    mark = LogSize();
    EXPECT_EQ(SerFlashUnprotect(s), 0);
    // The log is polled until it holds both requests, not read just once.
    ASSERT_TRUE(corvane::testing::WaitFor([&] { return In(mark).size() == 2; }, 5000));
    // Unprotection runs the tool first, then removes the marker about five seconds later.
    EXPECT_EQ(In(mark),
              (Lines{"0A 1B \"A:\\\\FDTOOL\\\\fdtool.exe UNPROTECT\"", "0B 24 \"READONLY\""}));
    EXPECT_GE(
        Gap("IN 0A 1B \"A:\\\\FDTOOL\\\\fdtool.exe UNPROTECT\"", "IN 0B 24 \"READONLY\"", mark),
        4950);
    GetSerFileList(s);
    // The drive is empty now: no marker, writable again.
    EXPECT_FALSE(s.DirReadOnly);
    EXPECT_TRUE(ui.Reports().empty());
}

TEST_F(ServerE2E, RunAndTrace) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Session& s = *session;
    SerChDir(s, "");
    SerExecute(s, "true");
    EXPECT_TRUE(ui.Reports().empty());
    SerExecute(s, "NOSUCHPROGRAM.EXE");
    // A program that cannot be run reports code 59's message.
    EXPECT_EQ(ui.Reports(), Lines{Reported(59)});

    SerTrace(s, "echo Привет");
    ConsoleStart(s);
    std::string output;
    ASSERT_TRUE(corvane::testing::WaitFor(
        [&] {
            // Chunks are appended until the end-of-program marker; the 20 s limit covers the whole
            // run.
            const std::string chunk = ConsolePoll(s);
            if (IsEndOfProgram(chunk)) return true;
            output += chunk;
            return false;
        },
        20000));
    // The output is compared as raw bytes, not UTF-8.
    EXPECT_EQ(output, "\x8F\xE0\xA8\xA2\xA5\xE2\r\n");
}

// A noisy line: damaged and lost bytes both ways, on a fast line with a short read time-out so
// that the repetitions stay quick. Pauses are not slept through here: the server does not need
// them, and 1 MiB at two damage rates must stay within the test budget.
struct Noise {
    // name gives the generated test its name.
    const char* name;
    // corrupt is the damage rate handed to linesim as given.
    const char* corrupt;
    // upload picks the direction of the transfer.
    bool upload;
};

void PrintTo(const Noise& n, std::ostream* os) {
    *os << n.name;
}

class NoisyLine : public ServerE2E, public ::testing::WithParamInterface<Noise> {};

TEST_P(NoisyLine, MegabyteEndsIdentical) {
    // A fixed seed makes the damage repeatable. The very fast line and the 60 s limit keep a
    // megabyte within the test budget.
    ASSERT_NO_FATAL_FAILURE(
        Start(ServerSetup()
                  .Linesim({"--baud", "4000000", "--corrupt", GetParam().corrupt, "--drop",
                            "0.00001", "--seed", "11"})
                  .Timeout(60)));
    ui.realPauses = false;
    Session& s = *session;
    const std::string content = corvane::testing::RandomBytes(1024 * 1024, 9);
    SerChDir(s, "");
    if (GetParam().upload) {
        WriteFile(work / "UP.BIN", content);
        // A last block whose answer was lost leaves the file complete but the upload
        // unconfirmed, so only the file decides.
        SendFileToSer(s, Local("UP.BIN"), "UP.BIN");
        EXPECT_TRUE(ReadFile(server.Drive('C') / "UP.BIN") == content);
    } else {
        WriteFile(server.Drive('C') / "DOWN.BIN", content);
        EXPECT_EQ(GetFileFromSer(s, "DOWN.BIN", Local("DOWN.BIN")), 0);
        EXPECT_TRUE(ReadFile(work / "DOWN.BIN") == content);
    }
    // At least one CRC error must occur, which shows the damage really hit a block and was
    // repaired.
    EXPECT_GT(s.CrcErrors, 0);
}

// Two damage rates in each direction give four cases, named after their name field.
INSTANTIATE_TEST_SUITE_P(
    Damage, NoisyLine,
    ::testing::Values(Noise{"Upload1e4", "0.0001", true}, Noise{"Download1e4", "0.0001", false},
                      Noise{"Upload1e3", "0.001", true}, Noise{"Download1e3", "0.001", false}),
    [](const ::testing::TestParamInfo<Noise>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace corvane::remote::testing
