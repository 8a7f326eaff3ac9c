// The Swivel 3D reader. Records come from old files of unknown origin: every read is
// checked against the record's length, object ids and counts are checked before they
// index a table, and the parent chains are checked to end at a top-level object
// before any joint is made, so a damaged model gives a clear error and nothing else.
#include "sw_swivel_import.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "flt_filters.h"
#include "mdf_model_files.h"
#include "mx_matrix.h"
#include "pl_files.h"
#include "pob_part_object.h"
#include "qt_quaternion.h"
#include "sk_joint_geometry.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "st_strings.h"
#include "stw_status_window.h"
#include "di_dialogs.h"
#include "uq_quaternion.h"

namespace {

// File lengths to the system's: 1/73728, as the single-precision constant it always was.
constexpr float kLength = 1.3563368e-5f;
// Equal to kPathUnit / 512, so in read_path_form_object a product in this unit divided by its
// factor in kPathUnit leaves the column entry over 512: an entry of 256 gives 0.5.
constexpr float kLengthQuarter = 3.3908420e-6f;     // path-form products carry a factor 4
constexpr float kPathUnit = 0.0017361111f;          // 1/576: path-form control values
constexpr double kDegree = 0.01745329252133956;
constexpr float kFixedOne = 65536.0f;               // sines and cosines are 16.16

constexpr int16_t kTopLevel = 2;                    // the parent id of a top-level object
// Ids start at 0 and resource indexes at 1, and both address tables of this size. The highest
// valid id is therefore 1023, and records_check accepts at most 1023 objects.
constexpr int32_t kTableSize = 1024;                // objects by id, resources by index
// Fills object_of_index before records_check writes it. Being negative, it cannot be mistaken for
// an accepted id, which is 0 or more.
constexpr int16_t kNoObject = -128;

// Offsets in an object record.
constexpr uint32_t kVersion = 4, kName = 10, kNameLength = 22, kColor = 36, kPosition = 704, kOrigin = 716;
// Each of the three angle offsets covers 8 bytes: a 32-bit sine, then its 32-bit cosine 4 bytes
// further on.
constexpr uint32_t kSinCosY = 824, kSinCosX = 832, kSinCosZ = 840, kScale = 894, kParent = 898;
// kShape is both the start of the form's own data and the length of the fixed fields. Once a
// record is known to be at least kShape bytes long, the other offsets named here can be read
// without a further check.
constexpr uint32_t kPathFlags = 1002, kForm = 1006, kShape = 1008;
constexpr int16_t kScaleFractionBitsVersion = 132;  // from this version on, 16 fraction bits
// Bits of the 16-bit word at kPathFlags. Either or both may be set, and each takes one row off the
// swept surface.
constexpr uint16_t kPathSkipFirst = 4, kPathDropLast = 8;

// The value at kForm picks the shape reader in object_shape_read. A record with another value
// keeps an empty part object and is not an error.
enum : int16_t { kFormPolygonsWithNormals = 126, kFormPolygons = 127, kFormPath = 128, kFormMesh = 129 };

// Entries of the reader's string list.
enum : int16_t {
    // Entries are found by position, so the order here has to match the string list; a name
    // inserted in the middle shifts those after it.
    kTextBlankInName = 0,
    kTextNoFork,
    kTextForkDamaged,
    kTextTooManyObjects,
    kTextIdOutOfRange,
    kTextRecordShort,
    kTextParentMissing,
    kTextParentCycle,
    kTextBadCount,
    kTextDuplicateId,
    kTextStatusTitle,
    kTextStatusJob,
    kTextStatusReading,
    kTextStatusGuessing,
    kTextStatusContours,
    kTextStatusOutlines,
};

// One object record, every read bounded by its length.
struct record_view {
    // Borrowed, not freed by the view. In a file read the bytes come from swivel_read's map, so
    // that map must outlive the view. The default view has length 0, so holds refuses any read of
    // one byte or more.
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;

