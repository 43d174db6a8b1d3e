// What the update run needs from its window: log, status line, progress bar, message boxes,
// caption, painting while it waits. The dialog implements it, and so do the tests.
#pragma once

#include <string>

#include "update/ftp_client.h"

namespace corvane::update {

// Caption of the error boxes.
inline constexpr const char* kShellCaption = "Update Shell";

enum class MessageKind { Error, Information };

class UpdateView : public TransferProgress {
  public:
    // Appends a line to the log and brings it into view.
    virtual void LogLine(const std::string& text) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetCaption(const std::string& text) = 0;
    // Modal: returns when the user has answered.
    virtual void ShowMessage(MessageKind kind, const std::string& caption,
                             const std::string& text) = 0;
    // Paints the log and the status line at once.
    virtual void Repaint() = 0;
    // Called again and again while a network wait runs.
    virtual void Idle() = 0;
};

}  // namespace corvane::update
