// Palette menus over the palette-menu documents: the menus, their command function, adding
// and opening listed files, the folder menus and the new-palette-menu command.
#include "pm_palette_menu.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dc_resume.h"
#include "di_dialogs.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "fc_file_commands.h"
#include "mn_menus.h"
#include "pmd_palette_menu_dialog.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "ut_events.h"
#include "vr_version.h"

namespace {

// Shows palette-menu documents as menus or submenus and turns a chosen item back into opening a
// listed file. Document and menu are tied only by the menu id stored in the record, and commands
// find their document by searching for that id. A menu must be created before it is built, because
// the build does nothing while the id is 0. Folder menus share the same records and build, but
// take their list from a directory and nest by recursion: the build attaches a submenu for each
// listed folder it can find, which runs the directory build again.
constexpr uint32_t kCreatorProgram = fourcc("PLVT");
constexpr int16_t kNewTitleIconSystem = 0x1000;
constexpr int16_t kTitleIconBase = 400;
constexpr const char* kDocumentationFolder = "Documentation";

// The casts to one generic pointer type switch off signature checking, so a changed document
// function must still match what its caller passes. The row with -1 ends the table.
const FN_TABLE_RECORD_TYPE pm_palette_menu_document_function_table[] = {
    {DC_FUNCTION_CREATE, reinterpret_cast<fn_function_ptr_type>(&pm_palette_menu_document_create)},
    {DC_FUNCTION_OPEN, reinterpret_cast<fn_function_ptr_type>(&pm_palette_menu_document_open)},
    {DC_FUNCTION_SAVE, reinterpret_cast<fn_function_ptr_type>(&dc_data_document_function_save_e)},
    {DC_FUNCTION_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&pm_palette_menu_document_dispose)},
    {DC_FUNCTION_OPEN_WINDOWS, reinterpret_cast<fn_function_ptr_type>(&pm_palette_menu_function_windows_open_f)},
    {-1, nullptr},
};

// Walks the palette-menu documents: start with DC_DOCUMENT_FIND_FROM_START, pass each result back
// in, and stop at a negative id.
int32_t next_palette_menu(int32_t after)
{
    return dc_document_find_f(after, DC_DOCUMENT_KIND_PALETTE_MENU);
}

bool is_folder_menu(int32_t document)
{
    return pm_palette_menu_document_kind_get_f(document) == PM_KIND_FOLDER;
}

void path_name_get(DT_DATA_HEADER_TYPE_STRUCT** path, char* out, int16_t size)
{
    // Terminated first, so the caller has an empty name even if nothing is written below.
    out[0] = 0;
    fp_file_path_file_name_get(reinterpret_cast<fp_file_path_hndl>(path), out, size);
}

// The file a listed path names now, relinking it quietly; false when it cannot be found
// without asking.
bool path_file_get(DT_DATA_HEADER_TYPE_STRUCT** path, FM_FILE_IDENTIFIER_TYPE* file)
{
    auto handle = reinterpret_cast<fp_file_path_hndl>(path);
    fmi_file_identifier_null_set(file);
    // Looking for a file may report errors. The count is put back afterwards, so a missing file
    // does not look like a failure to callers that test the error flag, while errors from before
    // stay pending.
    const int16_t errors = em_error_count_get_f();
    // The identifier is filled only after the path was found; otherwise the caller's file keeps
    // the null value set above.
    const bool found = fp_file_path_update_e(handle) == FP_FOUND && !fp_file_identifier_set_e(handle, file);
    em_error_count_set(errors);
    return found;
}

// Registers the function of a folder menu's submenu: the menu of a folder listed in a
// folder menu, filled by a folder-menu build of its own.
void submenu_attach(int16_t menu, int16_t item, const FM_FILE_IDENTIFIER_TYPE* folder_file)
{
    // Each early return leaves the parent item as a plain item without a submenu. The whole folder
    // tree is walked while the menu is built, not when a submenu is opened.
    char name[256] = "";
    fmi_file_identifier_name_get_f(folder_file, name, sizeof name);
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    if (!dir_file_to_directory_identifier_f(folder_file, &folder)) return;
    const int16_t submenu = mn_menu_create(name);
    if (submenu == 0) return;
    if (pm_palette_menu_directory_directory_menu_build_f(&folder, submenu, folder_file) == DC_DOCUMENT_NONE) {
        // No document took the submenu over, so it has to be disposed here.
        mn_menu_dispose(submenu);
        return;
    }
    // Submenus go in at -1, where menus meant for the bar go in at 0. The submenu is inserted
    // before the item refers to it.
    mn_menu_insert(submenu, -1);
    mn_item_submenu_set(menu, item, submenu);
}

