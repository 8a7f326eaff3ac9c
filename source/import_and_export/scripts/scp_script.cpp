#include "scp_script.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dm_dialog_mgr.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "fc_file_commands.h"
#include "hms_human_skeleton.h"
#include "jtm_joint_maps.h"
#include "jts_joint_selection.h"
#include "ky_key_frame.h"
#include "kye_key_transform.h"
#include "mdf_model_files.h"
#include "mm_memory_mgr.h"
#include "pm_palette_menu.h"
#include "qt_euler.h"
#include "rm_resources.h"
#include "sjm_skeleton_joint_maps.h"
#include "sjr_joint_ranges.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "sn_stance_palette_document.h"
#include "st_strings.h"
#include "stw_status_window.h"
#include "vw_view_window.h"

int32_t scp_error_id = 0;
char scp_error_line[SCP_LINE_MAX + 1] = "";
char scp_error_item[SCP_LINE_MAX + 1] = "";

namespace {

// The error-stack action of a step that opens a file.
constexpr int16_t kActionOpen = 2;
// Dance documents and stance palettes, the kinds a stance comes from.
constexpr int16_t kKindDance = 0;
constexpr int16_t kKindStancePalette = 1;
// A script longer than this shows its progress in the status window.
constexpr int32_t kStatusWindowLength = 400;
// The file format of scripts.
constexpr int32_t kScriptFormat = int32_t(fourcc(".scp"));
// A turn of 360 degrees in the 16-bit angle of turn keys.
constexpr double kTurnUnitsPerDegree = 182.04443;
// The stored type of plug-ins and other shared objects.
constexpr int32_t kTypeSharedLibrary = int32_t(fourcc("shlb"));

// Cut on a character boundary, never inside one.
void text_cut_copy(char* out, const char* text)
{
    st_str_copy_f(out, text ? text : "", SCP_LINE_MAX + 1);
}

// The index of the text in a string list of the English module, ignoring case; -1 when
// it is none of them. The module that was current is current again afterwards.
int16_t english_list_search(int16_t list, const char* text)
{
    const int16_t previous = rm_resource_module_current_get_f();
    if (rm_resource_module_english_get_f() >= 0) rm_resource_module_current_set(rm_resource_module_english_get_f());
    const int16_t index = str_str_list_search_f(list, text);
    rm_resource_module_current_set(previous);
    return index;
}

// The numbered command whose English name is the text, ignoring case; -1 for none.
int16_t english_command_find(const char* text)
{
    const int16_t previous = rm_resource_module_current_get_f();
    if (rm_resource_module_english_get_f() >= 0) rm_resource_module_current_set(rm_resource_module_english_get_f());
    const int16_t command = cm_command_name_id_get_f(text);
    rm_resource_module_current_set(previous);
    return command <= SCP_COMMAND_LAST ? command : -1;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool digits_only(const char* text)
{
    if (!text[0]) return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// A frame item: digits only, counted from 1. Frame 0 would name the frame before the
// first, which the key functions take as the figure's default pose, so it is refused.
bool frame_get(const char* item, int32_t* frame)
{
    int32_t value = 0;
    if (!digits_only(item) || !st_str_to_long_f(&value, item) || value < 1 || value > KY_FRAME_AFTER_ALL)
        return false;
    *frame = value - 1;
    return true;
}

// The whole item as a decimal number, in the C locale: a sign, digits, a point and an
// exponent; anything left over, and a value too large for a double, makes it bad.
bool number_parse(const char* item, double* out)
{
    unsigned char valid = 0;
    const double value = st_str_to_double_f(item, &valid);
    if (!item[0] || !valid) return false;
    const char* start = item[0] == '+' || item[0] == '-' ? item + 1 : item;
    double check = 0;
    const auto [end, error] = std::from_chars(start, start + std::strlen(start), check);
    if (error != std::errc() && error != std::errc::result_out_of_range) return false;
    if (*end != '\0' || end == start) return false;
    // A key, a rate or an angle has to be a finite value: "inf" and "nan" are no numbers
    // of a script.
    if (!std::isfinite(value)) return false;
    *out = value;
    return true;
}

// A shared object, by its extension or its stored type, or a folder (a plug-in may be a
// folder holding one).
bool file_is_code(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (fme_file_extension_equal_identifier_f(file, "so") || fme_file_extension_equal_identifier_f(file, "DLL"))
        return true;
    em_error_count_guard quiet;
    char path[4096] = "";
    if (fm_file_identifier_path_get_f(file, path, sizeof path) && std::filesystem::is_directory(path)) return true;
    int32_t type = 0, creator = 0;
    fm_file_type_and_creator_get_e(file, &type, &creator);
    return type == kTypeSharedLibrary;
}

// A model file may hold several figures, and not every reader picks the one named: the
// line names one figure, so only that one is kept when the file holds it. (An exported
// dance writes one such line per dancer; keeping every figure would add dancers that
// the later lines do not count.)
void only_skeleton_named_keep(DT_DATA_HEADER_TYPE_STRUCT** list, const char* name)
{
    const int32_t count = sk_skeleton_list_skeleton_count_get_f(list);
    int32_t named = -1;
    for (int32_t i = 0; i < count && named < 0; ++i) {
        char skeleton_name[256] = "";
        sk_skeleton_name_get(sk_skeleton_list_skeleton_get_f(list, i), skeleton_name);
        if (std::strcmp(skeleton_name, name) == 0) named = i;
    }
    if (named < 0) return;
    for (int32_t i = count - 1; i >= 0; --i)
        if (i != named) dt_data_element_data_hndl_delete(list, sk_skeleton_list_skeleton_get_f(list, i));
}

int32_t front_dance_get()
{
    return dc_top_document_find_f(kKindDance);
}

// Runs a numbered command as the user's menu choice would, keeping the status window
// out of the way.
void command_run(int16_t command)
{
    stw_status_command_execute_e(command);
}

int32_t joint_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, const char* line, int32_t index, int16_t* joint)
{
    char name[SCP_LINE_MAX + 1];
    scp_item_get(line, index, name);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    *joint = skeleton && name[0] ? skj_joint_id_get_by_internal_name_f(skeleton, name) : int16_t(-1);
    if (*joint < 0) {
        scp_script_error_report_item(name);
        return SCP_ERROR_NO_JOINT;
    }
    return SCP_ERROR_NONE;
}

int32_t joint_orientation_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int16_t joint, QUATERNION* q,
                              int32_t stamp)
{
    drf_dancer_frame_joint_orientation_set_e(dancer, float(frame), joint, q, stamp);
    return SCP_ERROR_NONE;
}

bool element_live_header_get(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index, DT_ELEMENT_HEADER_TYPE_STRUCT* header)
{
    const char* element = dt_data_element_index_ptr_get_f(array, index);
    if (!element) return false;
    std::memcpy(header, element, sizeof *header);
    return header->deleted_stamp == 0 && header->id != -1;
}

// The stance at a stance item of a dance: its first dancer's body-angle keys are its
// stances, in frame order, named by the stance names that dancer carries. By name
// ignoring case, else by number (0 the first); null when there is none.
SJV_JOINTS_VALUES_TYPE_STRUCT** dance_stance_pose_get(int32_t document, const char* stance)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_count_get_f(document) > 0 ? dn_dancer_hndl_indexed_get_f(document, 0) : nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** keys = dancer ? dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES) : nullptr;
    if (!keys) return nullptr;
    int32_t frame = -1;
    DT_DATA_HEADER_TYPE_STRUCT** names = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_STANCE_NAME_ARRAY);
    if (names && dt_data_element_size_get_f(names) >= int32_t(sizeof(SN_STANCE_NAME_TYPE_STRUCT))) {
        for (int32_t k = 0; k < dt_data_element_count_get_f(names) && frame < 0; ++k) {
            SN_STANCE_NAME_TYPE_STRUCT name;
            if (!element_live_header_get(names, k, &name.header)) continue;
            std::memcpy(&name, dt_data_element_index_ptr_get_f(names, k), sizeof name);
            name.name[sizeof name.name - 1] = '\0';
            if (strcasecmp(name.name, stance) == 0) frame = name.header.id;
        }
    }
    int32_t number = -1;
    if (frame < 0 && digits_only(stance) && st_str_to_long_f(&number, stance)) {
        for (int32_t k = 0, seen = 0; k < dt_data_element_count_get_f(keys) && frame < 0; ++k) {
            DT_ELEMENT_HEADER_TYPE_STRUCT header;
            if (element_live_header_get(keys, k, &header) && seen++ == number) frame = header.id;
        }
    }
    if (frame < 0 || !drf_dancer_frame_is_key_f(dancer, frame, DT_DATA_KIND_KEY_BODY_ANGLES)) return nullptr;
    // At a key's own frame the interpolation gives the key itself.
    return ky_key_frame_joints_values_get_f(dancer, double(frame));
}

