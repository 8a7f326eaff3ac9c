// The binary encoding: a 27-byte header with the version, then node records (end
// offset, value count, value-list length, name, values, nested records closed by an
// all-zero record), a closing zero record and a footer. Offsets are 32-bit below
// version 7500 and 64-bit from it. Arrays may be zlib-compressed.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <limits>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include <libdeflate.h>
#include <zlib.h>

#include "fbx.h"
#include "fbx_read_budget.h"
#include "fbx_write_curves.h"

namespace fbx {

namespace {

constexpr char binary_magic[] = "Kaydara FBX Binary  ";  // 20 characters, then NUL, 0x1A, 0x00
constexpr size_t header_size = 27;
constexpr int32_t oldest_version = 6000;
constexpr int32_t newest_version = 7999;
constexpr int32_t wide_offsets_from = 7500;
// Deflate cannot shrink data by more than about 1032:1; a larger declared size is
// a lie that would only make us allocate.
constexpr uint64_t deflate_max_ratio = 1032;
// The shortest value a file can hold: a type byte and one byte ('C').
constexpr uint64_t smallest_value_bytes = 2;
// No single array of ours or of any real scene comes near this.
constexpr uint64_t max_array_bytes = uint64_t(1) << 31;
// Arrays shorter than this are stored raw: compressing them gains nothing.
constexpr size_t compress_from_bytes = 128;

// The footer's fixed parts: an id after the closing record and a closing mark. The
// file id and creation time written in the header extension belong with these.
constexpr uint8_t footer_id[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                   0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
constexpr uint8_t footer_mark[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                     0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

size_t element_size(char type)
{
    switch (type) {
    case 'f': case 'i': return 4;
    case 'd': case 'l': return 8;
    case 'b': return 1;
    default: return 0;
    }
}

template <typename T> T load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);  // the format and every machine we build for are little-endian
    return v;
}

// The offsets' width is a parameter of the reader's type rather than a flag it tests:
// it is asked several times for every record.
template <bool wide_> class Reader {
public:
    Reader(const uint8_t* data, ReadBudget& budget, Error& error) : data_(data), budget_(budget), error_(error) {}

    // Records from `pos` up to the closing zero record, which must lie before `end`.
    bool read_list(size_t& pos, size_t end, int depth, NodeList& out)
    {
        if (depth > max_depth) return fail("nodes nest deeper than allowed");
        const size_t record_head = wide_ ? 25 : 13;
        // The list is sized once for the records its end offsets chain together, so
        // that each record is made in its place: growing it as they came moved every
        // record once or more, and left the room it grew out of unused in the store.
        const size_t expected = records_ahead(pos, end);
        if (expected > out.capacity() && budget_.fits(uint64_t(expected) * ReadBudget::node_bytes)) out.reserve(expected);
        for (;;) {
            // Some writers leave out the closing record of a nested list that fills
            // its parent exactly; the parent's end offset says as much.
            if (pos == end && depth > 0) return true;
            if (end - pos < record_head) return fail("a node list has no closing record");
            // The record's head is read once, here, and handed to the record's reader.
            const Head head = head_at(pos);
            if (head.end_offset == 0 && head.count == 0 && head.list_length == 0 && head.name_length == 0) {
                pos += record_head;
                return true;
            }
            if (!budget_.take(ReadBudget::node_bytes + head.name_length)) return over_budget();
            out.emplace_back();
            if (!read_node(pos, end, depth, head, out.back())) return false;
        }
    }

private:
    bool fail(const char* what)
    {
        error_.set(error_corrupt, std::string("the FBX file is damaged: ") + what);
        return false;
    }

    bool over_budget() { return fail("it declares more data than a file of its size can hold"); }

    // How many records follow one another from `pos` by their end offsets before the
    // list's end or its closing record. Only a size for the list: each record is still
    // checked when it is read, and a chain that breaks early only stops the count.
    size_t records_ahead(size_t pos, size_t end) const
    {
        const size_t record_head = wide_ ? 25 : 13;
        size_t count = 0;
        while (end - pos >= record_head) {
            const Head head = head_at(pos);
            if (head.end_offset < pos + record_head || head.end_offset > end) break;
            ++count;
            pos = size_t(head.end_offset);
        }
        return count;
    }

    uint64_t word(size_t pos) const
    {
        return wide_ ? load<uint64_t>(data_ + pos) : load<uint32_t>(data_ + pos);
    }

    // A record's head: where it ends, its value count, its value list's length and its
    // name's length.
    struct Head {
        uint64_t end_offset, count, list_length;
        uint8_t name_length;
    };

    Head head_at(size_t pos) const
    {
        const size_t record_head = wide_ ? 25 : 13;
        return Head{word(pos), word(pos + (wide_ ? 8 : 4)), word(pos + (wide_ ? 16 : 8)), data_[pos + record_head - 1]};
    }

    bool read_node(size_t& pos, size_t end, int depth, const Head& head, Node& node)
    {
        const uint64_t end_offset = head.end_offset, count = head.count, list_length = head.list_length;
        const uint8_t name_length = head.name_length;
        pos += wide_ ? 25 : 13;
        if (end_offset > end || end_offset < pos) return fail("a node ends outside its parent");
        if (name_length > end_offset - pos) return fail("a node name runs past the node");
        node.name.assign(reinterpret_cast<const char*>(data_ + pos), name_length);
        pos += name_length;
        if (list_length > end_offset - pos) return fail("a node's values run past the node");
        if (count > list_length / smallest_value_bytes) return fail("a node has more values than bytes");
        if (!budget_.take(count * ReadBudget::value_bytes)) return over_budget();
        const size_t values_end = pos + size_t(list_length);
        // Values are made as they are read, so a count the bytes do not bear out
        // costs no more than the values that were there.
        node.values.reserve(size_t(count));
        for (uint64_t i = 0; i < count; ++i) {
            node.values.emplace_back();
            if (!read_value(pos, values_end, node.values.back())) return false;
        }
        if (pos != values_end) return fail("a node's value list has the wrong length");
        if (pos == end_offset) return true;
        if (!read_list(pos, size_t(end_offset), depth + 1, node.children)) return false;
        if (pos != end_offset) return fail("a node's children do not fill it");
        return true;
    }

    bool read_value(size_t& pos, size_t end, Value& v)
    {
        if (pos >= end) return fail("a value runs past its node");
        v.type = char(data_[pos++]);
        size_t left = end - pos;
        auto need = [&](size_t n) { return n <= left; };
        switch (v.type) {
        case 'Y': if (!need(2)) break; v.integer = load<int16_t>(data_ + pos); pos += 2; return true;
        case 'C': if (!need(1)) break; v.integer = data_[pos]; pos += 1; return true;
        case 'I': if (!need(4)) break; v.integer = load<int32_t>(data_ + pos); pos += 4; return true;
        case 'L': if (!need(8)) break; v.integer = load<int64_t>(data_ + pos); pos += 8; return true;
        case 'F': if (!need(4)) break; v.real = load<float>(data_ + pos); pos += 4; return true;
        case 'D': if (!need(8)) break; v.real = load<double>(data_ + pos); pos += 8; return true;
        case 'S': case 'R': {
            if (!need(4)) break;
            uint32_t length = load<uint32_t>(data_ + pos);
            pos += 4;
            if (length > left - 4) break;
            if (!budget_.take(length)) return over_budget();
            v.bytes.assign(reinterpret_cast<const char*>(data_ + pos), length);
            pos += length;
            return true;
        }
        case 'f': case 'd': case 'l': case 'i': case 'b':
            return read_array(pos, end, v);
        default:
            return fail("a value has an unknown type");
        }
        return fail("a value runs past its node");
    }

    bool read_array(size_t& pos, size_t end, Value& v)
    {
        if (end - pos < 12) return fail("an array header runs past its node");
        uint64_t count = load<uint32_t>(data_ + pos);
        uint32_t encoding = load<uint32_t>(data_ + pos + 4);
        uint64_t stored = load<uint32_t>(data_ + pos + 8);
        pos += 12;
        if (stored > end - pos) return fail("an array runs past its node");
        const uint64_t bytes = count * element_size(v.type);
        // Every element takes 8 bytes in the tree, whatever its size in the file; a
        // compressed array of narrower elements is inflated beside it first.
        uint64_t need = count * 8;
        const uint8_t* source = data_ + pos;
        if (encoding == 0) {
            if (stored != bytes) return fail("a raw array's length does not match its count");
        } else if (encoding == 1) {
            if (bytes > max_array_bytes || bytes > stored * deflate_max_ratio + 64 ||
                bytes > stored * ReadBudget::array_ratio + ReadBudget::array_slack_bytes)
                return fail("a compressed array declares an impossible size");
            if (v.type != 'd' && v.type != 'l') need += bytes;
        } else {
            return fail("an array has an unknown encoding");
        }
        if (!budget_.take(need)) return over_budget();
        pos += size_t(stored);
        // Doubles and 64-bit integers are kept in memory as the file stores them, so
        // they are inflated (or copied) straight into the value: key times and values,
        // the bulk of an animated file, pass through memory once.
        if (v.type == 'd' || v.type == 'l') {
            uint8_t* target = nullptr;
            if (v.type == 'd') {
                v.reals.resize(size_t(count));
                target = reinterpret_cast<uint8_t*>(v.reals.data());
            } else {
                v.integers.resize(size_t(count));
                target = reinterpret_cast<uint8_t*>(v.integers.data());
            }
            if (encoding == 0) {
                if (bytes) std::memcpy(target, source, size_t(bytes));
                return true;
            }
            if (last_.repeats(v.type, source, size_t(stored), size_t(bytes))) {
                if (bytes) std::memcpy(target, last_.target, size_t(bytes));
                return true;
            }
            if (inflate_exactly(source, size_t(stored), target, size_t(bytes))) {
                last_ = {v.type, source, size_t(stored), size_t(bytes), target};
                return true;
            }
            v.reals.clear();
            v.integers.clear();
            return fail("a compressed array does not inflate to its declared size");
        }
        std::unique_ptr<uint8_t[]> inflated;
        if (encoding == 1) {
            inflated.reset(new (std::nothrow) uint8_t[size_t(std::max<uint64_t>(bytes, 1))]);
            if (!inflated) return fail("not enough memory for an array");
            if (!inflate_exactly(source, size_t(stored), inflated.get(), size_t(bytes)))
                return fail("a compressed array does not inflate to its declared size");
            source = inflated.get();
        }
        decode_array(source, size_t(count), v);
        return true;
    }

    // Inflates into `out`, which has the declared size: the zlib stream must fill it
    // exactly, end there and pass its check; bytes after its end are not read.
    // The whole array is at hand, so it goes through libdeflate's one-shot inflate,
    // which is much faster than zlib's streaming one.
    // The decompressor keeps nothing from one array to the next, so each thread keeps
    // one for all its reads rather than set one up for every file.
    bool inflate_exactly(const uint8_t* source, size_t length, uint8_t* out, size_t size)
    {
        thread_local std::unique_ptr<libdeflate_decompressor, InflaterFree> inflater;
        if (!inflater) inflater.reset(libdeflate_alloc_decompressor());
        return inflater &&
               libdeflate_zlib_decompress(inflater.get(), source, length, out, size, nullptr) == LIBDEFLATE_SUCCESS;
    }

    // The array inflated last. A take keyed on every frame has the same key times in
    // every curve, which a writer deflates to the same bytes each time: an array
    // stored as the same bytes is the same array, and is copied rather than inflated
    // again. `target` is the data of a value in the tree, which keeps it while the
    // file is read: values and nodes move without copying their arrays (checked below).
    struct LastArray {
        char type = 0;
        const uint8_t* source = nullptr;
        size_t stored = 0;
        size_t bytes = 0;
        const uint8_t* target = nullptr;

        bool repeats(char t, const uint8_t* s, size_t n, size_t b) const
        {
            return target && t == type && n == stored && b == bytes && std::memcmp(s, source, n) == 0;
        }
    };

    struct InflaterFree {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };

    static void decode_array(const uint8_t* p, size_t count, Value& v)
    {
        switch (v.type) {
        case 'f':
            v.reals.resize(count);
            for (size_t i = 0; i < count; ++i) v.reals[i] = load<float>(p + 4 * i);
            break;
        case 'd':
            v.reals.resize(count);
            for (size_t i = 0; i < count; ++i) v.reals[i] = load<double>(p + 8 * i);
            break;
        case 'i':
            v.integers.resize(count);
            for (size_t i = 0; i < count; ++i) v.integers[i] = load<int32_t>(p + 4 * i);
            break;
        case 'l':
            v.integers.resize(count);
            for (size_t i = 0; i < count; ++i) v.integers[i] = load<int64_t>(p + 8 * i);
            break;
        default:
            v.integers.resize(count);
            for (size_t i = 0; i < count; ++i) v.integers[i] = p[i];
            break;
        }
    }

    const uint8_t* data_;
    ReadBudget& budget_;
    Error& error_;
    LastArray last_;
};
static_assert(std::is_nothrow_move_constructible_v<Node> && std::is_nothrow_move_constructible_v<Value>,
              "a value's array must keep its place when the tree grows");

// Whether two arrays are stored as the same bytes: reals are compared bit for bit,
// for 0 and -0 are equal numbers but not the same bytes.
bool same_bits(const Value& a, const Value& b)
{
    if (a.type != b.type) return false;
    if (a.type == 'f' || a.type == 'd')
        return a.reals.size() == b.reals.size() &&
               std::memcmp(a.reals.data(), b.reals.data(), a.reals.size() * sizeof(double)) == 0;
    return a.integers == b.integers;
}

// The bytes a node takes with its arrays stored raw: room enough for the file, as
// deflate rarely makes an array longer, reserved at once so that the file is not
// copied as it grows.
size_t raw_size(const Node& n, bool wide)
{
    size_t size = (wide ? 25 : 13) + n.name.size();
    for (const Value& v : n.values) {
        switch (v.type) {
        case 'Y': size += 3; break;
        case 'C': size += 2; break;
        case 'I': case 'F': size += 5; break;
        case 'L': case 'D': size += 9; break;
        case 'S': case 'R': size += 5 + v.bytes.size(); break;
        default: size += 13 + v.array_size() * std::max<size_t>(element_size(v.type), 1); break;
        }
    }
    for (const Node& c : n.children) size += raw_size(c, wide);
    return size + (wide ? 25 : 13);
}

// A deflate stream kept by each thread from one write to the next: setting one up
// takes a few hundred kilobytes of state, which cost more than writing a small scene.
// It is reset before each array, so what it deflated before changes nothing.
struct DeflateStream {
    z_stream stream {};
    bool ready = false;
    DeflateStream() = default;
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;
    ~DeflateStream()
    {
        if (ready) deflateEnd(&stream);
    }
};

class Writer {
public:
    Writer(bool wide, bool compress, const DeferredCurves* deferred)
        : wide_(wide), compress_(compress), deferred_(deferred) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void node(const Node& n)
    {
        const size_t name_length = n.name.size() > 255 ? 255 : n.name.size();
        room(head_bytes() + name_length);
        const size_t start = end_;
        word(0);
        word(n.values.size());
        word(0);
        put<uint8_t>(uint8_t(name_length));
        bytes(n.name.data(), name_length);
        const size_t values_start = end_;
        for (const Value& v : n.values) value(v);
        patch(start + (wide_ ? 16 : 8), end_ - values_start);
        const Curve* curve = nullptr;
        if (deferred_) {
            auto at = deferred_->records.find(&n);
            if (at != deferred_->records.end()) curve = at->second;
        }
        if (!n.children.empty() || n.values.empty() || curve) {
            for (const Node& c : n.children) node(c);
            if (curve) key_lists(*curve);
            null_record();
        }
        patch(start, end_);
    }

