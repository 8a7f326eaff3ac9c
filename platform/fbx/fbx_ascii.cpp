// The ASCII encoding: "Name: value, value {" lines with nested blocks, ';' comments,
// quoted strings and, in 7.x files, "*N { a: … }" arrays. 6.x files write long lists
// as plain values wrapped before or after a comma. Read into the same node tree as binary files.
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

// Which bytes a name or a word is made of, one look a byte: the scan of names and
// words runs over most of a file's bytes.
struct NameChars {
    bool of[256] = {};
    constexpr NameChars()
    {
        for (int c = 0; c < 256; ++c)
            of[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '|' || c == '-' || c == '.' || c >= 0x80;
    }
};
constexpr NameChars name_chars;

bool is_name_char(uint8_t c) { return name_chars.of[c]; }

class Parser {
public:
    Parser(const uint8_t* data, size_t size, ReadBudget& budget, Error& error, Node::allocator_type store)
        : p_(data), end_(data + size), budget_(budget), error_(error)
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
            if (p_ == end_) {
                if (nested) return fail("the file ends inside a block");
                return moved_into(made, out);
            }
            if (*p_ == '}') {
                if (!nested) return fail("a block closes that was never opened");
                ++p_;
                return moved_into(made, out);
            }
            if (!budget_.take(sizeof(Node))) return over_budget();
            made.emplace_back();
            if (!parse_node(made.back(), depth)) return false;
        }
    }