uint8_t new_palette_menu_command(int16_t, intptr_t, int32_t, char mode)
{
    // Enabling answers 1 in every case, as a new palette menu needs no open document. Modes other
    // than enable and execute are refused.
    if (mode != CM_MODE_EXECUTE) return mode == CM_MODE_ENABLE ? 1 : CM_MODE_NOT_SUPPORTED;
    int32_t document = DC_DOCUMENT_NONE;
    if (dc_document_create_e(DC_DOCUMENT_KIND_PALETTE_MENU, &document) || document < 0) return 1;
    // A nonzero result covers a cancel as well as an error, so a document that was not completed
    // does not stay open.
    if (pm_palette_menu_document_kind_dialog_do(document)) dc_document_dispose(document);
    return 1;
}

} // namespace

int32_t pm_palette_menu_document_id_get_f(int16_t menu)
{
    // Documents without a menu hold id 0, so a search for menu 0 must match none of them; hence
    // the test inside the loop.
    for (int32_t id = next_palette_menu(DC_DOCUMENT_FIND_FROM_START); id >= 0; id = next_palette_menu(id))
        if (menu != 0 && pm_palette_menu_menu_id_get_f(id) == menu) return id;
    return DC_DOCUMENT_NONE;
}

uint8_t pm_palette_menu_menu_create_e(int32_t document, const char* title)
{
    char name[256] = "";
    if (title) std::snprintf(name, sizeof name, "%s", title);
    else dc_document_name_get(document, name);
    const int16_t menu = mn_menu_create(name);
    if (menu == 0) return 1;
    // The kind also selects resources: it is turned into a file kind for the title icon and added
    // to the string list number for the items.
    const int16_t kind = pm_palette_menu_document_kind_get_f(document);
    const bool folder = kind == PM_KIND_FOLDER;
    if (!folder) {
        const int16_t file_kind = dc_document_kind_file_kind_get_f(kind);
        // Newer systems find the icon by creator and file format, older ones by number: file kind
        // 3 would give icon 403.
        if (en_mac_system_version >= kNewTitleIconSystem)
            mn_menu_title_format_icon_set(menu, int32_t(kCreatorProgram), fm_file_kind_format_get_f(file_kind));
        else
            mn_menu_title_icon_set(menu, int16_t(kTitleIconBase + file_kind));
    }
    // From here on the menu can be found from the document and the document from the menu.
    pm_palette_menu_menu_id_set(document, menu);
    // A folder menu's build cuts every item before its files, so it gets none here.
    if (!folder) {
        // Appends Add, Remove and Close in the order of PM_ITEM_ADD to PM_ITEM_CLOSE. The string
        // lists must keep that order, since commands are told apart by item number alone.
        for (int16_t index = 0; index < 3; ++index) {
            char text[256] = "";
            st_indexed_str_get_f(int16_t(RSC_LIST_PALETTE_MENU_ITEMS + kind), index, text);
            mn_item_append(menu, text);
        }
        mn_menu_insert(menu, 0);
        mn_menu_bar_draw();
    }
    // Remove starts disabled because no file items exist yet; the build enables it once the list
    // has entries.
    mn_item_enable_set(menu, PM_ITEM_REMOVE, 0);
    mn_item_enable_set(menu, PM_ITEM_CLOSE, 1);
    cm_menu_command_function_set(menu, &pm_palette_menu_command_function_f);
    // This is the global error flag, so an error pending from before the call also gives a nonzero
    // result, although the menu was made and its id stored.
    return em_error_occurred_f();
}

