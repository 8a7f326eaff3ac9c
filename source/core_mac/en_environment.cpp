// The environment: its values, the set-up that runs before anything else, the queries
// the rest of the program asks, the standard folders, the documents opened at launch,
// and the orderly exit.
#include "en_environment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "aeh_apple_events.h"
#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dc_resume.h"
#include "em_error_mgr.h"
#include "gm_graphic_mgr.h"
#include "mm_memory_mgr.h"
#include "pl_files.h"
#include "pl_media.h"
#include "pl_resources.h"
#include "pl_user_folders.h"
#include "pl_window.h"
#include "rm_resources.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "ut_events.h"
#include "vwh_view_window_hooks.h"

int32_t en_quick_time_version = 0;
int32_t en_appearance_version = 0;
uint8_t en_mac_apple_events = 0;
uint8_t en_mac_multi_finder = 0;
uint8_t en_has_color = 1;
uint8_t en_active = 1;
uint8_t en_interaction_with_user_flag = 1;
float en_dialog_item_scale_x = 1.0f;
float en_dialog_item_scale_y = 1.0f;
FM_FILE_IDENTIFIER_TYPE en_application_file_identifier;
FM_FILE_IDENTIFIER_TYPE en_resume_file_identifier;

in_hooks_type in_hooks;
void (*en_exit_hook)() = nullptr;

namespace {

constexpr int16_t kOldestSystem = 0x040F;
constexpr int16_t kScaledDialogsAbove = 0x0FFF;
// The program's own controls take the part of the Appearance controls.
constexpr int32_t kAppearanceVersion = 0x0110;
constexpr int16_t kCursorWatch = 4;
constexpr int16_t kResumeFileKind = 6;
constexpr int16_t kPaletteMenuFileKind = 3;
constexpr int16_t kDocumentKindDance = 0;
constexpr int16_t kDocumentKindPaletteMenu = 2;
constexpr int16_t kCommandNewDance = 1;
constexpr int16_t kCommandFileBrowser = 176;
// Printing documents of a print request: stance palettes print with 78; dances print
// with 9 and are closed again with 3.
constexpr int16_t kCommandPrint = 9, kCommandClose = 3, kCommandPrintStance = 78;
constexpr int16_t kFileKindDance = 1, kFileKindStance = 2, kFileKindDanceOld = 13, kFileKindStanceOld = 14;
constexpr int32_t kErrorFileNotFound = -43;
constexpr int16_t kIconRecentItems = 426;

bool g_exited = false;
int g_exit_status = 0;
bool g_default_files_opened = false;

constexpr uint32_t four(const char (&text)[5]) { return fourcc(text); }

bool application_sibling(const char* name, FM_FILE_IDENTIFIER_TYPE* file)
{
    en_application_file_identifier_get(file);
    return fmi_file_identifier_name_set_f(file, name) == 0;
}

// The index of a standard folder type on this system; -1 when it has none.
int16_t folder_index_of(uint32_t type)
{
    if (type == four("docs")) return DIR_INDEX_DOCUMENTS;
    if (type == four("desk")) return DIR_INDEX_DESKTOP;
    if (type == four("pref")) return DIR_INDEX_PREFERENCES;
    if (type == four("temp")) return DIR_INDEX_TEMPORARY;
    return -1;
}

bool palette_menu_with_file_open()
{
    for (int32_t id = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, kDocumentKindPaletteMenu); id >= 0;
         id = dc_document_find_f(id, kDocumentKindPaletteMenu)) {
        FM_FILE_IDENTIFIER_TYPE file;
        if (dc_document_file_identifier_get_f(id, &file)) return true;
    }
    return false;
}

} // namespace

// Sets the dialog item scales and answers whether the system is new enough to run on.
bool en_system_version_apply(int16_t version)
{
    en_mac_system_version = version;
    if (version <= kOldestSystem) return false;
    if (version > kScaledDialogsAbove) {
        en_dialog_item_scale_x = 1.25f;
        en_dialog_item_scale_y = 1.1f;
    } else {
        en_dialog_item_scale_x = 1.0f;
        en_dialog_item_scale_y = 1.0f;
    }
    return true;
}