    // Whether `count` bytes from `offset` lie inside the record; no sum can wrap.
    bool holds(uint64_t offset, uint64_t count) const { return offset <= length && count <= length - offset; }
    // The accessors read big-endian values and do not check the length themselves. Call holds
    // first, or rely on the kShape minimum for the fixed fields. The bytes FF 80 give -128.
    int16_t s16(uint32_t at) const { return int16_t((bytes[at] << 8) | bytes[at + 1]); }
    uint16_t u16(uint32_t at) const { return uint16_t((bytes[at] << 8) | bytes[at + 1]); }
    int32_t s32(uint32_t at) const
    {
        // The bytes are widened to unsigned before the shift, because moving a high first byte up
        // by 24 bits would not fit a signed int.
        return int32_t((uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
                       uint32_t(bytes[at + 3]));
    }
};

// Mac Roman's upper half, as the old platform wrote names.
constexpr uint16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// The object's name: up to 22 characters ending at a NUL, trailing blanks, tabs and
// carriage returns dropped, in UTF-8.
std::string record_name(const record_view& record)
{
    // The name field ends at offset 32, well inside the fixed fields, so the scan stays in the
    // record even when no NUL ends the name.
    uint32_t length = 0;
    while (length < kNameLength && record.bytes[kName + length] != 0) ++length;
    // Trims from the end only, so blanks inside the name stay and blank_names_show can report
    // them. A name made of nothing but blanks becomes empty.
    while (length > 0) {
        uint8_t last = record.bytes[kName + length - 1];
        if (last != ' ' && last != '\t' && last != '\r') break;
        --length;
    }
    std::string name;
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t c = record.bytes[kName + i];
        uint32_t code = c < 0x80 ? c : kMacRoman[c - 0x80];
        // Codes are written as one, two or three UTF-8 bytes; the table's 16-bit entries never
        // need four. Code 0x00C4 becomes C3 84 and code 0x2022 becomes E2 80 A2.
        if (code < 0x80) {
            name += char(code);
        } else if (code < 0x800) {
            name += char(0xC0 | (code >> 6));
            name += char(0x80 | (code & 0x3F));
        } else {
            name += char(0xE0 | (code >> 12));
            name += char(0x80 | ((code >> 6) & 0x3F));
            name += char(0x80 | (code & 0x3F));
        }
    }
    return name;
}

// What one read keeps: the working tables and the file's name for the messages.
struct swivel_read {
    std::string file_name;
    // Holds the resources that the record views point into, so it has to stay unchanged while
    // records are being read.
    pl::resource_map map;
    // Slot 0 is not used, since resource indexes start at 1.
    std::vector<int16_t> object_of_index;                      // by resource index
    // Not owned here: the skeletons belong to the list being built. Null means the object has no
    // skeleton yet.
    std::vector<DT_DATA_DIRECTORY_TYPE_STRUCT**> skeleton_of;  // by object id
    // Filled by records_check, which also proves that the chains walked by the later passes come
    // to an end.
    std::vector<int16_t> parent_of;
    // The joint's number within the skeleton that skeleton_of names for the same id, or -1 for an
    // object without a joint.
    std::vector<int16_t> joint_of;
    int32_t count = 0;
};

// The shape readers and checks return false after posting, but it is the pending error, not that
// false, that makes sw_swivel_file_read_f drop its list.
void error_post(const swivel_read& read, int16_t entry)
{
    em_error_report_with_indexed_string(entry, SW_STRING_LIST, read.file_name.c_str());
}

void error_post(const swivel_read& read, int16_t entry, int value)
{
    em_error_report_with_indexed_string(entry, SW_STRING_LIST, read.file_name.c_str(), value);
}

// Returns a copy, so a caller may pass its c_str() straight to a call: the temporary lives until
// that call returns. The buffer starts out empty.
std::string list_text(int16_t entry)
{
    char text[ST_STRING_SIZE] = "";
    st_indexed_str_get_f(SW_STRING_LIST, entry, text);
    return text;
}

// Takes a resource index, counted from 1, not an object id. A missing resource gives the empty
// view.
record_view record_get(const swivel_read& read, int32_t index)
{
    const pl::resource_entry* entry = read.map.indexed(uint32_t(SW_SWIVEL_RESOURCE_TYPE), index);
    if (!entry) return {};
    return {read.map.data(*entry), entry->length};
}

// ---- shapes ----

struct point_out {
    O3_OBJECT_3D_TYPE_STRUCT** object;
    int32_t first = 0;
};

// Room for `count` more points after those the object has; their first index.
bool points_add(O3_OBJECT_3D_TYPE_STRUCT** object, int64_t count, int32_t& first)
{
    // Taken before the array grows, so it is where the new points begin. With 10 points present
    // and 4 to add, first is 10 and the new count 14.
    first = o3_object_points_count_get_f(object);
    if (count <= 0) return true;
    return !o3_object_points_count_set_e(object, int32_t(first + count));
}

void mesh_info_set(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t rows, int32_t columns)
{
    // Describes the element added last, so it has to follow o3_object_geom_add_e directly, before
    // another element is added.
    int32_t element = o3_object_geom_count_get_f(object) - 1;
    POLY_MESH_GEOM_INFO_TYPE info {rows, columns, 0, 0};
    o3_object_geom_info_set(object, element, &info);
}

// Reads 12 bytes without a check; both callers have already passed the whole vertex block through
// holds.
coord3 vertex_at(const record_view& record, uint32_t at)
{
    return {float(record.s32(at)), float(record.s32(at + 4)), float(record.s32(at + 8))};
}

bool read_poly_mesh_object(const swivel_read& read, int16_t id, O3_OBJECT_3D_TYPE_STRUCT** object,
                           const record_view& record)
{
    // The two counts lie just past the fixed fields, so the minimum length checked earlier does
    // not cover them. Rows are at 1008, columns at 1012 and the vertices start at 1016.
    if (!record.holds(kShape, 8)) {
        error_post(read, kTextRecordShort, id);
        return false;
    }
    const int64_t rows = record.s32(kShape), columns = record.s32(kShape + 4);
    if (rows < 0 || columns < 0) {
        error_post(read, kTextBadCount, id);
        return false;
    }
    const int64_t count = rows * columns;   // both below 2^31: no overflow in 64 bits
    // A mesh with no rows or no columns is accepted and leaves the object empty.
    if (count == 0) return true;
    // The vertices' bytes are counted only once they are known to fit: R x C x 12 could
    // wrap around to a small number.
    if (count > int64_t(record.length / 12) || !record.holds(kShape + 8, uint64_t(count) * 12)) {
        error_post(read, kTextRecordShort, id);
        return false;
    }
    int32_t first = 0;
    if (!points_add(object, count, first) || o3_object_geom_add_e(object, first, O3_OBJECT_GEOM_KIND_POLY_MESH))
        return false;
    mesh_info_set(object, int32_t(rows), int32_t(columns));
    o3_object_points_lock(object);
    // Fetched after points_add has grown the array and while the object is locked. The pointer
    // must not be used after the unlock below.
    coord3* points = o3_object_points_get_f(object) + first;
    for (int64_t i = 0; i < count; ++i) {
        coord3 v = vertex_at(record, uint32_t(kShape + 8 + i * 12));
        // Swaps the file's x and z, negates all three axes and scales. The vertex (73728, 0,
        // 147456) ends up at x = -2, y = 0, z = -1. Unlike the other forms, the mesh does not use
        // the record's origin.
        points[i] = {-v.z * kLength, -v.y * kLength, -v.x * kLength};
    }
    o3_object_points_unlock(object);
    return true;
}

// Both polygon forms: a list of (count, vertices[, normals]) ended by a count of 0 (with
// normals, any count of 0 or less ends it; without, a negative count is damage).
bool read_polygons(const swivel_read& read, int16_t id, O3_OBJECT_3D_TYPE_STRUCT** object,
                   const record_view& record, bool normals)
{
    // The origin is subtracted after the vertex is negated, which amounts to adding it in file
    // space first: a vertex z of 73728 with oz = 0.5 gives x = -1.5.
    const float ox = float(record.s32(kOrigin)) * kLength, oy = float(record.s32(kOrigin + 4)) * kLength,
                oz = float(record.s32(kOrigin + 8)) * kLength;
    uint64_t at = kShape;
    for (;;) {
        // Reached again after each polygon, so a list that runs to the end of the record without
        // its closing count is reported as a short record.
        if (!record.holds(at, 2)) {
            error_post(read, kTextRecordShort, id);
            return false;
        }
        const int16_t n = record.s16(uint32_t(at));
        if (n == 0 || (normals && n < 0)) return true;
        if (n < 0) {
            error_post(read, kTextBadCount, id);
            return false;
        }
        // Normals follow the vertices and are stepped over, not read. Four vertices take 48 bytes,
        // or 96 with normals, and the next count then begins 98 bytes after this one.
        const uint64_t vertices = at + 2, size = uint64_t(n) * 12 * (normals ? 2 : 1);
        if (!record.holds(vertices, size)) {
            error_post(read, kTextRecordShort, id);
            return false;
        }
        int32_t first = 0;
        // Points pile up in one array, and each polygon element starts at its own first index.
        if (!points_add(object, n, first) || o3_object_geom_add_e(object, first, O3_OBJECT_GEOM_KIND_POLYGON))
            return false;
        o3_object_points_lock(object);
        coord3* points = o3_object_points_get_f(object) + first;
        for (int16_t i = 0; i < n; ++i) {
            coord3 v = vertex_at(record, uint32_t(vertices + uint64_t(i) * 12));
            points[i] = {-v.z * kLength - oz, -v.y * kLength - oy, -v.x * kLength - ox};
        }
        o3_object_points_unlock(object);
        at = vertices + size;
    }
}

bool read_poly_form_object(const swivel_read& read, int16_t id, O3_OBJECT_3D_TYPE_STRUCT** object,
                           const record_view& record)
{
    return read_polygons(read, id, object, record, false);
}

bool read_polynormal_form_object(const swivel_read& read, int16_t id, O3_OBJECT_3D_TYPE_STRUCT** object,
                                 const record_view& record)
{
    return read_polygons(read, id, object, record, true);
}

// One 4-byte entry of the arrays A to E, as two signed 16-bit halves.
struct path_pair {
    int16_t first, second;
};

// The path form: a surface swept from the profile rows A to D across the columns E.
bool read_path_form_object(const swivel_read& read, int16_t id, O3_OBJECT_3D_TYPE_STRUCT** object,
                           const record_view& record)
{
    // Turns a stored byte length into a number of 4-byte entries. Negative and odd lengths fail,
    // as does a length field outside the record; an even length that is no multiple of 4 is
    // rounded down, so 10 gives 2.
    auto length_at = [&](uint32_t at, int64_t& entries) {
        if (!record.holds(at, 2)) return false;
        const int16_t bytes = record.s16(at);
        if (bytes < 0 || (bytes & 1)) return false;
        entries = bytes / 4;
        return true;
    };
    if (!record.holds(kShape, 4)) {
        error_post(read, kTextRecordShort, id);
        return false;
    }
    int64_t n = 0, m = 0;
    if (!length_at(kShape + 2, n)) {
        error_post(read, kTextBadCount, id);
        return false;
    }
    // A to D are taken to have n entries each, with 4 bytes between one array and the next. For n
    // = 3 they start at 1012, 1028, 1044 and 1060, E's header is at 1072 and E itself at 1076.
    const uint32_t a = kShape + 4, b = uint32_t(1016 + 4 * n), c = uint32_t(1020 + 8 * n), d = uint32_t(1024 + 12 * n);
    const uint32_t e_header = uint32_t(1024 + 16 * n), e = uint32_t(1028 + 16 * n);
    // Since A to D lie before this header, finding it inside the record proves that they are
    // inside too. That is why they get no check of their own.
    if (!record.holds(e_header, 4)) {
        error_post(read, kTextRecordShort, id);
        return false;
    }
    if (!length_at(e_header + 2, m)) {
        error_post(read, kTextBadCount, id);
        return false;
    }
    if (!record.holds(e, uint64_t(m) * 4)) {
        error_post(read, kTextRecordShort, id);
        return false;
    }
    // With both bits set and n = 5, skip is 1 and rows is 3, so entries 1 to 3 of each profile
    // array are used. Small profiles can bring rows to 0 or below, which the test after this
    // accepts as an empty shape.
    const uint16_t flags = record.u16(kPathFlags);
    int64_t skip = 0, rows = n;
    if (flags & kPathSkipFirst) {
        skip = 1;
        rows = n - 1;
    }
    if (flags & kPathDropLast) rows -= 1;
    if (rows <= 0 || m <= 0) return true;   // nothing to sweep

    // Does no check of its own: i has to stay below n for A to D and below m for E, whose extents
    // were checked above.
    auto pair = [&](uint32_t array, int64_t i) {
        const uint32_t at = uint32_t(array + 4 * i);
        return path_pair {record.s16(at), record.s16(at + 2)};
    };
    // Lengths are signed 16-bit byte counts, so n and m are at most 8191 and the product, at most
    // 67092481, fits the 32-bit point count.
    const int64_t count = rows * m;
    int32_t first = 0;
    if (!points_add(object, count, first) || o3_object_geom_add_e(object, first, O3_OBJECT_GEOM_KIND_POLY_MESH))
        return false;
    // Rows come first, and the points must be stored to match: column j of row i goes to i * m +
    // j.
    mesh_info_set(object, int32_t(rows), int32_t(m));
    const float ox = float(record.s32(kOrigin)) * kLength, oy = float(record.s32(kOrigin + 4)) * kLength,
                oz = float(record.s32(kOrigin + 8)) * kLength;
    o3_object_points_lock(object);
    coord3* points = o3_object_points_get_f(object) + first;
    for (int64_t i = 0; i < rows; ++i) {
        const path_pair pa = pair(a, i + skip), pb = pair(b, i + skip), pc = pair(c, i + skip), pd = pair(d, i + skip);
        const int16_t firsts[4] = {pa.first, pb.first, pc.first, pd.first};
        // The row's centre height, shared by its columns. It comes from the first halves of the
        // row's four profile entries, which lie side by side here, hence the stride of 1.
        const float z0 = float(FindCenterZ(firsts, 1)) * kPathUnit;
        for (int64_t j = 0; j < m; ++j) {
            const path_pair pe = pair(e, j);
            float x, nx, cx, y, ny, cy;
            // The signs of the column entry choose the profile arrays: a negative first half takes
            // D, otherwise C; a negative second half takes B, otherwise A.
            if (pe.first < 0) {
                // Widening to 32 bits before the negation and the product keeps -32768 from
                // overflowing. An entry of -512 with a profile value of 576 gives x = 1 and nx =
                // 1.
                x = float(int32_t(pe.first) * -int32_t(pd.second)) * kLengthQuarter;
                nx = float(pd.second) * kPathUnit;
                cx = float(pd.first) * kPathUnit;
            } else {
                x = float(int32_t(pe.first) * int32_t(pc.second)) * kLengthQuarter;
                nx = float(pc.second) * kPathUnit;
                cx = float(pc.first) * kPathUnit;
            }
            if (pe.second < 0) {
                y = float(int32_t(pe.second) * int32_t(pb.second)) * kLengthQuarter;
                ny = float(-int32_t(pb.second)) * kPathUnit;
                cy = float(pb.first) * kPathUnit;
            } else {
                y = float(int32_t(pe.second) * -int32_t(pa.second)) * kLengthQuarter;
                ny = float(-int32_t(pa.second)) * kPathUnit;
                cy = float(pa.first) * kPathUnit;
            }
            // x / nx is the size of the entry's first half over 512, and y / ny that of its second
            // half, so z moves from z0 towards cx and cy by those shares. With entry (256, 0), z0
            // = 1 and cx = 3, z is 2. A zero nx or ny would divide by zero, so such points stay at
            // z0.
            const float z = (nx == 0.0f || ny == 0.0f) ? z0 : x * (cx - z0) / nx + z0 + y * (cy - z0) / ny;
            // The path form is mirrored in x against the other forms.
            points[i * m + j] = {-(x + oz), y + oy, z + ox};
        }
    }
    o3_object_points_unlock(object);
    return true;
}

// The joint's part object, made empty and filled by the record's form.
bool object_shape_read(const swivel_read& read, int16_t id, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                       int16_t joint, const record_view& record)
{
    O3_OBJECT_3D_TYPE_STRUCT** object = o3_object_create_f();
    if (!object) return false;
    // From here on the skeleton owns the object. If attaching fails, the object is disposed of
    // only when the joint does not already hold it, so it is not freed twice.
    if (skj_joint_object_3d_set_e(skeleton, joint, object)) {
        if (skj_joint_object_3d_get_f(skeleton, joint) != object) dt_data_dispose(object);
        return false;
    }
    // The object is attached before it is filled, so a reader that fails halfway leaves its
    // partial shape with the skeleton rather than leaking it.
    switch (record.s16(kForm)) {
    case kFormPolygonsWithNormals: return read_polynormal_form_object(read, id, object, record);
    case kFormPolygons: return read_poly_form_object(read, id, object, record);
    case kFormPath: return read_path_form_object(read, id, object, record);
    case kFormMesh: return read_poly_mesh_object(read, id, object, record);
    default: return true;
    }
}

// ---- the passes ----

// The records' ids and parents, checked before anything is made: ids inside the tables,
// no id twice, every record long enough for its fixed fields, every parent an object,
// every chain ending at a top-level object within as many steps as there are objects.
bool records_check(swivel_read& read)
{
    // Fills count, object_of_index and parent_of. The later passes index their tables with these
    // values unchecked, so this has to succeed before they run.
    read.count = read.map.count(uint32_t(SW_SWIVEL_RESOURCE_TYPE));
    if (read.count >= kTableSize) {
        error_post(read, kTextTooManyObjects);
        return false;
    }
    std::vector<bool> present(kTableSize, false);
    for (int32_t i = 1; i <= read.count; ++i) {
        const pl::resource_entry* entry = read.map.indexed(uint32_t(SW_SWIVEL_RESOURCE_TYPE), i);
        const int16_t id = entry->id;
        if (id < 0 || id >= kTableSize) {
            error_post(read, kTextIdOutOfRange, id);
            return false;
        }
        // The tables are addressed by id, so a second record with the same id would overwrite the
        // first one's parent, skeleton and joint.
        if (present[size_t(id)]) {
            error_post(read, kTextDuplicateId, id);
            return false;
        }
        // This minimum lets object_read and the shape readers use the fixed fields without calling
        // holds.
        if (entry->length < kShape) {
            error_post(read, kTextRecordShort, id);
            return false;
        }
        present[size_t(id)] = true;
        read.object_of_index[size_t(i)] = id;
        read.parent_of[size_t(id)] = record_get(read, i).s16(kParent);
    }
    // Objects 1 and 2 are never joints of their own, so only the chains that start at
    // other objects must end; a chain through object 1 or 2 is walked like any other.
    for (int32_t i = 1; i <= read.count; ++i) {
        // A separate loop, because a parent may have a higher resource index than its child;
        // present must be complete before a chain is followed.
        int16_t id = read.object_of_index[size_t(i)];
        if (id == 1 || id == 2) continue;
        const int16_t start = id;
        for (int32_t steps = 0; read.parent_of[size_t(id)] != kTopLevel; ++steps) {
            const int16_t parent = read.parent_of[size_t(id)];
            if (parent < 0 || parent >= kTableSize || !present[size_t(parent)]) {
                error_post(read, kTextParentMissing, id);
                return false;
            }
            // A chain without a repeat cannot take more steps than there are objects. If two
            // objects name each other as parent, count is 2 and the walk stops at step 3, naming
            // the object it started from.
            if (steps > read.count) {
                error_post(read, kTextParentCycle, start);
                return false;
            }
            id = parent;
        }
    }
    return true;
}

// Pass 1: a skeleton with its root joint for every top-level object.
bool top_level_objects_create(swivel_read& read, DT_DATA_DIRECTORY_TYPE_STRUCT** list)
{
    for (int32_t i = 1; i <= read.count && !em_error_occurred_f(); ++i) {
        const int16_t id = read.object_of_index[size_t(i)];
        read.joint_of[size_t(id)] = -1;
        if (read.parent_of[size_t(id)] != kTopLevel) continue;
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
        if (!skeleton) break;
        // Editing stays open through all the passes and is closed in figure_finish, after the
        // scale pass and the turn.
        sk_skeleton_hndl_edit_begin_f(skeleton);
        const int16_t joint = skj_joint_create_f(skeleton);
        // The stored number is the resource index less 2, so the record at index 5 stores 3.
        // joints_create stores it the same way.
        int32_t index = i - 2;
        // The results are read in opposite senses: zero from the data setter counts as failure,
        // and so does anything but zero from the list.
        if (joint < 0 || !skj_skeleton_joint_data_set_e(skeleton, joint, SKJ_DATA_KIND_OBJECT_INDEX, 4, &index) ||
            sk_skeleton_list_add_e(list, skeleton)) {
            // The list has not taken the skeleton, so it is freed here. The tables are written
            // only further down and so never point at it.
            dt_data_dispose(skeleton);
            break;
        }
        read.skeleton_of[size_t(id)] = skeleton;
        read.joint_of[size_t(id)] = joint;
    }
    return !em_error_occurred_f();
}

// Pass 2: every other object a joint of its top-level object's skeleton, in index order.
bool joints_create(swivel_read& read)
{
    // Has to follow top_level_objects_create, since an object may come before its top-level object
    // in index order. The joints are not linked to their parents here, because a parent's joint
    // may not have been made yet; object_read links them.
    for (int32_t i = 1; i <= read.count && !em_error_occurred_f(); ++i) {
        const int16_t id = read.object_of_index[size_t(i)];
        if (id == 1 || id == 2 || read.parent_of[size_t(id)] == kTopLevel) continue;
        int16_t top = id;
        while (read.parent_of[size_t(top)] != kTopLevel) top = read.parent_of[size_t(top)];   // checked to end
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = read.skeleton_of[size_t(top)];
        if (!skeleton) return false;
        const int16_t joint = skj_joint_create_f(skeleton);
        int32_t index = i - 2;
        if (joint < 0 || !skj_skeleton_joint_data_set_e(skeleton, joint, SKJ_DATA_KIND_OBJECT_INDEX, 4, &index))
            break;
        read.skeleton_of[size_t(id)] = skeleton;
        read.joint_of[size_t(id)] = joint;
    }
    return !em_error_occurred_f();
}

float sine_cosine_degrees(const record_view& record, uint32_t at)
{
    const float sine = float(record.s32(at)) / kFixedOne, cosine = float(record.s32(at + 4)) / kFixedOne;
    // atan2 uses both signs, so the result covers -180 to 180 degrees, and a factor common to both
    // values cancels out. Sine 65536 with cosine 0 gives 90.
    return float(std::atan2(double(sine), double(cosine)) / kDegree);
}

// Pass 3, one object: its place in the hierarchy, name, offset, orientation, colour,
// shape and scale.
bool object_read(swivel_read& read, int32_t index, unsigned char shapes)
{
    const int16_t id = read.object_of_index[size_t(index)];
    // Objects 1 and 2 are passed over even when they are top-level and own a joint, so that joint
    // gets no name, offset, shape or scale from this pass.
    if (id == 1 || id == 2) return true;
    const record_view record = record_get(read, index);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = read.skeleton_of[size_t(id)];
    const int16_t joint = read.joint_of[size_t(id)];
    if (!skeleton || joint < 0) return !em_error_occurred_f();
    const int16_t parent = read.parent_of[size_t(id)];
    if (parent != kTopLevel) {
        // Objects 1 and 2 get no joint when they are not top-level: nothing can hang on them.
        const int16_t parent_joint = read.joint_of[size_t(parent)];
        if (parent_joint < 0 || read.skeleton_of[size_t(parent)] != skeleton) {
            error_post(read, kTextParentMissing, id);
            return false;
        }
        if (skj_joint_parent_set_e(skeleton, joint, parent_joint)) return false;
    }
    std::string name = record_name(record);
    char joint_name[ST_STRING_SIZE];
    st_str_copy_f(joint_name, name.c_str(), sizeof joint_name);
    skj_joint_name_store_e(skeleton, joint, joint_name);
    stw_status_action_object_name_set_e(name.c_str());

    // The same swap and negation of axes as for mesh vertices, so joints and shapes share one
    // space.
    coord3 offset {-float(record.s32(kPosition + 8)) * kLength, -float(record.s32(kPosition + 4)) * kLength,
                   -float(record.s32(kPosition)) * kLength};
    skj_joint_offset_set_e(skeleton, joint, &offset);

    // Only the y angle is negated. The offset triples in the record are ordered Y, X, Z, while
    // coord3 takes x, y, z.
    coord3 angles {sine_cosine_degrees(record, kSinCosX), -sine_cosine_degrees(record, kSinCosY),
                   sine_cosine_degrees(record, kSinCosZ)};
    quaternion q;
    angles_yxz_to_qt(&q, &angles);
    // Normalised before the conversion so that rounding from the float matrix does not carry over
    // into the stored orientation.
    qt_normalize(&q);
    uq_quaternion orientation;
    uq_convert_float_to_unit(&orientation, &q);
    skj_joint_orientation_default_set_e(skeleton, joint, &orientation);

    uint16_t color[4];
    for (int k = 0; k < 4; ++k) color[k] = record.u16(uint32_t(kColor + 2 * k));
    skj_skeleton_joint_data_set_e(skeleton, joint, SKJ_DATA_KIND_COLOR, SKJ_COLOR_SIZE, color);

    if (shapes && !object_shape_read(read, id, skeleton, joint, record)) return false;
    stw_status_progress_update_e(index);
    // The results of the setters above are not tested one by one; an error they left pending stops
    // the read here.
    if (em_error_occurred_f()) return false;

    // Older records have 10 fraction bits. A scale of 2 is stored as 2048 in version 131 and as
    // 131072 in version 132.
    const float divisor = record.s16(kVersion) < kScaleFractionBitsVersion ? 1024.0f : 65536.0f;
    const float scale = float(record.s32(kScale)) / divisor;
    coord3 scales {scale, scale, scale};
    // Only stored at this point. It is applied in sw_skeleton_scale, once the whole hierarchy is
    // linked and the ancestors' scales are known.
    skj_skeleton_joint_data_set_e(skeleton, joint, SKJ_DATA_KIND_OBJECT_SCALE, int16_t(sizeof scales), &scales);
    return !em_error_occurred_f();
}

// The scale pass: offsets scaled by the product of the ancestors' scales, shapes by that
// times their own.
unsigned char sw_skeleton_scale(int16_t mode, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, char*)
{
    // Modes 1 and 2 only save and restore the matrix, so scales multiplied in after a push are
    // gone after its pop and do not reach sibling branches. The other modes handle the joint
    // itself.
    if (mode == 1) {
        mx_push();
        return 0;
    }
    if (mode == 2) {
        mx_pop();
        return 0;
    }
    // The matrix starts as the identity and only its x axis is scaled, so this one cell carries
    // the product of the scales so far. It must be read before the joint's own scale is multiplied
    // in: under a parent of scale 2, a joint of scale 3 has its offset times 2 and its points
    // times 6.
    const float s0 = mx_stack[mx_topofstack][0][0];
    coord3 offset {0.0f, 0.0f, 0.0f};
    skj_joint_offset_get_e(skeleton, joint, &offset);
    offset = {offset.x * s0, offset.y * s0, offset.z * s0};
    // Starts at 1, which changes nothing if the call below fills nothing in.
    coord3 scales {1.0f, 1.0f, 1.0f};
    skj_skeleton_joint_data_get_f(skeleton, joint, SKJ_DATA_KIND_OBJECT_SCALE, &scales, int16_t(sizeof scales));
    mx_scale(scales.x, 1.0f, 1.0f);
    const float s1 = mx_stack[mx_topofstack][0][0];
    skj_joint_offset_set_e(skeleton, joint, &offset);
    auto* object = reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(skj_joint_object_3d_get_f(skeleton, joint));
    // There is no object when the file is read without shapes; the offset has been scaled by then.
    if (!object) return 0;
    coord3 box[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    const int32_t count = o3_object_points_count_get_f(object);
    if (count > 0) {
        o3_object_points_lock(object);
        coord3* points = o3_object_points_get_f(object);
        // The box starts from the first point, not from zero, so a shape away from the origin does
        // not get a box stretched to it. The loop then scales the points in place, the first
        // included.
        box[0] = box[1] = {points[0].x * s1, points[0].y * s1, points[0].z * s1};
        for (int32_t i = 0; i < count; ++i) {
            coord3& p = points[i];
            p = {p.x * s1, p.y * s1, p.z * s1};
            box[0] = {std::fmin(box[0].x, p.x), std::fmin(box[0].y, p.y), std::fmin(box[0].z, p.z)};
            box[1] = {std::fmax(box[1].x, p.x), std::fmax(box[1].y, p.y), std::fmax(box[1].z, p.z)};
        }
        o3_object_points_unlock(object);
    }
    o3_object_bounds_set(object, box);
    return 0;
}

// Step 7: the first skeleton whose root is named exactly "Objects" is no figure.
void objects_skeleton_remove(DT_DATA_DIRECTORY_TYPE_STRUCT** list)
{
    for (int32_t s = 0; s < sk_skeleton_list_skeleton_count_get_f(list); ++s) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_list_skeleton_get_f(list, s);
        char name[SKJ_JOINT_NAME_SIZE] = "";
        skj_joint_name_get_e(skeleton, sk_skeleton_root_joint_get_f(skeleton), name);
        if (std::strcmp(name, "Objects") == 0) {
            // Taken out of the list and let go: nothing else holds it.
            dt_data_element_data_hndl_delete(list, skeleton);
            // Returning at once avoids going on over a list whose count and positions have just
            // changed.
            return;
        }
    }
}

void blank_names_show(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    for (int16_t j = 0; j < skj_joint_count_get_f(skeleton); ++j) {
        char name[SKJ_JOINT_NAME_SIZE] = "";
        skj_joint_name_get_e(skeleton, j, name);
        // An alert is shown for each such joint, but no error is posted, so the import carries on.
        if (!std::strchr(name, ' ')) continue;
        char message[ST_STRING_SIZE] = "";
        if (st_format_indexed_str_get_f(SW_STRING_LIST, kTextBlankInName, message, "string")) {
            char text[ST_STRING_SIZE];
            st_nprintf_f(text, sizeof text, message, name);
            di_alert_error_message(text);
        }
    }
}

// Step 8, one skeleton: its model file, the scale pass, the turn and the end of its
// editing, then contours and outlines from the shapes.
void figure_finish(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const FM_FILE_IDENTIFIER_TYPE* file,
                   unsigned char shapes)
{
    // A local copy, because the caller's identifier is const and the setter gets a pointer to a
    // non-const one.
    FM_FILE_IDENTIFIER_TYPE model = *file;
    sk_skeleton_model_file_set_e(skeleton, &model);
    sk_skeleton_model_creator_set(skeleton, SW_SWIVEL_FORMAT);
    if (shapes) {
        for (int16_t j = 0; j < skj_joint_count_get_f(skeleton); ++j)
            if (auto* object = reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(skj_joint_object_3d_get_f(skeleton, j)))
                o3_object_geom_point_count_set(object);
        blank_names_show(skeleton);
    }
    // The identity gives the root a starting scale of 1, whatever matrix was current, and the pop
    // puts the caller's matrix back.
    mx_push();
    mx_identity();
    sk_skeleton_traverse(skeleton, sw_skeleton_scale);
    mx_pop();
    stw_status_range_change_e(0, 0);
    stw_status_action_name_set_e(list_text(kTextStatusGuessing).c_str());
    sk_skeleton_rotate_y_set(skeleton, 180.0f);
    sk_skeleton_hndl_edit_end_f(skeleton);
    // Comes after the scale pass and the turn, so contours and outlines are made from shapes at
    // their final size.
    if (shapes && !em_error_occurred_f()) {
        stw_status_action_name_set_e(list_text(kTextStatusContours).c_str());
        sk_skeleton_contours_add_e(skeleton);
        stw_status_action_name_set_e(list_text(kTextStatusOutlines).c_str());
        if (!em_error_occurred_f()) sk_skeleton_outlines_add_e(skeleton);
        sk_skeleton_floating_point_objects_remove(skeleton);
    }
}

bool fork_open(swivel_read& read, const FM_FILE_IDENTIFIER_TYPE* file)
{
    char path[4096];
    if (!fm_file_identifier_path_get_f(file, path, sizeof path)) return false;
    pl::file_status status = pl::resource_map_read(path, read.map);
    // A file without a resource fork gets its own message; other failures are posted as damage,
    // with the status text as a further argument.
    if (status.code == pl::FILE_ERROR_NO_RESOURCE_FORK) {
        error_post(read, kTextNoFork);
        return false;
    }
    if (!status.ok()) {
        em_error_report_with_indexed_string(kTextForkDamaged, SW_STRING_LIST, read.file_name.c_str(),
                                            status.text.c_str());
        return false;
    }
    return true;
}

} // namespace