    void null_record()
    {
        room(head_bytes());
        zeros(head_bytes());
    }

    // The file from its header to its footer's mark, `out` cut to what was written.
    std::string finish(const Document& document, size_t expected_size)
    {
        out.reserve(expected_size);
        room(header_size);
        bytes(binary_magic, 20);
        bytes("\0\x1a\0", 3);
        const int32_t version = document.version;
        put<int32_t>(version);
        for (const Node& n : document.nodes) node(n);
        null_record();
        room(16 + 4 + 16 + 4 + 120 + 16);
        bytes(footer_id, 16);
        zeros(4);
        const size_t pad = ((end_ + 15) & ~size_t(15)) - end_;
        zeros(pad == 0 ? 16 : pad);
        put<int32_t>(version);
        zeros(120);
        bytes(footer_mark, 16);
        out.resize(end_);
        return std::move(out);
    }

private:
    // The file is written into `out`, reserved once for the whole tree before the first
    // record, up to `end_`: each piece is copied in place, the room for it looked at
    // once for each record head, value and array rather than on every append.
    std::string out;
    size_t end_ = 0;

    size_t head_bytes() const { return wide_ ? 25 : 13; }
    void room(size_t n)
    {
        if (out.size() - end_ < n) grow(n);
    }
    // The file's length is made a step at a time within what was reserved (past it the
    // string grows as it does), so that only the memory written to is ever touched.
    void grow(size_t n)
    {
        constexpr size_t step = 65536;
        out.resize(std::max(end_ + n, std::min(out.capacity(), out.size() + step)));
    }
    void bytes(const void* p, size_t n)
    {
        std::memcpy(out.data() + end_, p, n);
        end_ += n;
    }
    void zeros(size_t n)
    {
        std::memset(out.data() + end_, 0, n);
        end_ += n;
    }

