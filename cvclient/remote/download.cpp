#include "cvclient/remote/download.h"

#include <memory>
#include <new>

#include "cvclient/remote/download_target.h"
#include "cvclient/remote/exchange_steps.h"
#include "cvclient/remote/listing.h"
#include "cvclient/remote/upload.h"
#include "protocol/code_pages.h"
#include "protocol/command_catalogue.h"
#include "protocol/crc32.h"
#include "protocol/hex_field.h"
#include "protocol/result_codes.h"

namespace corvane::remote {
namespace {

// The first n characters of text are hexadecimal digits.
bool HexFields(const std::string& text, size_t n) {
    return text.size() >= n && IsUpperHex(std::string_view(text).substr(0, n));
}

// Header exchanges in a row that brought no usable header before the line counts as dead.
constexpr int kMaxFruitlessHeaders = 10;

// A raw block needs its line time at the port's speed; the read time-out is the margin for the
// server's turn and the line's delay.
uint32_t BlockReadWindowMs(const link::ComPort& port, uint32_t len) {
    return port.LineTimeMs(len) + port.ReadTimeout();
}

// Counts the header exchanges in a row that came to nothing (no answer, a garbled or refused
// one, or a block of which not one byte arrived) and keeps the error of the last one. A block
// that arrives damaged is fetched again without limit; a line that brings nothing ends the file.
class DeadLineWatch {
  public:
    // True when the file is to end.
    bool Fruitless(int error) {
        lastError_ = error;
        return ++inRow_ >= kMaxFruitlessHeaders;
    }
    void Arrived() { inRow_ = 0; }
    int LastError() const { return lastError_; }

