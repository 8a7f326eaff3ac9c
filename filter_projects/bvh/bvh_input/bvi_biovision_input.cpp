// The BVH import plug-in: reads a BioVision hierarchy text into a new dance, one figure
// per ROOT, a skeleton joint by joint from the HIERARCHY section, simple bones so the
// figure shows without a model, a default joint map onto the reference human skeleton,
// and one whole-pose key per motion line. Everything it builds goes through host
// functions bound by name.
//
// File frame to ours: lengths are inches (0.0254 m), Z is mirrored, so positions are
// multiplied by (+1, +1, -1) and rotation angles by (-1, -1, +1).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fbc_filter_base.h"
#include "qtr_quat_rotation.h"
#include "tvh_progress_clock.h"
#include "tvh_host_records.h"

const uint32_t ecb_binding_family = TVH_BIND_OTHER;

namespace {

constexpr int32_t kFormatBvh = lbf_fourcc("BVHF");
constexpr int32_t kMapKindSource = lbf_fourcc("SRC ");
constexpr int32_t kNoDocument = -1;

// Texts of the plug-in's own resource file.
constexpr int32_t kStringBadFrameTime = 15650;
constexpr int32_t kStringTooDeep = 15651;
constexpr int32_t kStringTooManyJoints = 15652;
constexpr int32_t kStringCountTooLong = 15653;
constexpr int32_t kStringMotionCutShort = 15654;
constexpr int32_t kStringNotAFiniteNumber = 15655;
constexpr int32_t kStringCountTooLarge = 15656;
constexpr int32_t kStringMotionBeyondBudget = 15657;

// Limits that keep a hostile file from exhausting the stack or the joint ids.
constexpr int kMaxDepth = 256;
constexpr int32_t kMaxChannelRecords = 32767;
constexpr size_t kMaxCountDigits = 10;
// The keys a motion may make, against the bytes of its file: every key is one
// orientation per joint and frame, and a file may call for at most a thousand times its
// own size in them (never less than the floor, so small files are not held to bytes).
constexpr double kKeyBytesPerJoint = 16;
constexpr double kMotionBytesPerFileByte = 1000;
constexpr double kMotionBudgetFloor = 256.0 * 1024 * 1024;
// A value on a motion line is at least one character and one separator.
constexpr int32_t kLeastBytesPerValue = 2;
// The memory error the host's memory manager posts.
constexpr int32_t kMemoryFull = -108;
constexpr int32_t kMemoryErrorClass = 0;

constexpr double kInchesToMetres = 0.0254;
constexpr double kDegreesToRadians = 0.01745329252133956;
constexpr float kPosSigns[3] = {1.0f, 1.0f, -1.0f};
constexpr float kRotSigns[3] = {-1.0f, -1.0f, 1.0f};
constexpr double kInfFrameTime = 0.033333;

// A token of the file as a message shows it: cut to fit at a character boundary, and
// named plainly when it is not text (a binary file would otherwise put raw bytes,
// control characters among them, into the alert).
void token_shown(const char* token, char* shown, size_t size)
{
    const auto* t = reinterpret_cast<const unsigned char*>(token);
    size_t n = 0;
    while (t[n]) {
        const unsigned char c = t[n];
        size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool text = length != 0 && c >= 0x20 && c != 0x7F && !(length == 2 && c < 0xC2);
        for (size_t k = 1; text && k < length; ++k) text = (t[n + k] & 0xC0) == 0x80;
        if (!text) {
            std::snprintf(shown, size, "%s", "something that is not text");
            return;
        }
        n += length;
    }
    size_t cut = std::min(n, size - 1);
    while (cut > 0 && cut < n && (t[cut] & 0xC0) == 0x80) --cut;
    std::memcpy(shown, token, cut);
    shown[cut] = 0;
}
// The fastest rate a dance can hold without losing whole frames to single precision.
constexpr double kMaxFramesPerMinute = 1.0e7;

// Figure channels keyed from the root's positions.
constexpr int32_t kChannelFloorX = 1;
constexpr int32_t kChannelHeight = 1000001;
constexpr int32_t kChannelFloorZ = 3;

// The host's quaternion and joint-map entry (tvh_host_records.h).
using quat = tvh_quaternion;
using joint_range = tvh_joint_range;
using joint_map_entry = tvh_joint_map_entry;

bool error_pending()
{
    return em_error_occurred_f();
}

} // namespace

// ---- the tokenizer ----

// The text is read a window at a time into one buffer that is used again: a file of
// motion capture is mostly numbers read once, front to back, and a window that stays in
// the processor's cache is read far quicker than the whole file copied into fresh memory
// and then read back from it. Positions are offsets in the file; a token lies whole in
// the window (the window grows for a token longer than itself) and stays as it is until
// the next token is asked for.
constexpr int32_t kWindowBytes = 256 * 1024;

class bvi_buffer_class {
public:
    ~bvi_buffer_class()
    {
        if (text_) mm_pointer_dispose(ecb_word(text_));
    }

    bool read(int32_t file)
    {
        int32_t length = fm_file_length_get_f(file);
        if (length < 0 || error_pending()) return false;
        file_ = file;
        length_ = length;
        capacity_ = std::max(std::min(length, kWindowBytes), 1);
        text_ = reinterpret_cast<char*>(mm_pointer_create(capacity_ + 1));
        if (!text_) return false;
        text_[0] = 0;
        if (length > 0 && (!more(0) || filled_ < capacity_)) return false;
        getnext();
        return true;
    }