// The stance at a stance item of a palette: by name ignoring case, else by its number
// (0 the first). Null when there is none.
SJV_JOINTS_VALUES_TYPE_STRUCT** stance_pose_get(int32_t document, const char* stance)
{
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document);
    if (!palette) return dance_stance_pose_get(document, stance);
    int32_t index = -1;
    const int32_t id = sn_stance_name_search_f(palette, stance);
    if (id >= 0) {
        index = sn_stance_id_to_index_f(palette, id);
    } else if (digits_only(stance)) {
        int32_t number = -1;
        if (st_str_to_long_f(&number, stance)) index = number;
    }
    if (index < 0 || index >= sn_stance_count_get_f(palette)) return nullptr;
    return sn_stance_joints_values_get_f(palette, index);
}

// One line of the text from `*at` into `line`: its length before the line end, or -1 when
// the line holds more than SCP_LINE_MAX characters (the first SCP_LINE_MAX are kept for
// the message). `*at` moves past the line and its end.
int32_t line_take(const char** at, char* line)
{
    const char* p = *at;
    const char* start = p;
    while (*p && *p != '\r' && *p != '\n') ++p;
    const int32_t length = int32_t(p - start);
    const int32_t kept = length > SCP_LINE_MAX ? SCP_LINE_MAX : length;
    std::memcpy(line, start, size_t(kept));
    line[kept] = '\0';
    if (*p) ++p;
    *at = p;
    return length > SCP_LINE_MAX ? -1 : length;
}

