// The client's listing-record parser: on any data it counts the records ended by ';' (at most
// the table's size) and touches no entry past the one after the last record; records made of
// names without separators and their sizes come back as they were.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cvclient/link/error_report.h"
#include "cvclient/link/port_operations.h"
#include "cvclient/remote/listing.h"
#include "cvclient/remote/memory_ui.h"

namespace {

using corvane::remote::kTableSize;

void Check(bool ok) {
    if (!ok) std::abort();
}

constexpr char kUntouched[] = "\x01untouched";

struct Client {
    corvane::remote::MemoryUi ui;
    corvane::link::ErrorReporter reporter;
    corvane::link::PortOperations port{reporter};
    corvane::remote::Session s{port, ui};
};

void Reset(corvane::remote::Session& s) {
    s.ListingNames.fill(kUntouched);
    s.ListingSizes.fill(0);
}

void CheckAnyData(corvane::remote::Session& s, std::string_view data) {
    Reset(s);
    const int32_t count = corvane::remote::StripCSVString(s, data);
    size_t ends = 0;
    for (char c : data) ends += c == ';';
    Check(count == int32_t(std::min<size_t>(ends, kTableSize)));
    for (size_t i = 0; i < kTableSize; ++i) {
        if (s.ListingNames[i] == kUntouched) continue;
        Check(i <= size_t(count));
        Check(s.ListingNames[i].size() <= data.size());
        Check(s.ListingNames[i].find(';') == std::string::npos);
    }
}

// Names from the input's lines without ',' and ';', each with a size made from its place.
void CheckRoundTrip(corvane::remote::Session& s, std::string_view input) {
    std::vector<std::string> names(1);
    for (char c : input) {
        if (c == '\n') {
            names.emplace_back();
        } else if (c != ',' && c != ';') {
            names.back() += c;
        }
    }
    if (names.size() > kTableSize) names.resize(kTableSize);
    std::string data;
    std::vector<uint32_t> sizes;
    for (size_t i = 0; i < names.size(); ++i) {
        sizes.push_back(uint32_t(i * 2654435761u) ^ uint32_t(names[i].size()));
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", sizes.back());
        data += names[i] + "," + hex + ";";
    }
    Reset(s);
    Check(corvane::remote::StripCSVString(s, data) == int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        Check(s.ListingNames[i] == names[i]);
        Check(s.ListingSizes[i] == sizes[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static Client client;
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    CheckAnyData(client.s, input);
    CheckRoundTrip(client.s, input);
    return 0;
}
