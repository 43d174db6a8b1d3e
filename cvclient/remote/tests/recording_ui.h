// A MemoryUi that records, in one list and in order, what the operations did to the window:
// reports (as their messages, without the time stamp), pauses, message boxes and the progress
// window's calls. Pauses really sleep unless told not to.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cvclient/link/error_report.h"
#include "cvclient/remote/memory_ui.h"

namespace corvane::remote::testing {

class RecordingUi : public MemoryUi, public link::ReportSink {
  public:
    // "report <message>", "sleep <ms>", "delay <ms>", "message <text>", "multi <0|1>",
    // "batch <text>", "gauge <p>/<max>", "begin <name> <total>", "progress <done>/<total> <CPS |
    // CRC Error: n>", "finish", "error <message>", "status <text>".
    std::vector<std::string> events;
    bool realPauses = true;
    // Called from ShowProgress: the place where a cancel button or another command could act.
    std::function<void(const BlockProgress&)> onProgress;
    // The attribute panel's answer: ticks as the user leaves them (nullopt: "Нет").
    std::function<bool(std::string&, AttrTicks&)> onAttrDialog;

    void AppendLog(const std::string& text) override { events.push_back("report " + Strip(text)); }
    void ShowStatus(const std::string& text) override {
        MemoryUi::ShowStatus(text);
        if (text.find(" > ") == std::string::npos) events.push_back("status " + text);
    }
    MessageAnswer ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                              MessageButtons buttons) override {
        events.push_back("message " + Strip(text));
        return MemoryUi::ShowMessage(text, caption, icon, buttons);
    }
    void Sleep(int ms) override {
        events.push_back("sleep " + std::to_string(ms));
        if (realPauses) MemoryUi::Sleep(ms);
    }
    void Delay(int ms) override {
        events.push_back("delay " + std::to_string(ms));
        if (realPauses) MemoryUi::Delay(ms);
    }
    void SetMultiFile(bool several) override {
        events.push_back(std::string("multi ") + (several ? "1" : "0"));
    }
    void SetBatchLabel(const std::string& text) override { events.push_back("batch " + text); }
    void SetBatchGauge(int32_t p, int32_t max) override {
        events.push_back("gauge " + std::to_string(p) + "/" + std::to_string(max));
    }
    void BeginFile(const std::string& name, int32_t total) override {
        events.push_back("begin " + name + " " + std::to_string(total));
    }
    void ShowProgress(const BlockProgress& p) override;
    void FinishProgress() override { events.push_back("finish"); }
    void ShowTransferError(const std::string& text) override {
        events.push_back("error " + Strip(text));
    }
    bool ShowAttrDialog(std::string& name, AttrTicks& ticks) override {
        return onAttrDialog ? onAttrDialog(name, ticks) : false;
    }

    // The events that start with prefix, in order.
    std::vector<std::string> Only(const std::string& prefix) const;
    // The messages reported, in order.
    std::vector<std::string> Reports() const;

    static std::string Strip(const std::string& text);
};

// The message of a code, as Reports() lists it.
std::string Reported(int code);

}  // namespace corvane::remote::testing