void pm_palette_menu_menu_build(int32_t document, const char*)
{
    // Cuts the old file items off and appends the list afresh, so it can follow a change to the
    // list without tracking what changed.
    const int16_t menu = pm_palette_menu_menu_id_get_f(document);
    if (menu == 0) return;
    const bool folder = is_folder_menu(document);
    const int32_t count = pm_palette_menu_file_count_get_f(document);
    if (folder) {
        // Example of a first build onto a menu with 6 items: first is 7, the cut keeps 6, the
        // separator becomes item 7 and the first file item 8, which is stored below. In a menu of
        // its own first is 1, so nothing is kept and no separator is added.
        const int16_t first = pm_palette_menu_first_item_get_f(document);
        mn_menu_chop_cross_platform(menu, int16_t(first - 1));
        if (first > 1) mn_item_separator_append(menu);
    } else {
        // Keeps items 1 to 3, so the divider and the files from the last build go.
        mn_menu_chop_cross_platform(menu, PM_ITEM_CLOSE);
        char name[256] = "", format[256] = "", text[256] = "";
        dc_document_name_get(document, name);
        if (st_format_string_get_f(format, RSC_TEXT_PALETTE_MENU_CLOSE, "string"))
            std::snprintf(text, sizeof text, format, name);
        mn_item_string_set(menu, PM_ITEM_CLOSE, text);
        // The divider is added only when files follow. It takes item 4, which puts list index 0 at
        // item 5, as PM_ITEM_FIRST_FILE expects.
        if (count > 0) {
            char divider[256] = "";
            st_indexed_str_get_f(RSC_LIST_PALETTE_MENU_ITEMS, 3, divider);
            mn_item_append(menu, divider);
            mn_item_enable_set(menu, PM_ITEM_DIVIDER, 0);
        }
        mn_item_enable_set(menu, PM_ITEM_REMOVE, count > 0);
    }
    for (int32_t index = 0; index < count; ++index) {
        DT_DATA_HEADER_TYPE_STRUCT** path = pm_palette_menu_file_path_get_f(document, index);
        char name[256] = "";
        path_name_get(path, name, sizeof name);
        // Folder menus show names without their extension. Both buffers are 256 bytes, so copying
        // the whole array stays in bounds.
        if (folder) {
            char bare[256] = "";
            fme_file_extension_remove(name, bare, sizeof bare);
            std::memcpy(name, bare, sizeof name);
        }
        mn_item_append(menu, name);
        // The item was just appended, so the item count is its number.
        const int16_t item = mn_menu_item_count_get_f(menu);
        // Folder menus need this number to turn an item back into a list index, because their
        // files start wherever the host menu's items end.
        if (index == 0) pm_palette_menu_first_item_set_f(document, item);
        FM_FILE_IDENTIFIER_TYPE file;
        // A listed file that cannot be found keeps its item and just gets no submenu.
        if (path_file_get(path, &file) && dir_directory_file_identifier_f(&file)) submenu_attach(menu, item, &file);
        // Enabled even if the file was not found just now, so choosing it can still try to open
        // it.
        mn_item_enable_set(menu, item, 1);
    }
    cm_commands_enable_handle();
}