  private:
    int inRow_ = 0;
    int lastError_ = 0;
};

// Reads the raw bytes of a block announced len bytes long; a read error is reported and returned.
int ReadBlock(Session& s, uint8_t* buffer, uint32_t len) {
    if (len == 0) return 0;
    uint32_t got = len;
    const int r = s.port.ReadPortWithin(buffer, got, BlockReadWindowMs(s.port.Port(), len));
    if (r) s.ReportError(r);
    return r;
}

// The error of a header exchange that brought no usable header.
int HeaderError(const Reply& reply) {
    if (!reply.Ok()) return reply.read;
    return reply.Code() != 0 ? reply.Code() : rc::kServerError;
}

// One framed exchange of the download: send, read, report each error and the result code. The
// status byte carries over from the previous answer when a read fails.
void Step(Session& s, uint8_t subfunction, const std::string& payload, Reply& reply) {
    SendStep(s, cmd::kDownload, subfunction, payload);
    reply.data.clear();
    ReadStep(s, cmd::kDownload, subfunction, reply);
    ReportResult(s, reply.status);
}

int OpenTarget(Session& s, DownloadTarget& target) {
    const int r = target.Open();
    if (r) s.ReportError(r);
    return r;
}

bool WriteBlock(Session& s, DownloadTarget& target, const uint8_t* bytes, uint32_t len) {
    if (target.Write(bytes, len)) return true;
    s.ReportError(rc::kCannotWrite);
    return false;
}

// Puts a complete file in place; anything else stays beside it (DownloadTarget::Keep).
int FinishTarget(Session& s, DownloadTarget& target, bool complete, bool written) {
    if (!written) return rc::kCannotWrite;
    if (!complete) {
        target.Keep();
        if (s.CancelTransfer) s.ReportError(rc::kTransferCancelled);
        return s.CancelTransfer ? rc::kTransferCancelled : rc::kCannotWrite;
    }
    const int r = target.Commit();
    if (r) s.ReportError(r);
    return r;
}

}  // namespace

bool IsSafeLocalName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxLocalName && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

int GetFileFromSer(Session& s, const std::string& remoteName, const std::string& localPath) {
    const int r = FetchFile(s, remoteName, localPath);
    return r == rc::kNoMemory || r == kRefusedBusy ? r : 0;
}

int FetchFile(Session& s, const std::string& remoteName, const std::string& localPath) {
    Session::Guard guard(s);
    if (!guard) return kRefusedBusy;
    const std::string name = Win2Dos(remoteName);
    Reply reply;  // its status byte is preset once per file

    // An open whose answer came garbled is asked again, a bounded number of times.
    for (int garbled = 0;;) {
        Step(s, cmd::kDownloadOpen, name, reply);
        if ((reply.Ok() && reply.Code() != rc::kChecksum) || ++garbled > kMaxGarbledAnswers) break;
    }
    uint32_t blockNumber = 1;
    if (!reply.Ok() || reply.Code() != 0 || !HexFields(reply.data, 16)) {
        // No size and block count to go by: close the file on the server, touch nothing here.
        if (reply.Ok() && reply.Code() == 0) s.ReportError(rc::kServerError);
        const int failure = !reply.Ok()         ? reply.read
                            : reply.Code() != 0 ? reply.Code()
                                                : rc::kServerError;
        Step(s, cmd::kDownloadClose, Hex8(blockNumber), reply);
        return failure;
    }
    const uint32_t size = ParseHex8(reply.data.substr(0, 8));
    const uint32_t count = ParseHex8(reply.data.substr(8, 8));

    std::unique_ptr<uint8_t[]> buffer;
    if (size <= kMaxDownloadSize) buffer.reset(new (std::nothrow) uint8_t[size ? size : 1]());
    if (!buffer) {
        s.ShowMessage("Не могу выделить память для буфера приемa файла!");
        return rc::kNoMemory;
    }
    DownloadTarget target(localPath);
    if (int r = OpenTarget(s, target)) {
        Step(s, cmd::kDownloadClose, Hex8(blockNumber), reply);
        return r;
    }

    s.CrcErrors = 0;
    s.ui.BeginFile(remoteName, int32_t(count));
    s.CancelTransfer = false;
    uint32_t received = 0;
    bool written = true;
    const uint32_t readLimit = s.port.Port().ReadLimit();
    // A file without blocks is complete at once.
    bool complete = count == 0;
    if (complete) blockNumber = 0;
    DeadLineWatch watch;
    while (blockNumber != 0) {
        Step(s, cmd::kDownloadHeader, Hex8(blockNumber), reply);
        // A header that did not arrive, or announces more than the buffer's rest or one read
        // can take, makes the block damaged: no data request, the header is asked again.
        bool usable = reply.Ok() && HexFields(reply.data, 24);
        uint32_t len = 0;
        uint32_t crc = 0;
        if (usable) {
            len = ParseHex8(reply.data.substr(0, 8));
            crc = ParseHex8(reply.data.substr(16, 8));
            usable = len <= size - received && len <= readLimit;
        }
        float t = 0;
        int blockRead = 0;
        if (usable) {
            SendStep(s, cmd::kDownload, cmd::kDownloadData, reply.data);
            s.blockClock.Measure(1);
            blockRead = ReadBlock(s, buffer.get(), len);
            t = s.blockClock.Measure(2);
        }
        const bool damaged = !usable || Crc32(buffer.get(), int32_t(len)) != crc;
        if (usable && blockRead == 0) {
            watch.Arrived();
        } else if (watch.Fruitless(usable ? blockRead : HeaderError(reply))) {
            s.ui.ShowTransferError(s.ReportError(watch.LastError()));
            break;
        } else if (!usable && reply.read != rc::kReadFailed) {
            // An answer that came at once but was of no use (garbled, or a refusal of a
            // restarted server) is not asked for again at once, so the line is not flooded.
            s.Sleep(int(s.port.Port().ReadTimeout()));
        }
        if (damaged) {
            s.CountRepeat();
            s.ShowProgress(
                {int32_t(blockNumber), int32_t(count), s.CrcErrors, s.BytesPerSecond, received});
            if (s.CancelTransfer) break;
            continue;
        }
        // A block that cannot be kept ends the file: the rest could not complete it.
        written = WriteBlock(s, target, buffer.get(), len);
        if (!written) break;
        received += len;
        s.LastTransfer.bytes += len;
        if (blockNumber == count) {
            complete = true;
            break;
        }
        s.BytesPerSecond = t != 0 ? int32_t(float(len) / t) : 0;
        s.ShowProgress(
            {int32_t(blockNumber + 1), int32_t(count), s.CrcErrors, s.BytesPerSecond, received});
        ++blockNumber;
        if (s.CancelTransfer) break;
    }
    Step(s, cmd::kDownloadClose, Hex8(blockNumber), reply);
    buffer.reset();
    const int result = FinishTarget(s, target, complete, written);
    s.ui.FinishProgress();
    return result;
}

}  // namespace corvane::remote
