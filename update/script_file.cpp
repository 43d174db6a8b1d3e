#include "update/script_file.h"

#include <sys/stat.h>

namespace corvane::update {

bool ScriptFile::Open(const std::string& path) {
    file_.reset(std::fopen(path.c_str(), "rb"));
    // A directory opens for reading here but holds no lines: it is no update file.
    struct stat info {};
    if (file_ && (fstat(fileno(file_.get()), &info) != 0 || S_ISDIR(info.st_mode))) file_.reset();
    return IsOpen();
}

int ScriptFile::NextChar() {
    const int c = std::getc(file_.get());
    if (c != '\r') return c;
    const int next = std::getc(file_.get());
    if (next == '\n') return next;
    if (next != EOF) std::ungetc(next, file_.get());
    return c;
}

std::optional<std::string> ScriptFile::ReadLine() {
    if (!file_) return std::nullopt;
    std::string line;
    while (line.size() < kMaxLineRead) {
        const int c = NextChar();
        if (c == EOF) break;
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    if (line.empty()) return std::nullopt;
    // The reader of the line sees a C string.
    if (const size_t zero = line.find('\0'); zero != std::string::npos) line.resize(zero);
    return line;
}

}  // namespace corvane::update
