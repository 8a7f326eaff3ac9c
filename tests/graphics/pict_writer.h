// Writes small QuickDraw pictures byte by byte for the decoder's tests and its fuzz
// corpus: version 1 or 2 heads, opcodes (word-aligned in version 2), pixel-map heads,
// colour tables, regions and packed rows.
#pragma once

#include <cstdint>
#include <vector>

#include "pl_window.h"

class PictWriter {
public:
    explicit PictWriter(pl::Rect frame, int version = 2) : version_(version)
    {
        u16(0);
        rect(frame);
        if (version == 1) {
            u8(0x11);
            u8(0x01);
        } else {
            u16(0x0011);
            u16(0x02FF);
            u16(0x0C00);                     // the version 2 header opcode
            u16(0xFFFF);
            u16(0xFFFF);
            for (int i = 0; i < 20; ++i) u8(0);
        }
    }

    PictWriter& op(uint16_t code)
    {
        if (version_ == 2) {
            if (bytes_.size() & 1) u8(0);
            return u16(code);
        }
        return u8(uint8_t(code));
    }
    PictWriter& u8(uint8_t v)
    {
        bytes_.push_back(v);
        return *this;
    }
    PictWriter& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    PictWriter& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    PictWriter& point(int16_t v, int16_t h) { return u16(uint16_t(v)).u16(uint16_t(h)); }
    PictWriter& rect(pl::Rect r)
    {
        return u16(uint16_t(r.top)).u16(uint16_t(r.left)).u16(uint16_t(r.bottom)).u16(uint16_t(r.right));
    }
    PictWriter& bytes(const std::vector<uint8_t>& b)
    {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    PictWriter& rgb(uint16_t r, uint16_t g, uint16_t b) { return u16(r).u16(g).u16(b); }

    // A pixel map's head as pictures store it (no base address).
    PictWriter& pixmap(uint16_t row_bytes, pl::Rect bounds, uint16_t pack_type, uint16_t pixel_type,
                       uint16_t pixel_size, uint16_t components, uint16_t component_size)
    {
        u16(uint16_t(row_bytes | 0x8000)).rect(bounds);
        u16(0).u16(pack_type).u32(0).u32(0x00480000).u32(0x00480000);
        u16(pixel_type).u16(pixel_size).u16(components).u16(component_size);
        return u32(0).u32(0).u32(0);
    }
    // A colour table of (value, r, g, b) entries.
    struct Entry { uint16_t value, r, g, b; };
    PictWriter& color_table(const std::vector<Entry>& entries, uint16_t flags = 0)
    {
        u32(0).u16(flags).u16(uint16_t(entries.size() - 1));
        for (const Entry& e : entries) u16(e.value).rgb(e.r, e.g, e.b);
        return *this;
    }
    // A rectangular region.
    PictWriter& rect_region(pl::Rect r) { return u16(10).rect(r); }
    // A packed row with its count (a byte, or a word for rows over 250 bytes).
    PictWriter& packed_row(const std::vector<uint8_t>& row, size_t row_bytes, size_t unit = 1)
    {
        const std::vector<uint8_t> p = pack(row, unit);
        if (row_bytes > 250) u16(uint16_t(p.size()));
        else u8(uint8_t(p.size()));
        return bytes(p);
    }

    // Byte runs: three or more equal units as a run, the rest as literals.
    static std::vector<uint8_t> pack(const std::vector<uint8_t>& row, size_t unit = 1)
    {
        std::vector<uint8_t> out;
        const size_t n = row.size() / unit;
        auto same = [&](size_t a, size_t b) {
            for (size_t k = 0; k < unit; ++k)
                if (row[a * unit + k] != row[b * unit + k]) return false;
            return true;
        };
        size_t i = 0;
        while (i < n) {
            size_t run = 1;
            while (i + run < n && run < 128 && same(i, i + run)) ++run;
            if (run >= 3) {
                out.push_back(uint8_t(257 - run));
                out.insert(out.end(), row.begin() + long(i * unit), row.begin() + long((i + 1) * unit));
                i += run;
                continue;
            }
            size_t lit = 0;
            while (i + lit < n && lit < 128) {
                if (i + lit + 2 < n && same(i + lit, i + lit + 1) && same(i + lit, i + lit + 2)) break;
                ++lit;
            }
            out.push_back(uint8_t(lit - 1));
            out.insert(out.end(), row.begin() + long(i * unit), row.begin() + long((i + lit) * unit));
            i += lit;
        }
        return out;
    }

    std::vector<uint8_t> finish()
    {
        op(version_ == 2 ? 0x00FF : 0xFF);
        bytes_[0] = uint8_t(bytes_.size() >> 8);
        bytes_[1] = uint8_t(bytes_.size());
        return bytes_;
    }
    size_t size() const { return bytes_.size(); }

private:
    int version_;
    std::vector<uint8_t> bytes_;
};