    // Where an array's deflated bytes are in `out`.
    struct Placed {
        size_t at = 0, length = 0;
    };
    // A deflated array of the tree (which outlives the writer) and its bytes.
    struct Written {
        const Value* value;
        Placed place;
    };

    // A deferred curve's key lists, made, written and let go one curve at a time,
    // so that every curve reuses the same memory. The lists of the curve before are
    // kept: an array equal to its fellow there (the same key times, flags and
    // slopes) reuses the bytes written for it.
    void key_lists(const Curve& curve)
    {
        curve_key_lists(curve, lists_);
        placed_.assign(lists_.size(), Placed{});
        for (size_t i = 0; i < lists_.size(); ++i) {
            hint_ = i < previous_lists_.size() && previous_placed_[i].length ? &previous_placed_[i] : nullptr;
            hint_value_ = hint_ && !previous_lists_[i].values.empty() ? &previous_lists_[i].values[0] : nullptr;
            transient_ = true;
            last_placed_ = Placed{};
            node(lists_[i]);
            transient_ = false;
            placed_[i] = last_placed_;  // still empty for a list written raw
        }
        hint_ = nullptr;
        hint_value_ = nullptr;
        std::swap(lists_, previous_lists_);
        std::swap(placed_, previous_placed_);
    }

    template <typename T> void put(T v) { bytes(&v, sizeof v); }

