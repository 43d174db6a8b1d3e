// Carries out one request and says what goes back on the line: an answer frame, a raw block,
// nothing, the end of the server, or the start of a trace.
#pragma once

#include <string>

#include "cvserver/answer.h"
#include "cvserver/download_sender.h"
#include "cvserver/drive_table.h"
#include "cvserver/fault_plan.h"
#include "cvserver/frame_log.h"
#include "cvserver/upload_receiver.h"
#include "platform/posix/unique_fd.h"
#include "protocol/frame_codec.h"

namespace corvane::server {

struct Outcome {
    enum class Kind { Answer, Raw, Nothing, Stop, Trace } kind = Kind::Nothing;
    Answer answer;            // Answer, and the answer sent before a trace
    std::string raw;          // Raw
    bool rawDamaged = false;  // Raw: a fault damaged it
    std::string command;      // Trace: the shell command, empty when there is no program
    platform::UniqueFd dir;   // Trace: the directory it runs in
};

struct DispatchSettings {
    std::string flashTool;
    uint32_t blockSize = 1024;
};

class RequestDispatcher {
  public:
    RequestDispatcher(DriveTable& drives, const DispatchSettings& settings, FaultPlan& faults,
                      FrameLog& log);

    Outcome Handle(const RequestFrame& frame, const UploadReceiver::RawReader& read);
    // Drops half-done transfers (stop, end of the server).
    void Reset();

  private:
    Outcome Run(const std::string& text, bool trace);

    DriveTable& drives_;
    DispatchSettings settings_;
    FaultPlan& faults_;
    FrameLog& log_;
    UploadReceiver upload_;
    DownloadSender download_;
};

}  // namespace corvane::server