uint8_t pm_palette_menu_command_function_f(int16_t menu, int16_t item, char mode)
{
    if (mode >= 2) return CM_MODE_NOT_SUPPORTED;
    const int32_t document = pm_palette_menu_document_id_get_f(menu);
    // A menu no document claims is answered with 1 and nothing is done.
    if (document < 0) return 1;
    const int16_t kind = pm_palette_menu_document_kind_get_f(document);
    if (mode == CM_MODE_ENABLE) {
        // Mode 0 only asks, so Add is enabled when there is a front document of the menu's kind
        // with a file whose name is not yet listed.
        if (kind != PM_KIND_FOLDER) mn_item_enable_set(menu, PM_ITEM_ADD, pm_palette_menu_pallette_add_f(document, 0));
        return 1;
    }
    int32_t opened = DC_DOCUMENT_NONE;
    if (kind == PM_KIND_FOLDER) {
        const int16_t first = pm_palette_menu_first_item_get_f(document);
        // Items before the first file belong to the menu the folder was appended to, and 0 leaves
        // them unhandled. With first 8, item 7 returns 0 and item 10 opens list index 2.
        if (first <= 0 || item < first) return 0;
        pm_palette_menu_pallette_open_f(document, item - first, 1, 1, 1, &opened);
        return 1;
    }
    switch (item) {
    case PM_ITEM_ADD:
        mn_item_enable_set(menu, PM_ITEM_ADD, pm_palette_menu_pallette_add_f(document, 1));
        break;
    case PM_ITEM_REMOVE:
        pm_palette_menu_pallette_remove_f(document);
        break;
    case PM_ITEM_CLOSE:
        // The document may be gone after this call, so nothing below may use its id.
        dc_document_close_f(document, 1);
        break;
    default:
        // Leaves out the divider, item 4; item 5 becomes list index 0 below.
        if (item < PM_ITEM_FIRST_FILE) break;
        // A dance replaces the open ones unless Shift asks for the insert path.
        if (kind == PM_KIND_DANCES && !ut_shift_key_down_f() && !fc_close_open_dances_f(0)) break;
        pm_palette_menu_pallette_open_f(document, item - PM_ITEM_FIRST_FILE, 1, 1, 1, &opened);
        break;
    }
    return 1;
}

bool pm_palette_menu_pallette_open_f(int32_t document, int32_t index, uint8_t with_windows, uint8_t locate,
                                     uint8_t locate_too, int32_t* opened)
{
    // Set before any return, so the caller never reads an old id. The folder and Shift routes
    // leave it at none.
    if (opened) *opened = DC_DOCUMENT_NONE;
    DT_DATA_HEADER_TYPE_STRUCT** path = pm_palette_menu_file_path_get_f(document, index);
    // Null for an index outside the list and for a document that is not a palette menu.
    if (!path) return false;
    if (is_folder_menu(document)) {
        FM_FILE_IDENTIFIER_TYPE file;
        fmi_file_identifier_null_set(&file);
        fp_file_path_indentifier_get_f(reinterpret_cast<fp_file_path_hndl>(path), &file);
        // The file goes through the general open command, as a folder may hold files of other
        // kinds. The answer is true whatever that command reports.
        fc_open_e(&file, 0);
        return true;
    }
    if (ut_shift_key_down_f()) {
        pm_palette_menu_file_insert_e(reinterpret_cast<fp_file_path_hndl>(path), pm_palette_menu_get_f(document));
        // False even when the file was found, since no document was opened.
        return false;
    }
    int32_t id = DC_DOCUMENT_NONE;
    const int16_t result = dc_document_file_path_open_f(reinterpret_cast<fp_file_path_hndl>(path), 0, with_windows,
                                                        locate, locate_too, &id, pm_palette_menu_get_f(document));
    if (opened) *opened = id;
    // The path may have been relinked to where the file is now.
    if (result == FP_FOUND) dc_document_changed_view_set(document);
    // Only FP_NOT_FOUND gives false, so a caller that needs the document must check the returned
    // id as well.
    return result != FP_NOT_FOUND;
}

