// Making records: from the template of a kind, with the children that come with it, or
// from explicit sizes.
#include <climits>

#include "dt_data_internal.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"

namespace {

// A zero-filled block of `size` bytes with a fresh header; null when it could not be had.
DT_DATA_HEADER_TYPE_STRUCT** dt_record_new(int64_t size, int32_t kind, int16_t element_kind,
                                           int32_t fixed_size, int32_t element_size)
{
    // The header fields are written straight into the new block, so a size below the small header
    // is refused before anything is allocated.
    if (size < DT_DATA_SMALL_HEADER_SIZE) {
        dt_parameter_error();
        return nullptr;
    }
    // The size arrives as 64 bits so that an oversized total can be caught here, before the cast
    // to int32_t below would cut it down. The largest size let through is INT32_MAX itself.
    if (size > INT32_MAX) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return nullptr;
    }
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_hndl(mm_handle_create_clear_f(int32_t(size)));
    if (!record) return nullptr;
    dt_data_memory_only_header_initialize(record);
    DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    header->size = int32_t(size);
    header->version = 1;
    // Follows from the total size alone: a block with room for the full header gets the full size,
    // a shorter one the small size. dt_data_create_f overwrites this value afterwards.
    header->data_header_size =
        int16_t(size >= DT_DATA_HEADER_SIZE ? DT_DATA_HEADER_SIZE : DT_DATA_SMALL_HEADER_SIZE);
    header->element_kind = element_kind;
    header->kind = kind;
    header->fixed_size = fixed_size;
    header->element_size = element_size;
    return record;
}

// Step 5 of creation: a child of the template's child kind in every slot.
void dt_slots_fill(DT_DATA_HEADER_TYPE_STRUCT** record, const DTT_DATA_TEMPLATE_TYPE* source)
{
    // Returns no status. If a child can't be made the loop stops with the later slots unfilled,
    // and dt_data_create_f learns of it from the error state.
    for (int32_t i = 0; i < (*record)->element_count; ++i) {
        // The child takes the parent's id and asks for 0 elements, so this step does not repeat
        // inside it. Its own field templates still run, so it arrives with those children in
        // place.
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_create_f(source->child_kind, (*record)->id, 0);
        if (!child) return;
        dt_slot_put(record, dt_element_offset(*record, i), child);
    }
}

// Step 6 of creation: the children the field templates ask for, in order.
void dt_field_children_make(DT_DATA_HEADER_TYPE_STRUCT** record,
                            const DTT_DATA_TEMPLATE_TYPE* source)
{
    for (int16_t j = 0; j < source->field_template_count; ++j) {
        const DTT_FIELD_TEMPLATE_TYPE& field = source->field_templates[j];
        if (field.field_kind != DT_FIELD_KIND_DATA_HNDL) continue;
        // This recurses through dt_data_create_f, so a chain of field templates must not lead back
        // to a kind already being built, or creation would never end.
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_create_f(field.kind, (*record)->id, 0);
        if (!child) return;
        // With fields in the variable part, field j lives in slot j, which exists because the
        // count was set to field_template_count. Otherwise the template gives the offset directly.
        // The test reads the template's element kind, since the record's own is changed further
        // down.
        int64_t offset = source->element_kind == DT_FIELD_KIND_FIELDS_IN_VARIABLE_PART
                             ? dt_element_offset(*record, j)
                             : int64_t(field.offset);
        // A slot that would not lie inside the record would break the tree.
        if (offset < DT_DATA_SMALL_HEADER_SIZE || offset + DT_DATA_SLOT_SIZE > (*record)->size) {
            // The child is not yet in any slot, so disposing of the record would not reach it.
            dt_data_dispose(child);
            dt_parameter_error();
            return;
        }
        dt_slot_put(record, offset, child);
        (*record)->element_kind = DT_ELEMENT_KIND_DATA_HNDL;
    }
}

} // namespace

DT_DATA_HEADER_TYPE_STRUCT** dt_data_create_f(int32_t kind, int32_t id, int32_t count)
{
    const DTT_DATA_TEMPLATE_TYPE* source = dtt_data_template_get_f(kind);
    if (!source) return nullptr;
    // The template decides the count for this layout, and the caller's value is ignored: three
    // field templates give three slots even when 0 was passed.
    if (source->element_kind == DT_FIELD_KIND_FIELDS_IN_VARIABLE_PART)
        count = source->field_template_count;
    if (count < 0) {
        dt_parameter_error();
        return nullptr;
    }
    // Widened before multiplying: 100000 elements of 40000 bytes make 4000000000, which
    // dt_record_new then rejects instead of receiving a wrapped value.
    int64_t size = int64_t(source->fixed_size) + int64_t(count) * source->element_size;
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dt_record_new(size, kind, source->element_kind, source->fixed_size, source->element_size);
    if (!record) return nullptr;
    // Every record made from a template has the full header size, even when its fixed
    // part is only the small header (the joint array).
    (*record)->data_header_size = DT_DATA_HEADER_SIZE;
    (*record)->id = id;
    (*record)->element_count = count;
    // The id and element count must be set before this point, because filling the slots reads both
    // from the record.
    if (source->element_kind == DT_ELEMENT_KIND_DATA_HNDL && dt_has_slots(*record))
        dt_slots_fill(record, source);
    if (!em_error_occurred_f()) dt_field_children_make(record, source);
    // Still unchanged when no field template asked for a child. The layout marker belongs to
    // templates, so the finished record carries the handle kind instead.
    if ((*record)->element_kind == DT_FIELD_KIND_FIELDS_IN_VARIABLE_PART)
        (*record)->element_kind = DT_ELEMENT_KIND_DATA_HNDL;
    // Both child steps return nothing, so this check turns their failures into a null result. The
    // caller gets a complete record or none.
    if (em_error_occurred_f()) {
        dt_data_dispose(record);
        return nullptr;
    }
    return record;
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_create_without_template_f(int32_t kind, int32_t size,
                                                               int32_t element_size,
                                                               int16_t element_kind)
{
    // The whole size counts as the fixed part, so the record starts without elements, and
    // element_size only describes those added later.
    return dt_record_new(size, kind, element_kind, size, element_size);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** dt_data_directory_create_f(int32_t kind)
{
    return dt_data_create_without_template_f(kind, DT_DATA_HEADER_SIZE, DT_DATA_SLOT_SIZE,
                                             DT_ELEMENT_KIND_DATA_HNDL);
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_element_add_without_template_f(
    DT_DATA_HEADER_TYPE_STRUCT** parent, int32_t index, int32_t kind, int32_t size,
    int32_t element_size, int16_t element_kind)
{
    DT_DATA_HEADER_TYPE_STRUCT** child =
        dt_data_create_without_template_f(kind, size, element_size, element_kind);
    if (!child) return nullptr;
    // A nonzero result means the parent did not take the child, which still belongs to this
    // function and must be disposed of here.
    if (dt_data_element_hndl_insert_e(parent, child, index)) {
        dt_data_dispose(child);
        return nullptr;
    }
    return child;
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_element_add_if_not_found_f(
    DT_DATA_HEADER_TYPE_STRUCT** parent, int32_t kind)
{
    // Looking first keeps an existing child of this kind from being joined by a second one. A null
    // result from the whole function therefore means that creating or inserting failed, not that
    // the child was absent.
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_field_hndl_get_f(parent, kind);
    if (child) return child;
    child = dt_data_create_f(kind, 0, 0);
    if (!child) return nullptr;
    if (dt_data_element_hndl_insert_e(parent, child, -1)) {
        dt_data_dispose(child);
        return nullptr;
    }
    return child;
}