// Reads the shape of a single record into an existing joint, without a file or the passes. Only
// the file name in swivel_read is set, for the messages, because the shape readers use nothing
// else from it. The record's bytes stay the caller's.
bool read_object(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, const uint8_t* record, uint32_t length,
                 const char* file_name, int16_t id)
{
    swivel_read read;
    read.file_name = file_name ? file_name : "";
    if (length < kShape) {
        error_post(read, kTextRecordShort, id);
        return false;
    }
    return object_shape_read(read, id, skeleton, joint, record_view {record, length});
}

// Builds the rotation on the shared matrix stack, between a push and a pop that leave the caller's
// matrix as it was. The order y, x, z is part of the result, since rotations about different axes
// do not commute. object_read passes the angles in degrees.
void angles_yxz_to_qt(quaternion* out, coord3* angles)
{
    mx_push();
    mx_identity();
    mx_rotate(angles->y, 1);
    mx_rotate(angles->x, 0);
    mx_rotate(angles->z, 2);
    mx_to_qt(out, mx_stack[mx_topofstack]);
    mx_pop();
}

// Returns the value that occurs most often among four values lying stride apart, or their mean
// when all differ. 10, 20, 20, 30 gives 20, while 1, 2, 3, 5 gives 11 / 4 = 2, as the division
// drops the fraction.
int FindCenterZ(const int16_t* values, long stride)
{
    const int v[4] = {values[0], values[stride], values[2 * stride], values[3 * stride]};
    int best = 0, best_count = 0;
    for (int i = 0; i < 4; ++i) {
        int count = 0;
        for (int k = 0; k < 4; ++k) count += v[k] == v[i];
        // Each value also matches itself, so a count of 1 means no repeat. The strict comparison
        // below keeps the earlier value on a tie: 10, 10, 20, 20 gives 10.
        if (count > best_count) {
            best = i;
            best_count = count;
        }
    }
    if (best_count > 1) return v[best];
    return (v[0] + v[1] + v[2] + v[3]) / 4;
}

