// The frame log of --log: one line per frame in and out, per raw block and per event, each
// with the local time, in a form that tests parse:
//   HH:MM:SS.mmm IN 05 07 "02"            request (function, subfunction, payload)
//   HH:MM:SS.mmm IN 05 07 "02" BADCRC     request whose CRC failed
//   HH:MM:SS.mmm OUT 05 07 80 "A,00000001;"   answer (status, then data when bit 7 is set)
//   HH:MM:SS.mmm RAWIN 1024 OK|SHORT|DAMAGED  raw upload block (bytes received)
//   HH:MM:SS.mmm RAWOUT 1024 [DAMAGED]     raw download block
//   HH:MM:SS.mmm EVENT WORDS...            HS, SKIP, TRACE, LINE, FAULT, STOP, ...
// Text is quoted: printable ASCII as is, '"' and '\' escaped with '\', other bytes as \xHH.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace corvane::server {

std::string QuoteBytes(std::string_view bytes);

class FrameLog {
  public:
    // An empty path keeps the log off. False with a reason.
    bool Open(const std::string& path, std::string& error);

    void FrameIn(uint8_t fn, uint8_t sub, std::string_view payload, bool crcOk);
    void FrameOut(uint8_t fn, uint8_t sub, uint8_t status, std::string_view data);
    void RawIn(size_t n, std::string_view verdict);
    void RawOut(size_t n, bool damaged);
    // kind and words go out as they are; callers quote outside text with QuoteBytes.
    void Event(std::string_view kind, std::string_view words = {});

  private:
    void Write(const std::string& body);

    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace corvane::server
