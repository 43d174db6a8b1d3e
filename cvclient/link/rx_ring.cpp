/*
 * A 4096-byte ring: RingPut writes at the write position, RingGet reads at the read position, and
 * equal positions mean the ring is empty.
 */
#include "cvclient/link/rx_ring.h"

namespace corvane::link {

int RxRing::RingPut(const uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        store_[size_t(write_)] = bytes[i];
        RxPending = true;
        write_ = (write_ + 1) % kSize;
        // Equal positions after a put mean the writes wrapped onto unread data. For example, 4096
        // bytes put into an empty ring return 5 at the last byte.
        if (write_ == read_) return 5;
    }
    return 0;
}

int RxRing::RingGet(uint8_t* buffer, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (read_ == write_) {
            RxPending = false;
            return 4;
        }
        buffer[i] = store_[size_t(read_)];
        read_ = (read_ + 1) % kSize;
    }
    return 0;
}

int RxRing::RingClear() {
    store_.fill(0);
    write_ = 0;
    read_ = 0;
    RxPending = false;
    return 0;
}

}  // namespace corvane::link