    void word(uint64_t v)
    {
        if (wide_) put<uint64_t>(v);
        else put<uint32_t>(uint32_t(v));
    }

    void patch(size_t at, uint64_t v)
    {
        if (wide_) std::memcpy(out.data() + at, &v, 8);
        else {
            uint32_t narrow = uint32_t(v);
            std::memcpy(out.data() + at, &narrow, 4);
        }
    }

    void value(const Value& v)
    {
        // A type and the widest scalar, or an array's head; a string's bytes beside.
        room(13 + (v.type == 'S' || v.type == 'R' ? v.bytes.size() : 0));
        put<char>(v.type);
        switch (v.type) {
        case 'Y': put<int16_t>(int16_t(v.integer)); break;
        case 'C': put<uint8_t>(uint8_t(v.integer)); break;
        case 'I': put<int32_t>(int32_t(v.integer)); break;
        case 'L': put<int64_t>(v.integer); break;
        case 'F': put<float>(float(v.real)); break;
        case 'D': put<double>(v.real); break;
        case 'S': case 'R':
            put<uint32_t>(uint32_t(v.bytes.size()));
            bytes(v.bytes.data(), v.bytes.size());
            break;
        default: array(v); break;
        }
    }

    void array(const Value& v)
    {
        const size_t count = v.array_size();
        const size_t size = element_size(v.type);
        raw_.resize(count * (size ? size : 1));
        char* p = raw_.data();
        auto store = [&p](auto x) {
            std::memcpy(p, &x, sizeof x);
            p += sizeof x;
        };
        switch (v.type) {
        case 'f': for (double x : v.reals) store(float(x)); break;
        case 'd': for (double x : v.reals) store(x); break;
        case 'i': for (int64_t x : v.integers) store(int32_t(x)); break;
        case 'l': for (int64_t x : v.integers) store(x); break;
        default: for (int64_t x : v.integers) store(uint8_t(x)); break;
        }
        put<uint32_t>(uint32_t(count));
        if (compress_ && raw_.size() >= compress_from_bytes && packed(v)) return;
        put<uint32_t>(0);
        put<uint32_t>(uint32_t(raw_.size()));
        room(raw_.size());
        bytes(raw_.data(), raw_.size());
    }

