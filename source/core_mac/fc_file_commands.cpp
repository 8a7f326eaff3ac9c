// The File menu's commands and the open-any-file dispatcher.
#include "fc_file_commands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "amf_animation_file.h"
#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dch_document_hooks.h"
#include "di_dialogs.h"
#include "di_dialogs_internal.h"
#include "dn_dance.h"
#include "dn_hooks.h"
#include "dp_dance_print_dialogs.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "flt_filters.h"
#include "fmd_file_dialogs.h"
#include "gm_graphic_mgr.h"
#include "mdf_model_files.h"
#include "mn_menus.h"
#include "o3d_object_draw.h"
#include "pf_preferences.h"
#include "pl_libraries.h"
#include "pl_window.h"
#include "pt_print.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "vw_redraw_interrupt.h"
#include "vw_view_window.h"
#include "wc_window_commands.h"
#include "ws_window_save.h"
#include "wsp_document_preview.h"
#include "vwc_view_window.h"
#include "wa_window_arrange.h"

fc_hooks_type fc_hooks;

namespace {

constexpr int16_t kDocumentNotADocument = -2;
constexpr int16_t kOpenMenu = 33;
// The choice of files of the dialog that opens animations, palettes and joint maps.
constexpr int16_t kAnimationsAndPalettesMenu = 37;
constexpr int32_t kJointMapFormat = int32_t(fourcc("OVI "));
// Its title is this command's name (getting figure information from another file).
constexpr int16_t kCommandGetSkeletonInfo = 159;
// The choice of files of the dialog that asks for figures to import, titled with the
// name of the command that adds figures from a file.
constexpr int16_t kImportFiguresMenu = 42;
constexpr int16_t kCommandDancersFromFile = 170;
constexpr int32_t kModelFilterKind = 5;
constexpr int32_t kImportFilterKind = 3;
constexpr int32_t kAnimationImportFilterKind = 4;
constexpr int32_t kModelImportFilterKind = 2;
constexpr int32_t kSelectorImportFile = int32_t(fourcc("IMPF"));
constexpr int32_t kFilterHandled = 0;
const gm_2d_rect_type kDefaultRect = {30, 80, 300, 500};

// An entry of an open dialog's choice of files named by the menu's item (its text
// empty when the menu has no such item); the entry's number.
int16_t menu_item_entry_add(void* map, int16_t menu, int16_t item)
{
    const std::string text =
        pl::menu_exists(menu) && item <= pl::menu_item_count(menu) ? pl::menu_item_text(menu, item) : std::string();
    return fmd_kind_active_menu_map_item_add_f(map, text.c_str());
}

// The close-before-open preference.
enum : int16_t { kCloseAlways = 0, kCloseNever = 1, kCloseAsk = 2 };

uint8_t unsupported(char mode)
{
    return mode > CM_MODE_EXECUTE ? CM_MODE_NOT_SUPPORTED : 0;
}

bool general_preferences_get(PF_PREFERENCES_TYPE* out)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    if (!record || (*record)->size < int32_t(sizeof(PF_PREFERENCES_TYPE))) return false;
    std::memcpy(out, *record, sizeof *out);
    return true;
}

std::string kind_name(int16_t kind)
{
    char name[256] = "";
    vw_view_window_kind_name_get_f(kind, name);
    return name;
}

int32_t window_create(int16_t kind, int32_t document, const gm_2d_rect_type& rect, const std::string& title)
{
    gm_2d_rect_type r = rect;
    return vw_view_window_create_f(kind, document, &r, 0, title.c_str());
}

// The front-most window whose document is a dance; -1 when none.
int32_t front_dance_window()
{
    for (int32_t index = vw_view_window_find_f(-1, -1, -2, 1); index >= 0;
         index = vw_view_window_find_f(-1, -1, index, 1)) {
        const int32_t document = vw_view_window_document_id_get_f(index);
        if (document >= 0 && dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_DANCE) return index;
    }
    return -1;
}

// The file's registered type, else the format its extension names.
void format_of(const FM_FILE_IDENTIFIER_TYPE* file, int32_t* format, int32_t* creator)
{
    *format = 0;
    *creator = 0;
    fm_file_type_and_creator_get_e(file, format, creator);
    char extension[256] = "";
    if (*format == 0 && fme_file_extension_get_f(file->file_name, extension) && extension[0])
        *format = ffr_file_extension_format_get_f(extension[0] == '.' ? extension + 1 : extension);
}

// A shared object is loaded only from the plug-ins folder: anywhere else opening it
// would run code that nobody installed.
bool inside_plugins_folder(const FM_FILE_IDENTIFIER_TYPE* file)
{
    char path[1024];
    if (!fm_file_identifier_path_get_f(file, path, sizeof path)) return false;
    char* real = realpath(path, nullptr);
    char* folder = realpath(pl::plugins_dir().c_str(), nullptr);
    bool inside = false;
    if (real && folder) {
        const size_t n = std::strlen(folder);
        inside = std::strncmp(real, folder, n) == 0 && real[n] == '/';
    }
    std::free(real);
    std::free(folder);
    return inside;
}