private:
    bool fail(const char* what)
    {
        error_.set(error_corrupt, std::string("the FBX file is damaged: ") + what + " (line " +
                                      std::to_string(line_) + ")");
        return false;
    }

    bool over_budget() { return fail("it declares more data than a file of its size can hold"); }

    // Moves what was gathered into `out` (empty) at its exact size; true.
    template <typename From, typename To> static bool moved_into(From& made, To& out)
    {
        out.reserve(made.size());
        for (auto& item : made) out.push_back(std::move(item));
        made.clear();
        return true;
    }

    // Skips blanks and comments; newlines only when `lines` is set.
    void skip_space(bool lines)
    {
        while (p_ < end_) {
            uint8_t c = *p_;
            if (c == ' ' || c == '\t' || c == '\r') ++p_;
            else if (c == '\n' && lines) { ++p_; ++line_; }
            else if (c == ';' && lines) { while (p_ < end_ && *p_ != '\n') ++p_; }
            else if (c == 0xef && end_ - p_ >= 3 && p_[1] == 0xbb && p_[2] == 0xbf) p_ += 3;
            else break;
        }
    }

    bool parse_node(Node& node, int depth)
    {
        const uint8_t* start = p_;
        while (p_ < end_ && is_name_char(*p_)) ++p_;
        if (p_ == start || p_ == end_ || *p_ != ':') return fail("a line does not start with a name");
        if (!budget_.take(uint64_t(p_ - start))) return over_budget();
        node.name.assign(reinterpret_cast<const char*>(start), size_t(p_ - start));
        ++p_;
        // The values gather in one list kept for the whole file and go to the node at
        // their exact count, before any child is read.
        std::vector<Value>& values = values_;
        values.clear();
        for (;;) {
            skip_space(false);
            if (p_ < end_ && *p_ == '\n' && !values.empty() && list_goes_on()) continue;
            if (p_ == end_ || *p_ == '\n' || *p_ == '}' || *p_ == ';') return moved_into(values, node.values);
            if (*p_ == '{') {
                ++p_;
                moved_into(values, node.values);
                return parse_nodes(node.children, depth + 1, true);
            }
            if (*p_ == '*') {
                if (!parse_array(values, depth)) return false;
            } else {
                if (!budget_.take(sizeof(Value))) return over_budget();
                values.emplace_back();
                if (!parse_value(values.back())) return false;
            }
            skip_space(false);
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                skip_space(true);  // a list may go on on the next line
            }
        }
    }

    // A value list also goes on when its next line begins with the comma (6.x writers
    // wrap long lists so). At the line's end: true past that comma, else nothing read.
    bool list_goes_on()
    {
        const uint8_t* at = p_;
        const int32_t line = line_;
        skip_space(true);
        if (p_ < end_ && *p_ == ',') {
            ++p_;
            skip_space(true);
            return true;
        }
        p_ = at;
        line_ = line;
        return false;
    }

    bool parse_value(Value& v)
    {
        if (*p_ == '"') {
            const uint8_t* start = ++p_;
            const int32_t first_line = line_;
            while (p_ < end_ && *p_ != '"') {
                if (*p_ == '\n') ++line_;
                ++p_;
            }
            if (p_ == end_) {
                line_ = first_line;
                return fail("a string is not closed");
            }
            // The text is charged before it is copied: one long string may be most of the file.
            if (!budget_.take(uint64_t(p_ - start))) return over_budget();
            v.type = 'S';
            v.bytes = unquote(reinterpret_cast<const char*>(start), size_t(p_ - start));
            ++p_;
            return true;
        }
        if (*p_ == '-' || *p_ == '+' || *p_ == '.' || (*p_ >= '0' && *p_ <= '9')) return parse_number(v);
        const uint8_t* start = p_;
        while (p_ < end_ && is_name_char(*p_)) ++p_;
        if (p_ == start) return fail("a value is neither a number, a string nor a word");
        if (!budget_.take(uint64_t(p_ - start))) return over_budget();
        std::string word(reinterpret_cast<const char*>(start), size_t(p_ - start));
        // What the writer makes of reals that are no numbers.
        if (word == "nan" || word == "inf") v = Value::of_double(word == "nan" ? NAN : INFINITY);
        else if (word.size() == 1) v = Value::of_char(word[0]);
        else v = Value::of_string(word);
        return true;
    }

    bool parse_number(Value& v)
    {
        const uint8_t* start = p_;
        bool real = false;
        while (p_ < end_) {
            uint8_t c = *p_;
            if ((c >= '0' && c <= '9') || c == '-' || c == '+') ++p_;
            else if (c == '.' || c == 'e' || c == 'E') { real = true; ++p_; }
            else break;
        }
        if (p_ - start == 1 && *start == '-' && end_ - p_ >= 3 &&
            (std::memcmp(p_, "inf", 3) == 0 || std::memcmp(p_, "nan", 3) == 0)) {
            v = Value::of_double(*p_ == 'i' ? -INFINITY : -NAN);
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
            v = Value::of_double(d);
            return true;
        }
        int64_t i = 0;
        auto r = std::from_chars(first, last, i);
        if (r.ec != std::errc() || r.ptr != last) return fail("a number is malformed");
        if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
            v = Value::of_int(int32_t(i));
        else
            v = Value::of_long(i);
        return true;
    }

    // "*N { a: v, v, … }": the count must match the values that follow. The numbers go
    // straight into the array, 8 bytes each: a long array is most of a big file.
    bool parse_array(std::vector<Value>& values, int depth)
    {
        ++p_;
        Value count_value;
        if (p_ == end_ || !parse_number(count_value) || count_value.type != 'I' || count_value.integer < 0)
            return fail("an array count is malformed");
        // Every value takes at least a byte of text.
        const size_t count = size_t(count_value.integer);
        if (count > size_t(end_ - p_)) return fail("an array's count does not match its values");
        skip_space(true);
        if (p_ == end_ || *p_ != '{') return fail("an array has no block");
        ++p_;
        if (depth + 1 > max_depth) return fail("nodes nest deeper than allowed");
        if (!budget_.take(sizeof(Value) + 8 * uint64_t(count))) return over_budget();
        Value array;
        array.type = 'i';
        array.integers.reserve(count);
        size_t items = 0;
        skip_space(true);
        if (p_ < end_ && *p_ != '}') {
            const uint8_t* start = p_;
            while (p_ < end_ && is_name_char(*p_)) ++p_;
            if (p_ == start || p_ == end_ || *p_ != ':') return fail("a line does not start with a name");
            if (size_t(p_ - start) != 1 || *start != 'a') return fail("an array block holds more than its values");
            ++p_;
            if (!parse_array_values(array, count, items)) return false;
            skip_space(true);
        }
        if (p_ == end_) return fail("the file ends inside a block");
        if (*p_ != '}') return fail("an array block holds more than its values");
        ++p_;
        if (items != count) return fail("an array's count does not match its values");
        values.push_back(std::move(array));
        return true;
    }

    // The "a:" line of an array block: numbers, the array's kind widened as they come
    // (to 64-bit integers, then to reals). Stops at the end of the list.
    bool parse_array_values(Value& array, size_t count, size_t& items)
    {
        Value item;
        for (;;) {
            skip_space(false);
            if (p_ < end_ && *p_ == '\n' && items > 0 && list_goes_on()) continue;
            if (p_ == end_ || *p_ == '\n' || *p_ == '}' || *p_ == ';') return true;
            if (*p_ == '{' || *p_ == '*') return fail("an array block holds more than its values");
            if (!parse_value(item)) return false;
            if (!item.is_number() || item.type == 'C') return fail("an array holds a value that is not a number");
            if (++items > count) return fail("an array's count does not match its values");
            if (item.type == 'D' && array.type != 'd') {
                array.type = 'd';
                array.reals.reserve(count);
                for (int64_t i : array.integers) array.reals.push_back(double(i));
                std::vector<int64_t>().swap(array.integers);
            }
            if (array.type == 'd') {
                array.reals.push_back(item.as_double());
            } else {
                if (item.type == 'L') array.type = 'l';
                array.integers.push_back(item.integer);
            }
            skip_space(false);
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                skip_space(true);
            }
        }
    }

    static std::string unquote(const char* s, size_t size)
    {
        std::string out;
        out.reserve(size);
        for (size_t i = 0; i < size; ++i) {
            if (s[i] == '&' && size - i >= 6 && std::memcmp(s + i, "&quot;", 6) == 0) {
                out += '"';
                i += 5;
            } else {
                out += s[i];
            }
        }
        return out;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    ReadBudget& budget_;
    Error& error_;
    int32_t line_ = 1;
    // One list of nodes in the making for each depth, sized once so that an outer
    // depth's list never moves while an inner block is read (in the document's store,
    // so that a node moves into the tree without a copy), and the values of the node
    // being read.
    std::vector<NodeList> lists_;
    std::vector<Value> values_;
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
    return major * 1000 + minor * 100;
}