bool pm_palette_menu_document_add_f(int32_t document, int32_t other, int16_t mode)
{
    DT_DATA_HEADER_TYPE_STRUCT** menu = pm_palette_menu_get_f(document);
    FM_FILE_IDENTIFIER_TYPE file;
    // A document that has no file yet cannot be listed, because an entry is a path.
    if (!menu || other == DC_DOCUMENT_NONE || !dc_document_file_identifier_get_f(other, &file)) return false;
    char name[256] = "";
    fmi_file_identifier_name_get_f(&file, name, sizeof name);
    const int32_t count = dt_data_element_count_get_f(menu);
    // Stays at the end unless an entry sorts after the new name. With A, C and D listed, B passes
    // A, stops at C and gets place 1. Stopping early relies on the list being in name order.
    int32_t place = count;
    bool found = false, updated = false;
    for (int32_t index = 0; index < count; ++index) {
        DT_DATA_HEADER_TYPE_STRUCT** path = dt_data_element_hndl_get_f(menu, index);
        char listed[256] = "";
        path_name_get(path, listed, sizeof listed);
        const int16_t order = st_str_compare_f(listed, name);
        if (order == 0) {
            found = true;
            // The same file may have moved: the entry follows it.
            if (mode == 1 && !fp_file_path_set_e(reinterpret_cast<fp_file_path_hndl>(path), &file)) updated = true;
        } else if (order > 0) {
            place = index;
            break;
        }
    }
    if (mode == 1) {
        bool inserted = false;
        if (!found) {
            if (fp_file_path_hndl path = fp_file_path_create_f()) {
                auto* record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path);
                // On success the list owns the path record. If setting the path or inserting it
                // fails, the record still belongs to this code and is disposed.
                inserted = !fp_file_path_set_e(path, &file) &&
                           !dt_data_element_hndl_insert_e(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(menu), record,
                                                         place);
                if (!inserted) dt_data_dispose(record);
            }
        }
        // Menu and changed mark are touched only when the list really changed, so asking with mode
        // 0 has no effect on either.
        if (inserted || updated) {
            pm_palette_menu_menu_build(document, nullptr);
            dc_document_changed_view_set(document);
        }
    }
    // Tells whether the name was new, not whether an insert succeeded; mode 0 depends on this to
    // enable Add.
    return !found;
}

bool pm_palette_menu_pallette_add_f(int32_t document, int16_t mode)
{
    // The menu's kind doubles as the document kind to look for, so the front dance goes into a
    // dance menu and the front stance palette into a palette menu.
    const int32_t front = dc_top_document_find_f(pm_palette_menu_document_kind_get_f(document));
    return front != DC_DOCUMENT_NONE && pm_palette_menu_document_add_f(document, front, mode);
}

bool pm_palette_menu_auto_add_f(int32_t document)
{
    const int16_t kind = dc_document_kind_get_f(document);
    if (kind != DC_DOCUMENT_KIND_DANCE && kind != DC_DOCUMENT_KIND_STANCE_PALETTE) return false;
    for (int32_t menu = next_palette_menu(DC_DOCUMENT_FIND_FROM_START); menu >= 0; menu = next_palette_menu(menu)) {
        if (menu == document) continue;
        // The first menu that matches takes the document and ends the search, so later auto-add
        // menus of that kind do not get it.
        if (pm_palette_menu_document_kind_get_f(menu) == kind && pm_palette_menu_auto_add_get_f(menu))
            return pm_palette_menu_document_add_f(menu, document, 1);
    }
    return false;
}

int16_t pm_palette_menu_pallette_remove_f(int32_t document)
{
    // The menu is rebuilt only when the dialog reports a change, since removing entries shifts the
    // list index behind each later item.
    if (pmd_palette_menu_dialog_class::do_f(document)) {
        dc_document_changed_view_set(document);
        pm_palette_menu_menu_build(document, nullptr);
    }
    return 1;
}

bool pm_palette_menu_item_find_f(int16_t kind, const char* name, int32_t* document, int32_t* index)
{
    if (!name) return false;
    for (int32_t menu = next_palette_menu(DC_DOCUMENT_FIND_FROM_START); menu >= 0; menu = next_palette_menu(menu)) {
        if (pm_palette_menu_document_kind_get_f(menu) != kind) continue;
        const int32_t count = pm_palette_menu_file_count_get_f(menu);
        for (int32_t i = 0; i < count; ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** path = pm_palette_menu_file_path_get_f(menu, i);
            FM_FILE_IDENTIFIER_TYPE file;
            char listed[256] = "";
            // The file's present name is compared where it can be found, so a renamed file matches
            // by its new name. Otherwise the name kept in the path is used.
            if (path_file_get(path, &file)) fmi_file_identifier_name_get_f(&file, listed, sizeof listed);
            else path_name_get(path, listed, sizeof listed);
            if (strcasecmp(listed, name) != 0) continue;
            // Both results may be null when not wanted, and neither is written when nothing
            // matches.
            if (document) *document = menu;
            if (index) *index = i;
            return true;
        }
    }
    return false;
}

