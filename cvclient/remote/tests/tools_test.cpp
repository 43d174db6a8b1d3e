// Run, trace, attributes, flash protection, the server self-update and the busy guard against a
// scripted peer.
#include <gtest/gtest.h>

#include <filesystem>

#include "cvclient/remote/attributes.h"
#include "cvclient/remote/connection.h"
#include "cvclient/remote/flash.h"
#include "cvclient/remote/listing.h"
#include "cvclient/remote/run_trace.h"
#include "cvclient/remote/server_update.h"
#include "cvclient/remote/tests/remote_fixture.h"
#include "cvclient/remote/upload.h"
#include "protocol/crc32.h"
#include "protocol/hex_field.h"
#include "protocol/result_codes.h"
#include "testing/test_files.h"

namespace corvane::remote::testing {
namespace {

namespace fs = std::filesystem;
using corvane::testing::WriteFile;
using Lines = std::vector<std::string>;

class ToolsTest : public RemoteFixture {
  public:
    // Pauses are recorded rather than waited out, so tests read them as "sleep N" events; the peer
    // then answers every request from `table`.
    void SetUp() override {
        RemoteFixture::SetUp();
        ui.realPauses = false;
        Peer([this](const RequestFrame& f, FakePeer& p) {
            // Uploads: take each block's raw bytes and accept them.
            if (f.function == 3 && f.subfunction == 3) blockLen = ParseHex8(f.payload.substr(0, 8));
            // The data frame (3/2) is followed on the line by raw bytes. The peer takes exactly
            // `blockLen` of them, waiting up to 2000, so they are not read as further frames.
            if (f.function == 3 && f.subfunction == 2) p.TakeRaw(blockLen, 2000);
            // Every frame is then answered from the table, including a data frame whose bytes were
            // just taken.
            return table(f, p);
        });
    }
    // Gives the Describe text of each request from index `from` on. Tests snapshot
    // `Requests().size()` first so they see only the requests made after it.
    Lines Sent(size_t from = 0) {
        Lines out;
        const auto all = Requests();
        for (size_t i = from; i < all.size(); ++i) out.push_back(Describe(all[i].frame));
        return out;
    }
    // Turns result codes into their Reported text so they can be compared with `ui.Reports()`.
    Lines Codes(std::initializer_list<int> codes) {
        Lines out;
        for (int c : codes) out.push_back(Reported(c));
        return out;
    }
    AnswerTable table;
    // Shared between the header and data branches of the peer. It holds the length from the latest
    // 3/3 header.
    uint32_t blockLen = 0;
};

// Each run is exactly one 0A 1B request carrying the text. The server's answer decides what is
// reported: 0x96 reports 22, silence reports 17 and then 63. Cyrillic text goes out as one
// Windows-1251 byte per letter.
TEST_F(ToolsTest, RunReportsTheServersCode) {
    struct Case {
        const char* name;
        std::string text;
        std::string payload;
        int answer;  // status, -1 silent
        Lines reports;
    } const cases[] = {
        {"accepted", "TEST.EXE", "TEST.EXE", 0x00, {}},
        {"code with data", "TEST.EXE", "TEST.EXE", 0x96, {Reported(22)}},
        {"no answer", "COPY A.TXT B.TXT", "COPY A.TXT B.TXT", -1, {Reported(17), Reported(63)}},
        {"Windows-1251", "Тест.EXE", "\xD2\xE5\xF1\xF2.EXE", 0x00, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.events.clear();
        // Statuses with the high bit set get the data "X" attached: 0x96 & 0x80 is nonzero, 0x00
        // gets none.
        if (c.answer < 0)
            table.Silence(10, 0x1B);
        else
            table.Set(10, 0x1B, uint8_t(c.answer), c.answer & 0x80 ? "X" : "");
        // Snapshot taken so that only this case's request is compared.
        const size_t before = Requests().size();
        SerExecute(s, c.text);
        EXPECT_EQ(Sent(before), Lines{"0A 1B " + c.payload});
        EXPECT_EQ(ui.Reports(), c.reports);
    }
    // Empty run text and an empty selection return before any request, for run, run-selected and
    // trace alike.
    const size_t before = Requests().size();
    SerExecute(s, "");
    s.SelectedSerItem.clear();
    RunSelectedFile(s);
    TraceSelectedFile(s);
    EXPECT_EQ(Requests().size(), before);
}

TEST_F(ToolsTest, TraceSendsTheRequestThenTheConsoleReadsTheStream) {
    s.SelectedSerItem = "PROG.EXE";
    TraceSelectedFile(s);
    ASSERT_TRUE(peer->WaitForRequests(1));
    EXPECT_EQ(Sent(), Lines{"0A 1C PROG.EXE"});
    // The server's answer to the trace request is taken off the line by the console's start.
    peer->Send(BuildAnswerFrame(10, 0x1C, 0));
    ConsoleStart(s);
    EXPECT_EQ(ui.Only("sleep "), Lines{"sleep 500"});
    // Explicit length 6 keeps CR LF and the high byte 0x8F, which poll passes through unchanged.
    peer->Send(std::string("dir\r\n\x8F", 6));
    EXPECT_EQ(ConsolePoll(s), std::string("dir\r\n\x8F", 6));
    // Explicit length 5 puts the NUL inside the string; poll returns only the bytes before it.
    peer->Send(std::string("ab\0cd", 5));
    EXPECT_EQ(ConsolePoll(s), "ab");
    // "+++" alone ends the program; "+++x" does not.
    peer->Send("+++");
    EXPECT_TRUE(IsEndOfProgram(ConsolePoll(s)));
    EXPECT_FALSE(IsEndOfProgram("+++x"));
    // Keys go to the line exactly as typed, here the two bytes "x\r".
    SendKeys(s, "x\r");
    EXPECT_EQ(line.Read(2, 2000), "x\r");
}

// The get's data 00000821 shows as ticks {true,false,false,true}. With the fourth tick cleared,
// the set carries 00000001, followed by two 05 07 requests.
TEST_F(ToolsTest, AttributesGetPanelSet) {
    table.Set(5, 0x22, 0x80, "00000821");
    s.SelectedSerItem = "Отчет.TXT";
    AttrTicks shown{};
    ui.onAttrDialog = [&](std::string&, AttrTicks& ticks) {
        shown = ticks;
        ticks[3] = false;  // the user unticks "Архив"
        return true;
    };
    EditSelectedAttributes(s);
    EXPECT_EQ(shown, (AttrTicks{true, false, false, true}));
    // Both get and set carry the name in Windows-1251. The set's payload is eight hex digits
    // followed directly by the name.
    EXPECT_EQ(Sent(), (Lines{"05 22 \xCE\xF2\xF7\xE5\xF2.TXT",
                             "05 21 00000001\xCE\xF2\xF7\xE5\xF2.TXT", "05 07 04", "05 07 0F"}));

    // "Нет" sends nothing after the get.
    ui.onAttrDialog = [](std::string&, AttrTicks&) { return false; };
    // Declining the dialog leaves the get as the only request.
    size_t before = Requests().size();
    EditSelectedAttributes(s);
    EXPECT_EQ(Sent(before), Lines{"05 22 \xCE\xF2\xF7\xE5\xF2.TXT"});

    // A name edited in the panel is the target of the set.
    table.Set(5, 0x22, 0x80, "00000021");
    // A name changed in the dialog becomes the target, and the unchanged value 00000021 is sent
    // with it.
    ui.onAttrDialog = [](std::string& name, AttrTicks&) {
        name = "OTHER.TXT";
        return true;
    };
    before = Requests().size();
    EditSelectedAttributes(s);
    EXPECT_EQ(Sent(before)[1], "05 21 00000021OTHER.TXT");
}

// Without the file's value nothing is shown and nothing is set: a value built from nothing
// would clear the bits the file has.
TEST_F(ToolsTest, FailedAttributeGetSetsNothing) {
    struct Case {
        const char* name;
        int status;  // -1 silent
        std::string data;
        Lines reports;
    } const cases[] = {
        {"no answer", -1, "", {Reported(17)}},
        {"short data", 0x80, "0021", {Reported(21)}},
        {"not hexadecimal", 0x80, "0000002x", {Reported(21)}},
        {"server error", 0x3B, "", {Reported(59)}},
    };
    s.SelectedSerItem = "F.TXT";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.events.clear();
        if (c.status < 0)
            table.Silence(5, 0x22);
        else
            table.Set(5, 0x22, uint8_t(c.status), c.data);
        // The dialog would tick a box if it were opened. `shown` staying false proves that no
        // panel appears when the get fails.
        bool shown = false;
        ui.onAttrDialog = [&](std::string&, AttrTicks& ticks) {
            shown = true;
            ticks[1] = true;
            return true;
        };
        const size_t before = Requests().size();
        EditSelectedAttributes(s);
        EXPECT_FALSE(shown);
        // In every case only the get goes out, so no set is built from missing data.
        EXPECT_EQ(Sent(before), Lines{"05 22 F.TXT"});
        EXPECT_EQ(ui.Reports(), c.reports);
    }
}

// While one panel is open, a second EditSelectedAttributes sends nothing but SerExecute still
// sends its request, so `inside` counts exactly 1.
TEST_F(ToolsTest, OneAttributePanelAtATimeOtherCommandsMeanwhile) {
    table.Set(5, 0x22, 0x80, "00000001");
    s.SelectedSerItem = "F.TXT";
    size_t inside = 0;
    ui.onAttrDialog = [&](std::string&, AttrTicks&) {
        const size_t before = Requests().size();
        EditSelectedAttributes(s);   // a second panel: refused
        SerExecute(s, "OTHER.EXE");  // another command: runs
        inside = Requests().size() - before;
        return false;
    };
    EditSelectedAttributes(s);
    EXPECT_EQ(inside, 1u);
    EXPECT_EQ(Sent().back(), "0A 1B OTHER.EXE");
}

// Protect sets READONLY (0B 23) before running the tool with PROTECT and then pauses 1000.
// Unprotect reverses the order, runs UNPROTECT before 0B 24, and pauses 5000.
TEST_F(ToolsTest, FlashProtectOrderAndPauses) {
    table.Set(10, 0x1B, 0);
    EXPECT_EQ(SerFlashProtect(s), 0);
    EXPECT_EQ(Sent(), (Lines{"0B 23 READONLY", "0A 1B A:\\FDTOOL\\fdtool.exe PROTECT"}));
    EXPECT_EQ(ui.Only("sleep "), Lines{"sleep 1000"});

    ui.events.clear();
    EXPECT_EQ(SerFlashUnprotect(s), 0);
    // Four requests in all: two from protect and two from unprotect.
    ASSERT_TRUE(peer->WaitForRequests(4));
    EXPECT_EQ(Sent(2), (Lines{"0A 1B A:\\FDTOOL\\fdtool.exe UNPROTECT", "0B 24 READONLY"}));
    EXPECT_EQ(ui.Only("sleep "), Lines{"sleep 5000"});

    // Settings read at the moment of use.
    ui.events.clear();
    // Settings are read at each call. An empty utility path returns -1 (report 70) and empty
    // unprotect arguments return -2 (report 71); neither sends anything, so the count stays at 4.
    ui.settings[SettingsField::FlashUtilityPath] = "";
    EXPECT_EQ(SerFlashProtect(s), -1);
    ui.settings[SettingsField::FlashUtilityPath] = "C:\\T.EXE";
    ui.settings[SettingsField::FlashUnprotectArgs] = "";
    EXPECT_EQ(SerFlashUnprotect(s), -2);
    EXPECT_EQ(ui.Reports(), Codes({70, 71}));
    EXPECT_EQ(Requests().size(), 4u);
}

// Answers for 05 06, 05 05 and 05 04 let the refresh that follows protect complete. With Cancel at
// the confirmation, neither command sends a request, but both show a message.
TEST_F(ToolsTest, FlashMenuCommands) {
    table.Set(5, 6, 0x80, "AC");
    table.Set(5, 5, 0x80, "A");
    table.Set(5, 4, 0x80, "00001000");
    ui.messageAnswer = MessageAnswer::Cancel;
    RemoveFlashProtection(s);
    SetFlashProtection(s);
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(ui.Only("message ").size(), 2u);

    ui.messageAnswer = MessageAnswer::Ok;
    ui.events.clear();
    SetFlashProtection(s);
    const Lines sent = Sent();
    EXPECT_EQ(Lines(sent.begin(), sent.begin() + 3),
              (Lines{"0B 23 READONLY", "0A 1B A:\\FDTOOL\\fdtool.exe PROTECT", "05 06 "}));
    const Lines sleeps = ui.Only("sleep ");
    // Two pauses of 1000: the protect's own and one more after it.
    EXPECT_EQ(Lines(sleeps.begin(), sleeps.begin() + 2), (Lines{"sleep 1000", "sleep 1000"}));
    EXPECT_FALSE(ui.commandEnabled[Command::Upload]);
    EXPECT_FALSE(ui.commandVisible[Command::Attributes]);
}

// The flash items are visible whenever a flash disk is present. Their enabled state follows the
// shown drive and its read-only flag, and write commands are off only on a protected flash drive.
TEST_F(ToolsTest, PopupMenuFollowsTheShownDrive) {
    struct Case {
        const char* name;
        bool present;
        const char* drive;
        bool readOnly;
        bool protItem, unprotItem;  // enabled states when shown
        bool writeCommands;
    } const cases[] = {
        {"other drive", true, "C", false, false, false, true},
        {"flash, protected", true, "A", true, false, true, false},
        {"flash, writable", true, "A", false, true, false, true},
    };
    s.FlashDisk1 = "A";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.FlashDiskPresent = c.present;
        ui.driveText = c.drive;
        s.DirReadOnly = c.readOnly;
        PopupMenu2Popup(s);
        EXPECT_TRUE(ui.commandVisible[Command::FlashProtect]);
        EXPECT_EQ(ui.commandEnabled[Command::FlashProtect], c.protItem);
        EXPECT_EQ(ui.commandEnabled[Command::FlashUnprotect], c.unprotItem);
        EXPECT_EQ(ui.commandVisible[Command::PasteFile], c.writeCommands);
        EXPECT_EQ(ui.commandEnabled[Command::Upload], c.writeCommands);
    }
    // Without a flash disk both flash items are hidden, whatever drive is shown.
    s.FlashDiskPresent = false;
    PopupMenu2Popup(s);
    EXPECT_FALSE(ui.commandVisible[Command::FlashProtect]);
    EXPECT_FALSE(ui.commandVisible[Command::FlashUnprotect]);
}

// The source is 1500 bytes and the free-space answer (05 04) is also 1500, so by default it fits
// exactly.
class UpdateTest : public ToolsTest {
  public:
    void SetUp() override {
        ToolsTest::SetUp();
        source_ = (dir_.Path() / "CV.EXE").string();
        WriteFile(source_, std::string(1500, 'x'));
        table.Set(5, 4, 0x80, Hex8(1500));
    }
    corvane::testing::TempDir dir_;
    std::string source_;
};

// The 11 requests add up as 5 setup requests (drive, directory, free space, 01 19, open CV.new),
// plus header and data for each of 1500/1024 → 2 blocks, plus the 01 1A replace and 02 00.
// Afterwards the client is disconnected.
TEST_F(UpdateTest, CachedModeUploadsUnderTheTemporaryNameThenReplaces) {
    EXPECT_EQ(UpdateSerFile(s, source_, "C:\\"), 0);
    ASSERT_TRUE(peer->WaitForRequests(11));
    const Lines sent = Sent();
    ASSERT_EQ(sent.size(), 11u);
    EXPECT_EQ(Lines(sent.begin(), sent.begin() + 5),
              (Lines{"05 0B C", "05 0C ", "05 04 ", "01 19 ", "03 01 CV.new"}));
    EXPECT_EQ(Lines(sent.end() - 2, sent.end()), (Lines{"01 1A CV.new;CV.EXE", "02 00 "}));
    const Lines sleeps = ui.Only("sleep ");
    EXPECT_EQ(Lines(sleeps.end() - 2, sleeps.end()), (Lines{"sleep 500", "sleep 1000"}));
    EXPECT_EQ(ui.Only("message "), Lines{"message Перезапустите сервер!"});
    EXPECT_FALSE(s.Connected);
}

// With the cache disabled, a free space of 0 does not stop the upload. CV.EXE is written directly:
// 6 setup requests, 4 block requests and 02 00 make 11, with no 01 1A.
TEST_F(UpdateTest, DirectModeSkipsTheRoomCheckAndTheReplace) {
    table.Set(5, 4, 0x80, Hex8(0));
    ui.disableCache = true;
    EXPECT_EQ(UpdateSerFile(s, source_, "C:\\SERVER\\"), 0);
    ASSERT_TRUE(peer->WaitForRequests(11));
    const Lines sent = Sent();
    EXPECT_EQ(Lines(sent.begin(), sent.begin() + 6),
              (Lines{"05 0B C", "05 0C ", "05 0C SERVER\\\\", "05 04 ", "01 19 ", "03 01 CV.EXE"}));
    EXPECT_EQ(sent.back(), "02 00 ");
    for (const auto& request : sent) EXPECT_NE(request.substr(0, 5), "01 1A");
}

// 1499 free is less than the 1500-byte file, so the update stops right after 05 04 and shows
// report 25.
TEST_F(UpdateTest, Refusals) {
    // Exactly the free space is enough; one byte more is refused with 25.
    table.Set(5, 4, 0x80, Hex8(1499));
    EXPECT_EQ(UpdateSerFile(s, source_, "C:\\"), rc::kNoRoomForUpdate);
    EXPECT_EQ(ui.Only("message "), Lines{"message " + Reported(25)});
    EXPECT_EQ(Sent().back(), "05 04 ");

    // The nine-character name returns -1 before any request. The missing file sends its four setup
    // requests before failing to open.
    const size_t before = Requests().size();
    EXPECT_EQ(UpdateSerFile(s, (dir_.Path() / "LONGNAME1.EXE").string(), "C:\\"), -1);
    EXPECT_EQ(UpdateSerFile(s, (dir_.Path() / "NONE.EXE").string(), "C:\\SERVER"),
              rc::kCannotOpenForRead);
    EXPECT_EQ(Sent(before), (Lines{"05 0B C", "05 0C ", "05 0C SERVER\\", "05 04 "}));
    port.ClosePort();
    EXPECT_EQ(UpdateSerFile(s, source_, "C:\\"), rc::kPortNotOpen);
}

// Open answered 42: the update returns kCannotWrite, shows the retry message and reports 60. It
// stays connected, and the open is its last request.
TEST_F(UpdateTest, FailedTransferLeavesTheServerRunning) {
    table.Set(3, 1, 42);
    s.Connected = true;
    EXPECT_EQ(UpdateSerFile(s, source_, "C:\\"), rc::kCannotWrite);
    EXPECT_EQ(ui.Only("message "),
              Lines{"message Обновление завершено с ошибкой. Попробуйте повторить!"});
    EXPECT_EQ(ui.Reports().back(), Reported(60));
    EXPECT_TRUE(s.Connected);
    EXPECT_EQ(Sent().back(), "03 01 CV.new");
}

// 3000 bytes make three blocks, so three progress calls each see Busy and are refused. Refresh and
// execute also send nothing, since every request starts with 03.
TEST_F(ToolsTest, NoSecondExchangeWhileATransferRuns) {
    const corvane::testing::TempDir dir;
    const fs::path file = dir.Path() / "busy";
    WriteFile(file, std::string(3000, 'b'));
    int refused = 0;
    bool busy = false;
    ui.onProgress = [&](const BlockProgress&) {
        busy = s.Busy();
        refused += GetSerFileList(s) == kRefusedBusy;
        SerRefreshAll(s);
        SerExecute(s, "X.EXE");
    };
    EXPECT_EQ(SendFileToSer(s, file.string(), "B"), 0);
    EXPECT_EQ(refused, 3);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(s.Busy());
    for (const auto& request : Sent()) EXPECT_EQ(request.substr(0, 2), "03") << request;
    // Once the transfer has ended, commands run again.
    EXPECT_EQ(GetSerFileList(s), 0);
}

}  // namespace
}  // namespace corvane::remote::testing