void en_enviroment_initialize()
{
    gm_cursor_set(0, 0, 0);
    if (rm_program_resource_files_open_e()) {
        // Without its texts and menus the program cannot show anything sensible.
        std::fprintf(stderr, "tervaly: the program's resources in %s could not be read\n",
                     pl::resource_dir().c_str());
        std::exit(1);
    }
    gm_cursor_set(kCursorWatch, 0, 0);
    // One event with an empty mask lets the desktop bring the program forward.
    pl::workspace_show();
    pl::Event ignored;
    pl::wait_next_event(0, &ignored, 0, nullptr);

    fmi_file_identifier_null_set(&en_application_file_identifier);
    fm_file_identifier_from_path_f(&en_application_file_identifier, pl::program_path().c_str());
    rm_resource_module_english_set(rm_resource_module_current_get_f());
    if (!en_system_version_apply(EN_SYSTEM_VERSION)) {
        em_log_printf("The system is too old for this program");
        std::exit(0);
    }
    en_mac_multi_finder = 1;
    // FFmpeg is linked in, so movies are on; open requests play the part of Apple events.
    en_quick_time_version = pl::media_version();
    em_log_printf("Media: %s", pl::media_library_version().c_str());
    en_mac_apple_events = 1;
    en_appearance_version = kAppearanceVersion;

    en_debug = pl::button() ? 1 : 0;
    en_user_level = 2;
    en_log_file_flag = 0;
    en_active = 1;

    // The resume file lies in the program's own folder of the user's preferences.
    fmi_file_identifier_null_set(&en_resume_file_identifier);
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    char name[256];
    st_string_get_f(name, RSC_TEXT_RESUME_FILE);
    if (dir_directory_find_by_index_f(&folder, DIR_INDEX_PREFERENCES) &&
        dir_directory_child_file_identifier_get_f(&folder, name, &en_resume_file_identifier))
        en_resume_file_identifier.file_kind = kResumeFileKind;
    rf_resume_file_identifier = en_resume_file_identifier;
    gm_cursor_set(0, 0, 0);
}

void en_application_file_identifier_get(FM_FILE_IDENTIFIER_TYPE* out)
{
    *out = en_application_file_identifier;
}

void (*en_active_change_hook)(uint8_t active) = nullptr;

void en_active_set(uint8_t flag)
{
    const bool changed = (en_active != 0) != (flag != 0);
    en_active = flag;
    if (changed && en_active_change_hook) en_active_change_hook(flag);
}

bool en_active_get_f()
{
    // This platform has no system windows in front of the program's own.
    return en_active != 0;
}

uint8_t en_interaction_with_user_flag_get_f() { return en_interaction_with_user_flag; }

void en_interaction_with_user_flag_set(uint8_t flag) { en_interaction_with_user_flag = flag; }

bool en_interaction_with_user_allowed_f()
{
    return en_active_get_f() && en_interaction_with_user_flag && aeh_apple_event_interation_allowed_f();
}

bool en_directory_find_f(DIR_DIRECTORY_IDENTIFIER_TYPE* folder, uint32_t type)
{
    int16_t index = folder_index_of(type);
    return index >= 0 && dir_directory_find_by_index_f(folder, index);
}

bool en_directory_find_or_create_f(DIR_DIRECTORY_IDENTIFIER_TYPE* folder, uint32_t type)
{
    // The folders of this system that have a type are made by the files layer when found.
    return en_directory_find_f(folder, type);
}

bool en_directory_find_file_identifier_f(FM_FILE_IDENTIFIER_TYPE* file, uint32_t type)
{
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    return en_directory_find_f(&folder, type) && dir_directory_to_file_identifier_f(&folder, file);
}

bool en_directory_recent_servers_get_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    return en_directory_find_file_identifier_f(file, four("rsvr"));
}

bool en_directory_recent_documents_get_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    return en_directory_find_file_identifier_f(file, four("rdoc"));
}

