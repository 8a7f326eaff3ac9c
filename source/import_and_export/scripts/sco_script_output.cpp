#include "sco_script_output.h"

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "chn_channels.h"
#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "dt_data_ordered.h"
#include "efo_export_file_options.h"
#include "ef_export_file.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "hms_human_skeleton.h"
#include "ky_key_frame.h"
#include "mdf_model_files.h"
#include "rm_resources.h"
#include "scp_script.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "st_strings.h"
#include "stw_status_window.h"

namespace {

// The file is typed as a script, not as plain text: a type stored with a file goes before
// its extension, and the open dispatcher runs only files of the script format.
constexpr int32_t kTypeScript = SCO_FORMAT_SCRIPT;
constexpr int32_t kCreator = int32_t(fourcc("PLVT"));
constexpr int16_t kOpenReadWrite = 0;
constexpr int32_t kNotHandled = 5;
// The format's place among the built-in export formats: registered after those the hook
// registered before it.
void (*g_formats_registered_before)() = nullptr;

// A number as "%g" writes it in the C locale (six significant digits), whatever locale the
// program runs in: a comma-decimal locale would split the item.
std::string number_text(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

// The English word of the word list.
std::string word_get(int16_t index)
{
    char text[256] = "";
    st_indexed_str_get_f(SCP_LIST_WORDS, index, text);
    return text;
}

// A text that becomes an item must hold no comma and no line end: the reader would split
// it. Such a text is refused with an error naming it; true when it may be written.
bool item_writable(const char* text)
{
    if (!std::strpbrk(text, ",\r\n")) return true;
    em_error_report_with_string_resource(SCO_TEXT_ITEM_REFUSED, text);
    return false;
}

bool line_write(int32_t file, const std::string& line)
{
    return fm_file_printf_e(file, "%s\r", line.c_str());
}

// The frames of the live keys of an array from start to end, ascending.
std::vector<int32_t> key_frames(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t start, int32_t end)
{
    std::vector<int32_t> frames;
    if (!array) return frames;
    for (int32_t index = dt_data_element_index_equal_or_greater_get_f(array, start); index >= 0;
         index = dt_data_element_next_get_f(array, index)) {
        DT_ELEMENT_HEADER_TYPE_STRUCT header;
        const char* element = dt_data_element_index_ptr_get_f(array, index);
        if (!element) break;
        std::memcpy(&header, element, sizeof header);
        if (header.id > end) break;
        if (header.id >= start) frames.push_back(header.id);
    }
    return frames;
}

// The position lines of a kind of key: one per key in the range.
bool position_lines_write(int32_t file, DT_DATA_HEADER_TYPE_STRUCT** dancer, const std::string& dancer_item,
                          int32_t kind, int16_t word, int32_t start, int32_t end)
{
    const std::string head = word_get(word) + ", " + dancer_item + ", ";
    for (int32_t frame : key_frames(dt_data_field_hndl_get_f(dancer, kind), start, end)) {
        std::string values;
        if (kind == KY_DATA_KIND_LOCATIONS) {
            float x = 0, z = 0;
            drf_dancer_frame_location_get(dancer, float(frame), &x, &z);
            values = number_text(x) + ", " + number_text(z);
        } else if (kind == KY_DATA_KIND_HEIGHTS) {
            float height = 0;
            drf_dancer_frame_altitude_get(dancer, float(frame), &height);
            values = number_text(height);
        } else {
            float degrees = 0;
            drf_dancer_frame_turn_get(dancer, float(frame), &degrees);
            if (degrees < 0) degrees += 360.0f;
            values = number_text(degrees);
        }
        if (line_write(file, head + std::to_string(frame + 1) + ", " + values)) return true;
    }
    return em_error_occurred_f();
}

bool figure_positions_write_e(int32_t file, DT_DATA_HEADER_TYPE_STRUCT** dancer, const std::string& dancer_item,
                              int32_t start, int32_t end)
{
    return position_lines_write(file, dancer, dancer_item, KY_DATA_KIND_LOCATIONS, SCP_WORD_LOCATION, start, end) ||
           position_lines_write(file, dancer, dancer_item, KY_DATA_KIND_HEIGHTS, SCP_WORD_ALTITUDE, start, end) ||
           position_lines_write(file, dancer, dancer_item, DT_DATA_KIND_KEY_TURNS, SCP_WORD_FACING, start, end);
}

// The orientation lines of every joint, joint by joint. A dancer whose joints are on
// channels of their own writes each joint at the keys of its channel; any other at its
// body-angle keys.
bool figure_orientations_write_e(int32_t file, DT_DATA_HEADER_TYPE_STRUCT** dancer, const std::string& dancer_item,
                                 int32_t start, int32_t end)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    const int16_t joints = skeleton ? skj_joint_count_get_f(skeleton) : int16_t(0);
    const bool separate = chn_channels_orientation_separate_check_f(dancer);
    const std::vector<int32_t> body_frames =
        separate ? std::vector<int32_t>() : key_frames(dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES), start, end);
    char dancer_name[256] = "";
    dr_dancer_name_get(dancer, dancer_name);
    const std::string head = word_get(SCP_WORD_ORIENTATION) + ", " + dancer_item + ", ";
    for (int16_t joint = 0; joint < joints; ++joint) {
        if (em_error_occurred_f()) return true;
        char name[256] = "";
        skj_joint_internal_name_get_e(skeleton, joint, name);
        stw_status_action_name_set_e(dancer_name);
        stw_status_action_object_name_set_e(name);
        if (stw_status_progress_increment_e(1)) return true;
        const std::vector<int32_t> frames =
            separate ? key_frames(chn_channel_orientation_hndl_get_f(dancer, joint), start, end) : body_frames;
        if (!frames.empty() && !item_writable(name)) return true;
        for (int32_t frame : frames) {
            QUATERNION q{1.0f, {0.0f, 0.0f, 0.0f}};
            drf_dancer_frame_joint_orientation_get(dancer, float(frame), joint, &q, 0);
            const std::string line = head + std::to_string(frame + 1) + ", " + name + ", " + number_text(q.axis.x) +
                                     ", " + number_text(q.axis.y) + ", " + number_text(q.axis.z) + ", " +
                                     number_text(q.w);
            if (line_write(file, line)) return true;
        }
    }
    return em_error_occurred_f();
}

