/*
 * Carries out the terminal side of the window interface. Every report, message or new file first
 * calls EndBar, so text never lands on the line of a progress bar still on screen. ShowProgress
 * redraws one line in place, using a carriage return and erase-to-end-of-line. ProcessEvents turns
 * an interrupt into both cancel flags of the attached session. Message boxes always answer Ok.
 */
#include "cvctl/terminal_ui.h"

#include <cstdio>

#include "cvclient/remote/upload.h"
#include "cvctl/interrupt.h"

namespace corvane::cvctl {
namespace {

constexpr int kBarWidth = 30;
constexpr char kAttrLetters[] = "RHSA";

}  // namespace

TerminalUi::TerminalUi(bool progressBar) : progressBar_(progressBar) {}

void TerminalUi::AppendLog(const std::string& text) {
    EndBar();
    std::fprintf(stderr, "%s\n", text.c_str());
    ++reports_;
}

remote::MessageAnswer TerminalUi::ShowMessage(const std::string& text, const std::string&,
                                              remote::MessageIcon, remote::MessageButtons) {
    EndBar();
    std::fprintf(stderr, "%s\n", text.c_str());
    return remote::MessageAnswer::Ok;
}

void TerminalUi::BeginFile(const std::string& fileName, int32_t) {
    EndBar();
    fileName_ = fileName;
    fileStart_ = std::chrono::steady_clock::now();
}

void TerminalUi::ShowProgress(const remote::BlockProgress& p) {
    ProcessEvents();
    if (!progressBar_) return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - fileStart_).count();
    const int32_t done = p.blocksDone > p.blocksTotal ? p.blocksTotal : p.blocksDone;
    // done is clamped to the total. For example, 1 of 4 blocks fills 1*30/4 = 7 of the 30 cells.
    // With a total of 0 the bar is drawn full.
    const int filled =
        p.blocksTotal > 0 ? int(int64_t(done) * kBarWidth / p.blocksTotal) : kBarWidth;
    // The rate of the whole file so far, requests and pauses between the blocks included: what
    // a user of the command line waits for.
    const std::string rate =
        p.crcErrors != 0
            ? remote::RateText(p.crcErrors, 0)
            : std::to_string(seconds > 0 ? int64_t(double(p.bytesDone) / seconds) : 0) + " B/s";
    std::fprintf(stderr, "\r%s [%s%s] %d/%d blocks  %s\x1b[K", fileName_.c_str(),
                 std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(kBarWidth - filled), '.').c_str(), done, p.blocksTotal,
                 rate.c_str());
    std::fflush(stderr);
    barShown_ = true;
}

void TerminalUi::FinishProgress() {
    EndBar();
}

void TerminalUi::EndBar() {
    if (!barShown_) return;
    std::fprintf(stderr, "\n");
    barShown_ = false;
}

void TerminalUi::ProcessEvents() {
    // With no session attached, the interrupt has no effect here. When one is attached, both flags
    // are set, so the current file stops and so does the rest of the batch.
    if (Interrupted() && session_) session_->CancelTransfer = session_->StopBatch = true;
}

bool TerminalUi::ShowAttrDialog(std::string& name, remote::AttrTicks& ticks) {
    std::printf("%s\n", AttrLine(name, ticks).c_str());
    std::fflush(stdout);
    for (const auto& change : attribChanges) {
        // Clearing bit 0x20 upper-cases an ASCII letter, so "+a" sets the same tick as "+A". A
        // letter outside RHSA matches nothing and is ignored.
        const char letter = char(change[1] & ~0x20);
        for (size_t i = 0; i < ticks.size(); ++i)
            if (kAttrLetters[i] == letter) ticks[i] = change[0] == '+';
    }
    return !attribChanges.empty();
}

std::string TerminalUi::AttrLine(const std::string& name, const remote::AttrTicks& ticks) {
    std::string flags;
    for (size_t i = 0; i < ticks.size(); ++i) flags += ticks[i] ? kAttrLetters[i] : '-';
    return flags + "  " + name;
}

}  // namespace corvane::cvctl
