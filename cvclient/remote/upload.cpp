#include "cvclient/remote/upload.h"

#include <array>
#include <cstdio>
#include <memory>

#include "cvclient/link/exchange.h"
#include "cvclient/link/local_file.h"
#include "cvclient/remote/listing.h"
#include "protocol/code_pages.h"
#include "protocol/command_catalogue.h"
#include "protocol/crc32.h"
#include "protocol/hex_field.h"
#include "protocol/result_codes.h"

namespace corvane::remote {
namespace {

bool SameFirstByte(const std::string& flashDisk, const std::string& rootPath) {
    return !flashDisk.empty() && !rootPath.empty() && flashDisk[0] == rootPath[0];
}

// What the failure report of one file is made of; a stage that never ran keeps -1.
struct UploadStages {
    bool portClosed = false;
    bool fileUnreadable = false;
    int localRead = -1;
    int rawWrite = -1;
    int send = -1;
    uint8_t status = 0xFF;
};

// How an exchange of the upload ended.
enum class Outcome {
    Done,     // sent, read, low seven bits of the status byte 0
    Damaged,  // the server asks for the block again (0x26)
    Garbled,  // the answer did not arrive intact, or the server found the request damaged (19)
    Refused,  // the send failed, or any other code of the server
};

// One exchange of the upload: request, the caller's work and pause, answer.
class UploadExchange {
  public:
    UploadExchange(Session& s, UploadStages& st) : s_(s), st_(st) {}

    bool Send(uint8_t subfunction, std::string_view payload) {
        st_.send = link::SendRequest(s_.port, cmd::kUpload, subfunction, payload);
        return st_.send == 0;
    }
    Outcome Read(uint8_t subfunction, uint32_t leadMs = 0) {
        char data[kUploadBlock] = {};
        uint32_t length = 0;
        st_.status = 0xFF;
        const int r = link::ReceiveAnswer(s_.port, cmd::kUpload, subfunction, data, sizeof data,
                                          length, st_.status, leadMs);
        if (r != 0 || (st_.status & 0x3F) == rc::kChecksum) return Outcome::Garbled;
        if ((st_.status & 0x7F) == 0) return Outcome::Done;
        return (st_.status & 0x3F) == rc::kBlockDamaged ? Outcome::Damaged : Outcome::Refused;
    }
    // The block's bytes, raw, after the data request.
    int WriteRaw(const void* bytes, uint32_t n) {
        st_.rawWrite = s_.port.WritePort(bytes, n);
        return st_.rawWrite;
    }