// The confirmation flag is off while a script runs and back as it was on every way out.
class confirm_off {
public:
    confirm_off() : saved_(dm_confirm_with_user_get_f()) { dm_confirm_with_user_set(false); }
    ~confirm_off() { dm_confirm_with_user_set(saved_); }
    confirm_off(const confirm_off&) = delete;
    confirm_off& operator=(const confirm_off&) = delete;

private:
    bool saved_;
};

// A script that ran took its file, even when a line failed: that failure was shown to
// the user already, and a file left untaken would be opened again (and the script run a
// second time) by the open's read-only retry. Only a file that could not be read is left
// to the dispatcher, with its error pending.
bool hook_script_file_do(const FM_FILE_IDENTIFIER_TYPE* file)
{
    FM_FILE_IDENTIFIER_TYPE copy = *file;
    return scp_script_file_do(&copy) == 0 || !em_error_occurred_f();
}

} // namespace

// ---- items ----

void scp_item_get(const char* line, int32_t index, char* out)
{
    out[0] = '\0';
    const char* p = line;
    for (int32_t n = 0; n < index; ++n) {
        p = std::strchr(p, ',');
        if (!p) return;
        ++p;
    }
    while (is_blank(*p)) ++p;
    const char* end = std::strchr(p, ',');
    if (!end) end = p + std::strlen(p);
    while (end > p && (is_blank(end[-1]) || end[-1] == '\r')) --end;
    size_t length = size_t(end - p);
    if (length > size_t(SCP_LINE_MAX)) length = SCP_LINE_MAX;
    std::memcpy(out, p, length);
    out[length] = '\0';
}

bool scp_double_get_f(const char* line, int32_t item_index, double* out)
{
    char item[SCP_LINE_MAX + 1];
    scp_item_get(line, item_index, item);
    if (number_parse(item, out)) return true;
    scp_script_error_report_item(item);
    return false;
}