bool en_directory_documents_get_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    return en_directory_find_file_identifier_f(file, four("docs"));
}

bool en_directory_favorites_get_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    return en_directory_find_file_identifier_f(file, four("favs"));
}

bool en_directory_desktop_get_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    return en_directory_find_file_identifier_f(file, four("desk"));
}

bool en_icon_resource_build(const FM_FILE_IDENTIFIER_TYPE* file, int16_t id, const char* name)
{
    int16_t errors = em_error_count_get_f();
    int32_t reference = fm_file_open_f(file, 1);
    if (reference < 0) {
        em_error_count_set(errors);
        return true;
    }
    int32_t length = fm_file_length_get_f(reference);
    char** handle = length >= 0 ? mm_handle_create_f(length) : nullptr;
    bool built = false;
    if (handle) {
        mm_handle_lock(handle);
        bool read = fm_file_read_f(reference, *handle, length) == length;
        mm_handle_unlock(handle);
        built = read && !rm_resource_add_e(handle, four("icns"), id, name);
        mm_handle_dispose(handle);
    }
    fm_file_close(reference);
    return built;
}

uint8_t en_command_icon_resources_build_f(int16_t, intptr_t, int32_t, char mode)
{
    if (mode > CM_MODE_EXECUTE) return CM_MODE_NOT_SUPPORTED;
    if (mode == CM_MODE_EXECUTE) {
        FM_FILE_IDENTIFIER_TYPE icons, source;
        char path[1024];
        if (application_sibling("Icons.rsrc", &icons) && application_sibling("RecentItemsIcon.icns", &source) &&
            fm_file_identifier_path_get_f(&icons, path, sizeof path)) {
            int16_t code = 0;
            std::string message;
            int16_t saved = rm_resource_module_current_get_f();
            int16_t reference = pl::res_file_open(path, &code, &message);
            if (reference > 0) {
                en_icon_resource_build(&source, kIconRecentItems, "Recent Items");
                pl::res_file_close(reference);
                rm_resource_module_current_set(saved);
            }
        }
    }
    return 1;
}

bool en_enviroment_default_files_open()
{
    int16_t errors = em_error_count_get_f();
    if (dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, kDocumentKindDance) >= 0) {
        const int16_t skip[] = {kDocumentKindDance};
        rf_resume_file_open_e(&rf_resume_file_identifier, 1, skip);
    } else {
        rf_resume_file_open_e(&rf_resume_file_identifier, 0, nullptr);
    }
    em_error_count_set(errors);

    if (!palette_menu_with_file_open() && in_hooks.file_open) {
        for (int16_t entry : {int16_t(4), int16_t(5)}) {
            char name[256];
            st_indexed_str_get_f(RSC_LIST_DEFAULT_FILES, entry, name);
            FM_FILE_IDENTIFIER_TYPE file;
            if (!name[0] || !application_sibling(name, &file)) continue;
            file.file_kind = kPaletteMenuFileKind;
            in_hooks.file_open(&file, 0);
            em_error_count_set(errors);
        }
    }
    cm_command_do_f(kCommandFileBrowser, 1, -1, CM_MODE_EXECUTE);
    if (dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, kDocumentKindDance) < 0) {
        cm_commands_enable_handle();
        cm_command_execute(kCommandNewDance);
    }
    return em_error_occurred_f();
}