    char* getnext()
    {
        if (pushed_back_) {
            pushed_back_ = false;
            return current_;
        }
        if (!text_) return current_ = nullptr;
        // Skip separators, counting line ends: LF, CRLF and a lone CR each end one line.
        int32_t p = cursor_;
        while (p < length_) {
            if (p >= window_end() && !more(p)) break;
            char c = char_at(p);
            if (c == '\r') {
                ++line_count_;
                if (p + 1 < length_ && p + 1 >= window_end()) more(p);
                if (p + 1 < window_end() && char_at(p + 1) == '\n') ++p;
            } else if (c == '\n') {
                ++line_count_;
            } else if (c != '\t' && c != ' ') {
                break;
            }
            ++p;
        }
        if (p >= length_ || p >= window_end()) {
            cursor_ = length_;
            return current_ = nullptr;
        }
        // The token runs to the next separator; where it reaches the window's end, the
        // window moves to the token's start and reads on. The byte held for the token
        // before lies at the cursor, before p (it is a separator, and p is not), so the
        // text is read as it stands.
        int32_t end = token_end(p);
        while (end == window_end() && end < length_ && more(p)) end = token_end(p);
        // The separator after the token becomes its terminator; it is kept aside so that
        // the next skip still counts it. (At the end of the text the byte past the window
        // is the terminator.)
        if (end < window_end()) {
            held_position_ = end;
            held_char_ = text_[end - start_];
            text_[end - start_] = 0;
        }
        cursor_ = end;
        current_line_ = line_count_;
        return current_ = text_ + (p - start_);
    }
    // The line ends after the current token: LF, CRLF and a lone CR each end one line.
    // The rest of the file is read for it.
    int32_t line_ends_left()
    {
        // From the current token on, which stays readable.
        const int32_t keep = current_ ? start_ + int32_t(current_ - text_) : cursor_;
        while (window_end() < length_ && more(keep)) current_ = current_ ? text_ : nullptr;
        int32_t ends = 0;
        for (int32_t p = std::max(cursor_, start_); p < window_end(); ++p) {
            const char c = char_at(p);
            if (c == '\n' || (c == '\r' && !(p + 1 < window_end() && char_at(p + 1) == '\n'))) ++ends;
        }
        return ends;
    }
    // The next token, when it is a plain decimal lying whole in the window with a
    // separator after it, read straight from the window: true with its value, which is
    // what plain_decimal() gives it, and the buffer as getnext() leaves it. False, with
    // nothing changed, for any other token, which getnext() and is_number() then read.
    // A value of a motion line is read in one look at sixteen bytes rather than found
    // first and then read again byte by byte.
    bool plain_decimal_next(double* value);
    int32_t bytes_left() const { return length_ - cursor_; }
    int32_t length() const { return length_; }
    char* next_token() { return getnext(); }
    char* current() const { return current_; }
    void putback() { pushed_back_ = current_ != nullptr; }
    long position() const { return current_ ? long(start_ + (current_ - text_)) : long(length_); }
    long line() const { return long(current_line_); }

    bool read_header()
    {
        if (current_ && std::strncmp(current_, "HIERARCHY", 9) == 0) return true;
        if (current_) report_expected("HIERARCHY");
        return false;
    }

    bool expect(const char* word_expected, bool report)
    {
        getnext();
        if (current_ && std::strcmp(current_, word_expected) == 0) return true;
        if (report) report_expected(word_expected);
        return false;
    }

    void report_expected(const char* word_expected)
    {
        if (error_pending()) return;
        char shown[64] = "end of file";
        if (current_) token_shown(current_, shown, sizeof shown);
        em_error_report_with_string(ecb_word("Expected %s, got %s at line %ld "), ecb_word(word_expected), ecb_word(shown),
                                    long(line()));
    }

private:
    int32_t window_end() const { return start_ + filled_; }
    char char_at(int32_t p) const { return p == held_position_ ? held_char_ : text_[p - start_]; }

    static bool separator(char c) { return c == '\t' || c == ' ' || c == '\n' || c == '\r'; }

    // Moves the window to begin at `from` (within it or at its end), keeping the bytes
    // from there on, and reads on from the file into the rest; a window that the kept
    // bytes fill is made twice as large first. False when nothing more could be read: the
    // text then ends at the window's end.
    bool more(int32_t from)
    {
        const int32_t kept = window_end() - from;
        if (kept > 0 && from > start_) std::memmove(text_, text_ + (from - start_), size_t(kept));
        start_ = from;
        filled_ = kept;
        if (kept >= capacity_) {
            const int32_t larger = int32_t(std::min<int64_t>(2 * int64_t(capacity_), int64_t(length_) - from));
            char* grown = larger > capacity_ ? reinterpret_cast<char*>(mm_pointer_create(larger + 1)) : nullptr;
            if (!grown) {
                text_[filled_] = 0;
                return false;
            }
            std::memcpy(grown, text_, size_t(kept));
            mm_pointer_dispose(ecb_word(text_));
            text_ = grown;
            capacity_ = larger;
        }
        const int32_t wanted = std::min(capacity_ - kept, length_ - window_end());
        const int32_t got = wanted > 0 ? fm_file_read_f(file_, ecb_word(text_ + kept), wanted) : 0;
        if (got > 0) filled_ += got;
        text_[filled_] = 0;
        if (got < wanted) length_ = window_end();
        return got > 0;
    }

    // The first separator at or after p, or the window's end: sixteen bytes at a time
    // while sixteen remain (numbers are a few bytes long, so one look mostly finds the
    // end), then byte by byte.
    int32_t token_end(int32_t p) const
    {
        // Offsets in the window from here on.
        int32_t i = p - start_;
#if defined(__SSE2__)
        const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
        const __m128i line_feed = _mm_set1_epi8('\n'), carriage_return = _mm_set1_epi8('\r');
        for (; i <= filled_ - 16; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_ + i));
            const __m128i found = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, tab)),
                _mm_or_si128(_mm_cmpeq_epi8(bytes, line_feed), _mm_cmpeq_epi8(bytes, carriage_return)));
            const unsigned mask = unsigned(_mm_movemask_epi8(found));
            if (mask) return start_ + i + __builtin_ctz(mask);
        }
#endif
        while (i < filled_ && !separator(text_[i])) ++i;
        return start_ + i;
    }

    int32_t file_ = -1;
    char* text_ = nullptr;
    int32_t capacity_ = 0;
    // The window: the file's bytes from start_ on, filled_ of them.
    int32_t start_ = 0;
    int32_t filled_ = 0;
    char* current_ = nullptr;
    bool pushed_back_ = false;
    int32_t length_ = 0;
    int32_t cursor_ = 0;
    int32_t held_position_ = -1;
    char held_char_ = 0;
    int32_t line_count_ = 1;
    int32_t current_line_ = 1;
};

#if defined(__SSE2__)
namespace {

// The number written by n (at most eight) ASCII digits from p on, the first the most
// significant: eight bytes at once, the digits moved to the high end below leading zeros.
inline uint64_t digits_value(const unsigned char* p, int n)
{
    if (n == 0) return 0;
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    v ^= 0x3030303030303030ull;
    v <<= 8 * (8 - n);
    v = ((v & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return ((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}

} // namespace
#endif

constexpr double kExactPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr uint64_t kWholePowersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

[[gnu::always_inline]] inline bool bvi_buffer_class::plain_decimal_next(double* value)
{
#if defined(__SSE2__)
    if (pushed_back_ || !text_) return false;
    // The separators before it, line ends counted as getnext() counts them.
    int32_t p = cursor_;
    int32_t lines = 0;
    for (;;) {
        if (p >= window_end()) return false;
        const char c = char_at(p);
        if (c == ' ' || c == '\t') {
            ++p;
        } else if (c == '\n') {
            ++lines;
            ++p;
        } else if (c == '\r') {
            if (p + 1 >= window_end()) return false;
            ++lines;
            p += char_at(p + 1) == '\n' ? 2 : 1;
        } else {
            break;
        }
    }
    const int32_t i = p - start_;
    if (i > filled_ - 16) return false;
    // The sixteen bytes from the token's start; the byte held for the token before lies
    // before it. The token ends at the first byte up to ' ', which must be a separator.
    alignas(16) unsigned char bytes[24] = {};
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_ + i));
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), v);
    const unsigned low_bytes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(' ')), v)));
    if (!low_bytes) return false;
    const int length = __builtin_ctz(low_bytes);
    const unsigned char after = bytes[length];
    if (after != ' ' && after != '\n' && after != '\t' && after != '\r') return false;
    const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const unsigned digits =
        unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset)));
    const unsigned points = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))));
    // Its form: an optional '-', then digits and at most one '.', with a digit.
    const int first = bytes[0] == '-' ? 1 : 0;
    const unsigned body = ((1u << length) - 1) >> first << first;
    const unsigned body_digits = digits & body, point = points & body;
    if ((body_digits | point) != body || (point & (point - 1)) != 0 || body_digits == 0) return false;
    // The whole part and the fraction, each of at most eight digits; fifteen digits in
    // all stay below 2^53, and the fraction well within the exact powers of ten.
    const int point_at = point ? __builtin_ctz(point) : length;
    const int whole = point_at - first;
    const int fraction = point ? length - point_at - 1 : 0;
    if (whole > 8 || fraction > 8) return false;
    const uint64_t number = digits_value(bytes + first, whole) * kWholePowersOfTen[fraction] +
                            digits_value(bytes + point_at + 1, fraction);
    const double magnitude = fraction > 0 ? double(number) / kExactPowersOfTen[fraction] : double(number);
    *value = first ? -magnitude : magnitude;
    // The buffer as getnext() leaves it.
    const int32_t end = p + length;
    held_position_ = end;
    held_char_ = char(after);
    text_[end - start_] = 0;
    line_count_ += lines;
    cursor_ = end;
    current_line_ = line_count_;
    current_ = text_ + i;
    return true;
