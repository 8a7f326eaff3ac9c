// The record store: every piece of data the program keeps is a record, one movable
// memory-manager handle that starts with a header saying what the record is, how large
// its fixed part is and how its element array is built. Directory records hold child
// records in their slots, so documents, figures and preferences are trees of records.
//
// A record is always used through its handle (DT_DATA_HEADER_TYPE_STRUCT**). A
// directory slot keeps the child's 32-bit handle number, so every stored size stays
// what the disk image expects (4 bytes per slot). A record is held by counted
// reference: each holder owes one dt_data_dispose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mm_memory_mgr.h"
#include "tv_types.h"

// ---- the header ----

#pragma pack(push, 2)

struct DT_SELECTION_TYPE_STRUCT {
    int32_t selection_start;       // the half-open range of element ids [start, end)
    int32_t selection_end;
    int32_t real_selection_start;  // ids of the live elements that bound the range
    int32_t real_selection_end;
};
static_assert(sizeof(DT_SELECTION_TYPE_STRUCT) == 16);

// The part of the header that lives in memory only (offsets 0 to 11; never on disk).
struct DT_DATA_MEMORY_ONLY_HEADER_TYPE_STRUCT {
    int32_t reference_count;
    int32_t memory_only_field;       // read according to memory_only_field_kind
    char memory_only_field_kind;     // dt_memory_only_field_kind_type
    uint8_t memory_only;             // left out when the holding directory is written
    char store_references_on_disk;   // dt_ref_kind_type
    char unused;
};
static_assert(sizeof(DT_DATA_MEMORY_ONLY_HEADER_TYPE_STRUCT) == 12);

// The full 84-byte header; a record with the small header has only its first 44 bytes,
// so the fields from `stamp` on exist only when data_header_size is 84.
struct DT_DATA_HEADER_TYPE_STRUCT {
    int32_t reference_count;
    int32_t memory_only_field;
    char memory_only_field_kind;
    uint8_t memory_only;
    char store_references_on_disk;
    char unused;
    int32_t size;              // the whole block, memory-only part included
    int16_t version;           // always 1
    int16_t data_header_size;  // 84 or 44: where the kind's own fixed fields start
    int16_t locked_count;
    int16_t element_kind;
    int32_t kind;
    int32_t id;
    int32_t fixed_size;        // offset of element 0
    int32_t element_size;
    int32_t element_count;
    int32_t stamp;
    int32_t last_action_stamp;
    DT_SELECTION_TYPE_STRUCT selection_before;
    DT_SELECTION_TYPE_STRUCT selection_after;
};
static_assert(sizeof(DT_DATA_HEADER_TYPE_STRUCT) == 84);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, memory_only_field) == 4);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, memory_only_field_kind) == 8);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, memory_only) == 9);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, store_references_on_disk) == 10);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, size) == 12);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, version) == 16);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, data_header_size) == 18);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, locked_count) == 20);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, element_kind) == 22);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, kind) == 24);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, id) == 28);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, fixed_size) == 32);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, element_size) == 36);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, element_count) == 40);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, stamp) == 44);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, last_action_stamp) == 48);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, selection_before) == 52);
static_assert(offsetof(DT_DATA_HEADER_TYPE_STRUCT, selection_after) == 68);

// The small header: the first 44 bytes of the full one.
struct DT_DATA_SMALL_HEADER_TYPE_STRUCT {
    int32_t reference_count;
    int32_t memory_only_field;
    char memory_only_field_kind;
    uint8_t memory_only;
    char store_references_on_disk;
    char unused;
    int32_t size;
    int16_t version;
    int16_t data_header_size;
    int16_t locked_count;
    int16_t element_kind;
    int32_t kind;
    int32_t id;
    int32_t fixed_size;
    int32_t element_size;
    int32_t element_count;
};
static_assert(sizeof(DT_DATA_SMALL_HEADER_TYPE_STRUCT) == 44);

// The head of every element of an ordered record.
struct DT_ELEMENT_HEADER_TYPE_STRUCT {
    int32_t id;              // the sort key; -1 marks an invalid element
    int32_t user_data;
    int32_t inserted_stamp;
    int32_t deleted_stamp;   // non-zero hides the element
};
static_assert(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT) == 16);

#pragma pack(pop)

// A directory is a record whose element array holds its children's slots.
typedef DT_DATA_HEADER_TYPE_STRUCT DT_DATA_DIRECTORY_TYPE_STRUCT;