// The resource module current while the export writes, and the one before restored on
// every way out.
class english_module {
public:
    english_module() : saved_(rm_resource_module_current_get_f())
    {
        if (rm_resource_module_english_get_f() >= 0) rm_resource_module_current_set(rm_resource_module_english_get_f());
    }
    ~english_module() { rm_resource_module_current_set(saved_); }
    english_module(const english_module&) = delete;
    english_module& operator=(const english_module&) = delete;

private:
    int16_t saved_;
};

void formats_register_chained()
{
    if (g_formats_registered_before) g_formats_registered_before();
    sco_script_output_register();
}

} // namespace

bool sco_figure_define_e(int32_t file, DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    if (skeleton) stw_status_max_increment_e(skj_joint_count_get_f(skeleton));
    const std::string word = word_get(SCP_WORD_NEW_FIGURE);
    FM_FILE_IDENTIFIER_TYPE figure;
    fmi_file_identifier_null_set(&figure);
    if (ky_keyframe_skeleton_file_identifier_get_f(dancer, &figure) && figure.file_name[0]) {
        // A figure of the figures folders is found again by its name; any other figure
        // file by its path.
        char name[256] = "";
        hms_human_skeleton_name_get_from_file_id_f(&figure, name);
        FM_FILE_IDENTIFIER_TYPE by_name;
        fmi_file_identifier_null_set(&by_name);
        char path[1024] = "";
        const bool found_by_name = hms_human_skeleton_file_identifier_get_given_name_f(&by_name, name) &&
                                   fmi_file_identifiers_equal_f(&by_name, &figure);
        if (!found_by_name && fm_file_identifier_path_get_f(&figure, path, sizeof path))
            st_str_copy_f(name, path, sizeof name);
        if (!item_writable(name)) return true;
        return line_write(file, word + "," + name);
    }
    DT_DATA_HEADER_TYPE_STRUCT** record = skeleton ? sk_skeleton_model_file_path_get_f(skeleton) : nullptr;
    if (!record) return line_write(file, word_get(SCP_WORD_ADD_DANCER));
    // The model file's whole path; where the file cannot be found now, its remembered
    // colon path, which the reader still takes.
    fp_file_path_hndl remembered = reinterpret_cast<fp_file_path_hndl>(record);
    FM_FILE_IDENTIFIER_TYPE model;
    char path[1024] = "";
    bool have_path = false;
    {
        em_error_count_guard quiet;
        have_path = fp_file_path_indentifier_get_f(remembered, &model) == FP_FOUND &&
                    fm_file_identifier_path_get_f(&model, path, sizeof path);
    }
    if (!have_path) {
        char volume[256] = "", folders[256] = "", name[256] = "";
        fp_file_path_volume_name_get(remembered, volume, sizeof volume);
        fp_file_path_directory_path_get(remembered, folders, sizeof folders);
        fp_file_path_file_name_get(remembered, name, sizeof name);
        st_nprintf_f(path, sizeof path, "%s%s:%s", volume, folders, name);
    }
    char skeleton_name[256] = "";
    sk_skeleton_name_get(skeleton, skeleton_name);
    if (!item_writable(path) || !item_writable(skeleton_name)) return true;
    return line_write(file, word + "," + path + "," + skeleton_name);
}

