// The update information file at work: its header at window start, its commands on each run.
#pragma once

#include <string>

#include "update/script_file.h"
#include "update/update_view.h"

namespace corvane::update {

inline constexpr uint16_t kFtpPort = 21;

struct UpdateFields {
    std::string remoteIp;
    std::string userName;
    std::string password;
};

struct RunSettings {
    std::string scriptPath = kScriptName;
    int waitBoundMs = kDefaultWaitBoundMs;
};

// Reads the whole file: each title line sets the caption (the last one wins), each comment line
// goes to the log, in file order.
void LoadScriptHeader(ScriptFile& file, UpdateView& view);

// Connects, logs in and carries out the file's commands up to its end or "bye". Does nothing
// when the IP text is empty.
void RunUpdate(const UpdateFields& fields, UpdateView& view, const RunSettings& settings = {});

}  // namespace corvane::update
