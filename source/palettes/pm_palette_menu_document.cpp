// The palette-menu record: fixed fields read and written little-endian whatever the host,
// the list of file paths, and the document functions that make and read it.
#include "pm_palette_menu_document.h"

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "rsc_resource_ids.h"

namespace {

// Keeps each palette menu as a record behind a handle: fixed fields reached by byte offset, then a
// list of file paths. Accessors look the record up afresh from the document id and go through one
// bounds check, so a wrong document or a short record reads as a default and ignores writes.
// Opening checks the whole record before it is accepted. The table here serves reading without
// menus: disposal frees only the data, and no function opens windows.
const FN_TABLE_RECORD_TYPE pm_palette_menu_reading_function_table[] = {
    {DC_FUNCTION_CREATE, reinterpret_cast<fn_function_ptr_type>(&pm_palette_menu_document_create)},
    {DC_FUNCTION_OPEN, reinterpret_cast<fn_function_ptr_type>(&pm_palette_menu_document_open)},
    {DC_FUNCTION_SAVE, reinterpret_cast<fn_function_ptr_type>(&dc_data_document_function_save_e)},
    {DC_FUNCTION_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&dc_data_document_function_dispose)},
    {-1, nullptr},
};

// The address of a fixed field of `width` bytes; null when the fixed part is too short.
unsigned char* field(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t offset, int32_t width)
{
    if (!record || !*record) return nullptr;
    const int32_t start = (*record)->data_header_size;
    // The field must end inside the fixed part, and the fixed part inside the block. With a header
    // of 32 bytes, offset 4 and width 2, the fixed size must be at least 38.
    if (start <= 0 || start + offset + width > (*record)->fixed_size || (*record)->fixed_size > (*record)->size)
        return nullptr;
    // Points into the block behind the handle, so it must be used before any call that could move
    // or resize the block.
    return reinterpret_cast<unsigned char*>(*record) + start + offset;
}

int16_t short_get(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t offset, int16_t missing)
{
    const unsigned char* bytes = field(record, offset, 2);
    // Low byte first: 01 00 reads as 1 and 00 01 as 256. The step through uint16_t makes FF FF
    // come out as -1.
    return bytes ? int16_t(uint16_t(bytes[0] | (bytes[1] << 8))) : missing;
}

void short_set(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t offset, int16_t value)
{
    if (unsigned char* bytes = field(record, offset, 2)) {
        // Unsigned before splitting, so the shift is well defined for negative values: -2 is
        // stored as FE FF.
        bytes[0] = uint8_t(uint16_t(value) & 0xFF);
        bytes[1] = uint8_t(uint16_t(value) >> 8);
    }
}

bool tree_sound(DT_DATA_HEADER_TYPE_STRUCT** menu)
{
    // The kind and directory tests come first, as counting elements makes sense only for a
    // directory record.
    if (!menu || dt_data_kind_get_f(menu) != PM_DATA_KIND_PALETTE_MENU || !dt_data_is_directory_f(menu)) return false;
    // The older, shorter fixed part is accepted too; a field beyond its end then reads as its
    // default.
    if ((*menu)->fixed_size - (*menu)->data_header_size < PM_FIXED_SIZE_OLD) return false;
    const int32_t count = dt_data_element_count_get_f(menu);
    for (int32_t i = 0; i < count; ++i) {
        // Every element must be a path with its full fixed structure, because later code hands the
        // elements to the path functions unchecked.
        DT_DATA_HEADER_TYPE_STRUCT** path = dt_data_element_hndl_get_f(menu, i);
        if (!path || dt_data_kind_get_f(path) != DT_DATA_KIND_FILE_PATH ||
            (*path)->fixed_size < int32_t(sizeof(FP_FILE_PATH_TYPE)))
            return false;
    }
    return true;
}

} // namespace

DT_DATA_HEADER_TYPE_STRUCT** pm_palette_menu_get_f(int32_t document)
{
    if (dc_document_kind_get_f(document) != DC_DOCUMENT_KIND_PALETTE_MENU) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** menu = dt_data_hndl(dc_document_data_hndl_get_f(document));
    // Data of another kind counts as no record, so callers have just null to handle.
    return menu && dt_data_kind_get_f(menu) == PM_DATA_KIND_PALETTE_MENU ? menu : nullptr;
}

int16_t pm_palette_menu_menu_id_get_f(int32_t document)
{
    // 0 stands for no menu, and a missing record gives the same answer.
    return short_get(pm_palette_menu_get_f(document), PM_FIELD_MENU_ID, 0);
}

void pm_palette_menu_menu_id_set(int32_t document, int16_t menu)
{
    short_set(pm_palette_menu_get_f(document), PM_FIELD_MENU_ID, menu);
}

