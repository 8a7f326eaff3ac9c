// Render settings records: their field tables and accessors.
#include "rst_render_settings.h"

#include <cstring>
#include <iterator>

#include "dc_documents.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"
#include "ifs_indexed_face_set.h"

namespace {

// Closes each field table. The type table below passes on only a pointer to the fields, without a
// count, so a table lacking this entry would have no end.
constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

// The rows follow the fields of RST_RENDER_ATTRIBUTES_TYPE in order and must change together with
// it. The 44-byte header, five single bytes and 20 unused bytes make 69; two-byte packing rounds
// the structure up to 70.
const dtd_field_entry_type RST_RENDER_ATTRIBUTES_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, boolean_dtd_type, "boolean", "textures", nullptr},
    {1, boolean_dtd_type, "boolean", "antialias", nullptr},
    {1, boolean_dtd_type, "boolean", "transparency", nullptr},
    {1, boolean_dtd_type, "boolean", "backface_removal", nullptr},
    {1, char_dtd_type, "rst_shading_type", "shader", nullptr},
    {20, char_dtd_type, "char", "unused", nullptr},
    end_entry,
};

// Stage comes before background, at offsets 44 and 45. The dialog numbers its two items the other
// way round, so the item order is no guide to the record.
const dtd_field_entry_type RST_RENDER_PROPS_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, boolean_dtd_type, "boolean", "stage", nullptr},
    {1, boolean_dtd_type, "boolean", "background", nullptr},
    end_entry,
};

const dtd_field_entry_type RST_RENDER_SETTINGS_NAME_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {RST_NAME_SIZE, char_dtd_type, "st_str_type", "name", nullptr},
    end_entry,
};

const dtd_type_table_entry rst_type_tables[] = {
    {"RST_RENDER_ATTRIBUTES_TYPE", RST_RENDER_ATTRIBUTES_dtd_table},
    {"RST_RENDER_PROPS_TYPE", RST_RENDER_PROPS_dtd_table},
    {"RST_RENDER_SETTINGS_NAME_TYPE", RST_RENDER_SETTINGS_NAME_dtd_table},
};

// A record of one of the three kinds: its fields follow the small header, so a record
// of 84 bytes or more must not claim a full header.
DT_DATA_HEADER_TYPE_STRUCT** small_record_create(int32_t kind, int32_t size)
{
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dt_data_create_without_template_f(kind, size, 0, DT_ELEMENT_KIND_NULL);
    // This matters for the name record, which has 300 bytes; the attributes and properties
    // records, with 70 and 46, are below that limit.
    if (record) (*record)->data_header_size = DT_DATA_SMALL_HEADER_SIZE;
    return record;
}

// Appends the record to the directory; null (and the record gone) on failure.
DT_DATA_HEADER_TYPE_STRUCT** append(rst_render_settings_hndl_type dir, DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record) return nullptr;
    // The current count is the index just past the last element: in a directory of two elements
    // the new record becomes index 2. A nonzero answer means that the insertion failed, and the
    // record is then still ours to dispose.
    if (dt_data_element_hndl_insert_e(dir, record, dt_data_element_count_get_f(dir))) {
        dt_data_dispose(record);
        return nullptr;
    }
    return record;
}

// Null can mean that the record is missing or that an error was posted. The get-or-add functions
// tell these apart by asking em_error_occurred_f again before they create anything.
DT_DATA_HEADER_TYPE_STRUCT** first_of_kind(rst_render_settings_hndl_type dir, int32_t kind)
{
    if (!dir) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** found = dt_data_field_hndl_get_f(dir, kind);
    return em_error_occurred_f() ? nullptr : found;
}

// Dereferences the handle without a test, so the caller must already have checked it for null.
RST_RENDER_ATTRIBUTES_TYPE* attributes_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return reinterpret_cast<RST_RENDER_ATTRIBUTES_TYPE*>(*record);
}

RST_RENDER_PROPS_TYPE* props_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return reinterpret_cast<RST_RENDER_PROPS_TYPE*>(*record);
}

} // namespace

void rst_render_settings_types_register()
{
    dtd_type_tables_register(rst_type_tables, int32_t(std::size(rst_type_tables)));
}