bool sco_figures_define_e(int32_t file, int32_t document_id)
{
    const int32_t count = dn_dancer_count_get_f(document_id);
    for (int32_t i = 0; i < count; ++i)
        if (sco_figure_define_e(file, dn_dancer_hndl_indexed_get_f(document_id, i))) return true;
    return em_error_occurred_f();
}

bool sco_tracks_write_e(int32_t file, int32_t document_id, int32_t start, int32_t end)
{
    const int32_t count = dn_dancer_count_get_f(document_id);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document_id, i);
        // The dancer's position in the dance: the reader takes digits as a position when
        // no dancer bears them as a name.
        const std::string item = std::to_string(i);
        if (figure_positions_write_e(file, dancer, item, start, end)) return true;
        if (figure_orientations_write_e(file, dancer, item, start, end)) return true;
    }
    return em_error_occurred_f();
}

int16_t sco_script_output_do_f(DT_DATA_DIRECTORY_TYPE_STRUCT** options, int32_t document_id,
                               FM_FILE_IDENTIFIER_TYPE* file)
{
    if (fm_file_create_e(file)) return 1;
    if (fm_file_type_and_creator_set_e(file, kTypeScript, kCreator)) return 1;
    const int32_t reference = fm_file_open_f(file, kOpenReadWrite);
    if (reference < 0) return 1;
    char title[256] = "", format_name[256] = "", file_name[256] = "";
    cm_command_name_get_f(SCO_COMMAND_EXPORT, title);
    ffr_file_format_name_get_f(SCO_FORMAT_SCRIPT, format_name, sizeof format_name);
    fmi_file_identifier_name_get_f(file, file_name, sizeof file_name);
    const bool status_open = stw_status_initialize_e(title, 1) == 0;
    stw_status_job_type_name_set_e(format_name);
    stw_status_job_object_name_set_e(file_name);
    {
        english_module english;
        // The first line empties the new dance, so that the dancers the script adds are
        // dancers 0, 1, ... as the key lines name them.
        if (!em_error_occurred_f() && !line_write(reference, word_get(SCP_WORD_EMPTY_DANCE)))
            line_write(reference, word_get(SCP_WORD_FRAME_RATE) + "," +
                                      number_text(double(dn_dance_frame_rate_get_f(document_id)) / 60.0));
        if (!em_error_occurred_f()) sco_figures_define_e(reference, document_id);
        if (!em_error_occurred_f())
            sco_tracks_write_e(reference, document_id, efo_export_file_options_start_frame_get_f(options),
                               efo_export_file_options_end_frame_get_f(options));
    }
    fm_file_close(reference);
    if (status_open) stw_status_end();
    return em_error_occurred_f() ? 1 : 0;
}

int32_t sco_script_dialog_initialize_f()
{
    return 1;
}

int32_t sco_script_dialog_item_hit_f()
{
    return 0;
}

int32_t sco_script_output_filter_f(int32_t selector, void* a1, void* a2, void* a3, void*, void*, void*, void*,
                                   void*)
{
    switch (selector) {
    case 1: return sco_script_dialog_initialize_f();
    case 4: return sco_script_dialog_item_hit_f();
    case 5: return 0;
    case 6:
        return int16_t(sco_script_output_do_f(static_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(a1),
                                              int32_t(reinterpret_cast<intptr_t>(a2)),
                                              static_cast<FM_FILE_IDENTIFIER_TYPE*>(a3)));
    case 7: return 1;
    default: return kNotHandled;
    }
}

void sco_script_output_register()
{
    if (flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_OUTPUT, SCO_FORMAT_SCRIPT)) return;
    flt_filter_format_register_e(EF_FILTER_KIND_OUTPUT, SCO_FORMAT_SCRIPT, 0, SCO_ICON_SCRIPT, "Script",
                                 sco_script_output_filter_f, 0, 0, nullptr);
}

void sco_scripts_install()
{
    scp_scripts_install();
    if (flt_hooks.recorder_formats_register != formats_register_chained) {
        g_formats_registered_before = flt_hooks.recorder_formats_register;
        flt_hooks.recorder_formats_register = formats_register_chained;
    }
}