void nothing_accepts()
{
    if (!em_error_occurred_f()) em_error_report(FC_ERROR_NOTHING_ACCEPTS, EM_CLASS_DOCUMENT);
}

// A file that is not a document of the program (or is a figure): by its format.
void open_other_file(const FM_FILE_IDENTIFIER_TYPE* file, int32_t format, int32_t creator, uint8_t read_only)
{
    const int16_t errors_before = em_error_count_get_f();
    if (format == int32_t(fourcc("shlb"))) {
        if (!inside_plugins_folder(file)) {
            char name[256] = "";
            fmi_file_identifier_name_get_f(file, name, sizeof name);
            em_error_report_with_string_resource(RSC_TEXT_PLUGIN_OUTSIDE_FOLDER, name);
            return;
        }
        if (!fc_hooks.plugin_file_register || !fc_hooks.plugin_file_register(file)) nothing_accepts();
        return;
    }
    if (format == int32_t(fourcc("DPDF")) || format == int32_t(fourcc("PICS")) ||
        (format == int32_t(fourcc("APPL")) && creator == int32_t(fourcc("DPSA")))) {
        if (!fc_hooks.pics_file_open || !fc_hooks.pics_file_open(file, read_only)) nothing_accepts();
        return;
    }
    if (format == int32_t(fourcc(".scp")) || fme_file_extension_equal_identifier_f(file, "scp")) {
        if (!fc_hooks.script_file_do || !fc_hooks.script_file_do(file)) nothing_accepts();
        return;
    }
    if (flt_filter_kind_file_check_f(file, kImportFilterKind)) {
        FM_FILE_IDENTIFIER_TYPE copy = *file;
        const int32_t count = flt_filter_count_get_f(kImportFilterKind);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t filter_format = flt_filter_format_get_by_index_f(kImportFilterKind, i);
            if (flt_filter_load_and_call_f(kImportFilterKind, filter_format, kSelectorImportFile, &copy, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == kFilterHandled)
                return;
        }
    }
    if (fc_hooks.animation_file_read && fc_hooks.animation_file_read(file) >= 0) return;
    if (em_user_cancelled_f()) return;
    // A file shown as a movie is opened: what the readers tried before it left is dropped.
    if (fc_hooks.movie_file_open && fc_hooks.movie_file_open(file)) {
        em_error_count_set(errors_before);
        return;
    }
    // A model file becomes a new dance, and what the readers tried before it left is
    // dropped as for a movie. Any other file is not run as a script: only the script
    // formats above are.
    if (fc_hooks.model_file_read && fc_hooks.model_file_read(file) >= 0) {
        em_error_count_set(errors_before);
        return;
    }
    nothing_accepts();
}

void open_document(const FM_FILE_IDENTIFIER_TYPE* file, uint8_t read_only)
{
    int32_t format = 0, creator = 0;
    format_of(file, &format, &creator);
    // A skeleton-info file is read by the figures' own commands, not opened here.
    if (format == int32_t(fourcc("OVI "))) return;
    const bool preview_closed = fc_hooks.browser_preview_close && fc_hooks.browser_preview_close(file);
    int32_t id = dc_document_open(file, read_only ? DC_OPEN_READ_ONLY : DC_OPEN_READ_WRITE);
    if (id < 0 && !read_only) {
        em_error_reset();
        id = dc_document_open(file, DC_OPEN_READ_ONLY);
    }
    // A dance whose kind opens no windows of its own gets the new dance's windows.
    if (id >= 0 && dc_document_kind_get_f(id) == DC_DOCUMENT_KIND_DANCE &&
        !dc_document_function_get_f(DC_DOCUMENT_KIND_DANCE, DC_FUNCTION_OPEN_WINDOWS) &&
        vw_view_window_find_f(id, -1, -2, 1) < 0) {
        fc_file_command_dance_windows_create(id);
        dc_document_window_titles_update_f(id);
    }
    if (preview_closed && fc_hooks.browser_preview_reopen) fc_hooks.browser_preview_reopen(file);
}

} // namespace

void apl_application_name_get(char* out)
{
    apl_name_get(out);
}

// ---------------------------------------------------------------------------------
// The dispatcher

