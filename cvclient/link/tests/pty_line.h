// A pseudo-terminal pair as the test line: the code under test opens COMn, which a private
// device-link directory points at the pair's slave; the test talks on the master.
#pragma once

#include <cstdint>
#include <string>

#include "testing/test_files.h"

namespace corvane::link::testing {

class PtyLine {
  public:
    explicit PtyLine(int comNumber = 1);
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }

    void Write(const std::string& bytes);
    // Everything that arrives until want bytes are there or timeoutMs passed.
    std::string Read(size_t want, int timeoutMs);
    // Everything that arrives until the line has been quiet for quietMs (bounded by maxMs).
    std::string Drain(int quietMs = 50, int maxMs = 2000);

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    corvane::testing::TempDir dir_;  // the device links
};

}  // namespace corvane::link::testing