bool en_open_request_handle_e(uint32_t kind, const char* const* files, int32_t count)
{
    bool first = (kind == pl::request_open_application || kind == pl::request_open_documents) &&
                 !g_default_files_opened;
    std::string not_printed;
    if (kind == pl::request_open_documents || kind == pl::request_print_documents) {
        for (int32_t i = 0; i < count; ++i) {
            FM_FILE_IDENTIFIER_TYPE file;
            fmi_file_identifier_null_set(&file);
            if (!fm_file_identifier_from_path_f(&file, files[i])) {
                if (!em_error_occurred_f()) em_error_report(kErrorFileNotFound, EM_CLASS_PLATFORM);
                break;
            }
            if (fm_file_identifier_file_kind_retrieve_e(&file)) break;
            // A document the user has open already is printed as it stands and stays open.
            const bool open_before = dc_document_find_by_file_idenitier_f(&file) != DC_DOCUMENT_NONE;
            if (!in_hooks.file_open) {
                em_log_printf("No reader for documents yet: %s", files[i]);
                continue;
            }
            // Writable first; a file that will not open so is tried read-only.
            if (in_hooks.file_open(&file, 0)) {
                em_error_reset();
                if (in_hooks.file_open(&file, 1)) break;
            }
            if (kind != pl::request_print_documents) continue;
            const bool stance = file.file_kind == kFileKindStance || file.file_kind == kFileKindStanceOld;
            const bool dance = file.file_kind == kFileKindDance || file.file_kind == kFileKindDanceOld;
            if (!stance && !dance) continue;
            // A print command nothing carries out prints nothing: the user hears why, once
            // the request is done (an error pending would fail the next file's open).
            if (!cm_command_do_f(stance ? kCommandPrintStance : kCommandPrint, 0, -1, CM_MODE_EXECUTE))
                not_printed += (not_printed.empty() ? "\"" : ", \"") + std::string(file.file_name) + "\"";
            if (dance && !open_before) cm_command_do_f(kCommandClose, 0, -1, CM_MODE_EXECUTE);
        }
        if (!not_printed.empty()) {
            // The opens are done: with nothing else to tell, the message is not told as
            // part of opening the last file.
            if (!em_error_occurred_f()) em_error_reset();
            em_error_report_with_string("Printing is not available yet, so %s could not be printed.",
                                        not_printed.c_str());
        }
    } else if (kind == pl::request_quit) {
        cm_command_execute(EN_COMMAND_QUIT);
    } else if (kind == pl::request_terminate) {
        if (in_hooks.terminate)
            in_hooks.terminate();
        else
            cm_command_execute(EN_COMMAND_QUIT);
    }
    if (first) {
        g_default_files_opened = true;
        if (!ut_shift_key_down_f()) en_enviroment_default_files_open();
    }
    return em_error_occurred_f();
}

uint8_t fc_command_function_quit(int16_t, intptr_t, int32_t, char mode)
{
    if (mode > CM_MODE_EXECUTE) return CM_MODE_NOT_SUPPORTED;
    if (mode == CM_MODE_ENABLE) return 1;
    ex_exit(1);
    // Back here only when the user cancelled (or a test took the exit).
    return en_exited_f() ? 1 : 0;
}

void ex_exit(uint8_t ask)
{
    if (!dc_cleanup_f(ask) && ask) return;
    if (in_hooks.components_unload) in_hooks.components_unload();
    en_enviroment_exit();
}

void en_enviroment_exit()
{
    ut_full_screen_end();
    ut_menu_bar_restore();
    if (en_exit_hook) {
        g_exited = true;
        en_exit_hook();
        return;
    }
    // Where the workspace stands is where the next run puts it.
    pl::workspace_geometry_save();
    pl::open_requests_stop();
    std::exit(g_exit_status);
}

void en_exit_status_set(int status)
{
    g_exit_status = status;
}

int en_exit_status_get_f()
{
    return g_exit_status;
}

bool en_exited_f() { return g_exited; }

void en_test_reset()
{
    en_mac_system_version = EN_SYSTEM_VERSION;
    en_quick_time_version = 0;
    en_appearance_version = 0;
    en_mac_apple_events = 0;
    aeh_test_reset();
    en_mac_multi_finder = 0;
    en_active = 1;
    en_interaction_with_user_flag = 1;
    en_debug = 0;
    en_dialog_item_scale_x = en_dialog_item_scale_y = 1.0f;
    fmi_file_identifier_null_set(&en_application_file_identifier);
    fmi_file_identifier_null_set(&en_resume_file_identifier);
    in_hooks = in_hooks_type{};
    en_active_change_hook = nullptr;
    en_exit_hook = nullptr;
    g_exited = false;
    g_exit_status = 0;
    g_default_files_opened = false;
}