namespace {

// A reader's reason may begin by naming the file ("/path/x.fbx could not be read: the
// file is not an FBX file"); the message names the file already, so only what follows
// the reader's own naming is kept.
std::string reason_without_file(const std::string& reason, const char* path, const char* name)
{
    for (const char* named : {path, name}) {
        const size_t length = std::strlen(named);
        if (length == 0 || reason.compare(0, length, named) != 0) continue;
        const size_t colon = reason.find(": ", length);
        if (colon != std::string::npos) return reason.substr(colon + 2);
    }
    return reason;
}

// The log line of the last failed open, and whether it waits for its caller to decide.
std::string last_failure_line;
bool failure_log_held = false;

// The first error a failed open left gets a message that names the file, the format
// its name or contents suggest, and the reason that format's reader gave; the log keeps
// every failed open with it. A cancel is no failure to tell.
void open_failure_tell(const FM_FILE_IDENTIFIER_TYPE* file, int32_t format)
{
    if (!em_error_occurred_f() || em_user_cancelled_f()) return;
    if (format == 0) format = ffr_file_format_get_f(file);
    char format_name[256] = "";
    if (format == 0 || !ffr_file_format_name_get_f(format, format_name, sizeof format_name)) format_name[0] = 0;
    // Without a format to go by, whichever reader was tried last has no reason worth
    // telling: the file is one nothing takes.
    if (!format_name[0]) {
        em_error_reset();
        nothing_accepts();
    }
    char path[1024] = "";
    if (!fm_file_identifier_path_get_f(file, path, sizeof path)) st_str_copy_f(path, file->file_name, sizeof path);
    std::string reason = reason_without_file(em_error_stack[0].message, path, file->file_name);
    if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') reason[0] = char(reason[0] - 'a' + 'A');
    char text[256] = "", told[sizeof em_error_stack[0].message] = "";
    if (format_name[0] && st_format_string_get_f(text, RSC_TEXT_OPEN_FAILED, "string,string,string"))
        st_nprintf_f(told, sizeof told, text, file->file_name, format_name, reason.c_str());
    else if (st_format_string_get_f(text, RSC_TEXT_OPEN_FAILED_UNKNOWN_FORMAT, "string,string"))
        st_nprintf_f(told, sizeof told, text, file->file_name, reason.c_str());
    if (told[0]) std::memcpy(em_error_stack[0].message, told, sizeof told);
    last_failure_line = std::string("Could not open ") + path + ": " + em_error_stack[0].message;
    if (!failure_log_held) em_log_printf("%s", last_failure_line.c_str());
}

} // namespace

bool fc_open_e(const FM_FILE_IDENTIFIER_TYPE* given, uint8_t read_only)
{
    if (!given || !fm_file_exists_f(given)) return em_error_occurred_f();
    const bool pending_before = em_error_occurred_f();
    FM_FILE_IDENTIFIER_TYPE file = *given;
    int32_t format = 0, creator = 0;
    format_of(&file, &format, &creator);
    if (format == int32_t(fourcc("trak"))) {
        // An audio CD track becomes the front dance's soundtrack.
        cm_command_do_typed_f(154, cm_parameter_file(&file), -1, CM_MODE_EXECUTE);
        return em_error_occurred_f();
    }
    if (fm_file_identifier_file_kind_retrieve_e(&file)) return true;
    const int16_t document_kind = dc_file_document_kind_get_f(&file);
    if (document_kind == kDocumentNotADocument || document_kind == DC_DOCUMENT_KIND_SKELETON) {
        // The probe's failure to read a header only means "not a document".
        em_error_reset();
        open_other_file(&file, format, creator, read_only);
    } else {
        open_document(&file, read_only);
    }
    if (!pending_before) open_failure_tell(&file, format);
    return em_error_occurred_f();
}

// ---------------------------------------------------------------------------------
// New documents and their windows

namespace {

enum class close_choice { go_on, close, stop };

// What becomes of the open dances before a new dance or stance palette comes, by the
// preference (or the user's answer when it says to ask).
close_choice close_open_dances_choice()
{
    const int32_t front = front_dance_window();
    if (front < 0) return close_choice::go_on;
    PF_PREFERENCES_TYPE preferences;
    int16_t choice = kCloseAsk;
    if (general_preferences_get(&preferences)) choice = preferences.close_animations_on_open_and_create;
    if (choice == kCloseNever) return close_choice::go_on;
    if (choice == kCloseAlways) return close_choice::close;
    char name[256] = "";
    dc_document_name_get(vw_view_window_document_id_get_f(front), name);
    switch (di_close_before_open_dialog_do_f(name)) {
    case 1: return close_choice::close;
    case 2: return close_choice::stop;
    default: return close_choice::go_on;
    }
}

// The used document slots of a kind, in slot order.
std::vector<int32_t> documents_of_kind(int16_t kind)
{
    std::vector<int32_t> ids;
    for (int32_t id = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, kind); id >= 0; id = dc_document_find_f(id, kind))
        ids.push_back(id);
    return ids;
}

bool listed(const std::vector<int32_t>& ids, int32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Whether opening the file makes a new dance or stance palette: a dance or palette
// document not open yet, or a file an animation or model import takes by its format.
bool file_makes_dance_or_palette(const FM_FILE_IDENTIFIER_TYPE* file, int16_t document_kind)
{
    if (document_kind == DC_DOCUMENT_KIND_DANCE || document_kind == DC_DOCUMENT_KIND_STANCE_PALETTE) {
        FM_FILE_IDENTIFIER_TYPE copy = *file;
        return dc_document_find_by_file_idenitier_f(&copy) < 0;
    }
    if (document_kind != kDocumentNotADocument && document_kind != DC_DOCUMENT_KIND_SKELETON) return false;
    return flt_filter_kind_file_check_f(file, kAnimationImportFilterKind) ||
           flt_filter_kind_file_check_f(file, kModelImportFilterKind);
}

} // namespace

