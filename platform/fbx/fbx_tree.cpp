// The node tree's values and nodes, the error record and the log callback.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "fbx.h"

namespace fbx {

namespace {
LogFunction g_log = nullptr;
}

void Error::set(int32_t new_id, std::string new_text)
{
    // The first fault is the one worth reporting: later ones follow from it.
    if (failed()) return;
    id = new_id;
    text = std::move(new_text);
}

void log_function_set(LogFunction function) { g_log = function; }

void log_line(const char* format, ...)
{
    if (!g_log) return;
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_log(line);
}

Value Value::of_int(int32_t v) { Value r; r.type = 'I'; r.integer = v; return r; }
Value Value::of_long(int64_t v) { Value r; r.type = 'L'; r.integer = v; return r; }
Value Value::of_double(double v) { Value r; r.type = 'D'; r.real = v; return r; }
Value Value::of_float(float v) { Value r; r.type = 'F'; r.real = v; return r; }
Value Value::of_char(char c) { Value r; r.type = 'C'; r.integer = static_cast<unsigned char>(c); return r; }
Value Value::of_bool(bool b) { Value r; r.type = 'C'; r.integer = b ? 1 : 0; return r; }
Value Value::of_string(std::string s) { Value r; r.type = 'S'; r.bytes = std::move(s); return r; }
Value Value::of_raw(std::string s) { Value r; r.type = 'R'; r.bytes = std::move(s); return r; }
Value Value::of_doubles(std::vector<double> v) { Value r; r.type = 'd'; r.reals = std::move(v); return r; }
Value Value::of_floats(std::vector<double> v) { Value r; r.type = 'f'; r.reals = std::move(v); return r; }
Value Value::of_ints(std::vector<int64_t> v) { Value r; r.type = 'i'; r.integers = std::move(v); return r; }
Value Value::of_longs(std::vector<int64_t> v) { Value r; r.type = 'l'; r.integers = std::move(v); return r; }

bool Value::is_array() const
{
    return type == 'f' || type == 'd' || type == 'l' || type == 'i' || type == 'b';
}

bool Value::is_number() const
{
    return type == 'Y' || type == 'C' || type == 'I' || type == 'L' || type == 'F' || type == 'D';
}

double Value::as_double() const
{
    if (type == 'F' || type == 'D') return real;
    if (is_number()) return double(integer);
    return 0.0;
}

int64_t whole_of_real(double real)
{
    if (!(real >= -9223372036854775808.0)) return INT64_MIN;
    if (real >= 9223372036854775808.0) return INT64_MAX;
    return int64_t(real);
}

int64_t Value::as_long() const
{
    if (type == 'F' || type == 'D') return whole_of_real(real);
    if (is_number()) return integer;
    return 0;
}

size_t Value::array_size() const
{
    if (type == 'f' || type == 'd') return reals.size();
    if (is_array()) return integers.size();
    return 0;
}

bool Value::operator==(const Value& other) const
{
    if (type != other.type) return false;
    switch (type) {
    case 'F': case 'D': return real == other.real;
    case 'S': case 'R': return bytes == other.bytes;
    case 'f': case 'd': return reals == other.reals;
    case 'l': case 'i': case 'b': return integers == other.integers;
    default: return integer == other.integer;
    }
}

const Node* Node::child(std::string_view child_name) const
{
    for (const Node& c : children)
        if (c.name == child_name) return &c;
    return nullptr;
}

Node* Node::child(std::string_view child_name)
{
    for (Node& c : children)
        if (c.name == child_name) return &c;
    return nullptr;
}

Node& Node::add(std::string child_name)
{
    children.emplace_back(std::move(child_name));
    return children.back();
}

bool Node::operator==(const Node& other) const
{
    return name == other.name && values == other.values && children == other.children;
}

const Node* Document::child(std::string_view name) const
{
    for (const Node& c : nodes)
        if (c.name == name) return &c;
    return nullptr;
}

Node* Document::child(std::string_view name)
{
    for (Node& c : nodes)
        if (c.name == name) return &c;
    return nullptr;
}

} // namespace fbx