#else
    (void)value;
    return false;
#endif
}

// ---- channel orders ----

struct orderType {
    int16_t code[7];
    orderType() { init(); }
    void init()
    {
        for (int16_t& c : code) c = -1;
    }
};

// The channel orders of one file, in file order: a motion line holds the values of these
// records one after another. A record of joint -1 (channels of an End Site or of a JOINT
// that was not created) has its values read and dropped, so the values after it are not
// misread.
class ChannelClass {
public:
    struct node {
        orderType order;
        int16_t joint;
        intptr_t skeleton;
        int16_t parent;        // the joint the block lies in, -1 for a ROOT
        tvh_coord3 offset;     // in metres, axis signs applied
    };
    bool add(const orderType* order, int16_t joint, intptr_t skeleton, int16_t parent = -1,
             tvh_coord3 offset = {0, 0, 0})
    {
        if (int32_t(nodes_.size()) >= kMaxChannelRecords) return false;
        nodes_.push_back({*order, joint, skeleton, parent, offset});
        return true;
    }
    bool retrieve(orderType* order, int16_t joint, intptr_t skeleton) const
    {
        for (size_t i = nodes_.size(); i-- > 0;)
            if (nodes_[i].joint == joint && nodes_[i].skeleton == skeleton) {
                *order = nodes_[i].order;
                return true;
            }
        return false;
    }
    bool is_empty() const { return nodes_.empty(); }
    int32_t count() const { return int32_t(nodes_.size()); }
    const std::vector<node>& nodes() const { return nodes_; }

private:
    std::vector<node> nodes_;
};

// ---- shapes ----

// Part objects being built, by the joint they belong to, between the start of a ROOT
// block and the attach step. An object here belongs to the map. The reader empties it
// before it returns, so nothing is left for the host to free when the plug-in goes.
std::map<int16_t, intptr_t> g_GeometryMap;

static void geometry_map_clear()
{
    for (auto& entry : g_GeometryMap)
        if (entry.second) pob_part_object_obj_free(entry.second);
    g_GeometryMap.clear();
}

bool bvi_joint_shape_set_f(intptr_t /*skeleton*/, int16_t /*joint*/, int16_t parent, tvh_coord3 offset)
{
    intptr_t object = 0;
    auto found = g_GeometryMap.find(parent);
    if (found != g_GeometryMap.end()) {
        object = found->second;
    } else {
        // The slot first, so that a failure to make it leaves no object behind.
        intptr_t& slot = g_GeometryMap[parent];
        object = pob_part_object_obj_create_f(0);
        if (!object) return false;
        slot = object;
    }
    tvh_coord3 origin {0, 0, 0};
    float length = coord_distance(ecb_word(&offset), ecb_word(&origin));
    pob_part_object_bone_add(object, length, ecb_word(&offset));
    return !error_pending();
}

bool bvi_joint_default_shape_set_f(intptr_t skeleton, int16_t joint)
{
    intptr_t object = pob_part_object_obj_create_f(0);
    if (!object) return false;
    if (joint == skl_skeleton_root_id_get_f(skeleton))
        pob_part_object_sphere_add(object, 0.5f, 0);
    else
        pob_part_object_cube_add(object, 1, 1, 1, 0);
    if (!skl_skeleton_part_object_attach_f(skeleton, joint, object)) {
        pob_part_object_obj_free(object);
        return false;
    }
    pob_part_object_bounds_calc(object);
    return true;
}

// Attaches the collected bones to their joints. The object under -1 (the ROOT's own
// call) belongs to no joint and is freed. False when an attach fails.
static bool geometry_attach(intptr_t skeleton)
{
    bool ok = true;
    for (auto& entry : g_GeometryMap) {
        if (entry.first < 0 || !ok) continue;
        if (!skl_skeleton_part_object_attach_f(skeleton, entry.first, entry.second)) {
            ok = false;
            continue;
        }
        pob_part_object_bounds_calc(entry.second);
        entry.second = 0;
    }
    geometry_map_clear();
    return ok;
}

// ---- the default joint map ----

namespace {
struct map_row {
    const char* name;
    int16_t start;
    int16_t end;
};
constexpr map_row kDefaultMap[] = {
    {"Hips", 0, 0},          {"Head", 1, 1},          {"Neck", 2, 8},          {"RightCollar", 9, 9},
    {"RightShoulder", 10, 10}, {"RightElbow", 11, 11}, {"RightWrist", 12, 12}, {"LeftCollar", 14, 14},
    {"LeftShoulder", 15, 15}, {"LeftElbow", 16, 16},   {"LeftWrist", 17, 17},  {"Chest", 19, 35},
    {"RightHip", 36, 36},    {"RightKnee", 37, 37},   {"RightAnkle", 38, 38}, {"LeftHip", 40, 40},
    {"LeftKnee", 41, 41},    {"LeftAnkle", 42, 42},
};
} // namespace

bool bvi_create_joint_correspondence(intptr_t map, intptr_t skeleton, const char* name, intptr_t human,
                                     int16_t start, int16_t end)
{
    int16_t joint = skj_joint_id_get_by_name_f(skeleton, ecb_word(name));
    if (joint < 0) return false;
    int32_t index = jtm_joint_map_dest_joint_find_f(map, human, start);
    if (index >= 0) {
        joint_map_entry entry {};
        jtm_joint_map_entry_get(map, index, ecb_word(&entry));
        entry.source.start_joint = joint;
        entry.source.end_joint = joint;
        jtm_joint_map_entry_set(map, index, ecb_word(&entry));
    }
    joint_range range {start, end};
    jtm_joint_map_dest_range_set_f(map, human, ecb_word(&range));
    return true;
}

