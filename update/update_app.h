// The application object: creates the dialog, runs it as the main window, and ends the program
// when it closes.
#pragma once

namespace corvane::update {

class CUpdateApp {
  public:
    // The program's exit code: 0 after the dialog closed, 1 when it could not start.
    int Run();
};

}  // namespace corvane::update