    // Writes the array in `raw_` deflated, with its encoding and length; false, with
    // nothing written, when deflate fails. A take keyed at every frame repeats the
    // same key times in every curve, so an array equal to one deflated before reuses
    // the bytes written then: deflate gives the same bytes for the same input, and
    // the file is what it would be otherwise.
    bool packed(const Value& v)
    {
        if (hint_value_ && same_bits(*hint_value_, v)) {
            put<uint32_t>(1);
            put<uint32_t>(uint32_t(hint_->length));
            reuse(*hint_);
            return true;
        }
        const size_t hash = std::hash<std::string_view>()(raw_);
        auto [first, last] = written_.equal_range(hash);
        for (auto at = first; at != last; ++at)
            if (same_bits(*at->second.value, v)) {
                put<uint32_t>(1);
                put<uint32_t>(uint32_t(at->second.place.length));
                reuse(at->second.place);
                return true;
            }
        uLongf length = 0;
        if (!deflated(length)) return false;
        put<uint32_t>(1);
        put<uint32_t>(uint32_t(length));
        last_placed_ = Placed{end_, length};
        // A deferred curve's list does not outlive its curve: only the curve after
        // looks back at it.
        if (!transient_) written_.emplace(hash, Written{&v, last_placed_});
        room(length);
        bytes(buffer_.data(), length);
        return true;
    }

