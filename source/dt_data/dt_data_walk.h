// Small services on record trees: measuring and laying out a tree for the data
// browser, collecting the records of a kind below a record, ordered records used as
// sparse arrays by id without undo marks (key data set directly, and the repair of
// damaged key arrays), and active arrays that say which kinds of data an operation
// touches.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "gm_2d_types.h"

// ---- tree measures and layout ----

// A record that is not a directory is 1 wide; a directory 1 plus its children's widths,
// or its slot count when that is larger.
int32_t dttr_data_tree_max_width_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// The deepest level below the record, counting from `depth` at the record.
int32_t dttr_data_tree_depth_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t depth);

// Lays a tree out as rectangles, one cell per record: each depth is a column, each leaf
// a row, and a directory shares its row with its first leaf. Subclasses (the data
// browser's drawing and hit-testing) set the six measures and say what to do per node.
class dttr_data_hierarchy_rects_traverse_class {
public:
    virtual ~dttr_data_hierarchy_rects_traverse_class() = default;

    // Called once per record in slot order; the result does not stop the walk.
    virtual unsigned char node_do_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index,
                                    gm_2d_rect_type* rect) = 0;
    // Walks the tree from the record (index 0, depth 0 and a row of 0 to start).
    void data_tree_rects_traverse_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index,
                                    int32_t depth, int32_t* row);

    int32_t row_step = 0;
    int32_t column_step = 0;
    int32_t cell_height = 0;
    int32_t cell_width = 0;
    int32_t rect_top = 0;
    int32_t rect_left = 0;
};

// ---- search ----

constexpr int32_t DT_DATA_KIND_SEARCH_RESULT = int32_t(fourcc("DTSR"));

// A 'DTSR' directory of every record of the kind below the record (the record itself
// included; a found record's subtree is not searched further). With `as_references` it
// holds a counted reference to each; otherwise (element kind 1) a plain list that
// disposing releases alone. Null when an error is pending at the end.
DT_DATA_DIRECTORY_TYPE_STRUCT** dts_data_search_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                  int32_t kind, unsigned char as_references);
bool dts_data_search_recursive_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind,
                                 DT_DATA_DIRECTORY_TYPE_STRUCT** result,
                                 unsigned char as_references);

// ---- sparse data: ordered records used by id alone ----

// The stamp that commits every deletion of any command.
constexpr int32_t SDT_COMMIT_ALL_STAMP = 268435455;

// A copy of the fixed part and of the elements from the first live id at least the
// selection's start up to the first live id at least its end, committed so that only
// live elements of distinct ids are left. Null for other records or on failure.
DT_DATA_HEADER_TYPE_STRUCT** sdt_sparse_data_selection_duplicate_f(
    DT_DATA_HEADER_TYPE_STRUCT** record, DT_SELECTION_TYPE_STRUCT* selection);
// Element order: 0 when either is invalid or deleted or when the ids are equal, 1 when
// the first id is larger, -1 otherwise. This is not an ordering of all elements, so the
// sort below does not hand it to a general sort.
int sdt_sparse_data_sort_compare_function_f(const void* a, const void* b);
// Puts the live elements in id order (equal ids keep their order); every deleted or
// invalid element moves with the live element it follows, those before the first live
// element stay in front.
unsigned char sdt_sparse_data_sort_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// Whether the live ids never decrease, the first being at least 0; true for records
// that are not ordered.
unsigned char sdt_sparse_data_order_valid_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// Adds delta to the id of every live element in the range. The second argument is not
// used.
unsigned char sdt_sparse_data_element_ids_adjust_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                   int32_t unused,
                                                   const DT_SELECTION_TYPE_STRUCT* range,
                                                   int32_t delta);
// Sets the payload of the live element with the id, or opens one in id order for it;
// no undo marks. Returns its index, -1 on failure.
int32_t sdt_sparse_data_element_set_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id,
                                      const void* payload);
// Copies `length` payload bytes of the live element with exactly that id.
unsigned char sdt_sparse_data_element_data_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                 int32_t id, void* out, int32_t length);
// The largest live id below `id`, the smallest above it, the smallest at or above it;
// -1 when there is none.
int32_t sdt_sparse_data_previous_real_element_id_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                       int32_t id);
int32_t sdt_sparse_data_next_real_element_id_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                   int32_t id);
int32_t sdt_sparse_data_equal_or_greater_real_element_id_get_f(
    DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id);
// Repairs a damaged ordered array: live elements with negative ids, out of order, or a
// last id far beyond the rest. True when the array was sound; with `check_only` nothing
// is removed.
unsigned char sdt_sparse_data_wacko_elements_delete_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                      unsigned char check_only);

// ---- active arrays: which kinds of data an operation touches ----

#pragma pack(push, 2)
struct DT_DATA_ACTIVE_TYPE_STRUCT {
    int32_t kind;
    uint8_t active;
    uint8_t unused;
};
#pragma pack(pop)
static_assert(sizeof(DT_DATA_ACTIVE_TYPE_STRUCT) == 6);
typedef DT_DATA_HEADER_TYPE_STRUCT DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT;

// A new empty active array (kind 19), or null.
DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** ac_data_active_create_f();
// A kind that is not listed (or a null array) counts as active.
unsigned char ac_data_active_get_f(DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** array, int32_t kind);
bool ac_data_active_set_e(DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** array, int32_t kind,
                          unsigned char active);
bool ac_data_active_set_all_e(DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** array, unsigned char active);