bool fc_close_open_dances_f(int16_t)
{
    switch (close_open_dances_choice()) {
    case close_choice::stop: return false;
    case close_choice::close:
        // A cancelled save question leaves that dance open; the new one still comes.
        dc_document_close_all_f(DC_DOCUMENT_KIND_DANCE, 0);
        return true;
    default: return true;
    }
}

bool fc_open_closing_dances_f(const FM_FILE_IDENTIFIER_TYPE* file, uint8_t read_only)
{
    // Looking at the file's header is no attempt to open it: what the look posts goes.
    const int16_t errors = em_error_count_get_f();
    const int16_t kind = dc_file_document_kind_get_f(file);
    em_error_count_set(errors);
    if (!file_makes_dance_or_palette(file, kind)) {
        fc_open_e(file, read_only);
        return true;
    }
    const close_choice choice = close_open_dances_choice();
    if (choice == close_choice::stop) return false;
    // The dances are closed only once the new document is there: a file that cannot be
    // read costs the user none of the dances already open.
    const std::vector<int32_t> dances = documents_of_kind(DC_DOCUMENT_KIND_DANCE);
    const std::vector<int32_t> palettes = documents_of_kind(DC_DOCUMENT_KIND_STANCE_PALETTE);
    fc_open_e(file, read_only);
    if (choice != close_choice::close) return true;
    bool made = false;
    for (int32_t id : documents_of_kind(DC_DOCUMENT_KIND_DANCE)) made = made || !listed(dances, id);
    for (int32_t id : documents_of_kind(DC_DOCUMENT_KIND_STANCE_PALETTE)) made = made || !listed(palettes, id);
    if (!made) return true;
    // Each closes as Close does, with its save question; the first the user cancels
    // keeps that dance and the ones after it open.
    for (int32_t id : dances)
        if (dc_document_hndl_get_f(id) && vw_view_window_find_f(id, -1, -2, 0) >= 0 && !dc_document_close_f(id, 0))
            break;
    cm_commands_enable_handle();
    return true;
}

void fc_file_command_windows_create(int32_t document, bool stage, bool time_line, bool figure_editor, bool stance)
{
    int32_t t = -1, s = -1, f = -1, a = -1;
    if (time_line) t = window_create(FC_WINDOW_KIND_TIME_LINE, document, kDefaultRect, kind_name(4));
    if (stance) s = window_create(FC_WINDOW_KIND_STANCE, document, kDefaultRect, kind_name(5));
    // A figure editor opens on the first dancer: an editor without a dancer shows nothing.
    if (figure_editor && dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_DANCE &&
        dn_dancer_count_get_f(document) > 0 && fc_hooks.dance_first_body_enter)
        f = fc_hooks.dance_first_body_enter(document);
    if (stage) a = window_create(FC_WINDOW_KIND_STAGE, document, kDefaultRect, kind_name(2));
    gm_2d_rect_type area;
    wa_window_arrange_background_layer_rect_get(&area);
    wa_windows_arrange(a, t, f, s, &area);
    if (t >= 0) vw_view_window_show(t);
    if (f >= 0) vw_view_window_show(f);
    if (s >= 0) vw_view_window_select(s);
    if (a >= 0) vw_view_window_select(a);
    wa_windows_arrange(a, t, f, s, &area);
}

void fc_file_command_dance_windows_create(int32_t document)
{
    PF_PREFERENCES_TYPE p;
    if (!general_preferences_get(&p)) {
        fc_file_command_windows_create(document, true, true, false, false);
        return;
    }
    const bool stage = p.stage || (!p.timeline && !p.edit_body);
    fc_file_command_windows_create(document, stage, p.timeline != 0, p.edit_body != 0, false);
}

// ---------------------------------------------------------------------------------
// Commands

namespace {

// A new dance's windows by the preferences, then everything selected with drawing off in
// the first window.
void windows_create_and_select_all(int32_t id)
{
    fc_file_command_dance_windows_create(id);
    dc_document_window_titles_update_f(id);
    const int32_t first = vw_view_window_find_f(id, -1, -2, 0);
    if (first >= 0) {
        const uint8_t drawing = vw_view_window_draw_set_f(first, 0);
        cm_command_do_f(FC_COMMAND_SELECT_ALL, 0, first, CM_MODE_EXECUTE);
        vw_view_window_draw_set_f(first, drawing);
    }
}

} // namespace