bool scp_file_identifier_get_f(const char* line, int32_t item_index, FM_FILE_IDENTIFIER_TYPE* out)
{
    char item[SCP_LINE_MAX + 1];
    scp_item_get(line, item_index, item);
    if (!item[0]) return false;
    fmi_file_identifier_null_set(out);
    // A path of this system starts at the root; anything else is an old colon path, or a
    // name in the default folder. The colon path of a file on the root volume starts
    // with that volume's name, "/", and a colon.
    if (item[0] == '/' && item[1] != ':') return fm_file_identifier_from_path_f(out, item);
    return fm_file_path_to_identifier_f(item, out) == 0;
}

int16_t scp_char_to_axis(char c)
{
    switch (c) {
    case 'X':
    case 'x': return 0;
    case 'Y':
    case 'y': return 1;
    case 'Z':
    case 'z': return 2;
    default: return -1;
    }
}

// ---- lookups ----

DT_DATA_HEADER_TYPE_STRUCT** scp_dancer_find_f(int32_t document, const char* item)
{
    if (document < 0 || !item[0]) return nullptr;
    const int32_t count = dn_dancer_count_get_f(document);
    char name[256];
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) continue;
        dr_dancer_name_get(dancer, name);
        if (strcasecmp(name, item) == 0) return dancer;
    }
    int32_t id = -1;
    if (!digits_only(item) || !st_str_to_long_f(&id, item)) return nullptr;
    return dn_dancer_hndl_get_f(document, id);
}

DT_DATA_HEADER_TYPE_STRUCT** scp_dancer_joints_selection_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    if (!dancer) return nullptr;
    if (DT_DATA_HEADER_TYPE_STRUCT** selection = dr_dancer_info_get_f(dancer, JTS_DATA_KIND_JOINTS_SELECTION))
        return selection;
    DT_DATA_HEADER_TYPE_STRUCT** selection = jts_joint_selection_create_f(ky_key_frame_skeleton_get_f(dancer));
    if (!selection) return nullptr;
    jts_joints_selection_set_all(selection, 1);
    if (dt_data_element_hndl_insert_e(dancer, selection, -1)) {
        dt_data_dispose(selection);
        return nullptr;
    }
    return selection;
}

SJV_JOINTS_VALUES_TYPE_STRUCT** scp_joints_values_get_f(const char* stance_source, const char* stance)
{
    scp_error_id = SCP_ERROR_NONE;
    em_error_action_set(kActionOpen);
    em_error_action_object_set(stance_source);
    int32_t document = DC_DOCUMENT_NONE;
    int32_t menu = -1, entry = -1;
    if (pm_palette_menu_item_find_f(1, stance_source, &menu, &entry) ||
        pm_palette_menu_item_find_f(0, stance_source, &menu, &entry)) {
        pm_palette_menu_pallette_open_f(menu, entry, 0, 1, 0, &document);
    } else {
        FM_FILE_IDENTIFIER_TYPE file;
        fmi_file_identifier_null_set(&file);
        char line[SCP_LINE_MAX + 3] = ",";
        std::strncat(line, stance_source, SCP_LINE_MAX);
        if (!scp_file_identifier_get_f(line, 1, &file)) return nullptr;
        document = dc_document_open_without_windows_f(&file, DC_OPEN_READ_ONLY);
    }
    if (document < 0) return nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = nullptr;
    const int16_t kind = dc_document_kind_get_f(document);
    if (kind != kKindDance && kind != kKindStancePalette) {
        scp_script_error_report_item(stance);
        scp_error_id = SCP_ERROR_NOT_A_STANCE_SOURCE;
    } else {
        pose = stance_pose_get(document, stance);
        if (!pose) {
            scp_script_error_report_item(stance);
            scp_error_id = SCP_ERROR_NO_STANCE;
        } else if (!sjv_skeleton_copy_insert_f(pose)) {
            sjv_joints_values_dispose(pose);
            pose = nullptr;
        }
    }
    // Only this hold is let go: a palette the user has open keeps its windows.
    dc_document_dispose_f(document, 0);
    return pose;
}

// ---- errors ----

void scp_script_error_report_id(int32_t id)
{
    scp_error_id = id;
}

void scp_script_error_report_line(const char* line)
{
    text_cut_copy(scp_error_line, line);
}

void scp_script_error_report_item(const char* item)
{
    text_cut_copy(scp_error_item, item);
}