typedef int32_t dt_stamp_type;
typedef int32_t dt_memory_only_field_type;

constexpr int32_t DT_DATA_HEADER_SIZE = 84;
constexpr int32_t DT_DATA_SMALL_HEADER_SIZE = 44;
constexpr int32_t DT_DATA_SLOT_SIZE = 4;  // a directory slot: the child's handle number

// Element kinds of templates and records (dt_data_field_kind_type).
enum dt_data_field_kind_type : int16_t {
    DT_FIELD_KIND_NULL = 0,
    DT_FIELD_KIND_GENERIC,
    DT_FIELD_KIND_DATA_HNDL,
    DT_FIELD_KIND_ORDERED,
    DT_FIELD_KIND_FIELDS_IN_VARIABLE_PART,  // templates only: children one per slot
    DT_FIELD_KIND_HNDL,
};

// The element kinds a live record may have (dt_data_element_kind_type).
enum dt_data_element_kind_type : int16_t {
    DT_ELEMENT_KIND_NULL = DT_FIELD_KIND_NULL,
    DT_ELEMENT_KIND_GENERIC = DT_FIELD_KIND_GENERIC,
    DT_ELEMENT_KIND_DATA_HNDL = DT_FIELD_KIND_DATA_HNDL,
    DT_ELEMENT_KIND_ORDERED_UNDOABLE = DT_FIELD_KIND_ORDERED,
    DT_DATA_ELEMENT_KIND_REFERENCE = -100,
};

// How a shared record is written.
enum dt_ref_kind_type : char {
    DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK = 0,
    DT_REF_KIND_STORE_REFERENCES_ON_DISK,
};

// What the memory-only field holds.
enum dt_memory_only_field_kind_type : char {
    DT_MEMORY_ONLY_FIELD_KIND_NULL = 0,
    DT_MEMORY_ONLY_FIELD_KIND_LONG,
    DT_MEMORY_ONLY_FIELD_KIND_DATA_HNDL,
    DT_MEMORY_ONLY_FIELD_KIND_HNDL,
    DT_MEMORY_ONLY_FIELD_KIND_PTR,
    DT_MEMORY_ONLY_FIELD_KIND_OBJ,
};

// Data kinds: small numbers or four-char codes.
enum : int32_t {
    DT_DATA_KIND_NULL = 0,
    DT_DATA_KIND_DANCE = 2,
    DT_DATA_KIND_DANCER,
    DT_DATA_KIND_STANCE_PALETTE = 5,
    DT_DATA_KIND_DANCE_SELECTION,
    DT_DATA_KIND_OBJECT_RECTS,
    DT_DATA_KIND_DANCER_INFO = 10,
    DT_DATA_KIND_KEY_BODY_ANGLES,
    DT_DATA_KIND_KEY_SHORT_LOCATIONS = 13,
    DT_DATA_KIND_KEY_SHORT_HEIGHTS,
    DT_DATA_KIND_KEY_TURNS,
    DT_DATA_KIND_DANCE_INFO,
    DT_DATA_KIND_STAGE_FLOOR,
    DT_DATA_KIND_DANCERS_ARRAY,
    DT_DATA_KIND_DATA_ACTIVE,
    DT_DATA_KIND_STANCE_NAME_ARRAY,
    DT_DATA_KIND_STANCE_KEY_FRAMES,
    DT_DATA_KIND_STANCE_PALETTE_INFO,
    DT_DATA_KIND_DANCE_PRINT,
    DT_DATA_KIND_FILE_PATH = 26,
    DT_DATA_KIND_WINDOW_SAVE = 29,
    DT_DATA_KIND_WINDOW_SAVE_ARRAY,
    DT_DATA_KIND_WINDOW_SAVE_SCROLL,
    DT_DATA_KIND_WINDOW_SAVE_VIEW,
    DT_DATA_KIND_DANCER_NOTES,
    DT_DATA_KIND_EXPORT_FILE_OPTIONS = 35,
    DT_DATA_KIND_TIME_VIEW,
    DT_DATA_KIND_STAGE_VIEW,
    DT_DATA_KIND_PREFERENCES_DIRECTORY,
    DT_DATA_KIND_PREFERENCES,
    DT_DATA_KIND_JOINT_COLOR = 42,
    DT_DATA_KIND_DANCE_UNDO_DATA,
    DT_DATA_KIND_WINDOW_USER_RECT,
    DT_DATA_KIND_SKELETON_INFO = 51,
    DT_DATA_KIND_JOINT_ARRAY,
    DT_DATA_KIND_OBJECT_3D_ARRAY,
    DT_DATA_KIND_OBJECT_3D,
};
constexpr int32_t DT_DATA_KIND_SKELETON = int32_t(fourcc("SKEL"));
constexpr int32_t DT_DATA_KIND_DEAD = int32_t(fourcc("DEAD"));  // a disposed record