uint8_t fc_command_function_new(int16_t, intptr_t, int32_t, char mode)
{
    if (mode != CM_MODE_EXECUTE) return mode == CM_MODE_ENABLE ? 1 : unsupported(mode);
    if (!fc_close_open_dances_f(FC_COMMAND_NEW)) return 0;
    int32_t id = DC_DOCUMENT_NONE;
    {
        // The template dance is optional: whatever goes wrong reading it is dropped.
        const int16_t errors = em_error_count_get_f();
        char app[1024] = "", folder[256] = "", name[256] = "";
        FM_FILE_IDENTIFIER_TYPE application, tmpl;
        en_application_file_identifier_get(&application);
        st_string_get_f(folder, RSC_TEXT_TEMPLATES_FOLDER);
        st_string_get_f(name, RSC_TEXT_TEMPLATE_DANCE);
        if (folder[0] && name[0] && fm_file_identifier_path_get_f(&application, app, sizeof app)) {
            std::string path = app;
            path = path.substr(0, path.rfind('/') + 1) + folder + "/" + name;
            if (fm_file_identifier_from_path_f(&tmpl, path.c_str()) && fm_file_exists_f(&tmpl))
                id = dc_document_open_without_windows_f(&tmpl, DC_OPEN_READ_ONLY);
        }
        em_error_count_set(errors);
    }
    if (id < 0 && (dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &id) || id < 0)) return 0;
    windows_create_and_select_all(id);
    if (!em_error_occurred_f()) dc_document_changed_clear(id);
    return 1;
}

int32_t fc_file_model_file_read_f(const FM_FILE_IDENTIFIER_TYPE* file, uint8_t flag)
{
    (void)flag;
    if (!file) return DC_DOCUMENT_NONE;
    // The reader's errors vanish when the file is no model; earlier ones come back.
    const int16_t errors = em_error_count_get_f();
    em_error_count_set(0);
    FM_FILE_IDENTIFIER_TYPE copy = *file;
    const int32_t id = mdf_model_file_document_read_f(&copy);
    if (id == DC_DOCUMENT_NONE) {
        em_error_count_set(errors);
        return DC_DOCUMENT_NONE;
    }
    windows_create_and_select_all(id);
    dc_document_default_name_set(id, file->file_name, 1);
    if (em_error_occurred_f()) {
        dc_document_dispose_f(id, 0);
        return DC_DOCUMENT_NONE;
    }
    em_error_count_set(errors);
    return id;
}

void* fc_open_kind_active_menu_map_create_f()
{
    // The dialog's choice of files is menu 33; its entries are made here.
    if (!pl::menu_exists(kOpenMenu)) pl::menu_set(kOpenMenu, "");
    void* map = fmd_kind_active_menu_map_create_f(kOpenMenu, 0);
    if (!map) return nullptr;
    char app[256] = "", format[256] = "", first[256] = "";
    apl_name_get(app);
    auto add = [&](int16_t list_index) {
        char name[256] = "";
        st_indexed_str_get_f(RSC_LIST_OPEN_MENU, list_index, name);
        return fmd_kind_active_menu_map_item_add_f(map, name);
    };
    // The program's own documents, with the program's name in the entry.
    if (st_format_indexed_str_get_f(RSC_LIST_OPEN_MENU, 0, format, "string"))
        st_nprintf_f(first, sizeof first, format, app);
    // The entries come first so that the all-known one is marked before any format is
    // activated: it collects the formats of every other entry, the program's own too.
    const int16_t documents = fmd_kind_active_menu_map_item_add_f(map, first);
    const int16_t dances = add(1), palettes = add(2), palette_menus = add(3);
    fmd_kind_active_menu_map_all_known_item_set_e(map, add(4));
    for (int16_t kind : {1, 2, 3, 13, 14, 15}) fmd_kind_active_menu_map_item_kind_active_set(map, documents, kind);
    for (int16_t kind : {1, 13}) fmd_kind_active_menu_map_item_kind_active_set(map, dances, kind);
    for (int16_t kind : {2, 14}) fmd_kind_active_menu_map_item_kind_active_set(map, palettes, kind);
    fmd_kind_active_menu_map_item_kind_active_set(map, palette_menus, 3);
    int16_t entry = add(5);
    fmd_kind_active_menu_map_item_format_active_set(map, entry, FMD_ANY_FORMAT);
    if (en_quick_time_version > 0) {
        entry = add(6);
        fmd_kind_active_menu_map_item_kind_active_set(map, entry, 12);
        fmd_kind_active_menu_map_item_filters_add(map, entry, 7);
    }
    entry = add(7);
    fmd_kind_active_menu_map_item_kind_active_set(map, entry, 15);
    fmd_kind_active_menu_map_item_format_active_set(map, entry, int32_t(fourcc(".scp")));
    if (flt_filter_count_get_f(5) > 0) {
        entry = add(8);
        fmd_kind_active_menu_map_item_filters_add(map, entry, 5);
    }
    for (int32_t filter_kind : {4, 2, 3}) fmd_kind_active_menu_map_filters_add(map, filter_kind);
    return map;
}