bool scp_script_error_display_f(const char*, bool)
{
    char text[SCP_LINE_MAX + 1] = "";
    st_indexed_str_get_f(SCP_LIST_ERRORS, int16_t(scp_error_id), text);
    // The message is cut to what an alert text holds.
    const std::string whole = std::string(text) + scp_error_item + "\rIn line:" + scp_error_line;
    char message[SCP_LINE_MAX + 1];
    text_cut_copy(message, whole.c_str());
    scp_error_item[0] = '\0';
    scp_error_line[0] = '\0';
    if (!dm_interaction_with_user_allowed_f()) {
        dm_notify_user_f(message);
        return true;
    }
    dm_parameter_text_set(message, nullptr, nullptr, nullptr);
    return dm_alert_note_do_f(SCP_ALERT_ERROR) == 1;
}

// ---- commands ----

int32_t scp_open_do_f(const char* line)
{
    if (mm_stack_space_get_f() < SCP_OPEN_STACK_MIN) return SCP_ERROR_STACK_LOW;
    char item[SCP_LINE_MAX + 1];
    scp_item_get(line, 1, item);
    em_error_action_set(kActionOpen);
    em_error_action_object_set(item);
    if (!item[0]) {
        command_run(SCP_COMMAND_OPEN);
        return SCP_ERROR_NONE;
    }
    FM_FILE_IDENTIFIER_TYPE file;
    if (!scp_file_identifier_get_f(line, 1, &file) || em_error_occurred_f()) return SCP_ERROR_NONE;
    // The user's open registers a plug-in of the plug-ins folder; a script's never does:
    // a line of a file from anywhere must not make the program load code.
    if (file_is_code(&file)) {
        char name[256] = "";
        fmi_file_identifier_name_get_f(&file, name, sizeof name);
        em_error_report_with_string_resource(SCP_TEXT_CODE_REFUSED, name);
        return SCP_ERROR_NONE;
    }
    fc_open_e(&file, 0);
    return SCP_ERROR_NONE;
}

int32_t scp_frame_rate_do_f(int32_t document_id, const char* line)
{
    double value = 0;
    if (!scp_double_get_f(line, 1, &value)) return SCP_ERROR_BAD_FRAME_RATE;
    scp_error_item[0] = '\0';
    // Frames per minute are whole and positive: a rate that gives none is refused too.
    const double per_minute = value * 60.0;
    if (!(value > 0) || !(per_minute >= 1.0) || per_minute > double(INT32_MAX)) return SCP_ERROR_BAD_FRAME_RATE;
    dn_dance_frame_rate_set(document_id, int32_t(per_minute));
    return SCP_ERROR_NONE;
}

int32_t scp_new_figure_do_f(int32_t document_id, const char* line)
{
    char name[SCP_LINE_MAX + 1];
    scp_item_get(line, 1, name);
    if (name[0] && hms_human_skeleton_get_by_name_f(name)) {
        FM_FILE_IDENTIFIER_TYPE figure;
        fmi_file_identifier_null_set(&figure);
        if (!hms_human_skeleton_file_identifier_get_given_name_f(&figure, name)) return SCP_ERROR_DANCER_NOT_ADDED;
        return dn_dancer_add_from_skeleton_file_f(document_id, &figure) ? SCP_ERROR_NONE : SCP_ERROR_DANCER_NOT_ADDED;
    }
    // A name that is neither a figure nor the path of a file is the script's fault: its
    // error id says so, and what the path's conversion posted is dropped.
    FM_FILE_IDENTIFIER_TYPE file;
    bool is_file = false;
    {
        em_error_count_guard quiet;
        const int16_t before = em_error_count_get_f();
        is_file = scp_file_identifier_get_f(line, 1, &file) && em_error_count_get_f() == before &&
                  fm_file_exists_f(&file);
    }
    if (!is_file) return SCP_ERROR_NO_FIGURE;
    char model[SCP_LINE_MAX + 1];
    scp_item_get(line, 2, model);
    DT_DATA_HEADER_TYPE_STRUCT** list = mdf_model_file_read_e(&file, 1, model, 1);
    if (list && model[0]) only_skeleton_named_keep(list, model);
    if (list) dn_dancers_add_e(document_id, list);
    return SCP_ERROR_NONE;
}