// The record view of a memory-manager handle and back.
inline DT_DATA_HEADER_TYPE_STRUCT** dt_data_hndl(char** handle)
{
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(handle);
}
inline char** dt_data_mm_hndl(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return reinterpret_cast<char**>(record);
}

// The child in slot `index` of a directory (null for an empty slot), read in place for
// callers that walk the children on a hot path. The caller has checked that the record
// is a directory (dt_data_is_directory_f) and that the index is below its count.
inline DT_DATA_HEADER_TYPE_STRUCT** dt_data_slot_hndl_get(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    uint32_t number;
    std::memcpy(&number,
                     reinterpret_cast<const char*>(*record) + (*record)->fixed_size +
                         int64_t(index) * DT_DATA_SLOT_SIZE,
                     sizeof number);
    return dt_data_hndl(mm_handle_from_number_f(number));
}

// ---- header fields, locking, sharing and validity ----
// The accessors trust their caller: they need a live record (null only where said).

int32_t dt_data_kind_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
void dt_data_kind_set(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind);
int32_t dt_data_id_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
void dt_data_id_set(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id);
int16_t dt_data_element_kind_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
int32_t dt_data_element_size_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// Writes the field only; the block is not resized.
void dt_data_element_size_set(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t size);
// A null record has no elements.
int32_t dt_data_element_count_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
unsigned char dt_data_memory_only_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
void dt_data_memory_only_set(DT_DATA_HEADER_TYPE_STRUCT** record, unsigned char flag);
int32_t dt_data_reference_count_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
char dt_data_store_references_on_disk_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// Adds a hold; a record held once first takes `kind` as its way of being stored.
DT_DATA_HEADER_TYPE_STRUCT** dt_data_reference_add_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                     dt_ref_kind_type kind);
void dt_data_memory_only_header_initialize(DT_DATA_HEADER_TYPE_STRUCT** record);
// Locks nest: the block stays put until the last unlock.
DT_DATA_HEADER_TYPE_STRUCT* dt_data_lock(DT_DATA_HEADER_TYPE_STRUCT** record);
void dt_data_unlock(DT_DATA_HEADER_TYPE_STRUCT** record);

// Validity tests for records that come from outside; they post nothing. `name` is the
// caller's label. A null or disposed record is never valid.
unsigned char dt_data_hndl_validate_f(DT_DATA_HEADER_TYPE_STRUCT** record, const char* name);
unsigned char dt_data_directory_validate_f(DT_DATA_HEADER_TYPE_STRUCT** record, const char* name);
unsigned char dt_data_verify_f(DT_DATA_HEADER_TYPE_STRUCT** record, const char* name);
unsigned char dt_data_validate(DT_DATA_HEADER_TYPE_STRUCT** record, const char* name);
// Writes the tree to the log; returns the error flag.
unsigned char dt_data_dump_data(DT_DATA_HEADER_TYPE_STRUCT** record);

// Whether the record is ordered (element kind 3 with elements of at least 16 bytes).
bool dt_data_ordered_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// Whether the record's elements are child slots (element kind 2, 4-byte elements).
bool dt_data_is_directory_f(DT_DATA_HEADER_TYPE_STRUCT** record);

// ---- templates and creation ----

// Index of the first template of the kind in the template directory, -1 if none.
int16_t dtt_data_template_index_get(int32_t kind);
// A new record of the kind from its template, with its children; null when the kind
// has no template (nothing posted) or when making it failed (error posted).
DT_DATA_HEADER_TYPE_STRUCT** dt_data_create_f(int32_t kind, int32_t id, int32_t count);
// A new record of `size` bytes (at least the 44-byte small header) without a template.
DT_DATA_HEADER_TYPE_STRUCT** dt_data_create_without_template_f(int32_t kind, int32_t size,
                                                               int32_t element_size,
                                                               int16_t element_kind);