// Does not look for a directory that already has this id, so calling it twice with the same id
// adds two. rst_render_settings_dir_get_or_add_f searches first.
rst_render_settings_hndl_type rst_render_settings_create_and_insert_f(DT_DATA_HEADER_TYPE_STRUCT** dance,
                                                                      int32_t id)
{
    if (!dance) return nullptr;
    rst_render_settings_hndl_type dir = dt_data_directory_create_f(RST_DATA_KIND_SETTINGS);
    if (!dir) return nullptr;
    if (dt_data_element_hndl_insert_e(dance, dir, dt_data_element_count_get_f(dance))) {
        dt_data_dispose(dir);
        return nullptr;
    }
    // Later lookups find the directory by its kind together with this id.
    dt_data_id_set(dir, id);
    return dir;
}

rst_render_settings_hndl_type rst_render_settings_dir_get_or_add_f(int32_t document, int32_t id)
{
    DT_DATA_HEADER_TYPE_STRUCT** root = dt_data_hndl(dc_document_data_hndl_get_f(document));
    if (!root) return nullptr;
    rst_render_settings_hndl_type dir = dt_data_element_hndl_find_f(root, RST_DATA_KIND_SETTINGS, id);
    if (dir) return dir;
    // A lookup that failed is not the same as a missing directory. Without this test an error
    // could lead to a second directory with the same id.
    if (em_error_occurred_f()) return nullptr;
    return rst_render_settings_create_and_insert_f(root, id);
}

// Null when any of the three records can be neither found nor added. Whatever was added before the
// failure stays in the document, and a later call finds it and carries on from there.
rst_render_settings_hndl_type rst_render_settings_dir_get_with_elements_f(int32_t document, int32_t id)
{
    rst_render_settings_hndl_type dir = rst_render_settings_dir_get_or_add_f(document, id);
    if (!dir) return nullptr;
    // The export flag matters only when the record has to be created; an existing record keeps its
    // values.
    if (!rst_render_attributes_get_or_add_f(dir, id == RST_SETTINGS_ID_EXPORT ? 1 : 0)) return nullptr;
    if (!rst_render_props_get_or_add_f(dir)) return nullptr;
    if (!rst_render_name_get_or_add_f(dir)) return nullptr;
    return dir;
}

DT_DATA_HEADER_TYPE_STRUCT** rst_render_attributes_get_f(rst_render_settings_hndl_type dir)
{
    return first_of_kind(dir, RST_DATA_KIND_ATTRIBUTES);
}

DT_DATA_HEADER_TYPE_STRUCT** rst_render_props_get_f(rst_render_settings_hndl_type dir)
{
    return first_of_kind(dir, RST_DATA_KIND_PROPS);
}

DT_DATA_HEADER_TYPE_STRUCT** rst_render_name_get_f(rst_render_settings_hndl_type dir)
{
    return first_of_kind(dir, RST_DATA_KIND_NAME);
}

DT_DATA_HEADER_TYPE_STRUCT** rst_render_attributes_get_or_add_f(rst_render_settings_hndl_type dir,
                                                                uint8_t export_settings)
{
    if (!dir) return nullptr;
    if (DT_DATA_HEADER_TYPE_STRUCT** found = rst_render_attributes_get_f(dir)) return found;
    if (em_error_occurred_f()) return nullptr;
    // A failed creation arrives in append as null and comes back as null, so it needs no test of
    // its own.
    return append(dir, rst_render_attributes_create_f(export_settings));
}

DT_DATA_HEADER_TYPE_STRUCT** rst_render_props_get_or_add_f(rst_render_settings_hndl_type dir)
{
    if (!dir) return nullptr;
    if (DT_DATA_HEADER_TYPE_STRUCT** found = rst_render_props_get_f(dir)) return found;
    if (em_error_occurred_f()) return nullptr;
    return append(dir, rst_render_props_hndl_create_f());
}

DT_DATA_HEADER_TYPE_STRUCT** rst_render_name_get_or_add_f(rst_render_settings_hndl_type dir)
{
    if (!dir) return nullptr;
    if (DT_DATA_HEADER_TYPE_STRUCT** found = rst_render_name_get_f(dir)) return found;
    if (em_error_occurred_f()) return nullptr;
    return append(dir, rst_render_name_create_f());
}