int32_t scp_rotate_do_f(int32_t document_id, const char* line)
{
    double degrees = 0;
    if (!scp_double_get_f(line, 1, &degrees)) return SCP_ERROR_BAD_ANGLE;
    const int32_t window = vw_view_window_find_f(document_id, -1, -2, 1);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = window >= 0 ? dn_dance_window_selection_get(window) : nullptr;
    if (!selection) return SCP_ERROR_NONE;
    der_dance_edit_rotate_e(document_id, selection, float(degrees), dn_dance_selection_start_get_f(selection));
    return SCP_ERROR_NONE;
}

int32_t scp_facing_do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const char* line, int32_t stamp)
{
    double degrees = 0;
    if (!scp_double_get_f(line, 3, &degrees)) return SCP_ERROR_BAD_ANGLE;
    drf_dancer_frame_turn_set(dancer, frame, float(degrees), stamp);
    return SCP_ERROR_NONE;
}

int32_t scp_altitude_do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const char* line, int32_t stamp)
{
    double height = 0;
    if (!scp_double_get_f(line, 3, &height)) return SCP_ERROR_BAD_FIRST_NUMBER;
    drf_dancer_frame_altitude_set(dancer, frame, float(height), stamp);
    return SCP_ERROR_NONE;
}

int32_t scp_location_do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const char* line, int32_t stamp)
{
    double first = 0, second = 0;
    if (!scp_double_get_f(line, 3, &first)) return SCP_ERROR_BAD_FIRST_NUMBER;
    if (!scp_double_get_f(line, 4, &second)) return SCP_ERROR_BAD_SECOND_NUMBER;
    drf_dancer_frame_location_set(dancer, frame, float(first), float(second), stamp);
    return SCP_ERROR_NONE;
}

int32_t scp_orientation_do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const char* line, int32_t stamp)
{
    int16_t joint = -1;
    if (const int32_t error = joint_get(dancer, line, 3, &joint)) return error;
    double v[4];
    for (int32_t i = 0; i < 4; ++i)
        if (!scp_double_get_f(line, 4 + i, &v[i])) return SCP_ERROR_BAD_ORIENTATION;
    QUATERNION q{float(v[3]), {float(v[0]), float(v[1]), float(v[2])}};
    return joint_orientation_set(dancer, frame, joint, &q, stamp);
}

int32_t scp_angles_do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const char* line, int32_t stamp)
{
    int16_t joint = -1;
    if (const int32_t error = joint_get(dancer, line, 3, &joint)) return error;
    char order[SCP_LINE_MAX + 1];
    scp_item_get(line, 4, order);
    if (std::strlen(order) != 3) return SCP_ERROR_UNKNOWN_COMMAND;
    int16_t code = 0;
    for (int32_t i = 0; i < 3; ++i) {
        const int16_t axis = scp_char_to_axis(order[i]);
        if (axis < 0) return SCP_ERROR_UNKNOWN_COMMAND;
        code = int16_t(code * 10 + axis);
    }
    double v[3];
    for (int32_t i = 0; i < 3; ++i)
        if (!scp_double_get_f(line, 5 + i, &v[i])) return SCP_ERROR_BAD_ORIENTATION;
    coord3 angles{float(v[0]), float(v[1]), float(v[2])};
    QUATERNION q{1.0f, {0.0f, 0.0f, 0.0f}};
    qt_angles_to_quat(&q, &angles, code);
    return joint_orientation_set(dancer, frame, joint, &q, stamp);
}