bool fc_animations_and_palettes_file_identifier_get_f(FM_FILE_IDENTIFIER_TYPE* file, uint8_t* read_only)
{
    if (read_only) *read_only = 0;
    if (!file) return false;
    // The dialog's choice of files is menu 37; its texts name the entries made here.
    if (!pl::menu_exists(kAnimationsAndPalettesMenu)) mn_menu_load(kAnimationsAndPalettesMenu);
    void* map = fmd_kind_active_menu_map_create_f(kAnimationsAndPalettesMenu, 0);
    if (!map) return false;
    auto add = [&](int16_t item) { return menu_item_entry_add(map, kAnimationsAndPalettesMenu, item); };
    const int16_t everything = add(1);
    for (int16_t kind : {1, 2, 19}) fmd_kind_active_menu_map_item_kind_active_set(map, everything, kind);
    fmd_kind_active_menu_map_item_format_active_set(map, everything, kJointMapFormat);
    fmd_kind_active_menu_map_item_format_active_set(map, add(2), FMD_ANY_FORMAT);
    fmd_kind_active_menu_map_item_kind_active_set(map, add(4), 1);
    fmd_kind_active_menu_map_item_format_active_set(map, add(5), int32_t(fourcc("STN2")));
    fmd_kind_active_menu_map_item_format_active_set(map, add(6), kJointMapFormat);
    char title[ST_STRING_SIZE] = "";
    cm_command_name_get_f(kCommandGetSkeletonInfo, title);
    const bool chosen = fmd_open_file_name_get_f(file, title, nullptr, kAnimationsAndPalettesMenu, map) != 0;
    dt_data_dispose(static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(map));
    return chosen;
}

bool fc_file_identifier_get_import_figures_f(FM_FILE_IDENTIFIER_TYPE* file, uint8_t* read_only)
{
    if (read_only) *read_only = 0;
    if (!file) return false;
    if (!pl::menu_exists(kImportFiguresMenu)) mn_menu_load(kImportFiguresMenu);
    void* map = fmd_kind_active_menu_map_create_f(kImportFiguresMenu, 0);
    if (!map) return false;
    auto add = [&](int16_t item) { return menu_item_entry_add(map, kImportFiguresMenu, item); };
    // The all-known entry collects the formats of every other entry, so it is marked
    // before any of them is filled.
    const int16_t known = add(1);
    fmd_kind_active_menu_map_all_known_item_set_e(map, known);
    fmd_kind_active_menu_map_item_format_active_set(map, add(2), FMD_ANY_FORMAT);
    fmd_kind_active_menu_map_item_kind_active_set(map, add(4), 1);
    fmd_kind_active_menu_map_item_kind_active_set(map, add(5), 2);
    const int16_t models = add(6);
    if (flt_filter_count_get_f(kModelFilterKind) > 0)
        fmd_kind_active_menu_map_item_filters_add(map, models, kModelFilterKind);
    for (int32_t filter_kind : {kModelImportFilterKind, kAnimationImportFilterKind})
        fmd_kind_active_menu_map_filters_add(map, filter_kind);
    char title[ST_STRING_SIZE] = "";
    cm_command_name_get_f(kCommandDancersFromFile, title);
    const bool chosen = fmd_open_file_name_get_f(file, title, nullptr, kImportFiguresMenu, map) != 0;
    dt_data_dispose(static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(map));
    return chosen;
}

uint8_t fc_command_function_open(int16_t, intptr_t, int32_t, char mode)
{
    if (mode != CM_MODE_EXECUTE) return mode == CM_MODE_ENABLE ? 1 : unsupported(mode);
    void* map = fc_open_kind_active_menu_map_create_f();
    if (!map) return 0;
    FM_FILE_IDENTIFIER_TYPE file;
    fmi_file_identifier_null_set(&file);
    const bool chosen = fmd_open_file_name_get_f(&file, "", nullptr, kOpenMenu, map);
    dt_data_dispose(static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(map));
    if (!chosen) return 1;
    // A new dance or stance palette follows the preference about the dances open.
    return fc_open_closing_dances_f(&file, 0) ? 1 : 0;
}

uint8_t fc_command_function_close(int16_t, intptr_t, int32_t target, char mode)
{
    if (mode != CM_MODE_EXECUTE) return mode == CM_MODE_ENABLE ? 1 : unsupported(mode);
    if (target < 0 || !dc_document_hndl_get_f(target)) return 0;
    dc_document_close_f(target, 0);
    cm_commands_enable_handle();
    return 1;
}

uint8_t fc_command_function_save(int16_t command, intptr_t, int32_t target, char mode)
{
    if (mode == CM_MODE_ENABLE) {
        cm_command_check_set(command, dc_document_changed_get_f(target));
        return 1;
    }
    if (mode != CM_MODE_EXECUTE) return unsupported(mode);
    if (!dc_document_hndl_get_f(target)) return 0;
    dc_document_save_e(target);
    cm_commands_enable_handle();
    return 1;
}

