// cvctl's side of the window interface: reports and message boxes go to standard error, the
// progress window becomes a progress bar there (when it is a terminal), Ctrl-C is the cancel
// button, and the attribute panel applies the changes given on the command line.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "cvclient/link/error_report.h"
#include "cvclient/remote/memory_ui.h"
#include "cvclient/remote/session.h"

namespace corvane::cvctl {

class TerminalUi : public remote::MemoryUi, public link::ReportSink {
  public:
    explicit TerminalUi(bool progressBar);

    void Attach(remote::Session* session) { session_ = session; }
    int ReportCount() const { return reports_; }
    // "+R", "-H", ... for the next attribute panel.
    std::vector<std::string> attribChanges;

    void AppendLog(const std::string& text) override;
    void ShowStatus(const std::string&) override {}
    remote::MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                      remote::MessageIcon icon,
                                      remote::MessageButtons buttons) override;

    void BeginFile(const std::string& fileName, int32_t blocksTotal) override;
    void ShowProgress(const remote::BlockProgress& progress) override;
    void FinishProgress() override;
    void ProcessEvents() override;
    bool ShowAttrDialog(std::string& name, remote::AttrTicks& ticks) override;

    // "R--A  NAME": read-only, hidden, system, archive.
    static std::string AttrLine(const std::string& name, const remote::AttrTicks& ticks);

  private:
    void EndBar();

    bool progressBar_;
    bool barShown_ = false;
    int reports_ = 0;
    remote::Session* session_ = nullptr;
    std::string fileName_;
    std::chrono::steady_clock::time_point fileStart_;
};

}  // namespace corvane::cvctl