void rst_render_attributes_initialize(DT_DATA_HEADER_TYPE_STRUCT** attributes)
{
    RST_RENDER_ATTRIBUTES_TYPE* a = attributes_of(attributes);
    a->textures = 1;
    a->antialias = 1;
    a->transparency = 1;
    a->backface_removal = 0;
    a->shader = RST_SHADING_PHONG;
    // The spare bytes are part of the stored record, so they are given a known value along with
    // the real fields.
    std::memset(a->unused, 0, sizeof a->unused);
}

void rst_render_attributes_export_initialize(DT_DATA_HEADER_TYPE_STRUCT** attributes)
{
    // Rendered export starts from the same settings as the views.
    rst_render_attributes_initialize(attributes);
}

// Writes only the two switches and leaves the header alone. The handle must not be null.
void rst_render_props_hndl_initialize(DT_DATA_HEADER_TYPE_STRUCT** props)
{
    props_of(props)->stage = 1;
    props_of(props)->background = 1;
}

DT_DATA_HEADER_TYPE_STRUCT** rst_render_attributes_create_f(uint8_t export_settings)
{
    DT_DATA_HEADER_TYPE_STRUCT** record =
        small_record_create(RST_DATA_KIND_ATTRIBUTES, int32_t(sizeof(RST_RENDER_ATTRIBUTES_TYPE)));
    if (!record) return nullptr;
    // Only the value 1 selects the export defaults; any other value, such as 2, takes the ordinary
    // ones. Both currently set the same values.
    if (export_settings == 1) rst_render_attributes_export_initialize(record);
    else rst_render_attributes_initialize(record);
    return record;
}

DT_DATA_HEADER_TYPE_STRUCT** rst_render_props_hndl_create_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** record =
        small_record_create(RST_DATA_KIND_PROPS, int32_t(sizeof(RST_RENDER_PROPS_TYPE)));
    if (record) rst_render_props_hndl_initialize(record);
    return record;
}

// Unlike the other two creators this one sets no field after the header: the name is whatever
// dt_data_create_without_template_f leaves there.
DT_DATA_HEADER_TYPE_STRUCT** rst_render_name_create_f()
{
    return small_record_create(RST_DATA_KIND_NAME, int32_t(sizeof(RST_RENDER_SETTINGS_NAME_TYPE)));
}

// A missing directory is added, but a missing attributes record is not: a directory added here is
// empty, so the answer is false. Calling rst_render_settings_dir_get_with_elements_f beforehand
// makes sure that the record exists. The values are stored as given, with no range check on the
// shader.
bool rst_render_attributes_set_f(DT_DATA_HEADER_TYPE_STRUCT** dance, int32_t document, int32_t id,
                                 uint8_t textures, uint8_t antialias, uint8_t transparency,
                                 uint8_t backface_removal, rst_shading_type shader)
{
    (void)dance;
    DT_DATA_HEADER_TYPE_STRUCT** attributes =
        rst_render_attributes_get_f(rst_render_settings_dir_get_or_add_f(document, id));
    if (!attributes) return false;
    RST_RENDER_ATTRIBUTES_TYPE* a = attributes_of(attributes);
    a->textures = textures;
    a->antialias = antialias;
    a->transparency = transparency;
    a->backface_removal = backface_removal;
    a->shader = shader;
    return true;
}

// Needs an existing properties record in the same way. The order is stage, then background; both
// have the same type, so the compiler does not notice swapped arguments.
bool rst_render_props_hndl_set_f(DT_DATA_HEADER_TYPE_STRUCT** dance, int32_t document, int32_t id,
                                 uint8_t stage, uint8_t background)
{
    (void)dance;
    DT_DATA_HEADER_TYPE_STRUCT** props = rst_render_props_get_f(rst_render_settings_dir_get_or_add_f(document, id));
    if (!props) return false;
    props_of(props)->stage = stage;
    props_of(props)->background = background;
    return true;
}

bool rst_render_settings_dispose_f(rst_render_settings_hndl_type dir)
{
    dt_data_dispose(dir);
    // The result is read from the error state after disposing, not from dt_data_dispose itself.
    return !em_error_occurred_f();
}

void rst_render_install()
{
    rst_render_settings_types_register();
    ifs_skin_hooks_install();
}
