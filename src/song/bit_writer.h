#pragma once
#include <cstdint>
#include <vector>

// Packs values least significant bit first, the order the bit reader reads.
class BitWriter {
public:
    void write(uint32_t value, uint32_t bits) {
        for (uint32_t i = 0; i < bits; ++i) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(1u << (used_ % 8));
            ++used_;
        }
    }
    uint64_t bitCount() const { return used_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t used_ = 0;
};