// The reference human skeleton is looked up once per import by the caller (finding it
// goes to the figures folders on disk), and `human` is 0 when there is none.
bool bvi_create_default_joint_map(intptr_t skeleton, intptr_t human)
{
    if (!human) return !error_pending();
    if (sjm_skeleton_joint_map_find_f(skeleton, human, 0)) return true;
    intptr_t map = jtm_joints_maps_create_f();
    if (!map) return false;
    jtm_joints_maps_initialize_f(map, skeleton, human);
    int32_t found = 0;
    for (const map_row& row : kDefaultMap)
        if (bvi_create_joint_correspondence(map, skeleton, row.name, human, row.start, row.end)) ++found;
    if (found == skj_joint_count_get_f(skeleton)) jtm_joint_map_show_editor_set(map, 0);
    bool failed = sjm_skeleton_joint_map_replace_e(skeleton, human, map, kMapKindSource) != 0;
    dt_data_dispose(map);
    return !failed && !error_pending();
}

// ---- the hierarchy ----

namespace {

// The progress window while the file is read. A repaint goes through the window's
// drawing and costs far more than a joint of the hierarchy or a frame of a motion-capture
// file, so it happens at most once every kRepaintTicks of the tick clock (30 a second)
// however fast the joints and frames come. The host notices the user's cancel in these
// calls, so a cancel is seen within one repaint's interval.
constexpr int32_t kRepaintTicks = 2;

struct reader {
    bvi_buffer_class buffer;
    ChannelClass channels;
    lbc_library_base_class* library = nullptr;
    bool joint_shown = false;
    int32_t joint_shown_at = 0;

    // The joint being read as the action object: the first at once, then at most one a
    // repaint's interval.
    void joint_name_show(const char* name)
    {
        const int32_t now = ut_ticks_get_f();
        if (joint_shown && now - joint_shown_at < kRepaintTicks) return;
        joint_shown = true;
        joint_shown_at = now;
        stw_status_action_object_name_set_e(ecb_word(name));
    }

    void report_line(int32_t id)
    {
        if (error_pending()) return;
        char text[FBC_STRING_SIZE] = "";
        library->string_get_f(text, id);
        em_error_report_with_string(ecb_word(text), long(buffer.line()));
    }

    // The current token was to be a number: the end of the text is reported as such,
    // anything else with what stood there.
    void report_not_a_number()
    {
        if (error_pending()) return;
        const char* token = buffer.current();
        if (!token) {
            buffer.report_expected("a number");
            return;
        }
        char text[FBC_STRING_SIZE] = "";
        library->string_get_f(text, kStringNotAFiniteNumber);
        char shown[40] = "";
        token_shown(token, shown, sizeof shown);
        em_error_report_with_string(ecb_word(text), ecb_word(shown), long(buffer.line()));
    }