uint8_t pm_palette_menu_document_kind_dialog_do(int32_t document)
{
    // Starting values for the dialog: stance palettes, without automatic adding.
    uint8_t palettes = 1, dances = 0, auto_add = 0;
    if (di_menu_kind_dialog_f(&palettes, &dances, &auto_add)) {
        pm_palette_menu_document_kind_set(document, palettes ? PM_KIND_STANCE_PALETTES : PM_KIND_DANCES);
        pm_palette_menu_auto_add_set(document, auto_add);
        // The save comes before the menu, because the document needs a file and the menu title is
        // taken from the document's name.
        dc_document_save_e(document);
        FM_FILE_IDENTIFIER_TYPE file;
        // Having no file after the save is treated like a cancel, unless an error is already
        // pending.
        if (dc_document_file_identifier_get_f(document, &file)) {
            if (em_error_occurred_f() || pm_palette_menu_menu_create_e(document, nullptr)) return 1;
            pm_palette_menu_menu_build(document, nullptr);
            return 0;
        }
    }
    // Callers test the error flag, so a cancel must set it too; an error already reported is kept
    // rather than covered.
    if (!em_error_occurred_f()) em_error_report(EM_ERROR_USER_CANCELLED, EM_CLASS_ERROR_MGR);
    return 1;
}

int32_t pm_palette_menu_directory_directory_menu_build_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder, int16_t menu,
                                                         const FM_FILE_IDENTIFIER_TYPE* folder_file)
{
    int32_t document = DC_DOCUMENT_NONE;
    if (dc_document_create_e(DC_DOCUMENT_KIND_PALETTE_MENU, &document) || document < 0) return DC_DOCUMENT_NONE;
    // Holds the directory search between calls. It must be released after the loop, which
    // therefore has no early return.
    int32_t search = 0;
    FM_FILE_IDENTIFIER_TYPE item;
    fmi_file_identifier_null_set(&item);
    while (dir_file_next_get_f(folder, &search, nullptr, &item)) {
        char name[256] = "";
        fmi_file_identifier_name_get_f(&item, name, sizeof name);
        {
            // Asking what an entry is reports nothing the build must stop for.
            em_error_count_guard quiet;
            if (!fm_file_visable_get_f(&item)) continue;
            // Skips folders whose name starts with a dot but keeps such files. The cheap name test
            // comes first and spares most entries the directory lookup.
            if (name[0] == '.' && dir_directory_file_identifier_f(&item)) continue;
            if (dc_file_document_kind_get_f(&item) == DC_DOCUMENT_KIND_PALETTE_MENU) continue;
        }
        // An entry that cannot be added is left out and the rest of the folder is still listed.
        pm_palette_menu_file_add_f(document, &item);
    }
    dir_directory_search_ref_dispose(search);
    // Must be set before the menu is created and built, as both choose their folder behaviour by
    // it.
    pm_palette_menu_document_kind_set(document, PM_KIND_FOLDER);
    const bool new_menu = menu == 0;
    if (!new_menu) {
        pm_palette_menu_menu_id_set(document, menu);
        // The files go after the menu's own items, all of which stay.
        pm_palette_menu_first_item_set_f(document, int16_t(mn_menu_item_count_get_f(menu) + 1));
    } else {
        char title[256] = "";
        if (folder_file) fmi_file_identifier_name_get_f(folder_file, title, sizeof title);
        if (pm_palette_menu_menu_create_e(document, title) == 0) menu = pm_palette_menu_menu_id_get_f(document);
        // A new folder menu is created without items, so its files start at item 1.
        pm_palette_menu_first_item_set_f(document, 1);
    }
    pm_palette_menu_menu_build(document, nullptr);
    // The menu enters the bar only once it is filled, and not at all while an error is pending.
    if (new_menu && menu != 0 && !em_error_occurred_f()) {
        mn_menu_insert(menu, 0);
        mn_menu_bar_draw();
    }
    // Also set on a menu the program already had, which is why the command function has to answer
    // 0 for items that are not files.
    if (menu != 0) cm_menu_command_function_set(menu, &pm_palette_menu_command_function_f);
    return document;
}