    // Deflates `raw_` into `buffer_`, the same bytes as compress2 gives, through one
    // stream reset between arrays: setting a stream up afresh for each array cost
    // more than deflating a short one. False when zlib fails.
    bool deflated(uLongf& length)
    {
        length = compressBound(uLong(raw_.size()));
        if (buffer_.size() < length) buffer_.resize(length);
        // One call takes at most 4 GB in and out; larger arrays go whole to compress2.
        if (length > std::numeric_limits<uInt>::max())
            return compress2(reinterpret_cast<Bytef*>(buffer_.data()), &length,
                             reinterpret_cast<const Bytef*>(raw_.data()), uLong(raw_.size()),
                             Z_DEFAULT_COMPRESSION) == Z_OK;
        thread_local DeflateStream kept;
        z_stream& stream = kept.stream;
        if (!kept.ready) {
            if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
            kept.ready = true;
        } else if (deflateReset(&stream) != Z_OK) {
            deflateEnd(&stream);
            kept.ready = false;
            return false;
        }
        stream.next_in = reinterpret_cast<Bytef*>(raw_.data());
        stream.avail_in = uInt(raw_.size());
        stream.next_out = reinterpret_cast<Bytef*>(buffer_.data());
        stream.avail_out = uInt(length);
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
            // Set up afresh for the next array rather than reset from a failed state.
            deflateEnd(&stream);
            kept.ready = false;
            return false;
        }
        length = stream.total_out;
        return true;
    }