// ---------------------------------------------------------------- writing

void write_real(std::string& out, double v, bool single)
{
    char buffer[64];
    auto r = single ? std::to_chars(buffer, buffer + sizeof buffer, float(v))
                    : std::to_chars(buffer, buffer + sizeof buffer, v);
    std::string_view text(buffer, size_t(r.ptr - buffer));
    out += text;
    // A whole number keeps a point so that it reads back as a real.
    if (text.find_first_of(".eEn") == std::string_view::npos) out += ".0";
}

// Binary object names are "name\0\1Class"; the ASCII form is "Class::name".
std::string ascii_string(const std::string& s)
{
    std::string text = s;
    size_t mark = s.find(std::string("\0\1", 2));
    if (mark != std::string::npos) text = s.substr(mark + 2) + "::" + s.substr(0, mark);
    std::string out;
    for (char c : text) {
        if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

std::string base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        out += digits[n >> 18]; out += digits[(n >> 12) & 63]; out += digits[(n >> 6) & 63]; out += digits[n & 63];
    }
    if (i < bytes.size()) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += digits[n >> 18]; out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

void write_value(std::string& out, const Value& v, int indent)
{
    switch (v.type) {
    case 'C':
        if ((v.integer >= 'A' && v.integer <= 'Z') || (v.integer >= 'a' && v.integer <= 'z')) out += char(v.integer);
        else out += std::to_string(v.integer);
        break;
    case 'Y': case 'I': case 'L': out += std::to_string(v.integer); break;
    case 'F': write_real(out, v.real, true); break;
    case 'D': write_real(out, v.real, false); break;
    case 'S': out += '"'; out += ascii_string(v.bytes); out += '"'; break;
    case 'R': out += '"'; out += base64(v.bytes); out += '"'; break;
    default: {
        const size_t count = v.array_size();
        out += '*';
        out += std::to_string(count);
        out += " {\n";
        out.append(size_t(indent + 1), '\t');
        out += "a: ";
        for (size_t i = 0; i < count; ++i) {
            if (i) out += ',';
            if (v.type == 'f') write_real(out, v.reals[i], true);
            else if (v.type == 'd') write_real(out, v.reals[i], false);
            else out += std::to_string(v.integers[i]);
        }
        out += '\n';
        out.append(size_t(indent), '\t');
        out += '}';
        break;
    }
    }
}

// Text has no way to quote a record name: characters a name cannot hold become '_'
// (binary files may carry any bytes there).
std::string ascii_name(const std::string& name)
{
    if (name.empty()) return "_";
    std::string out = name;
    for (char& c : out)
        if (!is_name_char(uint8_t(c))) c = '_';
    return out;
}

void write_node(std::string& out, const Node& node, int indent)
{
    out.append(size_t(indent), '\t');
    out += ascii_name(node.name);
    out += ": ";
    for (size_t i = 0; i < node.values.size(); ++i) {
        if (i) out += ", ";
        write_value(out, node.values[i], indent);
    }
    if (!node.children.empty() || node.values.empty()) {
        out += " {\n";
        for (const Node& c : node.children) write_node(out, c, indent + 1);
        out.append(size_t(indent), '\t');
        out += "}";
    }
    out += '\n';
}

} // namespace

bool read_ascii(const uint8_t* data, size_t size, Document& document, Error& error)
{
    document.clear();
    document.binary = false;
    bool parsed = false;
    {
        ReadBudget budget(size);
        Parser parser(data, size, budget, error, document.store());
        try {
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
    std::string out;
    const int32_t major = document.version / 1000, minor = document.version / 100 % 10;
    out += "; FBX " + std::to_string(major) + "." + std::to_string(minor) + ".0 project file\n";
    out += "; ----------------------------------------------------\n\n";
    for (const Node& n : document.nodes) {
        write_node(out, n, 0);
        out += '\n';
    }
    return out;
}

} // namespace fbx
