// Fuzzes the update information file: text-mode line reads and the parse of each line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "update/script_file.h"
#include "update/script_line.h"

using namespace corvane::update;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Empty input returns early, since POSIX lets fmemopen fail when the buffer size is zero.
    if (size == 0) return 0;
    // The stream is opened read-only, so the cast-away const buffer is never written.
    FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!stream) return 0;
    ScriptFile file(stream);
    while (const auto line = file.ReadLine()) {
        // Every line ReadLine gives is at most kMaxLineRead bytes and holds no NUL.
        if (line->size() > kMaxLineRead || line->find('\0') != std::string::npos) std::abort();
        // Recognised comment text is exactly one byte shorter than its line, and a title exactly
        // five.
        if (const auto comment = CommentText(*line); comment && comment->size() != line->size() - 1)
            std::abort();
        if (const auto title = TitleText(*line); title && title->size() != line->size() - 5)
            std::abort();
        const ScriptCommand command = ParseCommandLine(*line);
        // The parsed argument stays below kArgumentField, holds no whitespace, and is empty
        // whenever no op was recognised.
        if (command.argument.size() >= kArgumentField) std::abort();
        if (command.argument.find_first_of(" \t\r\n") != std::string::npos) std::abort();
        if (command.op == ScriptOp::None && !command.argument.empty()) std::abort();
    }
    return 0;
}