DT_DATA_DIRECTORY_TYPE_STRUCT** dt_data_directory_create_f(int32_t kind);
// Makes a record without a template and inserts it into the parent at `index` (-1
// appends); null, with nothing left behind, when either step fails.
DT_DATA_HEADER_TYPE_STRUCT** dt_data_element_add_without_template_f(
    DT_DATA_HEADER_TYPE_STRUCT** parent, int32_t index, int32_t kind, int32_t size,
    int32_t element_size, int16_t element_kind);
// The parent's first child of the kind, made from the template and appended when missing.
DT_DATA_HEADER_TYPE_STRUCT** dt_data_element_add_if_not_found_f(
    DT_DATA_HEADER_TYPE_STRUCT** parent, int32_t kind);

// ---- elements and the fixed part ----

DT_DATA_HEADER_TYPE_STRUCT** dt_data_element_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                        int32_t index);
DT_DATA_HEADER_TYPE_STRUCT** dt_data_element_hndl_find_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                         int32_t kind, int32_t id);
DT_DATA_HEADER_TYPE_STRUCT** dt_data_field_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                      int32_t kind);
DT_DATA_HEADER_TYPE_STRUCT** dt_data_field_hndl_get_q_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                        int32_t kind);
int32_t dt_data_element_data_hndl_index_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                              DT_DATA_HEADER_TYPE_STRUCT** child);
// The address of element `index`, without a bounds test; valid while the record is
// locked or not resized.
char* dt_data_element_index_ptr_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index);
char* dt_debug_get_ptr_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index);
unsigned char dt_data_element_valid_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index,
                                      const char* name);
// The copies below refuse (false, or nothing copied) any index, count, length or offset
// that would reach outside the element array, negative ones included.
unsigned char dt_data_element_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, void* out,
                                    int32_t index, int16_t length);
unsigned char dt_data_elements_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, void* out,
                                     int32_t first, int32_t n, int32_t length);
unsigned char dt_data_element_get_partial_f(DT_DATA_HEADER_TYPE_STRUCT** record, void* out,
                                            int32_t index, int16_t length, int16_t offset);
unsigned char dt_data_element_set_partial_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                            const void* in, int32_t index, int16_t length,
                                            int16_t offset);
void dt_data_elements_set(DT_DATA_HEADER_TYPE_STRUCT** record, const void* in, int32_t first,
                          int32_t n);
void dt_data_element_set(DT_DATA_HEADER_TYPE_STRUCT** record, const char* in, int32_t index);
void dt_data_set(DT_DATA_HEADER_TYPE_STRUCT** record, const char* in, int32_t first, int32_t n);
// Copies at most `length` bytes of the kind's fixed data; returns its size.
int32_t dt_data_fixed_size_data_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, void* out,
                                      int32_t length);
// For records without elements: grows the fixed data to `length` when smaller and copies
// it in; returns the size of the fixed data before the call, 0 when it failed.
int32_t dt_data_fixed_size_data_set_f(DT_DATA_HEADER_TYPE_STRUCT** record, const void* in,
                                      int32_t length);

// ---- resizing (the size field and the block always agree) ----

bool dt_data_size_change_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t size);
bool dt_data_fixed_size_change_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t size);
unsigned char dt_data_fixed_size_expand_if_needed_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                    int32_t size);
bool dt_data_element_count_set_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t count);
bool dt_data_element_allocate_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t at, int32_t n);
bool dt_data_element_deallocate_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t first,
                                  int32_t n);
bool dt_data_element_delete_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index);
bool dt_data_elements_insert_e(DT_DATA_HEADER_TYPE_STRUCT** record, const void* in, int32_t at,
                               int32_t n);
bool dt_data_element_insert_e(DT_DATA_HEADER_TYPE_STRUCT** record, const char* in, int32_t at);
// Inserts the child into a slot; the caller hands over its own hold.
bool dt_data_element_hndl_insert_e(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                   DT_DATA_HEADER_TYPE_STRUCT** child, int32_t at);
bool dt_data_elements_merge_e(DT_DATA_HEADER_TYPE_STRUCT** source, int32_t first,
                              DT_DATA_HEADER_TYPE_STRUCT** target, int32_t at, int32_t n);

// ---- sharing, removal and disposal ----