  private:
    Session& s_;
    UploadStages& st_;
};

int FailureReport(Session& s, const UploadStages& st) {
    auto show = [&s](int code) { s.ui.ShowTransferError(s.ReportError(code)); };
    if (st.portClosed) show(rc::kPortNotOpen);
    if (st.fileUnreadable) show(rc::kCannotOpenForRead);
    if (st.localRead != 0) show(st.localRead);
    if (st.rawWrite != 0) show(st.rawWrite);
    if (st.send != 0) show(st.send);
    if (st.status != 0) show(st.status);
    if (s.CancelTransfer) show(rc::kTransferCancelled);
    return rc::kCannotWrite;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The file opened for writing on the server; the open is repeated when its answer came garbled,
// like the blocks.
bool OpenRemoteFile(UploadExchange& ex, const std::string& name) {
    for (int garbled = 0;;) {
        if (!ex.Send(cmd::kUploadOpen, name)) return false;
        const Outcome o = ex.Read(cmd::kUploadOpen);
        if (o == Outcome::Done) return true;
        if (o != Outcome::Garbled || ++garbled > kMaxGarbledAnswers) return false;
    }
}

// Where the upload stands while a block is exchanged.
struct BlockPlace {
    uint32_t number;
    uint32_t count;
    int64_t bytesDone;
};

// A repetition is counted and shown; false when the transfer is to end.
bool CountRepetition(Session& s, const BlockPlace& at) {
    s.CountRepeat();
    s.ShowProgress(
        {int32_t(at.number - 1), int32_t(at.count), s.CrcErrors, s.BytesPerSecond, at.bytesDone});
    return !s.CancelTransfer;
}

enum class DataEnd { Accepted, HeaderAgain, Failed };

// The block's data as often as the server reports it damaged; seconds holds the last write's
// time. A garbled answer sends the header again.
DataEnd SendBlockData(Session& s, UploadExchange& ex, const uint8_t* data, uint32_t n,
                      const BlockPlace& at, int& garbled, float& seconds) {
    for (;;) {
        if (!ex.Send(cmd::kUploadData, "")) return DataEnd::Failed;
        s.Sleep(15);
        s.blockClock.Measure(1);
        const int written = ex.WriteRaw(data, n);
        seconds = s.blockClock.Measure(2);
        if (s.FlashTarget) s.Sleep(200);
        if (written) {
            s.ReportError(written);
            return DataEnd::Failed;
        }
        const Outcome o = ex.Read(cmd::kUploadData, BlockAnswerLeadMs(at.count, at.number));
        if (o == Outcome::Done) return DataEnd::Accepted;
        if (o == Outcome::Garbled && ++garbled > kMaxGarbledAnswers) return DataEnd::Failed;
        if (o == Outcome::Refused) return DataEnd::Failed;
        if (!CountRepetition(s, at)) return DataEnd::Failed;
        if (o == Outcome::Garbled) return DataEnd::HeaderAgain;
    }
}

// Header, then the data. An answer that came garbled leaves open whether the server took the
// request, so the header is sent again (the server takes the same block number anew), a bounded
// number of times.
bool ExchangeBlock(Session& s, UploadExchange& ex, const uint8_t* data, uint32_t n,
                   const BlockPlace& at, float& seconds) {
    const std::string header =
        Hex8(n) + Hex8(at.number) + Hex8(at.count) + Hex8(Crc32(data, int32_t(n)));
    int garbled = 0;
    for (;;) {
        if (!ex.Send(cmd::kUploadHeader, header)) return false;
        const Outcome o = ex.Read(cmd::kUploadHeader, kHeaderAnswerLeadMs);
        if (o == Outcome::Garbled && ++garbled <= kMaxGarbledAnswers) {
            if (!CountRepetition(s, at)) return false;
            continue;
        }
        if (o != Outcome::Done) return false;
        const DataEnd d = SendBlockData(s, ex, data, n, at, garbled, seconds);
        if (d != DataEnd::HeaderAgain) return d == DataEnd::Accepted;
    }
}

}  // namespace

void SelectForUpload(Session& s, const std::string& dir, const std::vector<std::string>& names) {
    s.LocalSelNames.fill({});
    if (names.size() > size_t(kTableSize)) {
        s.LocalSelCount = 0;
        ShowTooManyFiles(s);
        return;
    }
    s.LocalSelCount = int32_t(names.size());
    std::string edit;
    for (size_t i = 0; i < names.size(); ++i) {
        s.LocalSelNames[i] = names[i];
        s.LocalSelPaths[i] = dir + "/" + names[i];
        edit += names[i] + "; ";
    }
    s.ui.SetLocalSelectionText(edit);
}

uint32_t BlockAnswerLeadMs(uint32_t count, uint32_t blockNumber) {
    return count >= 2 && blockNumber >= count - 1 ? 50 : 15;
}

std::string BatchLabel(int32_t done, int32_t total) {
    return "Скопировано: " + std::to_string(done) + " из " + std::to_string(total);
}

std::string RateText(int32_t crcErrors, int32_t bytesPerSecond) {
    return crcErrors != 0 ? "CRC Error: " + std::to_string(crcErrors)
                          : "CPS: " + std::to_string(bytesPerSecond) + " B/s";
}

int SendFileToSer(Session& s, const std::string& localPath, const std::string& remoteName) {
    Session::Guard guard(s);
    if (!guard) return kRefusedBusy;
    s.CancelTransfer = false;
    uint32_t blockSize = kUploadBlock;
    const std::string name = Win2Dos(remoteName);
    UploadStages st;
    UploadExchange ex(s, st);

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(localPath.c_str(), "rb"));
    if (!file) {
        st.fileUnreadable = true;
        return FailureReport(s, st);
    }
    const int64_t size = link::FileLength(file.get());
    s.FlashTarget =
        SameFirstByte(s.FlashDisk1, s.SerRootPath) || SameFirstByte(s.FlashDisk2, s.SerRootPath);
    if (!s.port.PortOpen) {
        st.portClosed = true;
        return FailureReport(s, st);
    }
    if (!OpenRemoteFile(ex, name)) return FailureReport(s, st);
    uint32_t count = 1;
    if (size < int64_t(kUploadBlock))
        blockSize = size > 0 ? uint32_t(size) : 0;
    else
        count = uint32_t((size + kUploadBlock - 1) / kUploadBlock);

    uint32_t blockNumber = 1;
    int64_t bytesDone = 0;
    s.CrcErrors = 0;
    s.ui.BeginFile(localPath, int32_t(count));
    std::array<uint8_t, kUploadBlock> block{};
    for (;;) {
        if (blockNumber == 1) std::fseek(file.get(), 0, SEEK_SET);
        uint32_t n = blockSize;
        // An empty file is one block of no bytes: there is nothing to read for it.
        st.localRead = n == 0 ? rc::kOk : link::ReadFileChunk(file.get(), block.data(), n);
        if (st.localRead) return FailureReport(s, st);
        blockSize = n;
        float t = 0;
        if (!ExchangeBlock(s, ex, block.data(), n, {blockNumber, count, bytesDone}, t))
            return FailureReport(s, st);
        bytesDone += n;
        s.LastTransfer.bytes += n;
        s.BytesPerSecond = t != 0 ? int32_t(float(n) / t) : 0;
        s.ShowProgress(
            {int32_t(blockNumber), int32_t(count), s.CrcErrors, s.BytesPerSecond, bytesDone});
        if (s.CancelTransfer) return FailureReport(s, st);
        if (blockNumber == count) {
            file.reset();
            s.ui.FinishProgress();
            return 0;
        }
        ++blockNumber;
    }
}

}  // namespace corvane::remote