int32_t pm_palette_menu_named_directory_menu_append_f(const char* name, int16_t menu)
{
    // Refusing to start with an error pending means that the resets below clear only errors raised
    // in here.
    if (em_error_occurred_f() || !name || !name[0]) return DC_DOCUMENT_NONE;
    FM_FILE_IDENTIFIER_TYPE file;
    // Starts from the program's own file and swaps the name, which gives the entry of that name in
    // the same folder.
    en_application_file_identifier_get(&file);
    if (fmi_file_identifier_name_set_f(&file, name) != 0) {
        em_error_reset();
        return DC_DOCUMENT_NONE;
    }
    // An alias beside the program can stand in for the folder; it is resolved before the tests
    // below look at it.
    if (fm_file_is_alias_get_f(&file)) fm_alias_file_resolve_f(&file);
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    // Only a real folder beside the program: never one of the virtual folders that an
    // unknown program file would name.
    if (em_error_occurred_f() || file.volume_ref_num == 0 || !dir_file_exists_f(&file) ||
        !dir_directory_file_identifier_f(&file) ||
        !dir_file_to_directory_identifier_f(&file, &folder)) {
        em_error_reset();
        return DC_DOCUMENT_NONE;
    }
    const int32_t document = pm_palette_menu_directory_directory_menu_build_f(&folder, menu, &file);
    // Drops errors from the build, so a folder that could not be listed in full does not stop what
    // follows.
    em_error_reset();
    return document;
}

int32_t pm_palette_menu_named_directory_menu_build_f(const char* name)
{
    return pm_palette_menu_named_directory_menu_append_f(name, 0);
}

void pm_palette_menu_folder_menus_build()
{
    // One buffer serves all the names, so each call must be done with its name before the next
    // string is fetched.
    char name[256] = "";
    pm_palette_menu_named_directory_menu_build_f(st_string_get_f(name, RSC_TEXT_EXAMPLES_FOLDER));
    pm_palette_menu_named_directory_menu_append_f(st_string_get_f(name, RSC_TEXT_TUTORIALS_FOLDER), PM_MENU_HELP);
    pm_palette_menu_named_directory_menu_append_f(st_string_get_f(name, RSC_TEXT_SOUNDTRACKS_FOLDER), PM_MENU_SOUND);
    pm_palette_menu_named_directory_menu_build_f(kDocumentationFolder);
}

bool pm_palette_menu_file_insert_e(fp_file_path_hndl path, DT_DATA_HEADER_TYPE_STRUCT**)
{
    if (!path) return false;
    // As in path_file_get, a failed search leaves the error count unchanged.
    const int16_t errors = em_error_count_get_f();
    const bool found = fp_file_path_update_e(path) == FP_FOUND;
    em_error_count_set(errors);
    return found;
}

void pm_palette_menu_document_dispose(int32_t document)
{
    // The menu goes first because its id is kept in the record, which the last call disposes.
    // Folder menus are left in place, and only their data is disposed.
    const int16_t menu = pm_palette_menu_menu_id_get_f(document);
    if (menu != 0 && !is_folder_menu(document)) {
        mn_menu_dispose(menu);
        mn_menu_bar_draw();
        cm_menu_command_function_set(menu, nullptr);
        pm_palette_menu_menu_id_set(document, 0);
    }
    dc_data_document_function_dispose(document);
}

uint8_t pm_palette_menu_function_windows_open_f(int32_t document)
{
    // The record may carry a menu id saved in an earlier run; creating the menu replaces it before
    // the build reads it.
    pm_palette_menu_menu_create_e(document, nullptr);
    pm_palette_menu_menu_build(document, nullptr);
    return 1;
}

void pm_palette_menus_install()
{
    dc_document_kind_functions_set(DC_DOCUMENT_KIND_PALETTE_MENU, pm_palette_menu_document_function_table);
    ct_command_function_install_f("fc_command_function_palette_menu", &new_palette_menu_command);
    // The wrapper drops the result, since the hook returns nothing.
    dc_hooks.palette_menu_auto_add = [](int32_t document) { pm_palette_menu_auto_add_f(document); };
    in_hooks.folder_menus_append = &pm_palette_menu_folder_menus_build;
}
