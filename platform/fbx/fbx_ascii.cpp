// The ASCII encoding: "Name: value, value {" lines with nested blocks, ';' comments,
// quoted strings and, in 7.x files, "*N { a: … }" arrays. 6.x files write long lists
// as plain values wrapped before or after a comma. Read into the same node tree as binary files.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "fbx.h"
#include "fbx_read_budget.h"

namespace fbx {

namespace {

constexpr int32_t oldest_version = 6000;
constexpr int32_t newest_version = 7999;

// What a byte is to the reader where it decides what comes next, one look a byte.
enum CharMark : uint8_t {
    mark_name = 1,           // a name or word: letters, digits, _ | - . and every byte from 0x80
    mark_special = 2,        // where a skip of blanks must look closer: new line, comment, byte-order mark
    mark_opens_number = 4,   // the first byte of a number: digits, signs and point
    mark_ends_list = 8,      // where a line's list may end: new line, '}', ';' and the end
};

struct CharMarks {
    uint8_t of[256] = {};
    constexpr CharMarks()
    {
        for (int c = 0; c < 256; ++c) {
            const bool digit = c >= '0' && c <= '9';
            uint8_t m = 0;
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || digit || c == '_' || c == '|' || c == '-' ||
                c == '.' || c >= 0x80)
                m |= mark_name;
            if (c == '\n' || c == ';' || c == 0xef) m |= mark_special;
            if (digit || c == '-' || c == '+' || c == '.') m |= mark_opens_number;
            if (c == '\n' || c == '}' || c == ';' || c == 0) m |= mark_ends_list;
            of[c] = m;
        }
    }
};
constexpr CharMarks char_marks;

inline uint8_t marks_of(uint8_t c) { return char_marks.of[c]; }
bool is_name_char(uint8_t c) { return (marks_of(c) & mark_name) != 0; }

// The runs of names, blanks and numbers are found eight bytes at a time: each byte's
// answer lands in its high bit, and the run ends at the lowest byte without it. Past the
// end of the text the reader sees NULs, which end every run.
constexpr size_t word_bytes = 8;
constexpr uint64_t byte_ones = 0x0101010101010101ull;
constexpr uint64_t byte_highs = 0x8080808080808080ull;
constexpr uint64_t byte_lows = 0x7f7f7f7f7f7f7f7full;

inline uint64_t word_at(const uint8_t* p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// For the bytes of `x` (each below 0x80): those equal to `k`, and those from `lo` to `hi`.
inline uint64_t bytes_equal(uint64_t x, uint8_t k)
{
    const uint64_t t = x ^ (byte_ones * k);
    return ~(((t & byte_lows) + byte_lows) | t) & byte_highs;
}
inline uint64_t bytes_between(uint64_t x, uint8_t lo, uint8_t hi)
{
    return (x + byte_ones * uint8_t(0x80 - lo)) & ~(x + byte_ones * uint8_t(0x7f - hi)) & byte_highs;
}

// The bytes of a word that a name is made of (every byte from 0x80 is).
inline uint64_t name_bytes(uint64_t w)
{
    const uint64_t x = w & byte_lows;
    return (w | bytes_between(x, '0', '9') | bytes_between(x, 'A', 'Z') | bytes_between(x, 'a', 'z') |
            bytes_between(x, '-', '.') | bytes_equal(x, '_') | bytes_equal(x, '|')) &
           byte_highs;
}

inline uint64_t blank_bytes(uint64_t w)
{
    const uint64_t x = w & byte_lows;
    return (bytes_equal(x, ' ') | bytes_equal(x, '\t') | bytes_equal(x, '\r')) & ~w;
}

// The bytes of a number, and among them those that make it a real.
inline uint64_t real_bytes(uint64_t x) { return bytes_equal(x, '.') | bytes_equal(x, 'e') | bytes_equal(x, 'E'); }
inline uint64_t number_bytes(uint64_t w)
{
    const uint64_t x = w & byte_lows;
    return (bytes_between(x, '0', '9') | bytes_between(x, '-', '.') | bytes_equal(x, '+') | bytes_equal(x, 'e') |
            bytes_equal(x, 'E')) &
           ~w;
}


// The longest record name a binary file can hold.
constexpr ptrdiff_t max_name_bytes = 255;

// Whole numbers of up to this many digits cannot overflow 64 bits.
constexpr size_t short_whole_digits = 18;

class Parser {
public:
    Parser(const uint8_t* text, size_t size, ReadBudget& budget, Error& error, Node::allocator_type store)
        : p_(text), end_(text + size), budget_(budget), error_(error), store_(store)
    {
        // Each made in the store: a list copied from another would be on the heap.
        lists_.reserve(size_t(max_depth) + 2);
        for (int32_t i = 0; i < max_depth + 2; ++i) lists_.emplace_back(store);
    }

    bool parse_nodes(NodeList& out, int depth, bool nested)
    {
        if (depth > max_depth) return fail("nodes nest deeper than allowed");
        // The nodes gather in the depth's own list, which keeps its room from one block
        // to the next, and go to `out` at its exact size once the block is whole.
        NodeList& made = lists_[size_t(depth)];
        made.clear();
        for (;;) {
            skip_space(true);
            if (at_end()) {
                if (nested) return fail("the file ends inside a block");
                return nodes_moved_into(made, out);
            }
            if (*p_ == '}') {
                if (!nested) return fail("a block closes that was never opened");
                ++p_;
                return nodes_moved_into(made, out);
            }
            if (!budget_.take(ReadBudget::node_bytes)) return over_budget();
            made.emplace_back();
            if (!parse_node(made.back(), depth)) return false;
        }
    }

private:
    // One value of a line as read, before its node's list is made: the value's kind and
    // number, or where its text lies (a string, a word), or which gathered array it is.
    struct Item {
        char type;
        bool quoted;  // a string between quotes, which may hold "&quot;"
        int64_t integer;
        double real;
        const uint8_t* text;
        size_t length;
    };

    bool fail(const char* what)
    {
        // Made in one piece: most inputs a fuzzer gives end here.
        constexpr std::string_view opening = "the FBX file is damaged: ";
        char line[16];
        const auto written = std::to_chars(line, line + sizeof line, line_);
        std::string text;
        text.reserve(opening.size() + std::strlen(what) + 16 + sizeof line);
        text.append(opening).append(what).append(" (line ").append(line, written.ptr).append(")");
        error_.set(error_corrupt, std::move(text));
        return false;
    }

    bool over_budget() { return fail("it declares more data than a file of its size can hold"); }

    bool at_end() const { return p_ == end_; }
    // The eight bytes from p, NULs past the end of the text.
    uint64_t word_from(const uint8_t* p) const
    {
        if (size_t(end_ - p) >= word_bytes) return word_at(p);
        uint64_t w = 0;
        std::memcpy(&w, p, size_t(end_ - p));
        return w;
    }

    // Where the run of bytes `in_run` marks, starting at p, ends, and the byte there
    // (a NUL at the end of the text).
    template <uint64_t (*in_run)(uint64_t)> const uint8_t* run_end(const uint8_t* p, uint8_t& stop) const
    {
        for (;;) {
            const uint64_t w = word_from(p);
            const uint64_t stops = ~in_run(w) & byte_highs;
            if (stops) {
                const int bit = __builtin_ctzll(stops) & ~7;
                stop = uint8_t(w >> bit);
                return p + (bit >> 3);
            }
            p += word_bytes;
        }
    }

    // Moves the gathered nodes into `out` (empty) at its exact size; true.
    static bool nodes_moved_into(NodeList& made, NodeList& out)
    {
        out.reserve(made.size());
        for (Node& node : made) out.push_back(std::move(node));
        made.clear();
        return true;
    }

    // Skips blanks and, when `lines` is set, new lines and comments; a byte-order mark
    // either way. Answers the byte it stops at (a NUL at the end of the text).
    uint8_t skip_space(bool lines)
    {
        for (;;) {
            uint8_t c;
            p_ = run_end<blank_bytes>(p_, c);
            if (!(marks_of(c) & mark_special)) return c;
            if (c == '\n') {
                if (!lines) return c;
                ++p_;
                ++line_;
            } else if (c == ';') {
                if (!lines) return c;
                const void* line_end = std::memchr(p_, '\n', size_t(end_ - p_));
                p_ = line_end ? static_cast<const uint8_t*>(line_end) : end_;
            } else if (end_ - p_ >= 3 && p_[1] == 0xbb && p_[2] == 0xbf) {
                p_ += 3;
            } else {
                return c;
            }
        }
    }

    const uint8_t* name_end(const uint8_t* p, uint8_t& stop) const { return run_end<name_bytes>(p, stop); }

    bool parse_node(Node& node, int depth)
    {
        const uint8_t* start = p_;
        uint8_t stop;
        p_ = name_end(p_, stop);
        if (p_ == start || stop != ':') return fail("a line does not start with a name");
        // A binary file holds a name of at most 255 bytes: a longer one would be cut when
        // the scene is saved, and no longer match what the file says of it elsewhere.
        if (p_ - start > max_name_bytes) return fail("a record name is longer than 255 bytes");
        if (!budget_.take(uint64_t(p_ - start))) return over_budget();
        node.name.assign(reinterpret_cast<const char*>(start), size_t(p_ - start));
        ++p_;
        // The values gather as items kept for the whole file and become the node's values
        // at their exact count, before any child is read.
        items_.clear();
        arrays_used_ = 0;
        uint8_t c = skip_space(false);
        for (;;) {
            if (marks_of(c) & mark_ends_list) {
                if (c == '\n' && !items_.empty() && list_goes_on(c)) continue;
                if (c != 0 || at_end()) return values_made(node);
            }
            if (c == '{') {
                ++p_;
                values_made(node);
                return parse_nodes(node.children, depth + 1, true);
            }
            if (c == '*') {
                if (!parse_array(depth)) return false;
            } else {
                if (!budget_.take(ReadBudget::value_bytes)) return over_budget();
                items_.emplace_back();
                if (!parse_value(items_.back())) return false;
            }
            c = skip_space(false);
            if (c == ',') {
                ++p_;
                c = skip_space(true);  // a list may go on on the next line
            }
        }
    }

    // The node's values from the gathered items, made in place at their exact count; true.
    bool values_made(Node& node)
    {
        const size_t count = items_.size();
        if (count == 0) return true;
        node.values.resize(count);
        size_t array = 0;
        for (size_t i = 0; i < count; ++i) {
            const Item& item = items_[i];
            Value& v = node.values[i];
            v.type = item.type;
            switch (item.type) {
            case 'S':
                if (item.quoted) unquote(reinterpret_cast<const char*>(item.text), item.length, v.bytes);
                else v.bytes.assign(reinterpret_cast<const char*>(item.text), item.length);
                break;
            case 'D': v.real = item.real; break;
            case 'i': case 'l': case 'd': {
                // Taken without a copy from the same store (copied, were it another).
                Value& gathered = arrays_[array++];
                v.integers = std::move(gathered.integers);
                v.reals = std::move(gathered.reals);
                break;
            }
            default: v.integer = item.integer; break;
            }
        }
        return true;
    }

    // A value list also goes on when its next line begins with the comma (6.x writers
    // wrap long lists so). At the line's end: true past that comma with `c` the byte
    // there, else nothing read.
    bool list_goes_on(uint8_t& c)
    {
        const uint8_t* at = p_;
        const int32_t line = line_;
        if (skip_space(true) == ',') {
            ++p_;
            c = skip_space(true);
            return true;
        }
        p_ = at;
        line_ = line;
        return false;
    }

    // A string, a number or a word at p_ (which is none of the bytes that end a list).
    bool parse_value(Item& v)
    {
        if (*p_ == '"') return parse_string(v);
        if (marks_of(*p_) & mark_opens_number) return parse_number(v);
        const uint8_t* start = p_;
        uint8_t stop;
        p_ = name_end(p_, stop);
        const size_t length = size_t(p_ - start);
        if (length == 0) return fail("a value is neither a number, a string nor a word");
        if (!budget_.take(length)) return over_budget();
        // What the writer makes of reals that are no numbers.
        if (length == 3 && (std::memcmp(start, "nan", 3) == 0 || std::memcmp(start, "inf", 3) == 0)) {
            v.type = 'D';
            v.real = *start == 'n' ? NAN : INFINITY;
        } else if (length == 1) {
            v.type = 'C';
            v.integer = *start;
        } else {
            v.type = 'S';
            v.quoted = false;
            v.text = start;
            v.length = length;
        }
        return true;
    }

    bool parse_string(Item& v)
    {
        const uint8_t* start = ++p_;
        const void* quote = std::memchr(start, '"', size_t(end_ - start));
        if (!quote) {
            // The line where the string opened.
            return fail("a string is not closed");
        }
        p_ = static_cast<const uint8_t*>(quote);
        const size_t length = size_t(p_ - start);
        for (const uint8_t* line = start; (line = static_cast<const uint8_t*>(std::memchr(line, '\n', size_t(p_ - line))));
             ++line)
            ++line_;
        // The text is charged before it is copied: one long string may be most of the file.
        if (!budget_.take(length)) return over_budget();
        v.type = 'S';
        v.quoted = std::memchr(start, '&', length) != nullptr;
        v.text = start;
        v.length = length;
        ++p_;
        return true;
    }

    // A number: its bytes up to the first that cannot be in one; a real when it has a
    // point or an exponent, else a whole number (32-bit when it fits).
    bool parse_number(Item& v)
    {
        const uint8_t* start = p_;
        bool real = false;
        for (;;) {
            const uint64_t w = word_from(p_);
            const uint64_t stops = ~number_bytes(w) & byte_highs;
            if (stops) {
                // The run's bytes are those below its first stop.
                real |= (real_bytes(w & byte_lows) & ~w & ((stops & -stops) - 1)) != 0;
                p_ += __builtin_ctzll(stops) >> 3;
                break;
            }
            real |= (real_bytes(w & byte_lows) & ~w) != 0;
            p_ += word_bytes;
        }
        if (p_ - start == 1 && *start == '-' && end_ - p_ >= 3 &&
            (std::memcmp(p_, "inf", 3) == 0 || std::memcmp(p_, "nan", 3) == 0)) {
            v.type = 'D';
            v.real = *p_ == 'i' ? -INFINITY : -NAN;
            p_ += 3;
            return true;
        }
        const char* first = reinterpret_cast<const char*>(start);
        const char* last = reinterpret_cast<const char*>(p_);
        if (*first == '+') ++first;
        if (real) {
            double d = 0;
            auto r = std::from_chars(first, last, d);
            if (r.ec != std::errc() || r.ptr != last) return fail("a number is malformed");
            v.type = 'D';
            v.real = d;
            return true;
        }
        int64_t i = 0;
        if (!short_whole(first, last, i)) {
            auto r = std::from_chars(first, last, i);
            if (r.ec != std::errc() || r.ptr != last) return fail("a number is malformed");
        }
        v.type = i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max() ? 'I' : 'L';
        v.integer = i;
        return true;
    }

    // Most whole numbers of a file: an optional '-' and 1 to 18 digits, nothing else,
    // read without the library's checks (which cannot fail on them). False for anything
    // else, which the library then reads or refuses.
    static bool short_whole(const char* first, const char* last, int64_t& out)
    {
        if (first == last) return false;
        const bool negative = *first == '-';
        const char* digits = first + (negative ? 1 : 0);
        if (digits == last || size_t(last - digits) > short_whole_digits) return false;
        uint64_t n = 0;
        for (const char* p = digits; p != last; ++p) {
            const unsigned digit = unsigned(uint8_t(*p)) - '0';
            if (digit > 9) return false;
            n = n * 10 + digit;
        }
        out = negative ? -int64_t(n) : int64_t(n);
        return true;
    }

    // "*N { a: v, v, … }": the count must match the values that follow. The numbers go
    // straight into the array, 8 bytes each: a long array is most of a big file.
    bool parse_array(int depth)
    {
        ++p_;
        Item count_item{};
        if (at_end() || !parse_number(count_item) || count_item.type != 'I' || count_item.integer < 0)
            return fail("an array count is malformed");
        // Every value takes at least a byte of text.
        const size_t count = size_t(count_item.integer);
        if (count > size_t(end_ - p_)) return fail("an array's count does not match its values");
        skip_space(true);
        if (at_end() || *p_ != '{') return fail("an array has no block");
        ++p_;
        if (depth + 1 > max_depth) return fail("nodes nest deeper than allowed");
        if (!budget_.take(ReadBudget::value_bytes + 8 * uint64_t(count))) return over_budget();
        if (arrays_used_ == arrays_.size()) arrays_.emplace_back(store_);
        Value& array = arrays_[arrays_used_];
        array.type = 'i';
        array.integers.clear();
        array.reals.clear();
        array.integers.reserve(count);
        size_t items = 0;
        skip_space(true);
        if (!at_end() && *p_ != '}') {
            const uint8_t* start = p_;
            uint8_t stop;
            p_ = name_end(p_, stop);
            if (p_ == start || stop != ':') return fail("a line does not start with a name");
            if (size_t(p_ - start) != 1 || *start != 'a') return fail("an array block holds more than its values");
            ++p_;
            if (!parse_array_values(array, count, items)) return false;
            skip_space(true);
        }
        if (at_end()) return fail("the file ends inside a block");
        if (*p_ != '}') return fail("an array block holds more than its values");
        ++p_;
        if (items != count) return fail("an array's count does not match its values");
        ++arrays_used_;
        items_.push_back(Item{array.type, false, 0, 0.0, nullptr, 0});
        return true;
    }

    // The "a:" line of an array block: numbers, the array's kind widened as they come
    // (to 64-bit integers, then to reals). Stops at the end of the list.
    bool parse_array_values(Value& array, size_t count, size_t& items)
    {
        Item item{};
        uint8_t c = skip_space(false);
        for (;;) {
            if (marks_of(c) & mark_ends_list) {
                if (c == '\n' && items > 0 && list_goes_on(c)) continue;
                if (c != 0 || at_end()) return true;
            }
            if (c == '{' || c == '*') return fail("an array block holds more than its values");
            if (!parse_value(item)) return false;
            if (item.type == 'S' || item.type == 'C') return fail("an array holds a value that is not a number");
            if (++items > count) return fail("an array's count does not match its values");
            if (item.type == 'D' && array.type != 'd') {
                array.type = 'd';
                array.reals.reserve(count);
                for (int64_t i : array.integers) array.reals.push_back(double(i));
                array.integers.clear();
                array.integers.shrink_to_fit();
            }
            if (array.type == 'd') {
                array.reals.push_back(item.type == 'D' ? item.real : double(item.integer));
            } else {
                if (item.type == 'L') array.type = 'l';
                array.integers.push_back(item.integer);
            }
            c = skip_space(false);
            if (c == ',') {
                ++p_;
                c = skip_space(true);
            }
        }
    }

    // The string's text with each "&quot;" made a quote again.
    static void unquote(const char* s, size_t size, Text& out)
    {
        out.clear();
        out.reserve(size);
        const char* end = s + size;
        while (s < end) {
            const char* mark = static_cast<const char*>(std::memchr(s, '&', size_t(end - s)));
            if (!mark) break;
            out.append(s, size_t(mark - s));
            if (end - mark >= 6 && std::memcmp(mark, "&quot;", 6) == 0) {
                out += '"';
                s = mark + 6;
            } else {
                out += '&';
                s = mark + 1;
            }
        }
        out.append(s, size_t(end - s));
    }

    const uint8_t* p_;
    const uint8_t* end_;
    ReadBudget& budget_;
    Error& error_;
    Node::allocator_type store_;
    int32_t line_ = 1;
    // One list of nodes in the making for each depth, sized once so that an outer
    // depth's list never moves while an inner block is read (in the document's store,
    // so that a node moves into the tree without a copy); the items of the line being
    // read, and the arrays gathered for it (in the store too, so that each goes to its
    // node as it is).
    std::vector<NodeList> lists_;
    std::vector<Item> items_;
    std::vector<Value> arrays_;
    size_t arrays_used_ = 0;
};

// The version from the header node, or from the opening "; FBX 7.4.0" comment.
int32_t ascii_version(const uint8_t* data, size_t size, const Document& document)
{
    if (const Node* header = document.child("FBXHeaderExtension"))
        if (const Node* version = header->child("FBXVersion"))
            if (!version->values.empty() && version->values[0].is_number())
                return int32_t(version->values[0].as_long());
    const char* text = reinterpret_cast<const char*>(data);
    const char* mark = static_cast<const char*>(memmem(text, size < 256 ? size : 256, "; FBX ", 6));
    if (!mark) return 0;
    int major = 0, minor = 0;
    const char* p = mark + 6;
    const char* last = text + size;
    auto r = std::from_chars(p, last, major);
    if (r.ec != std::errc() || r.ptr == last || *r.ptr != '.') return 0;
    r = std::from_chars(r.ptr + 1, last, minor);
    if (r.ec != std::errc()) return 0;
    // Any numbers may stand there: one past what a version holds is refused like any
    // other version out of range.
    const int64_t version = int64_t(major) * 1000 + int64_t(minor) * 100;
    return int32_t(std::clamp<int64_t>(version, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// ---------------------------------------------------------------- writing

// The text as it is written: `text` is grown ahead of what is written, up to `end`, so
// that each piece is copied in place. The room is looked at once for each name, value
// and closing, for as much as the longest text it can make, not on every append. Its
// length grows a step at a time within its capacity, so that only the memory written
// to is ever touched.
class TextOut {
public:
    void room(size_t n)
    {
        if (text.size() - end >= n) return;
        constexpr size_t step = 65536;
        if (end + n > text.capacity()) text.reserve(std::max(text.capacity() * 2, end + n));
        text.resize(std::max(end + n, std::min(text.capacity(), text.size() + step)));
    }
    void put(char c) { text[end++] = c; }
    void put(std::string_view piece)
    {
        std::memcpy(text.data() + end, piece.data(), piece.size());
        end += piece.size();
    }
    void tabs(size_t n)
    {
        std::memset(text.data() + end, '\t', n);
        end += n;
    }
    template <typename T> void number(T v)
    {
        end = size_t(std::to_chars(text.data() + end, text.data() + text.size(), v).ptr - text.data());
    }
    std::string finish()
    {
        text.resize(end);
        return std::move(text);
    }

    std::string text;
    size_t end = 0;
};

// The most a number takes: the shortest form of a double with its point, or a 64-bit
// integer with its sign, and the comma before it.
constexpr size_t number_room = 32;

void write_real(TextOut& out, double v, bool single)
{
    const size_t at = out.end;
    if (single) out.number(float(v));
    else out.number(v);
    // A whole number keeps a point so that it reads back as a real.
    if (std::string_view(out.text.data() + at, out.end - at).find_first_of(".eEn") == std::string_view::npos)
        out.put(".0");
}

// Appends the text with each quote written "&quot;".
void append_quoted_text(TextOut& out, std::string_view text)
{
    for (size_t quote; (quote = text.find('"')) != std::string_view::npos; text.remove_prefix(quote + 1)) {
        out.put(text.substr(0, quote));
        out.put("&quot;");
    }
    out.put(text);
}

// Binary object names are "name\0\1Class"; the ASCII form is "Class::name".
void append_ascii_string(TextOut& out, std::string_view s)
{
    const size_t mark = s.find(std::string_view("\0\1", 2));
    if (mark == std::string_view::npos) return append_quoted_text(out, s);
    append_quoted_text(out, s.substr(mark + 2));
    out.put("::");
    append_quoted_text(out, s.substr(0, mark));
}

void append_base64(TextOut& out, std::string_view bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        out.put(digits[n >> 18]); out.put(digits[(n >> 12) & 63]); out.put(digits[(n >> 6) & 63]); out.put(digits[n & 63]);
    }
    if (i < bytes.size()) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out.put(digits[n >> 18]); out.put(digits[(n >> 12) & 63]);
        out.put(i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=');
        out.put('=');
    }
}

void write_value(TextOut& out, const Value& v, int indent)
{
    switch (v.type) {
    case 'C':
        out.room(number_room);
        if ((v.integer >= 'A' && v.integer <= 'Z') || (v.integer >= 'a' && v.integer <= 'z')) out.put(char(v.integer));
        else out.number(v.integer);
        break;
    case 'Y': case 'I': case 'L': out.room(number_room); out.number(v.integer); break;
    case 'F': out.room(number_room); write_real(out, v.real, true); break;
    case 'D': out.room(number_room); write_real(out, v.real, false); break;
    case 'S':
        // Every byte a quote at worst, and the "::" of an object name.
        out.room(4 + 6 * v.bytes.size());
        out.put('"');
        append_ascii_string(out, v.bytes);
        out.put('"');
        break;
    case 'R':
        out.room(2 + 4 * (v.bytes.size() / 3 + 1));
        out.put('"');
        append_base64(out, v.bytes);
        out.put('"');
        break;
    default: {
        const size_t count = v.array_size();
        out.room(2 * number_room + 2 * size_t(indent) + 8 + count * number_room);
        out.put('*');
        out.number(count);
        out.put(" {\n");
        out.tabs(size_t(indent + 1));
        out.put("a: ");
        for (size_t i = 0; i < count; ++i) {
            if (i) out.put(',');
            if (v.type == 'f') write_real(out, v.reals[i], true);
            else if (v.type == 'd') write_real(out, v.reals[i], false);
            else out.number(v.integers[i]);
        }
        out.put('\n');
        out.tabs(size_t(indent));
        out.put('}');
        break;
    }
    }
}

// Text has no way to quote a record name: characters a name cannot hold become '_'
// (binary files may carry any bytes there).
void append_ascii_name(TextOut& out, std::string_view name)
{
    if (name.empty()) {
        out.put('_');
        return;
    }
    const size_t at = out.end;
    out.put(name);
    for (size_t i = at; i < out.end; ++i)
        if (!is_name_char(uint8_t(out.text[i]))) out.text[i] = '_';
}

void write_node(TextOut& out, const Node& node, int indent)
{
    out.room(size_t(indent) + node.name.size() + 3);
    out.tabs(size_t(indent));
    append_ascii_name(out, node.name);
    out.put(": ");
    for (size_t i = 0; i < node.values.size(); ++i) {
        if (i) {
            out.room(2);
            out.put(", ");
        }
        write_value(out, node.values[i], indent);
    }
    if (!node.children.empty() || node.values.empty()) {
        out.room(3);
        out.put(" {\n");
        for (const Node& c : node.children) write_node(out, c, indent + 1);
        out.room(size_t(indent) + 1);
        out.tabs(size_t(indent));
        out.put('}');
    }
    out.room(1);
    out.put('\n');
}

} // namespace

bool read_ascii(const uint8_t* data, size_t size, Document& document, Error& error)
{
    document.clear();
    document.binary = false;
    bool parsed = false;
    {
        ReadBudget budget(size);
        try {
            Parser parser(data, size, budget, error, document.store());
            parsed = parser.parse_nodes(document.nodes, 0, false);
        } catch (const std::bad_alloc&) {
            error.set(error_out_of_memory, "not enough memory to read the FBX file");
        }
    }
    if (!parsed) {
        // Given back now, not when the caller drops the document.
        document.clear();
        document.binary = false;
        return false;
    }
    int32_t version = ascii_version(data, size, document);
    if (version == 0) {
        document.nodes.clear();
        error.set(error_corrupt, "the FBX file does not say its version");
        return false;
    }
    if (version < oldest_version || version > newest_version) {
        // The version stays, so that the caller can say which version the file has.
        document.nodes.clear();
        document.version = version;
        error.set(version < oldest_version ? error_version_too_old : error_version_too_new,
                  "the FBX file's version " + std::to_string(version) + " is not supported");
        return false;
    }
    document.version = version;
    return true;
}

std::string write_ascii(const Document& document)
{
    TextOut out;
    // Room for a tree of short records; it grows for a larger one.
    out.text.reserve(4096);
    const int32_t major = document.version / 1000, minor = document.version / 100 % 10;
    out.room(2 * number_room + 96);
    out.put("; FBX ");
    out.number(major);
    out.put('.');
    out.number(minor);
    out.put(".0 project file\n");
    out.put("; ----------------------------------------------------\n\n");
    for (const Node& n : document.nodes) {
        write_node(out, n, 0);
        out.room(1);
        out.put('\n');
    }
    return out.finish();
}

} // namespace fbx