// Drops one hold (null is ignored); the last one releases the record, its memory-only
// field and its children.
void dt_data_dispose(DT_DATA_HEADER_TYPE_STRUCT** record);
DT_DATA_HEADER_TYPE_STRUCT** dt_data_element_reference_insert_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory, DT_DATA_HEADER_TYPE_STRUCT** child, int32_t at,
    dt_ref_kind_type kind);
void dt_data_element_data_hndl_delete(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                      DT_DATA_HEADER_TYPE_STRUCT** child);

// ---- copies ----
// A copy shares the children that were already shared and copies those held once.

DT_DATA_HEADER_TYPE_STRUCT** dt_data_duplicate_without_elements_f(
    DT_DATA_HEADER_TYPE_STRUCT** record);
DT_DATA_HEADER_TYPE_STRUCT** dt_data_elements_duplicate_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                          int32_t first, int32_t n);
DT_DATA_HEADER_TYPE_STRUCT** dt_data_duplicate_f(DT_DATA_HEADER_TYPE_STRUCT** record);
DT_DATA_HEADER_TYPE_STRUCT** dt_data_duplicate_even_if_reference_f(
    DT_DATA_HEADER_TYPE_STRUCT** record);
bool dt_data_copy_e(DT_DATA_HEADER_TYPE_STRUCT** source, DT_DATA_HEADER_TYPE_STRUCT** target);
DT_DATA_HEADER_TYPE_STRUCT** dt_data_element_insert_duplicate_e(
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory, DT_DATA_HEADER_TYPE_STRUCT** child, int32_t at);
DT_DATA_HEADER_TYPE_STRUCT** dt_data_duplicate_partial_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                         int16_t n, const int32_t* kinds);
unsigned char dt_kind_look_up(int32_t kind, int16_t n, const int32_t* kinds);

// ---- version records, typed variables and property names ----
// Extra data hung on any directory record as children of their own kinds.

struct VR_VERSION_TYPE_STRUCT;
struct dtd_field_entry_type;

constexpr int32_t DTVR_DATA_KIND_VERSION = int32_t(fourcc("DTVr"));
constexpr int32_t DTV_DATA_KIND_DIRECTORY_LARGE = int32_t(fourcc("DTVL"));  // 16-byte entries
constexpr int32_t DTV_DATA_KIND_DIRECTORY_SMALL = int32_t(fourcc("DTVs"));  // 4-byte entries
constexpr int32_t DTV_DATA_KIND_STORE = int32_t(fourcc("DTV0"));  // + the variable type
constexpr int32_t DTP_DATA_KIND_PROPERTY_NAME = int32_t(fourcc("DTPN"));
constexpr int32_t DTP_DATA_PROPERTY_ID_NAME = int32_t(fourcc("DTPn"));  // the record's own name

// Ids of the version records the store reads itself; other ids belong to the writer.
enum : int32_t {
    DTVR_VERSION_ID_OLDEST_READER = 2,  // the oldest program version that may open it
    DTVR_VERSION_ID_WARNING = 3,        // below this version opening shows a warning
};

// Variable types: their sizes are 1, 1, 2, 4, 4 and 8 bytes.
enum : int32_t {
    DTV_TYPE_CHAR = 0,
    DTV_TYPE_BOOLEAN,
    DTV_TYPE_SHORT,
    DTV_TYPE_LONG,
    DTV_TYPE_FLOAT,
    DTV_TYPE_DOUBLE,
};

// Sets (or appends at the end) the version record of the id; null when it failed.
DT_DATA_HEADER_TYPE_STRUCT** dtvr_data_version_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                     int32_t id,
                                                     const VR_VERSION_TYPE_STRUCT* version,
                                                     const char* message);
// The version record of the id when `version` is older than the one it holds, else null.
DT_DATA_HEADER_TYPE_STRUCT** dtvr_data_version_compatable_search_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory, int32_t id, const VR_VERSION_TYPE_STRUCT* version);
// True, with the warning text in `out` (256 bytes), when the document asks this version
// of the program to warn; the request is then removed, so the warning comes once.
unsigned char dtvr_data_version_warning_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                              char* out);
// False, with the error posted, when this version of the program is too old to open it.
unsigned char dtvr_data_version_compatable_check_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory);

// Typed variables: values kept by id in one value store per type, found through a
// variable directory; a variable keeps its type, count and place once it is added.
int32_t dtv_type_size_get_f(int32_t type);
const dtd_field_entry_type* dtv_type_declaration_table_get_f(int32_t type);
unsigned char dtv_data_variable_store_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t type,
                                            unsigned char large);
