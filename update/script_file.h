// Line reads from the update information file, as the Windows C library gives them in text
// mode: a CR before LF is dropped, and each read yields at most 255 characters including the
// line end (the rest of a longer line comes as the next line).
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace corvane::update {

inline constexpr const char* kScriptName = "update.dat";
inline constexpr size_t kMaxLineRead = 255;

class ScriptFile {
  public:
    ScriptFile() = default;
    // Takes an open stream (fmemopen in tests); the object closes it.
    explicit ScriptFile(FILE* stream) : file_(stream) {}

    bool Open(const std::string& path);
    bool IsOpen() const { return static_cast<bool>(file_); }
    void Close() { file_.reset(); }
    // The next line up to its first zero byte, or nothing at the end of the file.
    std::optional<std::string> ReadLine();

  private:
    int NextChar();

    struct Closer {
        void operator()(FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<FILE, Closer> file_;
};

}  // namespace corvane::update