    // Shown to the user now and taken off the stack again: the motion that was read
    // stays, and the import goes on to answer with its dance.
    void warn_cut_short(int32_t read, int32_t declared)
    {
        if (error_pending()) return;
        char text[FBC_STRING_SIZE] = "";
        library->string_get_f(text, kStringMotionCutShort);
        const int16_t errors = em_error_count_get_f();
        em_error_report_with_string(ecb_word(text), long(read), long(declared), long(read));
        em_error_display();
        em_error_count_set(errors);
    }
};

// A ROOT without channels at the origin over a single child is a fixed reference point
// under the body (the child carries the travel), not a part of it: its bone would stand
// from the floor to the hips, drawn over the legs. Its part object stays empty.
void reference_root_bone_drop(const reader& r, intptr_t skeleton, int32_t first_record)
{
    const int16_t root = skl_skeleton_root_id_get_f(skeleton);
    const int16_t child = root < 0 ? -1 : skl_skeleton_joint_first_child_get_f(skeleton, root);
    if (child < 0 || skl_skeleton_joint_next_sibling_get_f(skeleton, child) != -1) return;
    int children = 0;
    bool still = false;
    // A skeleton's records follow one another from its first on.
    const std::vector<ChannelClass::node>& nodes = r.channels.nodes();
    for (size_t i = size_t(first_record); i < nodes.size(); ++i) {
        const ChannelClass::node& n = nodes[i];
        if (n.skeleton != skeleton) continue;
        if (n.joint == root)
            still = n.order.code[0] == -1 && n.offset.x == 0 && n.offset.y == 0 && n.offset.z == 0;
        // End Sites and JOINTs left uncreated add bones to the root too.
        if (n.parent == root && n.joint != root) ++children;
    }
    if (!still || children != 1) return;
    auto found = g_GeometryMap.find(root);
    if (found == g_GeometryMap.end() || !found->second) return;
    // An empty part object in its place: the figure is drawn from its root down.
    const intptr_t empty = pob_part_object_obj_create_f(0);
    if (!empty) return;
    pob_part_object_obj_free(found->second);
    found->second = empty;
}

bool starts_with(const char* token, const char* keyword)
{
    return token && std::strncmp(token, keyword, std::strlen(keyword)) == 0;
}

// A decimal number as the host reads it, in the C locale.
bool is_decimal(const char* token, double* value)
{
    if (!token) return false;
    unsigned char valid = 0;
    *value = st_str_to_double_f(ecb_word(token), ecb_word(&valid));
    return valid != 0;
}

// The decimal a motion line is mostly made of: an optional '-', digits and at most one
// '.', at least one digit, its digits an integer below 2^53 and at most 22 of them after
// the point. Both that integer and the power of ten are then doubles exactly, and one
// division, which rounds correctly, gives the nearest double to the decimal: the value
// every correct reader gives it, read in one pass over the token. False for any other
// form, which is then read as before.
constexpr uint64_t kExactIntegerLimit = uint64_t(1) << 53;
bool plain_decimal(const char* token, double* value)
{
    const char* p = token;
    const bool negative = *p == '-';
    if (negative) ++p;
    uint64_t digits = 0;
    int count = 0;
    int after_point = -1;   // digits after the '.', -1 before one
    for (;; ++p) {
        const unsigned d = unsigned(static_cast<unsigned char>(*p)) - unsigned('0');
        if (d < 10) {
            digits = digits * 10 + d;
            if (digits >= kExactIntegerLimit) return false;
            ++count;
            if (after_point >= 0 && ++after_point > 22) return false;
        } else if (*p == '.' && after_point < 0) {
            after_point = 0;
        } else {
            break;
        }
    }
    if (*p != 0 || count == 0) return false;
    const double magnitude = after_point > 0 ? double(digits) / kExactPowersOfTen[after_point] : double(digits);
    *value = negative ? -magnitude : magnitude;
    return true;
}

// An offset or motion value: a number whose metres or radians fit a float. "inf", "nan"
// and values beyond that are no numbers here, so that no key holds an infinity.
constexpr double kLargestValue = 1.0e30;
bool is_number(const char* token, double* value)
{
    if (!token) return false;
    // A plain decimal is below 2^53, finite and well inside the largest value.
    if (plain_decimal(token, value)) return true;
    // Every other form as the host's reader takes it, signs and exponents; a leading '+'
    // before a digit or a point is read without it, to the same value.
    const char* begin = token;
    const char* end = token + std::strlen(token);
    if (*begin == '+' && ((begin[1] >= '0' && begin[1] <= '9') || begin[1] == '.')) ++begin;
    const std::from_chars_result read = std::from_chars(begin, end, *value);
    if (begin == end || read.ec != std::errc() || read.ptr != end)
        if (!is_decimal(token, value)) return false;
    return std::isfinite(*value) && std::fabs(*value) < kLargestValue;
}

// A count: an unsigned digit string of a bounded length.
bool count_read(reader& r, int32_t* count)
{
    const char* token = r.buffer.getnext();
    if (!token || !*token || std::strspn(token, "0123456789") != std::strlen(token)) {
        r.buffer.report_expected("a count");
        return false;
    }
    if (std::strlen(token) > kMaxCountDigits) {
        r.report_line(kStringCountTooLong);
        return false;
    }
    if (!st_str_to_long_f(ecb_word(count), ecb_word(token))) {
        r.report_line(kStringCountTooLarge);
        return false;
    }
    return true;
}

void bvi_read_joint_name(char* name, bvi_buffer_class& buffer)
{
    name[0] = 0;
    const char* token = buffer.getnext();
    if (!token) return;
    st_nprintf_f(ecb_word(name), int16_t(256), ecb_word("%s"), ecb_word(token));
    while ((token = buffer.getnext()) != nullptr && std::strcmp(token, "{") != 0) {
        char joined[256];
        st_nprintf_f(ecb_word(joined), int16_t(256), ecb_word("%s %s"), ecb_word(name), ecb_word(token));
        std::memcpy(name, joined, sizeof joined);
    }
    buffer.putback();
}

bool bvi_joint_offset_set(reader& r, tvh_coord3* offset)
{
    if (!r.buffer.expect("OFFSET", true)) return false;
    double v[3];
    for (double& x : v)
        if (!is_number(r.buffer.getnext(), &x)) {
            r.report_not_a_number();
            return false;
        }
    offset->x = float(v[0] * kInchesToMetres * kPosSigns[0]);
    offset->y = float(v[1] * kInchesToMetres * kPosSigns[1]);
    offset->z = float(v[2] * kInchesToMetres * kPosSigns[2]);
    return true;
}

bool bvi_joint_channels_set(reader& r, orderType* order)
{
    if (!r.buffer.expect("CHANNELS", false)) {
        r.buffer.putback();
        return true;
    }
    int32_t count = 0;
    if (!count_read(r, &count)) return false;
    if (count > 6) {
        r.buffer.report_expected("at most 6 channels");
        return false;
    }
    static const char* const kNames[6] = {"Xrotation", "Yrotation", "Zrotation",
                                          "Xposition", "Yposition", "Zposition"};
    for (int32_t i = 0; i < count; ++i) {
        const char* token = r.buffer.getnext();
        int16_t code = -1;
        for (int16_t c = 0; c < 6 && token; ++c)
            if (std::strncmp(token, kNames[c], 9) == 0) code = c;
        if (code < 0) {
            r.buffer.report_expected("a channel name");
            return false;
        }
        order->code[i] = code;
    }
    return true;
}

bool bvi_create_joint(intptr_t skeleton, int16_t* joint, int16_t parent, char* name)
{
    *joint = skl_skeleton_joint_create_f(skeleton, ecb_word(name));
    if (*joint < 0) return false;
    if (parent != -1) skl_skeleton_parent_set(skeleton, *joint, parent);
    return !error_pending();
}

bool bvi_skeleton_joint_add_f(reader& r, intptr_t skeleton, int16_t parent, int depth)
{
    if (depth > kMaxDepth) {
        r.report_line(kStringTooDeep);
        return false;
    }
    bool root_seen = false;
    for (;;) {
        const char* token = r.buffer.getnext();
        int16_t joint = -1;
        orderType order;
        tvh_coord3 offset {0, 0, 0};
        if (!token) {
            r.buffer.report_expected("}");
            return false;
        }
        if (starts_with(token, "ROOT") || starts_with(token, "JOINT")) {
            const bool is_root = starts_with(token, "ROOT");
            if (root_seen && is_root) {
                r.buffer.putback();
                return true;
            }
            if (is_root) root_seen = true;
            char name[256];
            bvi_read_joint_name(name, r.buffer);
            if (!r.buffer.expect("{", true)) return false;
            r.joint_name_show(name);
            if (error_pending()) return false;
            if (!bvi_joint_offset_set(r, &offset) || !bvi_joint_channels_set(r, &order)) return false;
            const char* next = r.buffer.getnext();
            const bool closes = next && std::strcmp(next, "}") == 0;
            r.buffer.putback();
            if (!closes || root_seen) {
                if (!bvi_create_joint(skeleton, &joint, parent, name)) {
                    r.report_line(kStringTooManyJoints);
                    return false;
                }
            }
            if (root_seen && is_root) skl_skeleton_root_set(skeleton, joint);
            if (!r.channels.add(&order, joint, skeleton, parent, offset)) {
                r.report_line(kStringTooManyJoints);
                return false;
            }
            if (joint != -1) skl_skeleton_offset_set(skeleton, joint, offset);
            if (!bvi_joint_shape_set_f(skeleton, joint, parent, offset)) return false;
            next = r.buffer.getnext();
            if (next && std::strcmp(next, "}") == 0) {
                // A joint that was not created has no shape of its own to get.
                if (joint != -1) bvi_joint_default_shape_set_f(skeleton, joint);
                return true;
            }
            r.buffer.putback();
            if (!bvi_skeleton_joint_add_f(r, skeleton, joint, depth + 1)) return false;
            continue;
        }
        if (starts_with(token, "End")) {
            if (!r.buffer.expect("Site", true) || !r.buffer.expect("{", true)) return false;
            if (!bvi_joint_offset_set(r, &offset) || !bvi_joint_channels_set(r, &order)) return false;
            // Channels of an End Site still take their values on every motion line.
            if (order.code[0] != -1 && !r.channels.add(&order, -1, skeleton, parent, offset)) {
                r.report_line(kStringTooManyJoints);
                return false;
            }
            if (!bvi_joint_shape_set_f(skeleton, -1, parent, offset)) return false;
            if (!r.buffer.expect("}", true)) return false;
            continue;
        }
        if (std::strcmp(token, "}") == 0 || starts_with(token, "MOTION") || starts_with(token, "HIERARCHY"))
            return true;
        r.buffer.report_expected("JOINT, End Site or }");
        return false;
    }
}

// ---- the motion ----

struct figure_state {
    intptr_t figure = 0;
    intptr_t skeleton = 0;
    int16_t joint_count = 0;
    int16_t root = -1;
    std::vector<ChannelClass::node> records;   // this figure's channel records, file order
    std::vector<quat> pose;