int32_t scp_select_joint_do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, const char* line)
{
    scp_error_id = SCP_ERROR_NONE;
    DT_DATA_HEADER_TYPE_STRUCT** selected = scp_dancer_joints_selection_get_f(dancer);
    if (!selected) return SCP_ERROR_NONE;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    DT_DATA_HEADER_TYPE_STRUCT** added = jts_joint_selection_duplicate_f(selected);
    if (!added) return SCP_ERROR_NONE;
    jts_joints_selection_set_all(added, 0);
    char item[SCP_LINE_MAX + 1];
    scp_item_get(line, 2, item);
    switch (english_list_search(SCP_LIST_SELECTION_WORDS, item)) {
    case 0: jts_joints_selection_set_all(added, 1); break;
    case 1: jts_joints_selection_set_all(selected, 0); break;
    case 2: jts_joints_ancestors_select_f(skeleton, selected, added); break;
    case 3: jts_selection_decendents_set_f(skeleton, selected, added, 1); break;
    case 4: jts_joints_parents_select_f(skeleton, selected, added); break;
    case 5: jts_joints_first_child_select_f(skeleton, selected, added); break;
    case 6: jts_joints_next_sibling_select_f(skeleton, selected, added); break;
    case 7: jts_joints_mirror_select_f(skeleton, selected, added); break;
    default: {
        const int16_t joint = skeleton && item[0] ? skj_joint_id_get_by_name_f(skeleton, item) : int16_t(-1);
        if (joint < 0) {
            scp_script_error_report_item(item);
            scp_error_id = SCP_ERROR_NO_JOINT;
        } else {
            sjr_skeleton_joint_range_select_f(skeleton, joint, added, 1);
        }
    }
    }
    jts_joints_selections_or(selected, added, selected);
    jts_joint_selection_dispose(added);
    return scp_error_id;
}

int32_t scp_shape_do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const char* line, int32_t stamp)
{
    char source[SCP_LINE_MAX + 1], stance[SCP_LINE_MAX + 1];
    scp_item_get(line, 3, source);
    scp_item_get(line, 4, stance);
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = scp_joints_values_get_f(source, stance);
    if (!pose) return scp_error_id;
    DT_DATA_HEADER_TYPE_STRUCT** selection = scp_dancer_joints_selection_get_f(dancer);
    DT_DATA_DIRECTORY_TYPE_STRUCT** from = sjv_skeleton_hndl_get_f(pose);
    DT_DATA_DIRECTORY_TYPE_STRUCT** to = ky_key_frame_skeleton_get_f(dancer);
    if (jtm_joint_mapping_needed_f(from, to)) {
        JTM_JOINTS_MAPS_TYPE_STRUCT** map = sjm_skeleton_joint_map_find_f(from, to, 0);
        if (!map) {
            scp_script_error_report_item("");
            scp_error_id = SCP_ERROR_NO_JOINT_MAP;
        } else if (DT_DATA_HEADER_TYPE_STRUCT** own = dr_dancer_frame_joints_values_get_f(dancer, frame)) {
            jtm_joints_values_map(map, pose, own, nullptr);
            dr_dancer_key_body_angles_assume_e(dancer, frame, stamp, own, selection);
            sjv_joints_values_dispose(own);
        }
    } else {
        dr_dancer_key_body_angles_assume_e(dancer, frame, stamp, pose, selection);
    }
    sjv_joints_values_dispose(pose);
    return scp_error_id;
}

// ---- lines and scripts ----