int16_t pm_palette_menu_document_kind_get_f(int32_t document)
{
    DT_DATA_HEADER_TYPE_STRUCT** menu = pm_palette_menu_get_f(document);
    // The fallback is a document kind rather than the folder kind, so a wrong id is not treated as
    // a folder menu.
    if (!menu) return PM_KIND_STANCE_PALETTES;
    return short_get(menu, PM_FIELD_DOCUMENT_KIND, PM_KIND_STANCE_PALETTES);
}

void pm_palette_menu_document_kind_set(int32_t document, int16_t kind)
{
    short_set(pm_palette_menu_get_f(document), PM_FIELD_DOCUMENT_KIND, kind);
}

uint8_t pm_palette_menu_auto_add_get_f(int32_t document)
{
    const unsigned char* byte = field(pm_palette_menu_get_f(document), PM_FIELD_AUTO_ADD, 1);
    // Any nonzero byte counts as on, though the setter writes only 0 or 1.
    return byte ? uint8_t(*byte != 0) : 0;
}

void pm_palette_menu_auto_add_set(int32_t document, uint8_t on)
{
    if (unsigned char* byte = field(pm_palette_menu_get_f(document), PM_FIELD_AUTO_ADD, 1)) *byte = on ? 1 : 0;
}

int16_t pm_palette_menu_first_item_get_f(int32_t document)
{
    // 0 means not set; the command function of a folder menu then ignores every item.
    return short_get(pm_palette_menu_get_f(document), PM_FIELD_FIRST_ITEM, 0);
}

void pm_palette_menu_first_item_set_f(int32_t document, int16_t item)
{
    short_set(pm_palette_menu_get_f(document), PM_FIELD_FIRST_ITEM, item);
}

bool pm_palette_menu_file_add_f(int32_t document, const FM_FILE_IDENTIFIER_TYPE* file)
{
    DT_DATA_HEADER_TYPE_STRUCT** menu = pm_palette_menu_get_f(document);
    if (!menu || !file) return false;
    fp_file_path_hndl path = fp_file_path_create_f();
    if (!path) return false;
    // Appends at the end without sorting or looking for duplicates, so entries keep the order in
    // which they are added. Until the insert succeeds the path belongs to this function, which
    // disposes it on either failure.
    if (fp_file_path_set_e(path, file) ||
        dt_data_element_hndl_insert_e(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(menu),
                                       reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path),
                                       dt_data_element_count_get_f(menu))) {
        dt_data_dispose(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path));
        return false;
    }
    return true;
}

int32_t pm_palette_menu_file_count_get_f(int32_t document)
{
    DT_DATA_HEADER_TYPE_STRUCT** menu = pm_palette_menu_get_f(document);
    return menu ? dt_data_element_count_get_f(menu) : 0;
}

DT_DATA_HEADER_TYPE_STRUCT** pm_palette_menu_file_path_get_f(int32_t document, int32_t index)
{
    DT_DATA_HEADER_TYPE_STRUCT** menu = pm_palette_menu_get_f(document);
    // Callers may pass an index worked out from a menu item, so both ends are checked here.
    if (!menu || index < 0 || index >= dt_data_element_count_get_f(menu)) return nullptr;
    return dt_data_element_hndl_get_f(menu, index);
}

void pm_palette_menu_document_create(int32_t document)
{
    // With an error pending the document is left without data, and the getters then answer with
    // their defaults.
    if (em_error_occurred_f()) return;
    DT_DATA_HEADER_TYPE_STRUCT** menu = dt_data_create_f(PM_DATA_KIND_PALETTE_MENU, document, 0);
    if (menu) dc_document_data_hndl_set(document, dt_data_mm_hndl(menu));
}

uint8_t pm_palette_menu_document_open(int32_t document, int32_t file_reference)
{
    // A failed read has already left its error, so the damaged-file message is reported only for
    // data that was read but has the wrong shape.
    if (dc_document_data_read_e(document, file_reference) || em_error_occurred_f()) return 1;
    DT_DATA_HEADER_TYPE_STRUCT** menu = dt_data_hndl(dc_document_data_hndl_get_f(document));
    if (!tree_sound(menu)) {
        em_error_report_with_string_resource(RSC_TEXT_PALETTE_MENU_FILE_DAMAGED);
        return 1;
    }
    // A writer that stored the kind big-endian left 1 as the bytes 00 01. Settling it here,
    // once, keeps every reader (and the getter) free of rewriting what it reads; the file
    // is written back in this program's order at the next save.
    if (short_get(menu, PM_FIELD_DOCUMENT_KIND, 0) == 256) short_set(menu, PM_FIELD_DOCUMENT_KIND, PM_KIND_STANCE_PALETTES);
    return 0;
}

void pm_palette_menu_document_reading_install()
{
    // Registers for the same document kind as pm_palette_menus_install, but documents opened
    // through this table get no menu.
    dc_document_kind_functions_set(DC_DOCUMENT_KIND_PALETTE_MENU, pm_palette_menu_reading_function_table);
}
