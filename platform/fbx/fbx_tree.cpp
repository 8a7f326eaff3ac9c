// The node tree's values and nodes, the error record and the log callback.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <new>

#include "fbx.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FBX_STORE_FENCED 1
#endif
#endif
#if !defined(FBX_STORE_FENCED) && defined(__SANITIZE_ADDRESS__)
#define FBX_STORE_FENCED 1
#endif
#ifdef FBX_STORE_FENCED
#include <sanitizer/asan_interface.h>
#endif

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

Node& Node::add(std::string_view child_name)
{
    children.emplace_back(child_name);
    return children.back();
}

bool Node::operator==(const Node& other) const
{
    return name == other.name && values == other.values && children == other.children;
}

// ---------------------------------------------------------------- the node store

namespace {
// The first block is small, as most documents made are (a refused file, a tree of a
// few records); each next one doubles up to the largest. A list or an array of more
// than a few kilobytes (a long key list of a real file) gets a block of its own, taken
// from the heap and given back as it would be on its own.
constexpr size_t first_block_bytes = 4096;
constexpr size_t largest_block_bytes = size_t(1) << 20;
constexpr size_t own_block_from_bytes = 16384;
#ifdef FBX_STORE_FENCED
constexpr size_t fence_bytes = 16;
#else
constexpr size_t fence_bytes = 0;
#endif

size_t rounded_up(size_t n, size_t alignment) { return (n + alignment - 1) & ~(alignment - 1); }
} // namespace

struct NodeStore::Block {
    Block* next;
    size_t bytes;  // the whole block, this header included
};

NodeStore::~NodeStore() { release(); }

void NodeStore::release()
{
    next_ = end_ = nullptr;
    next_block_bytes_ = 0;
    while (blocks_) {
        Block* next = blocks_->next;
#ifdef FBX_STORE_FENCED
        ASAN_UNPOISON_MEMORY_REGION(blocks_, blocks_->bytes);
#endif
        ::operator delete(static_cast<void*>(blocks_));
        blocks_ = next;
    }
}

void* NodeStore::do_allocate(size_t bytes, size_t alignment)
{
    if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
    const size_t need = rounded_up(bytes + fence_bytes, alignment);
    const uintptr_t at = rounded_up(uintptr_t(next_), alignment);
    if (!next_ || need > uintptr_t(end_) - at || at < uintptr_t(next_)) {
        const size_t header = rounded_up(sizeof(Block), alignment);
        if (need > own_block_from_bytes) {
            // A list of its own size, kept beside the running block.
            if (need > SIZE_MAX - header) throw std::bad_alloc();
            Block* own = static_cast<Block*>(::operator new(header + need));
            own->bytes = header + need;
            own->next = blocks_;
            blocks_ = own;
            unsigned char* p = reinterpret_cast<unsigned char*>(own) + header;
#ifdef FBX_STORE_FENCED
            ASAN_POISON_MEMORY_REGION(p + bytes, need - bytes);
#endif
            return p;
        }
        size_t size = next_block_bytes_ ? next_block_bytes_ : first_block_bytes;
        while (size < header + need) size *= 2;
        Block* block = static_cast<Block*>(::operator new(size));
        block->bytes = size;
        block->next = blocks_;
        blocks_ = block;
        next_ = reinterpret_cast<unsigned char*>(block) + header;
        end_ = reinterpret_cast<unsigned char*>(block) + size;
        next_block_bytes_ = size < largest_block_bytes ? size * 2 : largest_block_bytes;
#ifdef FBX_STORE_FENCED
        ASAN_POISON_MEMORY_REGION(next_, size_t(end_ - next_));
#endif
        return do_allocate(bytes, alignment);
    }
    unsigned char* p = reinterpret_cast<unsigned char*>(at);
    next_ = p + need;
#ifdef FBX_STORE_FENCED
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
    return p;
}

void NodeStore::do_deallocate(void* p, size_t bytes, size_t)
{
#ifdef FBX_STORE_FENCED
    ASAN_POISON_MEMORY_REGION(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

Document::Document() : store_(std::make_unique<NodeStore>()), nodes(store_.get()) {}

Document::Document(const Document& other)
    : version(other.version), binary(other.binary), store_(std::make_unique<NodeStore>()),
      nodes(other.nodes, store_.get())
{
}

// The moved document's nodes go with their store. The moved-from one allocates nothing
// (a move must not fail): from then on it keeps its nodes on the heap.
Document::Document(Document&& other) noexcept
    : version(other.version), binary(other.binary), store_(std::move(other.store_)), nodes(std::move(other.nodes))
{
    std::destroy_at(&other.nodes);
    std::construct_at(&other.nodes);
}

Document& Document::operator=(const Document& other)
{
    if (this != &other) *this = Document(other);
    return *this;
}

Document& Document::operator=(Document&& other) noexcept
{
    if (this != &other) {
        std::destroy_at(this);
        std::construct_at(this, std::move(other));
    }
    return *this;
}

Document::~Document() = default;

void Document::clear()
{
    // Allocates nothing, so that a reader clearing the document it is given cannot fail
    // here: a document moved from stays on the heap.
    std::destroy_at(&nodes);
    if (store_) {
        store_->release();
        std::construct_at(&nodes, store_.get());
    } else {
        std::construct_at(&nodes);
    }
    version = 7400;
    binary = true;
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