DT_DATA_HEADER_TYPE_STRUCT** dtv_data_store_directory_hndl_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** record);
unsigned char dtv_data_variable_directory_entry_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record,
                                                      int32_t id, int32_t* type, int32_t* count,
                                                      int32_t* offset, int32_t* bytes);
// Copies the values out; `length` must be the variable's size in bytes.
unsigned char dtv_data_variable_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                      void* out, int32_t length);
unsigned char dtv_data_variable_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                      const void* values, int32_t type, int32_t count);
// Overwrites the values of an existing variable of the same type and count (anything
// else is refused and logged), or adds the variable.
unsigned char dtv_data_variable_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                      const void* values, int32_t type, int32_t count);
// One value of the getter's type, or the default when there is none.
char dtv_data_variable_char_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                  char value);
int16_t dtv_data_variable_short_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                      int16_t value);
int32_t dtv_data_variable_long_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                     int32_t value);
float dtv_data_variable_float_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                    float value);
double dtv_data_variable_double_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                      double value);
unsigned char dtv_data_variable_char_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                           char value);
unsigned char dtv_data_variable_short_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                            int16_t value);
unsigned char dtv_data_variable_long_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                           int32_t value);
unsigned char dtv_data_variable_float_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                            float value);
unsigned char dtv_data_variable_double_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                             double value);

// Property names: 'DTPN' children holding a zero-ended text, the property's number as
// their id. Id -1 when adding means the directory's element count.
int32_t dtp_data_property_name_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                     const char* name, int32_t id);
// Copies the name when it and its terminator take fewer than `size` bytes.
unsigned char dtp_data_property_name_hndl_name_get_f(DT_DATA_HEADER_TYPE_STRUCT** name_record,
                                                     char* out, int32_t size);
DT_DATA_HEADER_TYPE_STRUCT** dtp_data_property_name_hndl_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory, const char* name);
int32_t dtp_data_property_id_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, const char* name);
unsigned char dtp_data_property_name_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, char* out,
                                           int32_t id, int32_t size);
// Replaces the name of the property, adding it when missing; the id, -1 when it failed.
int32_t dtp_data_property_name_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                     const char* name, int32_t id);
unsigned char dtp_data_name_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, char* out,
                                  int32_t size);
unsigned char dtp_data_name_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, const char* name);

// ---- the memory-only field ----
// One value a record owns while it is in memory: a number, a record, a plain handle, a
// pointer or an object, released with the record and by every set. Copies start empty.

class obc_object_class;

intptr_t dtm_data_memory_only_field_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
char dtm_data_memory_only_field_kind_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// The value when it is non-zero and of that kind, else 0.
intptr_t dtm_data_memory_only_field_get_valid_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                dt_memory_only_field_kind_type kind);
int32_t dtm_data_memory_only_field_long_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
char** dtm_data_memory_only_field_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
DT_DATA_HEADER_TYPE_STRUCT** dtm_data_memory_only_field_data_hndl_get_f(
    DT_DATA_HEADER_TYPE_STRUCT** record);
char* dtm_data_memory_only_field_ptr_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
obc_object_class* dtm_data_memory_only_field_obj_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// Releases the old content, then keeps the value (an address for kinds 2 to 5); 0 for a
// kind outside 0 to 5 or when there was no room to keep it (error posted).
unsigned char dtm_data_memory_only_field_set_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                               intptr_t value,
                                               dt_memory_only_field_kind_type kind);
unsigned char dtm_data_memory_only_field_long_set_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                    int32_t value);
unsigned char dtm_data_memory_only_field_hndl_set_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                    char** value);
unsigned char dtm_data_memory_only_field_data_hndl_set_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                         DT_DATA_HEADER_TYPE_STRUCT** value);
unsigned char dtm_data_memory_only_field_ptr_set_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                   char* value);
unsigned char dtm_data_memory_only_field_obj_set_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                   obc_object_class* value);
void dtm_data_memory_only_field_dispose(DT_DATA_HEADER_TYPE_STRUCT** record);

// Objects belong to the class library, which sits above the store: it installs the
// function that ends an object held in a memory-only field. Not installed: the release
// is logged and the object is left alone.
extern void (*dtm_object_dispose_hook)(obc_object_class* object);

// Clean state for tests: forgets the addresses kept for memory-only fields, the hook and
// the field tables handed over to the type dictionary.
void dt_data_test_reset();