    // Files that hang the body under a fixed reference ROOT give the travel to a joint
    // below it through position channels. The carrier is the first joint with position
    // channels on the chain of only children below the root; chain holds the joints from
    // the root down to its parent.
    int16_t carrier = -1;
    tvh_coord3 carrier_offset {0, 0, 0};
    std::vector<int16_t> chain;
    bool root_constant = true;
    bool root_first_set = false;
    double root_first[6] = {};
    bool carrier_varies = false;
    bool carrier_first_set = false;
    tvh_coord3 carrier_first {0, 0, 0};
    tvh_coord3 root_position {0, 0, 0};
    std::vector<tvh_coord3> travel;   // per complete frame: the carrier's turned displacement
};

bool has_position_channel(const orderType& order)
{
    for (int16_t c : order.code)
        if (c >= 3) return true;
    return false;
}

void carrier_find(figure_state& s)
{
    int16_t current = s.root;
    std::vector<int16_t> chain;
    while (current >= 0) {
        chain.push_back(current);
        const ChannelClass::node* only = nullptr;
        int children = 0;
        for (const ChannelClass::node& n : s.records)
            if (n.joint >= 0 && n.parent == current) {
                only = &n;
                ++children;
            }
        // Joints without channels have no record; count them from the skeleton.
        int16_t child = skl_skeleton_joint_first_child_get_f(s.skeleton, current);
        int linked = 0;
        for (; child >= 0; child = skl_skeleton_joint_next_sibling_get_f(s.skeleton, child)) ++linked;
        if (children != 1 || linked != 1) return;
        if (has_position_channel(only->order)) {
            s.carrier = only->joint;
            s.carrier_offset = only->offset;
            s.chain = chain;
            return;
        }
        current = only->joint;
    }
}

// The carrier's displacement from its rest offset, turned by its parent's rotation at
// this frame (the root's rotation included).
tvh_coord3 carrier_travel(figure_state& s, const tvh_coord3& position)
{
    quat world {1, 0, 0, 0};
    for (int16_t joint : s.chain) qt_multiply(ecb_word(&world), ecb_word(&world), ecb_word(&s.pose[size_t(joint)]));
    tvh_coord3 moved {position.x - s.carrier_offset.x, position.y - s.carrier_offset.y,
                      position.z - s.carrier_offset.z};
    tvh_coord3 turned {0, 0, 0};
    qt_xform(ecb_word(&world), ecb_word(&turned), 1, ecb_word(&moved));
    return turned;
}

// When the root stayed where it was and the carrier travelled, the carrier's travel
// keys the figure's floor position and height.
void carrier_keys_set(figure_state& s)
{
    if (s.carrier < 0 || !s.root_constant || !s.carrier_varies) return;
    for (size_t f = 0; f < s.travel.size(); ++f) {
        fgf_frame_value_set_f(s.figure, int32_t(f), kChannelFloorX, s.root_position.x + s.travel[f].x);
        fgf_frame_value_set_f(s.figure, int32_t(f), kChannelHeight, s.root_position.y + s.travel[f].y);
        fgf_frame_value_set_f(s.figure, int32_t(f), kChannelFloorZ, s.root_position.z + s.travel[f].z);
    }
}

// Whether the keys the motion calls for fit the budget of its file: as many frames as
// the declared count and the rest of the text can both hold, each keying every joint.
bool motion_within_budget(const reader& r, const std::vector<figure_state>& states, size_t values_per_line,
                          int32_t count)
{
    double frames = count;
    if (values_per_line > 0)
        frames = std::min(frames, (double(r.buffer.bytes_left()) + 1) / (double(values_per_line) * kLeastBytesPerValue));
    double joints = 0;
    for (const figure_state& s : states) joints += std::max<int16_t>(s.joint_count, 0);
    const double budget = std::max(kMotionBudgetFloor, kMotionBytesPerFileByte * r.buffer.length());
    return frames * joints * kKeyBytesPerJoint <= budget;
}

class progress_window {
public:
    void frame_reached(int32_t frame)
    {
        if (shown_ && !clock_.read_due()) return;
        const int32_t now = ut_ticks_get_f();
        clock_.read(now);
        if (shown_ && now - last_ < kRepaintTicks) return;
        last_ = now;
        show(frame, frame);
    }
    // The frame named and the bar's value, at once.
    void show(int32_t frame, int32_t value)
    {
        shown_ = true;
        char object[128];
        st_nprintf_f(ecb_word(object), int16_t(sizeof object), ecb_word("Frame %ld"), long(frame));
        stw_status_action_object_name_set_e(ecb_word(object));
        stw_status_progress_update_e(value);
    }

private:
    tvh_progress_clock clock_;
    bool shown_ = false;
    int32_t last_ = 0;
};

void motion_finish(std::vector<figure_state>& states, intptr_t animation)
{
    for (figure_state& s : states) carrier_keys_set(s);
    anm_animation_altitudes_fix(animation);
}

bool bvi_animation_read(reader& r, std::vector<intptr_t>& figures, intptr_t animation)
{
    bool result = true;
    bvi_buffer_class& buffer = r.buffer;
    if (!buffer.expect("Frames:", true)) {
        anm_animation_altitudes_fix(animation);
        return true;
    }
    int32_t count = 0;
    if (!count_read(r, &count)) return false;
    stw_status_range_change_e(0, count);
    if (error_pending()) return true;

    std::vector<figure_state> states(figures.size());
    std::unordered_map<intptr_t, std::vector<size_t>> states_of_skeleton;
    for (size_t i = 0; i < figures.size(); ++i) {
        figure_state& s = states[i];
        s.figure = figures[i];
        s.skeleton = fig_figure_get_skel(s.figure);
        s.joint_count = skj_joint_count_get_f(s.skeleton);
        s.root = skl_skeleton_root_id_get_f(s.skeleton);
        s.pose.assign(size_t(s.joint_count > 0 ? s.joint_count : 0), quat {1, 0, 0, 0});
        states_of_skeleton[s.skeleton].push_back(i);
    }
    // One pass hands every record to its figure, in file order.
    for (const ChannelClass::node& n : r.channels.nodes()) {
        auto found = states_of_skeleton.find(n.skeleton);
        if (found == states_of_skeleton.end()) continue;
        for (size_t i : found->second) states[i].records.push_back(n);
    }
    for (figure_state& s : states) carrier_find(s);

    if (!buffer.expect("Frame", true) || !buffer.expect("Time:", true)) return true;
    const char* token = buffer.getnext();
    if (!token) {
        buffer.report_expected("a frame time");
        return false;
    }
    double frame_time = 0;
    if (std::strncmp(token, "inf", 3) == 0) {
        frame_time = kInfFrameTime;
    } else {
        if (!is_decimal(token, &frame_time)) {
            r.report_line(kStringBadFrameTime);
            return false;
        }
        // A frame time of 0, below 0 or not finite gives no playable rate.
        if (!std::isfinite(frame_time) || frame_time <= 0 || 60.0 / frame_time > kMaxFramesPerMinute) {
            r.report_line(kStringBadFrameTime);
            return false;
        }
    }
    // The dance keeps whole frames per minute and the host truncates the rate it is
    // given; files write rounded frame times (0.016667 for 60 fps), so the nearest whole
    // rate is meant. Half a frame per minute above it survives the truncation.
    double per_minute = std::floor(60.0 / frame_time + 0.5);
    if (per_minute < 1) per_minute = 1;
    anm_animation_frame_rate_set(animation, float((per_minute + 0.5) / 60.0));

    // Without a single channel a motion line holds no values, so the count alone would
    // key that many frames of the rest pose, billions from a few bytes. Such a file has
    // as many frames as it has motion lines after the frame time's.
    size_t values_per_line = 0;
    for (const figure_state& s : states)
        for (const ChannelClass::node& n : s.records)
            for (int c = 0; c < 6 && n.order.code[c] != -1; ++c) ++values_per_line;
    if (values_per_line == 0) count = std::min(count, std::max(buffer.line_ends_left() - 1, 0));
    if (!motion_within_budget(r, states, values_per_line, count)) {
        r.report_line(kStringMotionBeyondBudget);
        return false;
    }

    progress_window progress;
    for (int32_t j = 0; j < count; ++j) {
        progress.frame_reached(j);
        if (error_pending()) return false;
        for (figure_state& s : states) {
            bool has_position = false;
            tvh_coord3 root_position {0, 0, 0};
            tvh_coord3 carrier_position = s.carrier_offset;
            for (const ChannelClass::node& n : s.records) {
                quat q {1, 0, 0, 0};
                tvh_coord3 position {0, 0, 0};
                bool rotated = false, moved = false;
                // The record's values are read before anything is made of them, so that
                // reading the next ones does not wait on the rotations. What was read
                // before a missing or bad value counts for the root as it always did.
                double values[6];
                int read = 0;
                bool missing = false, bad = false;
                for (int c = 0; c < 6 && n.order.code[c] != -1; ++c) {
                    if (buffer.plain_decimal_next(&values[read])) {
                        ++read;
                        continue;
                    }
                    const char* text = buffer.getnext();
                    if (!text) {
                        missing = true;
                        break;
                    }
                    if (!is_number(text, &values[read])) {
                        bad = true;
                        break;
                    }
                    ++read;
                }
                if (n.joint >= 0 && n.joint == s.root)
                    for (int c = 0; c < read; ++c) {
                        if (!s.root_first_set) s.root_first[c] = values[c];
                        else if (values[c] != s.root_first[c]) s.root_constant = false;
                    }
                if (missing) {
                    motion_finish(states, animation);
                    r.warn_cut_short(j, count);
                    return result;
                }
                if (bad) {
                    r.report_not_a_number();
                    return false;
                }
                for (int c = 0; c < read; ++c) {
                    const double value = values[c];
                    const int16_t code = n.order.code[c];
                    if (code < 3) {
                        float angle = float(value * kDegreesToRadians) * kRotSigns[code];
                        const quat rotation = qtr_axis_rotation(code, angle);
                        if (rotated) {
                            q = qtr_multiply(q, rotation);
                        } else {
                            // The identity times the rotation, without the product: its
                            // w is the rotation's cosine (never 0), and each axis part is
                            // the rotation's plus zeros, which turns a -0 (a zero angle
                            // with its sign flipped) into +0 as the product's sums do.
                            q = {rotation.w, rotation.x + 0.0f, rotation.y + 0.0f, rotation.z + 0.0f};
                        }
                        rotated = true;
                    } else {
                        float v = float(value * kInchesToMetres) * kPosSigns[code - 3];
                        if (code == 3) position.x = v;
                        else if (code == 4) position.y = v;
                        else position.z = v;
                        moved = true;
                    }
                }
                if (n.joint < 0 || n.joint >= s.joint_count) continue;
                if (n.joint == s.root) s.root_first_set = true;
                if (n.joint == s.carrier) {
                    // Components without a channel stay at the rest offset.
                    tvh_coord3 p = s.carrier_offset;
                    for (int c = 0; c < 6 && n.order.code[c] != -1; ++c) {
                        if (n.order.code[c] == 3) p.x = position.x;
                        if (n.order.code[c] == 4) p.y = position.y;
                        if (n.order.code[c] == 5) p.z = position.z;
                    }
                    carrier_position = p;
                }
                if (moved && n.joint == s.root) {
                    has_position = true;
                    root_position = position;
                }
                if (rotated) {
                    qtr_normalize(&q);
                    s.pose[size_t(n.joint)] = q;
                }
            }
            if (has_position) {
                fgf_frame_value_set_f(s.figure, j, kChannelFloorX, root_position.x);
                fgf_frame_value_set_f(s.figure, j, kChannelHeight, root_position.y);
                fgf_frame_value_set_f(s.figure, j, kChannelFloorZ, root_position.z);
            }
            fgf_frame_all_joints_orientation_set(s.figure, float(j), ecb_word(s.pose.data()));
            if (s.carrier >= 0) {
                if (j == 0) s.root_position = root_position;
                if (!s.carrier_first_set) {
                    s.carrier_first = carrier_position;
                    s.carrier_first_set = true;
                } else if (carrier_position.x != s.carrier_first.x || carrier_position.y != s.carrier_first.y ||
                           carrier_position.z != s.carrier_first.z) {
                    s.carrier_varies = true;
                }
                s.travel.push_back(carrier_travel(s, carrier_position));
            }
        }
    }
    motion_finish(states, animation);
    progress.show(std::max(count - 1, 0), count);
    return result;
}

} // namespace

