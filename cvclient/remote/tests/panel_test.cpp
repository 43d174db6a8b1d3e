// The remote panel against a scripted peer: drive box, listings, tree and file list, and the
// file operations with their payloads, pauses and reports.
#include <gtest/gtest.h>

#include "cvclient/remote/drives.h"
#include "cvclient/remote/file_ops.h"
#include "cvclient/remote/flash.h"
#include "cvclient/remote/listing.h"
#include "cvclient/remote/tests/remote_fixture.h"
#include "protocol/result_codes.h"

namespace corvane::remote::testing {
namespace {

class PanelTest : public RemoteFixture {
  public:
    void SetUp() override {
        RemoteFixture::SetUp();
        ui.realPauses = false;
        Peer([this](const RequestFrame& f, FakePeer& p) { return table(f, p); });
    }
    std::vector<std::string> Sent(size_t from = 0) {
        std::vector<std::string> out;
        const auto all = Requests();
        for (size_t i = from; i < all.size(); ++i) out.push_back(Describe(all[i].frame));
        return out;
    }
    std::vector<std::string> Codes(std::initializer_list<int> codes) {
        std::vector<std::string> out;
        for (int c : codes) out.push_back(Reported(c));
        return out;
    }
    AnswerTable table;
};

using Lines = std::vector<std::string>;

TEST_F(PanelTest, DriveBoxFromTheServer) {
    table.Set(5, 6, 0x80, "ABCD");
    table.Set(5, 5, 0x80, "C");
    table.Set(5, 4, 0x80, "00100000");
    s.FlashDisk1 = "B";
    FillSerDiskListBox(s);
    EXPECT_EQ(ui.driveItems, (Lines{"A", "C", "D"}));
    EXPECT_TRUE(s.FlashDiskPresent);
    EXPECT_EQ(ui.driveText, "C:       (Free: 1048576)");
    EXPECT_EQ(Sent(), (Lines{"05 06 ", "05 05 ", "05 04 "}));
    EXPECT_EQ(ui.Only("sleep "), Lines{"sleep 50"});

    // Two letters are no current drive; a lower-case flash letter matches nothing.
    table.Set(5, 5, 0x80, "CD");
    s.FlashDisk1 = "a";
    FillSerDiskListBox(s);
    EXPECT_EQ(ui.driveText, "");
    EXPECT_FALSE(s.FlashDiskPresent);
}

TEST_F(PanelTest, NoDrivesReports58) {
    table.Set(5, 6, 0x00);
    FillSerDiskListBox(s);
    EXPECT_EQ(ui.Reports(), Codes({58}));
    EXPECT_TRUE(ui.driveItems.empty());
    EXPECT_EQ(Sent(), Lines{"05 06 "});
}

TEST_F(PanelTest, FreeSpaceWithoutValidAnswerIsZero) {
    struct Case {
        const char* name;
        uint8_t status;
        std::string data;
        bool silent;
        uint32_t free;
        Lines reports;
    } const cases[] = {
        {"valid", 0x80, "0000A000", false, 0xA000, {}},
        {"top bit", 0x80, "80000000", false, 0x80000000u, {}},
        {"no data", 0x00, "", false, 0, {}},
        {"short", 0x80, "123", false, 0, {}},
        {"nine digits", 0x80, "000000010", false, 0, {}},
        {"junk", 0x80, "0000a000", false, 0, {}},
        {"no answer", 0, "", true, 0, {Reported(17), Reported(63)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.events.clear();
        if (c.silent)
            table.Silence(5, 4);
        else
            table.Set(5, 4, c.status, c.data);
        EXPECT_EQ(GetSerFreeSpace(s), c.free);
        EXPECT_EQ(ui.Reports(), c.reports);
    }
    EXPECT_EQ(DriveCaption("C", 0x80000000u), "C:       (Free: -2147483648)");
}

TEST_F(PanelTest, DriveChangeSelectsShowsRootAndRemembersCaption) {
    table.Set(5, 4, 0x80, "00000400");
    table.dirs = "DOS,00000000;";
    table.files = "A.TXT,00000001;";
    ChangeToPickedDrive(s);  // before any change: the caption is still empty
    EXPECT_EQ(ui.driveText, "");
    ui.driveText = "D";
    SDriveBoxChange(s);
    EXPECT_EQ(Sent(), (Lines{"05 0B D", "05 04 ", "05 0C ", "05 07 02", "05 07 0F", "05 07 04",
                             "05 07 0F"}));
    EXPECT_EQ(ui.pathLabel, "D:\\");
    EXPECT_EQ(s.SerRootPath, "D:\\");
    EXPECT_EQ(ui.driveText, "D");
    ChangeToPickedDrive(s);
    EXPECT_EQ(ui.driveText, "D:       (Free: 1024)");
    EXPECT_EQ(ui.commandVisible[Command::DeleteFile], true);

    // A failed drive change is reported twice and changes nothing else.
    table.Silence(5, 0x0B);
    ui.events.clear();
    const size_t before = Requests().size();
    ui.driveText = "E";
    SDriveBoxChange(s);
    EXPECT_EQ(Sent(before), Lines{"05 0B E"});
    EXPECT_EQ(ui.Reports(), Codes({17, 17}));
    EXPECT_EQ(ui.pathLabel, "D:\\");
}

TEST_F(PanelTest, ListingExchangesEndWith0FUnless37) {
    table.files = "AUTOEXEC.BAT,0000011A;\x8E\xE2\xE7\xA5\xE2.TXT,FFFFFFFF;";
    int32_t n = 0;
    EXPECT_EQ(GetSerFileDirList(s, kListFiles, n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(s.ListingNames[1], "Отчет.TXT");
    EXPECT_EQ(s.ListingSizes[1], 0xFFFFFFFFu);
    EXPECT_EQ(Sent(), (Lines{"05 07 04", "05 07 0F"}));
    EXPECT_EQ(ui.Only("sleep "), Lines{"sleep 50"});

    table.Queue(5, 7, 0x80 | 37, "X,00000001;");
    EXPECT_EQ(GetSerFileDirList(s, kListDirectories, n), 37);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Sent(2), Lines{"05 07 02"});
    EXPECT_EQ(ui.Reports(), Codes({37}));
}

TEST_F(PanelTest, TreeAndListFromTheRoot) {
    ui.driveText = "C:       (Free: 1)";
    table.dirs = "DOS,00000000;\x8F\xA0\xAF\xAA\xA0,00000000;";
    table.files = "b.txt,00000005;A.TXT,FFFFFFFF;,00000001;";
    SDLChange(s, ui.AddTreeNode(kNoNode, "OLD"));
    GetSerTree(s);
    // The old nodes are gone, and so is the selection that named one of them.
    EXPECT_EQ(s.SelectedSerNode, kNoNode);
    ASSERT_EQ(ui.TopNodes().size(), 2u);
    EXPECT_EQ(ui.NodeText(ui.TopNodes()[1]), "Папка");
    EXPECT_TRUE(ui.treeSorted);
    ASSERT_EQ(ui.files.size(), 2u);  // the empty name is skipped
    EXPECT_EQ(ui.files[1].name, "A.TXT");
    EXPECT_EQ(ui.files[1].size, "-1");
    EXPECT_EQ(ui.pathLabel, "C:\\");

    // Opening a node changes directory with its path in code page 866 and lists it.
    table.dirs = "SUB,00000000;";
    SDLChange(s, ui.TopNodes()[1]);
    const size_t before = Requests().size();
    OpenSelectedNode(s);
    EXPECT_EQ(Sent(before), (Lines{"05 0C \x8F\xA0\xAF\xAA\xA0\\", "05 07 02", "05 07 0F",
                                   "05 07 04", "05 07 0F"}));
    EXPECT_EQ(ui.pathLabel, "C:\\Папка");
    EXPECT_TRUE(ui.NodeHasChildren(ui.TopNodes()[1]));
    EXPECT_EQ(ui.Node(ui.TopNodes()[1])->picture, 1);
    // Closing it needs no request.
    OpenSelectedNode(s);
    EXPECT_EQ(Requests().size(), before + 5);
    EXPECT_FALSE(ui.NodeHasChildren(ui.TopNodes()[1]));
    EXPECT_EQ(ui.Node(ui.TopNodes()[1])->picture, 0);
}

TEST_F(PanelTest, ReadOnlyMarkerOnlyOnAFlashDrive) {
    struct Case {
        const char* drive;
        const char* name;
        bool readOnly;
    } const cases[] = {
        {"A", "READONLY", true},
        {"C", "READONLY", false},
        {"A", "readonly", false},
    };
    s.FlashDisk1 = "A";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.drive) + " " + c.name);
        ui.driveText = c.drive;
        table.files = std::string(c.name) + ",00000000;";
        EXPECT_EQ(GetSerFileList(s), 0);
        EXPECT_EQ(s.DirReadOnly, c.readOnly);
        EXPECT_EQ(ui.fileListHint, c.readOnly ? "Только чтение!" : "");
    }
}

TEST_F(PanelTest, EmptyListingOfAFlashDriveIsWritable) {
    s.FlashDisk1 = "A";
    ui.driveText = "A";
    table.files = "READONLY,00000000;";
    GetSerFileList(s);
    EXPECT_TRUE(s.DirReadOnly);
    table.files = "";
    GetSerFileList(s);
    EXPECT_FALSE(s.DirReadOnly);
    EXPECT_EQ(ui.fileListHint, "");
    // A listing that failed says nothing about the marker.
    table.files = "READONLY,00000000;";
    GetSerFileList(s);
    table.Silence(5, 7);
    GetSerFileList(s);
    EXPECT_TRUE(s.DirReadOnly);
}

TEST_F(PanelTest, FailedFileListingClearsTheList) {
    ui.files.push_back({"OLD", "1"});
    table.Silence(5, 7);
    EXPECT_EQ(GetSerFileList(s), 0);
    EXPECT_TRUE(ui.files.empty());
    EXPECT_EQ(ui.Reports(), Codes({17}));
}

TEST_F(PanelTest, PastePayloadsAndWaits) {
    table.Set(5, 4, 0x80, "00100000");
    struct Case {
        uint32_t size;
        bool cut;
        const char* wait;
    } const cases[] = {
        {5000, false, "sleep 500"},
        {500, true, "sleep 100"},
        {0, false, "sleep 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        s.ListingNames.fill({});
        s.ListingNames[0] = "README.TXT";
        s.ListingSizes[0] = c.size;
        ui.pathLabel = "C:\\DOS";
        s.SelectedSerItem = "README.TXT";
        c.cut ? CutSelection(s) : CopySelection(s);
        EXPECT_EQ(s.ClipSource, "C:\\DOS\\README.TXT");
        EXPECT_FALSE(ui.commandEnabled[Command::CopyFile]);
        EXPECT_TRUE(ui.commandEnabled[Command::PasteFile]);
        ui.pathLabel = "C:\\";
        ui.events.clear();
        const size_t before = Requests().size();
        PasteSelection(s);
        const Lines sent = Sent(before);
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[0], "05 04 ");
        EXPECT_EQ(sent[1],
                  std::string(c.cut ? "09 14 " : "09 13 ") + "C:\\DOS\\README.TXT;C:\\README.TXT");
        EXPECT_EQ(sent[2], "05 07 04");
        EXPECT_EQ(ui.Only("sleep "), (Lines{"sleep 50", c.wait, "sleep 50"}));
        EXPECT_EQ(ui.Only("status "), Lines{"status Дождитесь окончания операции!"});
        EXPECT_EQ(s.ClipMode, kClipPasted);
        EXPECT_TRUE(ui.commandEnabled[Command::CopyFile]);
        EXPECT_FALSE(ui.commandEnabled[Command::PasteFile]);
    }
    // A second paste only resets the commands.
    const size_t before = Requests().size();
    PasteSelection(s);
    EXPECT_EQ(Requests().size(), before);
}

TEST_F(PanelTest, PasteRefusals) {
    table.Set(5, 4, 0x80, "00000100");
    ui.pathLabel = "C:\\";
    // Not in the last listing: the size is unknown and always refused.
    s.SelectedSerItem = "GONE.TXT";
    CopySelection(s);
    PasteSelection(s);
    EXPECT_EQ(ui.Only("message "), (Lines{"message Хм. Размер файла не определен.",
                                          "message " + Reported(rc::kNoRoomForPaste)}));
    EXPECT_EQ(ui.Reports(), Codes({26}));
    EXPECT_EQ(Sent(), Lines{"05 04 "});
    EXPECT_TRUE(ui.commandEnabled[Command::DeleteFile]);
    EXPECT_EQ(s.ClipMode, kClipCopy);  // still holding: the paste can be tried again

    // Unknown stays refused even when the server reports the largest free space it can.
    table.Set(5, 4, 0x80, "FFFFFFFF");
    ui.events.clear();
    PasteSelection(s);
    EXPECT_EQ(ui.Reports(), Codes({26}));
    table.Set(5, 4, 0x80, "00000100");

    // Larger than the free space.
    s.ListingNames[0] = "BIG.BIN";
    s.ListingSizes[0] = 0x101;
    s.SelectedSerItem = "BIG.BIN";
    CopySelection(s);
    ui.events.clear();
    PasteSelection(s);
    EXPECT_EQ(ui.Reports(), Codes({26}));

    // Two paths over the frame limit: refused before anything is sent.
    s.ListingSizes[0] = 1;
    ui.pathLabel = "C:\\" + std::string(120, 'D');
    CopySelection(s);
    ui.pathLabel = "C:\\" + std::string(120, 'E');
    ui.events.clear();
    const size_t before = Requests().size();
    PasteSelection(s);
    EXPECT_EQ(ui.Reports(), Codes({20}));
    EXPECT_EQ(Requests().size(), before);
}

TEST_F(PanelTest, RenameCreateDelete) {
    // Rename a file: both names in code page 866, no wait.
    SFLEdited(s, "Отчет.TXT", "Итог.TXT");
    EXPECT_EQ(Sent().back(), "06 0E \x8E\xE2\xE7\xA5\xE2.TXT;\x88\xE2\xAE\xA3.TXT");
    EXPECT_TRUE(ui.Only("sleep ").empty());
    SFLEdited(s, std::string(200, 'A'), std::string(40, 'B'));
    EXPECT_EQ(ui.Reports(), Codes({20}));

    // Rename a directory: the node is opened first, the old name is the path label's last part.
    ui.events.clear();
    s.SerRootPath = "C:\\";
    const NodeId dos = ui.AddTreeNode(kNoNode, "DOS");
    SDLChange(s, dos);
    size_t before = Requests().size();
    SDLEdited(s, "OLDDOS");
    EXPECT_EQ(Sent(before).back(), "06 0D DOS;OLDDOS");
    EXPECT_EQ(ui.Only("sleep ").back(), "sleep 50");

    // Create: the name from the prompt, 500 ms before the answer, 10 ms, then the node toggles.
    ui.events.clear();
    ui.namePromptAnswer = "NEW";
    before = Requests().size();
    CreateNewEntry(s);
    EXPECT_EQ(Sent(before).front(), "07 0F NEW");
    EXPECT_EQ(ui.Only("sleep ").front(), "sleep 500");
    EXPECT_EQ(ui.Only("sleep ")[1], "sleep 10");
    ui.namePromptAnswer.clear();
    before = Requests().size();
    CreateNewEntry(s);
    EXPECT_EQ(Requests().size(), before);

    // Delete a file: 200 ms, then the list is read again.
    ui.events.clear();
    s.SelectedSerItem = "A.TXT";
    before = Requests().size();
    DeleteSelectedFiles(s);
    EXPECT_EQ(Sent(before), (Lines{"08 12 A.TXT", "05 07 04", "05 07 0F"}));
    EXPECT_EQ(ui.Only("sleep "), (Lines{"sleep 200", "sleep 50"}));
}

TEST_F(PanelTest, RefreshButtonOnlyWhileConnected) {
    RefreshRemotePanel(s);
    EXPECT_TRUE(Requests().empty());
    s.Connected = true;
    table.Set(5, 6, 0x80, "C");
    RefreshRemotePanel(s);
    EXPECT_EQ(Sent().front(), "05 06 ");
    // The list's change notification names the file that the list commands act on.
    SFLChange(s, "B.TXT");
    const size_t before = Requests().size();
    DeleteSelectedFiles(s);
    EXPECT_EQ(Sent(before).front(), "08 12 B.TXT");
}

TEST_F(PanelTest, DeletingAnUnopenedDirectoryOpensItFirst) {
    table.Set(5, 6, 0x80, "C");
    table.Set(5, 5, 0x80, "C");
    table.Set(5, 4, 0x80, "00001000");
    s.SerRootPath = "C:\\";
    const NodeId node = ui.AddTreeNode(kNoNode, "TMP");
    SDLChange(s, node);
    DeleteSelectedDirectory(s);
    const Lines sent = Sent();
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(Lines(sent.begin(), sent.begin() + 6),
              (Lines{"05 0C TMP\\", "05 07 02", "05 07 0F", "05 07 04", "05 07 0F", "08 11 TMP"}));
    // Then the whole panel is read again, starting with the drives.
    EXPECT_EQ(sent[6], "05 06 ");
    const Lines sleeps = ui.Only("sleep ");
    EXPECT_EQ(Lines(sleeps.begin() + 2, sleeps.begin() + 4), (Lines{"sleep 50", "sleep 10"}));
}

// Opening a node the server refuses, or whose listing does not arrive, shows no files under the
// node's path and leaves nothing selected; the next action reads the whole panel and acts on
// nothing.
TEST_F(PanelTest, NodeThatCannotBeListedShowsNoFilesUnderItsPath) {
    struct Case {
        const char* name;
        bool refuse;  // the change of directory, else the listing fails
        Lines reports;
    } const cases[] = {
        {"refused", true, Codes({59})},
        {"listing lost", false, Codes({17})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table.Set(5, 6, 0x80, "C");
        table.Set(5, 5, 0x80, "C");
        table.Set(5, 4, 0x80, "00001000");
        table.files = "ROOT.TXT,00000001;";
        if (c.refuse)
            table.Set(5, 0x0C, 59);
        else
            table.Silence(5, 7);
        s.SerRootPath = "C:\\";
        s.PlaceLost = false;
        ui.files = {{"ROOT.TXT", "1"}};
        SFLChange(s, "ROOT.TXT");
        SelectForDownload(s, {"ROOT.TXT"});
        ui.events.clear();
        SDLChange(s, ui.AddTreeNode(kNoNode, "GONE"));
        OpenSelectedNode(s);
        EXPECT_EQ(ui.PathLabel(), "C:\\GONE");
        EXPECT_TRUE(ui.files.empty());
        EXPECT_TRUE(s.SelectedSerItem.empty());
        EXPECT_EQ(s.SerSelCount, 0);
        EXPECT_EQ(ui.Reports(), c.reports);

        // "Удалить" reads the panel again instead of deleting.
        table.Clear(5, 0x0C);
        table.Clear(5, 7);
        const size_t before = Requests().size();
        ui.driveText = "C";
        DeleteSelectedFiles(s);
        for (const auto& r : Sent(before)) EXPECT_NE(r.substr(0, 5), "08 12") << r;
        EXPECT_EQ(ui.PathLabel(), "C:\\");
        ASSERT_EQ(ui.files.size(), 1u);
        EXPECT_FALSE(s.PlaceLost);
    }
}

// Opening a node that is open already reads it again; going up changes to the parent of the
// directory shown, level by level, and leaves the tree alone.
TEST_F(PanelTest, OpenNodeAgainAndGoUp) {
    s.SerRootPath = "C:\\";
    s.PlaceLost = false;
    const NodeId dos = ui.AddTreeNode(kNoNode, "DOS");
    const NodeId old = ui.AddTreeNode(dos, "OLD");
    table.dirs = "UTIL,00000000;";
    table.files = "EDIT.COM,00000010;";
    ASSERT_TRUE(OpenSerNode(s, dos));
    EXPECT_EQ(s.SelectedSerNode, dos);
    EXPECT_EQ(Sent(), (Lines{"05 0C DOS\\", "05 07 02", "05 07 0F", "05 07 04", "05 07 0F"}));
    ASSERT_EQ(ui.Node(dos)->children.size(), 1u);
    EXPECT_NE(ui.Node(dos)->children[0], old);
    EXPECT_EQ(ui.NodeText(ui.Node(dos)->children[0]), "UTIL");
    EXPECT_EQ(ui.Node(dos)->picture, 1);
    EXPECT_EQ(ui.pathLabel, "C:\\DOS");

    const NodeId util = ui.Node(dos)->children[0];
    table.dirs = "NEW,00000000;";
    ASSERT_TRUE(OpenSerNode(s, util));
    table.dirs.clear();
    ASSERT_TRUE(OpenSerNode(s, ui.Node(util)->children[0]));
    EXPECT_EQ(ui.pathLabel, "C:\\DOS\\UTIL\\NEW");
    const struct {
        const char* sent;
        const char* label;
    } ups[] = {
        {"05 0C DOS\\UTIL\\", "C:\\DOS\\UTIL"}, {"05 0C DOS\\", "C:\\DOS"}, {"05 0C ", "C:\\"}};
    for (const auto& up : ups) {
        SCOPED_TRACE(up.label);
        const size_t before = Requests().size();
        ASSERT_TRUE(SerDirUp(s));
        EXPECT_EQ(Sent(before), (Lines{up.sent, "05 07 04", "05 07 0F"}));
        EXPECT_EQ(ui.pathLabel, up.label);
        EXPECT_EQ(ui.NodeText(ui.Node(dos)->children[0]), "UTIL");
    }
    // At the root there is nowhere to go.
    const size_t atRoot = Requests().size();
    EXPECT_FALSE(SerDirUp(s));
    EXPECT_EQ(Requests().size(), atRoot);

    // A parent the server refuses: nothing is shown under a path the server is not in.
    ASSERT_TRUE(OpenSerNode(s, dos));
    table.Set(5, 0x0C, 59);
    EXPECT_FALSE(SerDirUp(s));
    EXPECT_TRUE(ui.files.empty());
    EXPECT_TRUE(s.PlaceLost);
}

}  // namespace
}  // namespace corvane::remote::testing