uint8_t fc_command_function_save_as(int16_t, intptr_t, int32_t target, char mode)
{
    if (mode == CM_MODE_ENABLE) return 1;
    if (mode != CM_MODE_EXECUTE) return unsupported(mode);
    if (!dc_document_hndl_get_f(target)) return 0;
    dc_document_save_as_e(target);
    cm_commands_enable_handle();
    return 1;
}

uint8_t fc_command_function_save_all(int16_t, intptr_t, int32_t, char mode)
{
    if (mode == CM_MODE_ENABLE) return dc_document_save_all_f(1);
    if (mode != CM_MODE_EXECUTE) return unsupported(mode);
    dc_document_save_all_f(0);
    cm_commands_enable_handle();
    return 1;
}

uint8_t fc_command_function_about(int16_t, intptr_t, int32_t, char mode)
{
    if (mode != CM_MODE_EXECUTE) return mode == CM_MODE_ENABLE ? 1 : unsupported(mode);
    di_about_dialog();
    return 1;
}

uint8_t fc_command_function_close_all(int16_t, intptr_t, int32_t, char mode)
{
    if (mode == CM_MODE_ENABLE)
        return dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE) >= 0 ||
               dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_STANCE_PALETTE) >= 0 ||
               vw_view_window_find_f(-1, FC_WINDOW_KIND_FLOATING, -2, 1) >= 0;
    if (mode != CM_MODE_EXECUTE) return unsupported(mode);
    uint8_t every = 0, all_but_front = 0, stances = 0, menus = 0, floating = 0;
    if (!di_close_all_dialog_f(&every, &all_but_front, &stances, &menus, &floating)) return 1;
    // The first save question the user cancels stops the rest.
    if (every && !dc_document_close_all_f(DC_DOCUMENT_KIND_DANCE, 0)) return 1;
    if (all_but_front && !dc_document_close_all_except_top_f(DC_DOCUMENT_KIND_DANCE, 0)) return 1;
    if (stances && !dc_document_close_all_f(DC_DOCUMENT_KIND_STANCE_PALETTE, 0)) return 1;
    if (menus && !dc_document_close_all_f(DC_DOCUMENT_KIND_PALETTE_MENU, 0)) return 1;
    if (floating) vw_view_window_close_all_f(FC_WINDOW_KIND_FLOATING, 1);
    cm_commands_enable_handle();
    return 1;
}

uint8_t fc_command_control_panel(int16_t command, intptr_t, int32_t, char mode)
{
    int32_t panel = vw_view_window_find_f(-1, FC_WINDOW_KIND_CONTROL_PANEL, -2, 1);
    if (mode == CM_MODE_ENABLE) {
        cm_command_check_set(command, panel >= 0 && vw_view_window_visable_get_f(panel));
        return 1;
    }
    if (mode != CM_MODE_EXECUTE) return unsupported(mode);
    if (panel < 0) {
        PF_PREFERENCES_TYPE p;
        gm_2d_rect_type rect{0, 0, 0, 0};
        if (general_preferences_get(&p)) rect = p.control_panel_rect;
        panel = window_create(FC_WINDOW_KIND_CONTROL_PANEL, -1, rect, kind_name(FC_WINDOW_KIND_CONTROL_PANEL));
        if (panel < 0) return 0;
    }
    vw_view_window_show(panel);
    return 1;
}

uint8_t fc_command_browser(int16_t command, intptr_t, int32_t, char mode)
{
    int32_t browser = vw_view_window_find_f(-1, FC_WINDOW_KIND_BROWSER, -2, 1);
    if (mode == CM_MODE_ENABLE) {
        cm_command_check_set(command, browser >= 0 && vw_view_window_visable_get_f(browser));
        return 1;
    }
    if (mode != CM_MODE_EXECUTE) return unsupported(mode);
    if (browser < 0) {
        // No placement of an earlier browser is kept yet: the browser opens at the
        // screen's top left corner.
        gm_2d_rect_type screen;
        gm_screen_rect_get(&screen);
        const gm_2d_rect_type rect{screen.top, 0, 500, 200};
        char title[256] = "";
        st_string_get_f(title, RSC_TEXT_FILE_BROWSER_TITLE);
        browser = window_create(FC_WINDOW_KIND_BROWSER, -1, rect, title);
        if (browser < 0) return 0;
    }
    vw_view_window_show(browser);
    cm_command_check_set(command, 1);
    return 1;
}

// ---------------------------------------------------------------------------------

namespace {

// Files from the desktop (the command line, a drop, a later start of the program) open as
// File > Open opens them: a new dance follows the preference about the dances open. The
// read-only second try of a file that failed asks nothing again: the answer to the first
// stands, and a file that did not open made no dance to close the others for. The second
// try failing as the first did is the same failure: the log has it once.
std::string launch_writable_failure;

bool launch_file_open(const FM_FILE_IDENTIFIER_TYPE* file, uint8_t read_only)
{
    last_failure_line.clear();
    if (!read_only) {
        fc_open_closing_dances_f(file, read_only);
        const bool failed = em_error_occurred_f();
        launch_writable_failure = failed ? last_failure_line : std::string();
        return failed;
    }
    failure_log_held = true;
    const bool failed = fc_open_e(file, read_only);
    failure_log_held = false;
    if (!last_failure_line.empty() && last_failure_line != launch_writable_failure)
        em_log_printf("%s", last_failure_line.c_str());
    launch_writable_failure.clear();
    return failed;
}

} // namespace