// The whole import: 0 done, 2 not a BVH text, 3 a syntax error, a bad count or frame
// time or the user's cancel, 4 the file or the host failed. With any answer but 0 the
// animation word holds -1.
int32_t bvi_biovision_file_read_f(lbc_library_base_class* library, FM_FILE_IDENTIFIER_TYPE* file,
                                  int32_t* animation_out)
{
    if (animation_out) *animation_out = kNoDocument;
    int32_t result = 0;
    stw_status_initialize_e(ecb_word("Import Animation"), 1);
    char job_type[256] = "";
    ffr_file_format_name_get_f(kFormatBvh, ecb_word(job_type), int16_t(sizeof job_type));
    stw_status_job_type_name_set_e(ecb_word(job_type));
    char file_name[256] = "";
    fmi_file_identifier_name_get_f(ecb_word(file), ecb_word(file_name), int32_t(sizeof file_name));
    stw_status_job_object_name_set_e(ecb_word(file_name));
    if (error_pending()) {
        // Nothing was read: no document, so the answer cannot be 0.
        stw_status_end();
        return 3;
    }
    int32_t handle = fm_file_open_f(ecb_word(file), 1);
    if (handle < 0 || error_pending()) {
        stw_status_end();
        return 4;
    }
    intptr_t animation = anm_animation_create_f();
    reader r;
    r.library = library;
    std::vector<intptr_t> figures;
    // The skeleton being read, until the dance takes it.
    intptr_t skeleton_in_hand = 0;
    try {
        if (animation == -1) {
            result = 4;
        } else if (!r.buffer.read(handle)) {
            result = 4;
        } else if (!r.buffer.read_header()) {
            result = 2;
        } else {
            stw_status_action_name_set_e(ecb_word("Figure: "));
            if (error_pending()) result = 3;
            const char* token = result ? nullptr : r.buffer.getnext();
            bool stop = false;
            intptr_t human = 0;
            bool human_looked_up = false;
            while (!result && !stop && starts_with(token, "ROOT")) {
                geometry_map_clear();
                r.buffer.putback();
                char empty[1] = "";
                intptr_t skeleton = skl_skeleton_skel_create_f(ecb_word(empty));
                if (!skeleton) {
                    result = 4;
                    break;
                }
                skeleton_in_hand = skeleton;
                const int32_t first_record = r.channels.count();
                if (!bvi_skeleton_joint_add_f(r, skeleton, -1, 0)) {
                    geometry_map_clear();
                    skl_skeleton_dispose(skeleton);
                    result = 3;
                    break;
                }
                reference_root_bone_drop(r, skeleton, first_record);
                if (!geometry_attach(skeleton)) {
                    skl_skeleton_dispose(skeleton);
                    stop = true;   // the attach's error is on the stack; the figures so far stay
                    break;
                }
                if (skj_joint_count_get_f(skeleton) <= 0) {
                    skl_skeleton_dispose(skeleton);
                    if (!error_pending()) em_error_report_with_string(ecb_word("Error file contains no joint data"));
                    stop = true;
                    break;
                }
                if (!skl_skeleton_skel_completed_f(skeleton, 0) || error_pending()) {
                    skl_skeleton_dispose(skeleton);
                    result = 4;
                    break;
                }
                if (!human_looked_up) {
                human = hms_human_skeleton_get_f();
                human_looked_up = true;
            }
            if (!bvi_create_default_joint_map(skeleton, human)) {
                    skl_skeleton_dispose(skeleton);
                    result = 4;
                    break;
                }
                intptr_t figure = anm_animation_figure_add_f(animation, skeleton, 0);
                skeleton_in_hand = 0;
                if (!figure) {
                    result = 4;   // the animation took the skeleton and disposed of it
                    break;
                }
                figures.push_back(figure);
                token = r.buffer.getnext();
            }
            // A file that gave no figure has nothing to open: its reason is on the stack,
            // or it is the word that stood where the first ROOT belongs.
            if (!result && figures.empty()) {
                if (!error_pending()) r.buffer.report_expected("ROOT");
                result = 3;
            }
            if (!result && !stop) {
                r.buffer.putback();
                geometry_map_clear();
                if (!r.buffer.expect("MOTION", false)) r.buffer.putback();
                stw_status_action_name_set_e(ecb_word("Animation: "));
                if (error_pending()) result = 3;
                else if (!bvi_animation_read(r, figures, animation)) result = 3;
            }
            geometry_map_clear();
        }
    } catch (const std::bad_alloc&) {
        // Nothing half-built stays: the skeleton in hand, the bones and the dance go.
        geometry_map_clear();
        if (skeleton_in_hand) skl_skeleton_dispose(skeleton_in_hand);
        em_error_report(kMemoryFull, kMemoryErrorClass);
        result = 4;
    }
    fm_file_close(handle);
    stw_status_end();
    if (result != 0) {
        if (animation != -1) anm_animation_dispose(animation);
    } else if (animation_out) {
        *animation_out = int32_t(animation);
    }
    return result;
}

