/*
 * Pass and ReleaseAfterGap share held_ and lineRun_, so a run of plus signs is tracked across
 * calls and quiet gaps.
 */
#include "cvserver/plus_guard.h"

#include <algorithm>

namespace corvane::server {
namespace {

constexpr size_t kMostTrailing = 2;  // one fewer than the end marker

}  // namespace

std::string PlusGuard::Pass(std::string_view text) {
    std::string out(held_, '+');
    out.append(text);
    held_ = 0;
    const size_t lastOther = out.find_last_not_of('+');
    const size_t run = lastOther == std::string::npos ? out.size() : out.size() - lastOther - 1;
    const size_t lineRun = lastOther == std::string::npos ? lineRun_ + run : run;
    // For example, with lineRun_ 2 and text "++", lineRun is 4; both signs are held and nothing is
    // written, while lineRun_ stays 2.
    if (lineRun > kMostTrailing) held_ = std::min(run, lineRun - kMostTrailing);
    out.resize(out.size() - held_);
    lineRun_ = lineRun - held_;
    return out;
}

std::string PlusGuard::ReleaseAfterGap() {
    const size_t n = std::min(held_, kMostTrailing);
    held_ -= n;
    lineRun_ = n;
    return std::string(n, '+');
}

}  // namespace corvane::server
