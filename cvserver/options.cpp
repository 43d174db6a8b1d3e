/*
 * Turns argv into ServerOptions in one pass, then runs the checks that need the whole line. Flags
 * without a value are handled first: --help, --pty, --stay, and --version when it is the last
 * argument. Every other option takes the next argument. After the loop come the defaults and
 * cross-checks: the version text, exactly one of --line and --pty, at least one drive, flash
 * letters that name drives, --link only with --pty, the block size, and the baud.
 */
#include "cvserver/options.h"

#include <cctype>
#include <charconv>

#include "cvserver/speed_defaults.h"
#include "platform/dosdevices/com_names.h"
#include "platform/serial/serial_device.h"

namespace corvane::server {
namespace {

// Accepts only a whole decimal number in [lo, hi]. "12x", "", "+5" and values past uint32_t fail,
// since from_chars stops early or reports out of range; --baud 0 fails against lo 1.
bool ParseUnsigned(const std::string& text, uint32_t lo, uint32_t hi, uint32_t& out) {
    uint32_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Upper-cases a letter and gives 0 for anything else, so 0 means no drive letter. The cast keeps
// bytes above 127 valid for isalpha.
char DriveLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) ? char(std::toupper(c)) : 0;
}

}  // namespace

std::string UsageText() {
    return R"(Usage: cvserver [OPTION]... (--line DEVICE | --pty) --drive LETTER=DIR...
  or:  cvserver --help | --version

Serves local directories as the drives of a board over a serial line.

Options:
  --line DEVICE      serve on a serial device (8N1, no flow control) at --baud (115200);
                     the server ends (status 1) when the device hangs up
  --pty              make a pseudo-terminal and print the path of its other end as the
                     first line of standard output; clients may close and open it at will
  --baud N           line speed of --line (default 115200); given with --pty, the server
                     times its output as a line of that speed would (for a pseudo-terminal
                     that is bridged to a real line)
  --drive L=DIR      serve DIR as drive L:; the first one is the current drive at start
  --flash L          drive L: is a flash disk that the flash tool can write-protect
                     (repeat the option or give several letters)
  --flash-tool PATH  the utility path that the run request names to switch the protection
                     with PROTECT or UNPROTECT (default A:\FDTOOL\fdtool.exe); carried out
                     by the server itself on the current flash drive (or on all of them
                     when the current drive is not one)
  --version TEXT     version text sent in the handshake, at most 17 characters
                     (as the last argument without TEXT: print the program's version)
  --block-size N     download block length, 1 to 8189 (default: with --line the longest
                     block that a client reading it within the read time-out proposed for
                     --baud gets whole, 352 at 9600 to 1024 at 115200; with --pty 1024)
  --burst-gap MS     pause between handshake offers (default 1500); a line quiet for this
                     long is offered the handshake again, and the version follows the done
                     token after 5/6 of it
  --link COMn        with --pty: point the device link COMn at the pseudo-terminal
  --stay             after the stop request offer the handshake again instead of exiting
  --log FILE         append one line per frame, raw block and event, with the time
  --help             show this text and exit

Faults for tests (each fires TIMES times, then the server behaves normally again):
  --fault upload-crc=BLOCK:TIMES    answer 0x26 to the data of upload block BLOCK even
                                    when it arrived intact
  --fault download-crc=BLOCK:TIMES  send a damaged copy of download block BLOCK
  --fault silent=FN/SUB:TIMES       do not answer the request FN/SUB (hexadecimal, as
                                    in the frames and the log, e.g. silent=05/07:1)
  --fault bad-crc=FN/SUB:TIMES      answer the request FN/SUB with a damaged CRC

Log lines (--log), "HH:MM:SS.mmm KIND ...":
  IN FN SUB "payload" [BADCRC]        OUT FN SUB STATUS ["data"]
  RAWIN N OK|SHORT|DAMAGED|FAULT|DROPPED|STORED         RAWOUT N [DAMAGED]
  HS OUT "token"   HS IN ATHANDSHAKECLIENT   SKIP N   LINE UP|DOWN|GONE   STOP
  TRACE START "command"|NONE|END|OUT "+++"|DONE|LEFT   FAULT silent|bad-crc FN SUB
FN, SUB and STATUS in hexadecimal; quoted text shows printable ASCII as it is and
other bytes as \xHH (\" and \\ for quote and backslash).
)";
}

ParseResult ParseOptions(int argc, const char* const* argv, ServerOptions& out,
                         std::string& error) {
    // Stores the reason and yields Error, so each failing check is a single return.
    auto bad = [&](const std::string& why) {
        error = why;
        return ParseResult::Error;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help is honoured wherever it appears, unless an earlier option has already failed.
        if (arg == "--help" || arg == "-h") return ParseResult::Help;
        // Without a value after it, --version asks for the program's own version.
        if (arg == "--version" && i + 1 == argc) return ParseResult::Version;
        if (arg == "--pty") {
            out.pty = true;
            continue;
        }
        if (arg == "--stay") {
            out.stay = true;
            continue;
        }
        // Each option below consumes the next argument as its value, so "--log --pty" logs to a
        // file named --pty.
        if (i + 1 >= argc) return bad("missing value after " + arg);
        const std::string value = argv[++i];
        uint32_t n = 0;
        if (arg == "--line") {
            out.lineDevice = value;
        } else if (arg == "--drive") {
            // Needs at least one character after '=': "C=" fails, and "c=/srv" gives drive C with
            // directory /srv.
            const char letter = value.size() > 2 && value[1] == '=' ? DriveLetter(value[0]) : 0;
            if (!letter) return bad("--drive needs LETTER=DIR, not " + value);
            for (const auto& d : out.drives)
                if (d.letter == letter) return bad(std::string("drive given twice: ") + letter);
            out.drives.push_back({letter, value.substr(2)});
        } else if (arg == "--flash") {
            // Commas may separate letters, so "a,B" adds A and B; repeated letters are kept as
            // they are.
            for (char c : value) {
                if (c == ',') continue;
                const char letter = DriveLetter(c);
                if (!letter) return bad("--flash needs drive letters, not " + value);
                out.flashLetters += letter;
            }
        } else if (arg == "--flash-tool") {
            out.flashTool = value;
        } else if (arg == "--baud") {
            if (!ParseUnsigned(value, 1, 4'000'000, n)) return bad("bad --baud " + value);
            out.baud = n;
            out.baudGiven = true;
        } else if (arg == "--version") {
            // An empty text passes here and is replaced by the program's version after the loop.
            if (value.size() > kMaxVersionLength)
                return bad("--version holds at most 17 characters");
            out.version = value;
        } else if (arg == "--block-size") {
            if (!ParseUnsigned(value, 1, kMaxBlockSize, n)) return bad("bad --block-size " + value);
            out.blockSize = n;
        } else if (arg == "--burst-gap") {
            if (!ParseUnsigned(value, 1, 600'000, n)) return bad("bad --burst-gap " + value);
            // The range stops at 600000, so the cast to int cannot overflow.
            out.burstGapMs = int(n);
        } else if (arg == "--link") {
            out.link = platform::ComNumber(value);
            // ComNumber gives 0 for text it does not take, and 0 also means no link.
            if (out.link == 0) return bad("--link needs COM1 to COM255, not " + value);
        } else if (arg == "--log") {
            out.logPath = value;
        } else if (arg == "--fault") {
            // Add writes its own reason into error.
            if (!out.faults.Add(value, error)) return ParseResult::Error;
        } else {
            return bad("unknown option " + arg);
        }
    }
    if (out.version.empty()) out.version = "cvserver " CORVANE_VERSION;
    // True when both or neither were given.
    if (out.pty == !out.lineDevice.empty()) return bad("give exactly one of --line and --pty");
    if (out.drives.empty()) return bad("give at least one --drive");
    for (char f : out.flashLetters) {
        bool known = false;
        // Both sides are upper case by now, so --flash c matches --drive C=...
        for (const auto& d : out.drives) known |= d.letter == f;
        if (!known) return bad(std::string("--flash names no drive: ") + f);
    }
    if (out.link && !out.pty) return bad("--link needs --pty");
    // A pseudo-terminal has no rate: any block arrives at once.
    if (out.blockSize == 0) out.blockSize = out.pty ? 1024 : DefaultBlockSize(out.baud);
    // Only --line is checked; with --pty the baud only paces output.
    if (!out.pty && !platform::SerialDevice::IsSupportedBaud(out.baud))
        return bad("the serial device does not support --baud " + std::to_string(out.baud));
    return ParseResult::Run;
}

}  // namespace corvane::server