// ---- the filter ----

class aif_animation_in_filter_class : public imb_import_filter_base_class {
public:
    int32_t kind_get_f() override { return FBC_KIND_ANIMATION_IMPORT; }
    int32_t dispatch_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                                intptr_t a6, intptr_t a7, intptr_t a8) override
    {
        if (selector == LBF_SELECTOR_IMPA) {
            dialogs_allowed_ = a6 == 0;
            return animation_import_do_f(a1, reinterpret_cast<FM_FILE_IDENTIFIER_TYPE*>(a2),
                                         reinterpret_cast<int32_t*>(a3), uint8_t(a4), uint8_t(a5));
        }
        return imb_import_filter_base_class::dispatch_function_f(selector, a1, a2, a3, a4, a5, a6, a7, a8);
    }
    int32_t dialog_do_f(intptr_t options, int32_t a2, FM_FILE_IDENTIFIER_TYPE* file, int32_t a4) override
    {
        if (dialogs_allowed_) return imb_import_filter_base_class::dialog_do_f(options, a2, file, a4);
        return 1;
    }
    bool dialogs_are_allowed_f() const { return dialogs_allowed_; }
    virtual int32_t animation_import_do_f(intptr_t a1, FM_FILE_IDENTIFIER_TYPE* file, int32_t* animation,
                                          uint8_t a4, uint8_t a5) = 0;

private:
    bool dialogs_allowed_ = false;
};

class bvi_biovision_input_flt_class : public aif_animation_in_filter_class {
public:
    int32_t format_get_f() override { return kFormatBvh; }
    void extension_get(char* buffer) override { st_str_copy_f(ecb_word(buffer), ecb_word("bvh"), FBC_STRING_SIZE); }
    void name_get(FM_FILE_IDENTIFIER_TYPE*, char* buffer) override
    {
        st_str_copy_f(ecb_word(buffer), ecb_word("BioVision bvh"), FBC_STRING_SIZE);
    }
    int32_t file_format_get_f(FM_FILE_IDENTIFIER_TYPE* file) override
    {
        int32_t handle = fm_file_open_f(ecb_word(file), 1);
        if (handle < 0 || error_pending()) return 0;
        int32_t format = 0;
        {
            bvi_buffer_class buffer;
            if (buffer.read(handle) && buffer.read_header()) format = kFormatBvh;
        }
        fm_file_close(handle);
        return format;
    }
    int32_t animation_import_do_f(intptr_t, FM_FILE_IDENTIFIER_TYPE* file, int32_t* animation, uint8_t,
                                  uint8_t) override
    {
        if (!fme_file_extension_equal_identifier_f(ecb_word(file), ecb_word("bvh"))) {
            if (animation) *animation = kNoDocument;
            return LBF_NOT_THIS_FORMAT;
        }
        return bvi_biovision_file_read_f(this, file, animation);
    }
};

lbc_library_base_class* new_library_object_f()
{
    return new bvi_biovision_input_flt_class;
}
