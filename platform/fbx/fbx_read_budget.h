// Within the FBX layer: what reading one file may take in memory. Counts, sizes and
// lengths in a file are only the writer's word, and the tree holds more than the bytes
// it came from (every value is a whole Value, every array element 8 bytes), so a small
// file could ask for gigabytes. Each reader charges what it is about to allocate here
// first and refuses the file once the charge passes a limit tied to the file's size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fbx {

class ReadBudget {
public:
    // Room for every real file: their trees take a few times their size, and even a
    // small file with long arrays that compress well stays far below the floor.
    static constexpr uint64_t floor_bytes = uint64_t(256) << 20;
    static constexpr uint64_t bytes_per_file_byte = 32;
    // A compressed array cannot inflate to more than about a thousand times its bytes
    // (deflate itself never does better than about 1032:1, and only on the longest
    // runs of one byte), plus room for the arrays of zeros a real mesh may hold.
    static constexpr uint64_t array_ratio = 1000;
    static constexpr uint64_t array_slack_bytes = uint64_t(1) << 20;
    // What a node and a value are charged, their texts and arrays aside: fixed, so that
    // which files are refused does not hang on how the tree lays its records out.
    static constexpr uint64_t node_bytes = 96;
    static constexpr uint64_t value_bytes = 104;

    explicit ReadBudget(size_t file_size)
        : limit_(floor_bytes + bytes_per_file_byte * uint64_t(file_size)) {}

    // Charges `bytes`; false (nothing charged) when they do not fit in what is left.
    bool take(uint64_t bytes)
    {
        if (bytes > limit_ - used_) return false;
        used_ += bytes;
        return true;
    }
    // Whether `bytes` would fit in what is left, charging nothing.
    bool fits(uint64_t bytes) const { return bytes <= limit_ - used_; }
    uint64_t used() const { return used_; }
    uint64_t limit() const { return limit_; }

private:
    uint64_t limit_;
    uint64_t used_ = 0;
};

} // namespace fbx