namespace {

// What the dance documents ask of the window registry: long 2D drawings stop when the
// user wants something else; their windows' kinds, names and numbers; a first window for
// a new or reopened dance.
void dance_window_hooks_install()
{
    dn_hooks.redraw_interrupt = vw_view_window_interupt_redraw;
    dn_hooks.print_data_initialize = dp_print_data_initialize_e;
    o3d_object_draw_install();
    dn_hooks.window_kind_name_get = [](int16_t kind, char* out) { vw_view_window_kind_name_get_f(kind, out); };
    dn_hooks.window_number_highest_get = vw_view_window_number_highest_get_f;
    dn_hooks.window_number_get = vw_view_window_number_get_f;
    dn_hooks.front_document_window_kind_get = []() -> int16_t {
        const int32_t front = vw_view_window_find_layer_visable_f(-1, -1, -2, 1, VW_WINDOW_LAYER_DOCUMENT);
        return front < 0 ? int16_t(-1) : vw_view_window_kind_get_f(front);
    };
    // A dance keeps its windows' placements when saved and reopens them where they were.
    ws_window_save_types_register();
    dn_hooks.document_windows_save = ws_window_save_document_windows_save_e;
    dn_hooks.document_windows_open = [](DT_DATA_HEADER_TYPE_STRUCT** array, int32_t document) {
        ws_document_windows_open_f(array, document, nullptr);
    };
    dn_hooks.preview_add = [](int32_t document, const int16_t* kinds, int32_t kind_count, int32_t) {
        wsp_document_preview_add(document, kinds, kind_count);
    };
    wsp_preview_hooks_install();
    dn_hooks.window_create = [](int16_t kind, int32_t document, gm_2d_rect_type* rect, const char* title) {
        const int32_t window = vw_view_window_create_f(kind, document, rect, 0, title);
        if (window >= 0) vw_view_window_show(window);
        return window;
    };
}

// A new dance from an animation file, with its windows by the preferences. A failed
// read leaves its errors pending (a cancel among them stops the open); a dance read with
// an error pending is disposed again.
int32_t animation_file_read(const FM_FILE_IDENTIFIER_TYPE* file)
{
    const int32_t id = amf_animation_file_read_using_filter_f(file, 1, 1);
    if (id == DC_DOCUMENT_NONE) return DC_DOCUMENT_NONE;
    if (!em_error_occurred_f()) fc_file_command_dance_windows_create(id);
    if (em_error_occurred_f()) {
        dc_document_dispose_f(id, 1);
        return DC_DOCUMENT_NONE;
    }
    return id;
}

} // namespace

void fc_file_commands_install()
{
    struct binding {
        const char* name;
        cm_command_function_type function;
    };
    const binding bindings[] = {
        {"fc_command_function_new", fc_command_function_new},
        {"fc_command_function_open", fc_command_function_open},
        {"fc_command_function_close", fc_command_function_close},
        {"fc_command_function_save", fc_command_function_save},
        {"fc_command_function_save_as", fc_command_function_save_as},
        {"fc_command_function_save_all", fc_command_function_save_all},
        {"fc_command_function_about", fc_command_function_about},
        {"fc_command_function_close_all", fc_command_function_close_all},
        {"fc_command_control_panel", fc_command_control_panel},
        {"fc_command_browser", fc_command_browser},
    };
    for (const binding& b : bindings) ct_command_function_install_f(b.name, b.function);
    ct_command_function_install_f("dp_command_function_page_setup", dp_command_function_page_setup);
    in_hooks.file_open = launch_file_open;
    in_hooks.terminate = di_quit_without_questions;
    di_dialogs_install();
    dance_window_hooks_install();
    fc_hooks.model_file_read = [](const FM_FILE_IDENTIFIER_TYPE* file) { return fc_file_model_file_read_f(file, 0); };
    fc_hooks.animation_file_read = animation_file_read;
    // The documents name the program's own file by the application's name.
    dch_hooks.application_name_get = apl_application_name_get;
}

void fc_shell_commands_install()
{
    fc_file_commands_install();
    // A plug-in file the user opens from the plug-ins folder registers its formats (or is
    // listed as one that failed to load); the file commands refuse one from elsewhere.
    fc_hooks.plugin_file_register = [](const FM_FILE_IDENTIFIER_TYPE* file) {
        flt_filter_file_register_f(file);
        return true;
    };
    wc_window_commands_install();
    // A clone opens with the placement kept for its window, moved down and right.
    wc_hooks.window_clone = ws_window_save_clone_f;
}

void fc_test_reset()
{
    fc_hooks = fc_hooks_type{};
}