int32_t scp_line_do_f(int32_t document_id, const char* line)
{
    scp_error_id = SCP_ERROR_NONE;
    char word[SCP_LINE_MAX + 1];
    scp_item_get(line, 0, word);
    if (!word[0]) return SCP_ERROR_NONE;
    char marker[SCP_LINE_MAX + 1] = "";
    st_indexed_str_get_f(SCP_LIST_WORDS, SCP_WORD_COMMENT, marker);
    if (marker[0] && word[0] == marker[0]) return SCP_ERROR_NONE;

    const int16_t index = english_list_search(SCP_LIST_WORDS, word);
    if (index < 0 || index == SCP_WORD_COMMENT) {
        scp_script_error_report_item(word);
        const int16_t command = english_command_find(word);
        if (command < 0) return SCP_ERROR_UNKNOWN_COMMAND;
        scp_error_item[0] = '\0';
        if (!std::strchr(line, ',')) stw_status_command_execute_e(command);
        else stw_status_command_execute_with_command_line_e(command, line);
        return SCP_ERROR_NONE;
    }
    if (index == SCP_WORD_OPEN) return scp_open_do_f(line);
    if (index == SCP_WORD_EMPTY_DANCE) {
        command_run(SCP_COMMAND_NEW_DANCE);
        command_run(SCP_COMMAND_DANCER_DELETE);
        return SCP_ERROR_NONE;
    }
    if (document_id < 0) return SCP_ERROR_NO_DANCE;
    switch (index) {
    case SCP_WORD_FRAME_RATE: return scp_frame_rate_do_f(document_id, line);
    case SCP_WORD_NEW_FIGURE: return scp_new_figure_do_f(document_id, line);
    case SCP_WORD_ADD_DANCER: command_run(SCP_COMMAND_DANCER_ADD); return SCP_ERROR_NONE;
    case SCP_WORD_ROTATE: return scp_rotate_do_f(document_id, line);
    default: break;
    }
    char item[SCP_LINE_MAX + 1];
    scp_item_get(line, 1, item);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = scp_dancer_find_f(document_id, item);
    if (!dancer) {
        scp_script_error_report_item(item);
        return SCP_ERROR_NO_DANCER;
    }
    if (index == SCP_WORD_SELECT_JOINT) return scp_select_joint_do_f(dancer, line);
    scp_item_get(line, 2, item);
    int32_t frame = 0;
    if (!frame_get(item, &frame)) {
        scp_script_error_report_item(item);
        return SCP_ERROR_BAD_FRAME;
    }
    constexpr int32_t kStamp = 1;
    switch (index) {
    case SCP_WORD_SHAPE: return scp_shape_do_f(dancer, frame, line, kStamp);
    case SCP_WORD_LOCATION: return scp_location_do_f(dancer, frame, line, kStamp);
    case SCP_WORD_ALTITUDE: return scp_altitude_do_f(dancer, frame, line, kStamp);
    case SCP_WORD_FACING: return scp_facing_do_f(dancer, frame, line, kStamp);
    case SCP_WORD_ORIENTATION: return scp_orientation_do_f(dancer, frame, line, kStamp);
    case SCP_WORD_ANGLES: return scp_angles_do_f(dancer, frame, line, kStamp);
    default: return SCP_ERROR_UNKNOWN_COMMAND;
    }
}

int32_t scp_script_do_f(const char* text)
{
    confirm_off confirmations;
    int32_t result = SCP_ERROR_NONE;
    const char* at = text;
    char line[SCP_LINE_MAX + 1];
    while (*at) {
        const char* before = at;
        const int32_t length = line_take(&at, line);
        if (length < 0) {
            // A line cut short would run something other than what was written.
            result = SCP_ERROR_LINE_TOO_LONG;
        } else {
            result = scp_line_do_f(front_dance_get(), line);
        }
        stw_status_progress_increment_e(int32_t(at - before));
        if (em_error_occurred_f()) {
            em_error_display();
            em_error_reset();
            break;
        }
        if (result != SCP_ERROR_NONE) {
            scp_script_error_report_line(line);
            scp_script_error_report_id(result);
            if (scp_script_error_display_f(text, false)) break;
        }
    }
    return result;
}

int16_t scp_script_file_do(FM_FILE_IDENTIFIER_TYPE* file)
{
    const int32_t reference = fm_file_open_f(file, DC_OPEN_READ_ONLY);
    if (reference < 0) return 1;
    const int32_t length = fm_file_length_get_f(reference);
    char* text = length >= 0 ? mm_pointer_create(length + 1) : nullptr;
    int32_t result = 1;
    if (text) {
        char name[256] = "";
        fmi_file_identifier_name_get_f(file, name, sizeof name);
        bool status_open = false;
        if (length > kStatusWindowLength) {
            char title[256] = "";
            ffr_file_format_name_get_f(kScriptFormat, title, sizeof title);
            status_open = stw_status_initialize_e(title, 1) == 0;
        }
        stw_status_job_type_name_set_e(name);
        stw_status_range_change_e(0, length);
        if (fm_file_read_f(reference, text, length) == length && !em_error_occurred_f()) {
            text[length] = '\0';
            result = scp_script_do_f(text);
        }
        mm_pointer_dispose(text);
        if (status_open) stw_status_end();
    }
    fm_file_close(reference);
    if (em_error_occurred_f()) return 1;
    return int16_t(result);
}

void scp_scripts_install()
{
    fc_hooks.script_file_do = hook_script_file_do;
}

void scp_test_reset()
{
    scp_error_id = 0;
    scp_error_line[0] = '\0';
    scp_error_item[0] = '\0';
}
