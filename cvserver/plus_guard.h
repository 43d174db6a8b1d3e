// The client takes "+++" arriving on its own as the end of a traced program. The program's own
// output must never look like that: the line never falls quiet after three or more plus signs
// in a row since its last quiet gap. Plus signs that would do so are held back; they go out with
// the program's next output, or two at a time once the line has been quiet for a gap (the client
// has read what came before by then, so it sees them as a chunk of their own).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::server {

class PlusGuard {
  public:
    // What to write of text now; trailing plus signs beyond the limit are held.
    std::string Pass(std::string_view text);
    // Call once the line has been quiet for a gap: up to two held plus signs to write.
    std::string ReleaseAfterGap();
    bool Holding() const { return held_ > 0; }
    void Clear() { held_ = lineRun_ = 0; }

  private:
    size_t held_ = 0;
    size_t lineRun_ = 0;  // plus signs that end what the line carried since its last gap
};

}  // namespace corvane::server
