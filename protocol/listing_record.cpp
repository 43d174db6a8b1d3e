#include "protocol/listing_record.h"

#include "protocol/hex_field.h"

namespace corvane {

std::string ListingParameter(ListingKind kind) {
    return HexDigits(uint8_t(kind), 8);
}

std::string ListingRecord(std::string_view name, uint32_t size) {
    std::string record(name);
    record += kListingFieldEnd;
    record += Hex8(size);
    record += kListingRecordEnd;
    return record;
}

int ParseListing(std::string_view data, std::string* names, uint32_t* sizes, int capacity) {
    size_t start = 0;
    int count = 0;
    for (size_t i = 0; i < data.size() && count < capacity; ++i) {
        if (data[i] == kListingFieldEnd) {
            names[count] = std::string(data.substr(start, i - start));
            sizes[count] = ParseHex8(data.substr(i + 1, 8));
        } else if (data[i] == kListingRecordEnd) {
            start = i + 1;
            ++count;
        }
    }
    return count;
}

}  // namespace corvane
