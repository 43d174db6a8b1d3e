// Write protection of the flash drives, switched by the flash tool that the run request names
// (the server carries it out itself), and the "READONLY" marker that file listings show. Both
// act on the current drive when it is a flash drive, else on every flash drive. While a drive
// is protected every write request on it is refused (42).
#pragma once

#include <string>

#include "cvserver/drive_table.h"
#include "cvserver/program_runner.h"

namespace corvane::server {

// True when the command names the flash tool (and there are flash drives); code then holds the
// result: 0, or 20 for arguments other than PROTECT and UNPROTECT.
bool RunFlashTool(DriveTable& drives, const CommandLine& command, const std::string& toolPath,
                  int& code);

// The marker requests (11, 35) and (11, 36). Protecting shows the marker too; only the clear
// request removes it.
void SetReadOnlyMarker(DriveTable& drives, bool shown);

}  // namespace corvane::server