    // Copies deflated bytes written before to the end of the file.
    void reuse(const Placed& place)
    {
        room(place.length);
        last_placed_ = Placed{end_, place.length};
        bytes(out.data() + place.at, place.length);
    }

    std::string raw_;
    std::string buffer_;
    std::unordered_multimap<size_t, Written> written_;
    NodeList lists_, previous_lists_;
    std::vector<Placed> placed_, previous_placed_;
    const Placed* hint_ = nullptr;
    const Value* hint_value_ = nullptr;
    Placed last_placed_;
    bool transient_ = false;
    bool wide_;
    bool compress_;
    const DeferredCurves* deferred_;
};

} // namespace

bool read_binary(const uint8_t* data, size_t size, Document& document, Error& error)
{
    document.clear();
    if (size < header_size || std::memcmp(data, binary_magic, 20) != 0 || data[20] != 0) {
        error.set(error_unknown_format, "the file is not a binary FBX file");
        return false;
    }
    const int32_t version = load<int32_t>(data + 23);
    // Kept even when refused, so that the caller can say which version the file has.
    document.version = version;
    if (version < oldest_version) {
        error.set(error_version_too_old, "the FBX file's version " + std::to_string(version) + " is too old");
        return false;
    }
    if (version > newest_version) {
        error.set(error_version_too_new, "the FBX file's version " + std::to_string(version) + " is too new");
        return false;
    }
    document.version = version;
    document.binary = true;
    bool read = false;
    {
        ReadBudget budget(size);
        size_t pos = header_size;
        try {
            read = version >= wide_offsets_from
                       ? Reader<true>(data, budget, error).read_list(pos, size, 0, document.nodes)
                       : Reader<false>(data, budget, error).read_list(pos, size, 0, document.nodes);
        } catch (const std::bad_alloc&) {
            error.set(error_out_of_memory, "not enough memory to read the FBX file");
        }
    }
    if (!read) {
        // Given back now, not when the caller drops the document.
        document.clear();
        document.version = version;
        return false;
    }
    return true;
}

std::string write_binary(const Document& document, bool compress)
{
    return write_binary(document, compress, nullptr);
}

std::string write_binary(const Document& document, bool compress, const DeferredCurves* deferred)
{
    const bool wide = document.version >= wide_offsets_from;
    Writer writer(wide, compress, deferred);
    size_t size = header_size + 256;
    for (const Node& n : document.nodes) size += raw_size(n, wide);
    // A deferred curve's five lists: a time and a value a key and at most an
    // attribute (flag, four floats, count) a key.
    if (deferred)
        for (const auto& [record, curve] : deferred->records) size += 5 * 64 + curve->keys.size() * 36;
    return writer.finish(document, size);
}

FileFormat detect_format(const uint8_t* data, size_t size)
{
    if (size >= 21 && std::memcmp(data, binary_magic, 20) == 0 && data[20] == 0) return FileFormat::binary;
    // ASCII files open with a "; FBX" comment or go straight to their header node;
    // a byte-order mark and blank lines may come first.
    size_t pos = 0;
    if (size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf) pos = 3;
    while (pos < size && (data[pos] == ' ' || data[pos] == '\t' || data[pos] == '\r' || data[pos] == '\n')) ++pos;
    auto starts = [&](const char* text) {
        size_t n = std::strlen(text);
        return size - pos >= n && std::memcmp(data + pos, text, n) == 0;
    };
    if (starts("; FBX") || starts("FBXHeaderExtension:")) return FileFormat::ascii;
    return FileFormat::unknown;
}

bool read_document(const uint8_t* data, size_t size, Document& document, Error& error)
{
    switch (detect_format(data, size)) {
    case FileFormat::binary: return read_binary(data, size, document, error);
    case FileFormat::ascii: return read_ascii(data, size, document, error);
    default:
        document.clear();
        error.set(error_unknown_format, "the file is not an FBX file");
        return false;
    }
}

} // namespace fbx