// Runs the passes in their required order: open the fork, check the records, make the top-level
// skeletons, add the other joints, read the objects, then finish each figure. The caller owns the
// returned list. Null comes back when there is no file, no list can be made, or an error is
// pending at the end.
DT_DATA_HEADER_TYPE_STRUCT** sw_swivel_file_read_f(const FM_FILE_IDENTIFIER_TYPE* file, unsigned char shapes,
                                                   const char*)
{
    if (!file) return nullptr;
    swivel_read read;
    read.file_name = file->file_name;
    read.object_of_index.assign(kTableSize, kNoObject);
    read.skeleton_of.assign(kTableSize, nullptr);
    read.parent_of.assign(kTableSize, 0);
    read.joint_of.assign(kTableSize, -1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** list = sk_skeleton_list_create_f();
    if (!list) return nullptr;
    // Remembered so that the window is ended only if it was opened here.
    const bool status_open = stw_status_initialize_e(list_text(kTextStatusTitle).c_str(), 0) == 0;
    stw_status_job_type_name_set_e(list_text(kTextStatusJob).c_str());
    stw_status_job_object_name_set_e(file->file_name);

    if (fork_open(read, file) && records_check(read)) {
        // Matches the resource index that object_read reports as progress.
        stw_status_range_change_e(1, read.count);
        stw_status_action_name_set_e(list_text(kTextStatusReading).c_str());
        if (top_level_objects_create(read, list) && joints_create(read)) {
            for (int32_t i = 1; i <= read.count; ++i)
                if (!object_read(read, i, shapes)) break;
        }
    }
    stw_status_action_name_set_e("");
    stw_status_action_object_name_set_e("");
    // Done before the figures are finished, so no scaling, contours or alerts are spent on a
    // skeleton that is dropped.
    if (!em_error_occurred_f()) objects_skeleton_remove(list);
    for (int32_t s = 0; s < sk_skeleton_list_skeleton_count_get_f(list) && !em_error_occurred_f(); ++s)
        figure_finish(sk_skeleton_list_skeleton_get_f(list, s), file, shapes);
    if (status_open) stw_status_end();
    // One failure discards the whole list, including skeletons that were already complete.
    if (em_error_occurred_f()) {
        dt_data_dispose(list);
        return nullptr;
    }
    return list;
}

// The filter entry point: a1 is the list to fill, a2 the file, and a non-null a3 asks for shapes.
// Returns 5 for another selector, 2 for a missing file or one that is not of this format, and
// otherwise 0. That 0 also follows a failed read, where a1 is left as it was.
int32_t sw_swivel_import_function_f(int32_t selector, void* a1, void* a2, void* a3, void*, void*, void*, void*,
                                    void*)
{
    if (selector != MDF_SELECTOR_IMPORT_MODEL) return 5;
    auto* file = static_cast<FM_FILE_IDENTIFIER_TYPE*>(a2);
    int32_t type = 0, creator = 0;
    {
        // Scoped to the format test alone, so the read further down runs outside the guard.
        em_error_count_guard quiet;
        if (!file || fm_file_type_and_creator_get_e(file, &type, &creator) || type != SW_SWIVEL_FORMAT) return 2;
    }
    if (DT_DATA_HEADER_TYPE_STRUCT** list = sw_swivel_file_read_f(file, a3 != nullptr, nullptr)) {
        // The list's contents are copied into the caller's handle, so the list made here is still
        // ours to dispose of.
        dt_data_copy_e(list, static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(a1));
        dt_data_dispose(list);
    }
    return 0;
}

void sw_swivel_import_register()
{
    char name[] = "Swivel";
    flt_filter_format_register_e(MDF_FILTER_KIND_MODEL_IMPORT, SW_SWIVEL_FORMAT, 0, 0, name,
                                 sw_swivel_import_function_f, 0, 0, nullptr);
}

// Only stores the two hooks. The format itself is registered when the owner of flt_hooks calls
// sw_swivel_import_register.
void sw_swivel_import_install()
{
    mdf_hooks.swivel_file_read = sw_swivel_file_read_f;
    flt_hooks.swivel_import_register = sw_swivel_import_register;
}
