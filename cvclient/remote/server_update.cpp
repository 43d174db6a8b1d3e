/*
 * Replaces the server program. It checks the port and the name, moves the server to the
 * destination drive and directory, compares the file with free space, and uploads it. In cached
 * mode it then asks the server to put the uploaded copy in place under the real name, and only
 * after that stops the server. Any nonzero step result ends the update and returns that code.
 * Failures from the upload on also show a retry message and log the code through Failure.
 */
#include "cvclient/remote/server_update.h"

#include <cstdio>

#include "cvclient/link/local_file.h"
#include "cvclient/remote/connection.h"
#include "cvclient/remote/drives.h"
#include "cvclient/remote/exchange_steps.h"
#include "cvclient/remote/listing.h"
#include "cvclient/remote/local_path.h"
#include "cvclient/remote/upload.h"
#include "protocol/code_pages.h"
#include "protocol/command_catalogue.h"
#include "protocol/result_codes.h"

namespace corvane::remote {
namespace {

// Counted in decoded characters, so a twelve-letter Cyrillic name passes although its UTF-8 is
// longer.
constexpr size_t kMaxNameLength = 12;

int Failure(Session& s, int code) {
    s.ShowMessage("Обновление завершено с ошибкой. Попробуйте повторить!");
    s.ReportError(code);
    return code;
}

}  // namespace

std::string CachedName(const std::string& name) {
    // By characters: a Cyrillic name keeps whole letters.
    const std::u32string text = DecodeUtf8(name);
    // Keeps all but the last three characters. "CV.EXE" has six, so "CV." remains and the result
    // is "CV.new"; a name of three characters or fewer becomes just "new".
    return EncodeUtf8(std::u32string_view(text).substr(0, text.size() > 3 ? text.size() - 3 : 0)) +
           "new";
}

int UpdateSerFile(Session& s, const std::string& source, const std::string& destination) {
    Session::Guard guard(s);
    if (!guard) return kRefusedBusy;
    if (!s.port.PortOpen) return rc::kPortNotOpen;
    const std::string name = LocalFileName(source);
    if (DecodeUtf8(name).size() > kMaxNameLength) return -1;
    // The destination past its first three characters plus a backslash: "C:\SERVER" gives
    // "SERVER\", while "C:\" gives an empty text, so no directory change is sent.
    const std::string dir = destination.size() > 3 ? destination.substr(3) + "\\" : std::string();

    if (int r = SetSerSetDisk(s, destination)) return r;
    if (int r = SerChDir(s, "")) return r;
    // A destination the server refuses ends the update before anything is sent.
    if (!dir.empty())
        if (int r = SerChDirAccepted(s, dir)) return r;
    const uint32_t freeBytes = GetSerFreeSpace(s);

    std::FILE* f = std::fopen(source.c_str(), "rb");
    if (!f) return rc::kCannotOpenForRead;
    const int64_t size = link::FileLength(f);
    std::fclose(f);

    const bool cached = !s.ui.DisableCacheChecked();
    // Only cached mode compares the file size with the server's free space.
    if (cached && size > int64_t(freeBytes)) {
        s.ShowMessage(s.ReportError(rc::kNoRoomForUpdate));
        return rc::kNoRoomForUpdate;
    }

    const Reply start = Exchange(s, cmd::kUpdate, cmd::kUpdateStart, "");
    // The start answer's status is reported but does not stop the update.
    ReportResult(s, start.status);

    const std::string target = cached ? CachedName(name) : name;
    s.ui.SetMultiFile(false);
    if (int r = SendFileToSer(s, source, target)) return Failure(s, r);
    if (cached) {
        s.Sleep(500);
        const Reply replace =
            Exchange(s, cmd::kUpdate, cmd::kReplaceFile, Win2Dos(target + ";" + name), 1000);
        ReportResult(s, replace.status);
        // The code reported and returned is the exchange's read result, not its status.
        if (!replace.Ok()) return Failure(s, replace.read);
    }
    // Reached only when the upload, and in cached mode the replacement, succeeded.
    StopServer(s);
    s.ui.CloseSettingsWindow();
    s.ShowMessage("Перезапустите сервер!");
    return 0;
}

}  // namespace corvane::remote
