// The texture and material dialog, the texture command and the stage texture dialog.
#include "ted_texture_dialog.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <vector>

#include "acc_animation_camera_commands.h"
#include "cm_command_mgr.h"
#include "di_dialogs.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "drt_dancer_textures.h"
#include "ds_dance_selection.h"
#include "dtu_undo.h"
#include "dw_dance_window.h"
#include "dwc_dance_window.h"
#include "em_error_mgr.h"
#include "fsd_figure_select_dialog.h"
#include "fte_number_fields.h"
#include "gm_graphic_mgr.h"
#include "hms_human_skeleton.h"
#include "iif_image_files.h"
#include "jat_dancer_attributes.h"
#include "jsc_joint_selection_combo.h"
#include "pix_pixmap.h"
#include "pmc_popup_menu.h"
#include "qix_quicktime_pixmap.h"
#include "rst_render_settings.h"
#include "sf_stage_floor_figure.h"
#include "sjr_joint_ranges.h"
#include "sk_skeleton.h"
#include "skv_utils.h"
#include "slv_slider_view.h"
#include "smc_small_controls.h"
#include "st_strings.h"
#include "tdv_texture_dialog_view.h"
#include "udc_up_down_control.h"
#include "ut_events.h"
#include "vw_view_window.h"

// One picture file listed in the file menu below the fixed rows. The file at rows_[i] is shown in
// menu row i + 2.
struct ted_texture_dialog_class::file_row {
    FM_FILE_IDENTIFIER_TYPE file;
};

namespace {

constexpr int16_t kPlacementDecimals = 2;
constexpr int16_t kMaterialDecimals = 1;
// The file menu's fixed rows.
constexpr int32_t kRowRemove = 0;
// The two fixed rows take menu rows 0 and 1, so files start at row 2. file_menu_row_add and
// file_menu_row_file_get_f have that offset written in as a plain 2, and a further fixed row would
// have to change both.
constexpr int32_t kRowChoose = 1;
// The items enabled only while the joint's texture has a picture.
constexpr int16_t kTextureItems[][2] = {{3, 4}, {9, 17}, {23, 33}, {35, 36}, {42, 46}};
// The number fields: item, stepper, minimum, maximum, decimals.
struct number_field {
    int16_t item, stepper;
    float minimum, maximum;
    int16_t decimals;
};
// One entry drives both the number field and its stepper. The limits of the last two entries must
// agree with the float ranges that item_create_f gives the matching sliders, 10 for shininess and
// 1 for transparency.
constexpr number_field kFields[] = {
    {TED_ITEM_TRANSLATE_X, 42, -100.0f, 100.0f, kPlacementDecimals},
    {TED_ITEM_TRANSLATE_Y, 43, -100.0f, 100.0f, kPlacementDecimals},
    {TED_ITEM_SCALE_X, 44, -1000.0f, 1000.0f, kPlacementDecimals},
    {TED_ITEM_SCALE_Y, 45, -1000.0f, 1000.0f, kPlacementDecimals},
    {TED_ITEM_ROTATION, 46, -360.0f, 360.0f, kPlacementDecimals},
    {TED_ITEM_SHININESS, 47, 0.0f, 10.0f, kMaterialDecimals},
    {TED_ITEM_TRANSPARENCY, 48, 0.0f, 1.0f, kMaterialDecimals},
};
// Stage figure joints: the floor and its two parts that share its material.
constexpr int16_t kFloorJoint = 0;
// This view and the turn below apply only to the preview of the stage figure's floor joint, set
// once by view_create_f.
constexpr int16_t kStageFigureWindowView = 2;
constexpr float kStageFloorTurn = 180.0f;
constexpr int32_t kUpdateTextures = 15;
constexpr int32_t kUpdateAll = 2;
constexpr int32_t kMessageSize = int32_t(fourcc("SIZE"));
constexpr int32_t kMessageViewChange = int32_t(fourcc("AMVC"));
// The arrow cursor.
constexpr int16_t kArrowCursor = 0;

// rec and dir only change the handle's type, so that one record can be passed as a parent or as
// data. They take no reference and change no ownership.
DT_DATA_HEADER_TYPE_STRUCT** rec(void* handle) { return static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(handle); }
DT_DATA_DIRECTORY_TYPE_STRUCT** dir(void* handle) { return static_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(handle); }

bool is_stage_figure(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    // A null dancer is simply not the stage figure, so callers need no test of their own.
    return dancer && dr_dancer_id_get_f(dancer) == TDV_STAGE_FIGURE_ID;
}

// The rotation in radians, reduced to within one turn keeping its sign.
float turn_reduced(double radians)
{
    // fmod keeps the sign of its first operand. With a full turn of 2 pi, 7.0 becomes about 0.717
    // and -7.0 about -0.717.
    return float(std::fmod(radians, double(TED_FULL_TURN)));
}

// The plain files of the folder, by name.
std::vector<FM_FILE_IDENTIFIER_TYPE> folder_files(const FM_FILE_IDENTIFIER_TYPE& folder)
{
    std::vector<FM_FILE_IDENTIFIER_TYPE> files;
    char path[4096] = "";
    if (!fm_file_identifier_path_get_f(&folder, path, int32_t(sizeof path)) || !path[0]) return files;
    std::error_code error;
    std::vector<std::filesystem::path> found;
    // A folder that cannot be read (or stops being readable) lists what was read so far.
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        // Each entry has its own error code. Sharing the loop's would let one unreadable entry end
        // the whole listing through the loop condition.
        std::error_code unreadable;
        // Names that begin with a dot are left out, as are folders and other entries that are not
        // regular files.
        if (it->is_regular_file(unreadable) && it->path().filename().string()[0] != '.') found.push_back(it->path());
    }
    // Directory iteration has no defined order, so sorting is what keeps the menu rows the same
    // from one fill to the next.
    std::sort(found.begin(), found.end());
    for (const std::filesystem::path& p : found) {
        FM_FILE_IDENTIFIER_TYPE file{};
        if (fm_file_identifier_from_path_f(&file, p.c_str())) files.push_back(file);
    }
    return files;
}

} // namespace

ted_texture_dialog_class::ted_texture_dialog_class(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                   JTS_JOINTS_SELECTION_TYPE_STRUCT** joints, int32_t document)
    : dancer_(dancer), joints_(joints), document_(document)
{
    // No file is named until item_values_set_e finds the joint's picture or the user picks one.
    // Reloading reads whatever this member names at that time.
    fmi_file_identifier_null_set(&image_file_);
}

ted_texture_dialog_class::~ted_texture_dialog_class() = default;

// The rows are freed and their fields cleared before the base class disposes, and no member is
// touched after that call.
void ted_texture_dialog_class::dispose()
{
    delete[] rows_;
    rows_ = nullptr;
    row_count_ = 0;
    dft_dialog_from_template_class::dispose();
}

bool ted_texture_dialog_class::do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                                    int32_t document, const char* name)
{
    // Both callers open a dance edit before this call, and the undo entries the dialog makes
    // belong to that edit. The joints selection stays the caller's, but the dialog changes it when
    // the user picks another joint.
    if (!dancer || !joints) return false;
    // A deform joint is textured through the joint it bends with.
    jts_joint_selection_deformed_gather(dr_dancer_skeleton_get_f(dancer), joints);
    auto* dialog = new ted_texture_dialog_class(dancer, joints, document);
    // A dialog that could not be opened has already been taken down.
    if (dialog->texture_dialog_init_e(name) == -1) return false;
    // True only when the user accepted. The document is marked changed in that case alone, and the
    // callers treat false as a cancel.
    const bool ok = dialog->modal_ok_run_f();
    if (ok) dc_document_changed_set(document);
    return ok;
}

int32_t ted_texture_dialog_class::texture_dialog_init_e(const char* name)
{
    std::strncpy(name_, name ? name : "", sizeof name_ - 1);
    return dialog_dialog_from_template_init_e(TED_WINDOW_KIND, DIC_MOVABLE_MODAL_DEFINITION, name_,
                                              TED_DIALOG_TEMPLATE);
}

void ted_texture_dialog_class::create_e()
{
    text_font_set(0);
    // The children exist only after the base class has created them, so the small text sizes have
    // to be set after this call.
    dft_dialog_from_template_class::create_e();
    for (int16_t item = TED_ITEM_SMALL_TEXT_FIRST; item <= TED_ITEM_SMALL_TEXT_LAST; ++item)
        if (ve_view_class* text = child_find_f(item)) text->text_size_set(9);
}

// ---- the records ----

int16_t ted_texture_dialog_class::joint_get_f()
{
    // The lookups below all start from this joint. They are repeated on each use and not kept,
    // because removing a picture or changing the joint puts other records behind the same
    // question. The answer is -1 without a dancer, skeleton or selection.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dancer_ ? dr_dancer_skeleton_get_f(dancer_) : nullptr;
    return skeleton && joints_ ? sjr_joint_selected_get_f(skeleton, joints_) : int16_t(-1);
}

jat_joint_attrib_group_array_hndl_type ted_texture_dialog_class::group_get_f()
{
    const int16_t joint = joint_get_f();
    // Only looks up: a joint without attributes gives null here. records_ensure_f is the method
    // that creates what is missing.
    return joint < 0 ? nullptr : jat_attrib_group_get_from_dancer_f(dancer_, joint);
}

jot_joint_texture_hndl ted_texture_dialog_class::texture_get_f()
{
    jat_joint_attrib_group_array_hndl_type group = group_get_f();
    return group ? jot_joint_texture_get_f(group) : nullptr;
}

jom_joint_material_hndl ted_texture_dialog_class::material_get_f()
{
    jat_joint_attrib_group_array_hndl_type group = group_get_f();
    return group ? jom_joint_material_get_f(group) : nullptr;
}

bool ted_texture_dialog_class::textured_f()
{
    jat_joint_attrib_group_array_hndl_type group = group_get_f();
    // Tells whether the joint has a picture, not merely a texture record. After records_ensure_f
    // each edited joint has the record, so the two questions differ.
    return group && jot_joint_texture_pixmap_get_f(group);
}

// Makes the missing parts from the outside in: the dancer's attribute array, the joint's group,
// then its material and texture. A false return can leave the earlier parts in place, already
// entered in the open edit.
bool ted_texture_dialog_class::records_ensure_f()
{
    const int16_t joint = joint_get_f();
    if (joint < 0) return false;
    // What the dialog adds is recorded with the edit that opened it, so that Cancel
    // leaves the figure's records exactly as they were.
    jat_joint_attrib_array_hndl_type array = jat_attributes_array_get_f(dancer_);
    if (!array) {
        array = jat_attributes_array_create_f(dancer_);
        if (!array) return false;
        dtu_data_undo_insert_f(dir(dancer_), rec(array));
    }
    // Groups are indexed by joint, so reaching a high joint can add several at once. If the array
    // grows from 3 groups to 8 for joint 7, the loop records groups 3 to 7 and not only the one
    // asked for.
    const int32_t groups_before = dt_data_element_count_get_f(rec(array));
    if (!jat_attrib_group_get_or_create_f(array, joint)) return false;
    for (int32_t i = groups_before; i < dt_data_element_count_get_f(rec(array)); ++i)
        dtu_data_undo_insert_f(array, rec(jat_attrib_group_get_f(array, i)));
    jat_joint_attrib_group_array_hndl_type group = jat_attrib_group_get_f(array, joint);
    if (!jom_joint_material_get_f(group)) {
        jom_joint_material_hndl material = jom_joint_material_create_f();
        if (!material) return false;
        if (!jom_material_hndl_insert_f(material, dancer_, joint)) {
            // Nothing owns the material until it has been inserted, so a failed insertion must
            // dispose it here. The texture below follows the same rule.
            jom_joint_material_dispose_f(material);
            return false;
        }
        dtu_data_undo_insert_f(group, rec(material));
    }
    if (!jot_joint_texture_get_f(group)) {
        jot_joint_texture_hndl texture = jot_joint_texture_create_f();
        if (!texture) return false;
        if (!jot_texture_hndl_insert_f(texture, dancer_, joint)) {
            jot_joint_texture_dispose_f(texture);
            return false;
        }
        dtu_data_undo_insert_f(group, rec(texture));
    }
    return true;
}

// ---- the items ----

uint8_t ted_texture_dialog_class::item_create_f(int16_t item)
{
    // The fields come first because one table entry makes two template items. The stepper item
    // only reports success, so the pair is made once whichever of the two the template lists
    // first.
    for (const number_field& f : kFields) {
        if (item == f.stepper) return 1;  // made with its field
        if (item != f.item) continue;
        fte_float_edit_view_class* field = fte_float_edit_view_class::float_edit_view_create_from_template_f(this, item);
        if (!field) return 0;
        // The range is in place before the first value is set.
        field->range_set(f.minimum, f.maximum);
        field->float_set(0.0f, f.decimals);
        return udc_up_down_control_class::up_down_control_create_and_attach_f(this, f.stepper, field, 1) ? 1 : 0;
    }
    switch (item) {
    case TED_ITEM_VIEW:
        return view_create_f() ? 1 : 0;
    case TED_ITEM_FILE_MENU:
        file_menu_ = cmb_combo_box_class::combo_box_create_from_template_f(this, item, 0, 0, 0);
        return file_menu_ ? 1 : 0;
    case TED_ITEM_JOINT_MENU:
        joint_menu_ = jsc_joint_selection_combo_box_class::joint_selection_combo_box_create_from_template_f(
            this, item, dr_dancer_skeleton_get_f(dancer_));
        return joint_menu_ ? 1 : 0;
    case TED_ITEM_MAPPING: {
        cmb_combo_box_class* menu = cmb_combo_box_class::combo_box_create_from_template_f(this, item, 0, 0, 0);
        if (!menu) return 0;
        // The row number is stored directly as the texture's mapping type, so the order of these
        // texts must match the types 0 to 3.
        for (int32_t text : TED_TEXT_MAPPING) {
            char row[ST_STRING_SIZE] = "";
            menu->row_append_string_f(st_string_get_f(row, text));
        }
        return 1;
    }
    case TED_ITEM_SHININESS_SLIDER:
    case TED_ITEM_TRANSPARENCY_SLIDER: {
        slv_slider_view_class* slider = slv_slider_view_class::slider_view_create_from_template_f(this, item);
        if (!slider) return 0;
        // One step of the control per pixel of its track; the values are floats over it.
        gm_2d_rect_type r{};
        // The track's width sets the resolution. A slider 120 pixels wide has 120 steps, each
        // worth about 0.083 of shininess or 0.0083 of transparency.
        slider->bounds_get(&r);
        slider->min_set(0);
        slider->max_set(r.right - r.left);
        slider->float_min_set(0.0f);
        slider->float_max_set(item == TED_ITEM_SHININESS_SLIDER ? 10.0f : 1.0f);
        return 1;
    }
    case TED_ITEM_MODE_TRANSLATE:
    case TED_ITEM_MODE_SCALE:
    case TED_ITEM_MODE_ROTATE: {
        // Icons follow the items by the same offset, so the mode items and their icons must keep
        // matching consecutive numbers.
        const int16_t icon = int16_t(TED_ICON_FIRST + item - TED_ITEM_MODE_TRANSLATE);
        icb_icon_button_class* button =
            icb_icon_button_class::icon_button_create_from_template_f(this, item, icon, 1, 1, "", 0);
        if (!button) return 0;
        button->value_set(item == TED_ITEM_MODE_TRANSLATE ? 1 : 0);
        return 1;
    }
    default:
        return dft_dialog_from_template_class::item_create_f(item);
    }
}

bool ted_texture_dialog_class::view_create_f()
{
    gm_2d_rect_type r{};
    if (!template_item_bounds_get_f(TED_ITEM_VIEW, &r)) return false;
    // The preview finds its figure through a dance selection, so one is made that holds just this
    // dancer's id.
    DS_DANCE_SELECTION_TYPE_STRUCT** shown = dn_dance_selection_create_f();
    if (!shown) return false;
    if (dn_dance_selection_insert_e(shown, dr_dancer_id_get_f(dancer_), 0, 0)) {
        // The selection is still owned here because no view has it yet. Once the create call below
        // has been made the view takes it over, and this method must not dispose it.
        dn_dance_selection_dispose(shown);
        return false;
    }
    view_ = create_texture_dialog_view_view_f(this, TED_ITEM_VIEW, r.top, r.left, r.bottom, r.right, document_, shown,
                                              joints_, name_);
    if (!view_) return false;
    // The preview draws with the settings the document's views draw with, so that a
    // texture shows there as it will in the camera window.
    if (DT_DATA_DIRECTORY_TYPE_STRUCT** settings = rst_render_settings_dir_get_with_elements_f(document_, 0)) {
        em_error_count_guard keep;
        view_->render_settings_hndl_set(settings);
    }
    // The preview's controls take five consecutive ids from this one. childs_message_f ignores all
    // ids from here upward, so an item that should change the joint needs a lower id.
    const int16_t c = TED_ITEM_VIEW_CONTROLS_FIRST;
    if (!skv_view_controls_add_init_f(view_, c, int16_t(c + 1), int16_t(c + 2), int16_t(c + 3), int16_t(c + 4), -1,
                                      10000, -36000, 32000, 50, 0, -1000, 1000, 1, 0.0f, 0.0f, 0, 0))
        return false;
    view_->zoom_to_fit_f(0);
    // Only the floor joint of the stage figure gets its own starting direction. Other joints, the
    // backdrop included, keep the view that zooming to fit leaves.
    if (is_stage_figure(dancer_) && joint_get_f() == kFloorJoint) {
        view_->simple_view_change(kStageFigureWindowView);
        view_->rotate_set(kStageFloorTurn, 1);
        view_->rotate_changed(nullptr);
    }
    return true;
}

void ted_texture_dialog_class::texture_items_enable(bool on)
{
    textured_items_ = on;
    // Both ends of a range are included. The range 42 to 46 covers the steppers of the placement
    // fields and stops before 47 and 48, because shininess and transparency also apply to a joint
    // without a picture.
    for (const auto& range : kTextureItems) item_group_enable_change(range[0], range[1], on ? 1 : 0);
}

int32_t ted_texture_dialog_class::file_menu_row_add(const FM_FILE_IDENTIFIER_TYPE& file)
{
    // A file already listed keeps its row, so a picture used by several joints, or found both in
    // the folder and on a figure, appears once.
    for (int32_t i = 0; i < row_count_; ++i)
        if (fm_file_identifiers_equal(&rows_[i].file, &file)) return i + 2;
    auto* grown = new file_row[size_t(row_count_) + 1];
    // The old rows are copied before their array is freed. Each added file makes a new array one
    // entry longer.
    for (int32_t i = 0; i < row_count_; ++i) grown[i] = rows_[i];
    grown[row_count_].file = file;
    delete[] rows_;
    rows_ = grown;
    ++row_count_;
    char name[256] = "";
    fmi_file_identifier_name_get_f(&file, name, int32_t(sizeof name));
    // A row is added even for a file without a name. Skipping it would shift the later menu rows
    // against rows_.
    file_menu_->row_append_string_f(name[0] ? name : " ");
    // The count has already been raised, so the new index is row_count_ - 1 and its menu row is
    // two more than that. The first file gives a count of 1 and row 2.
    return row_count_ + 1;
}

bool ted_texture_dialog_class::file_menu_row_file_get_f(int32_t row, FM_FILE_IDENTIFIER_TYPE* file) const
{
    // Leaves the file untouched when it returns false. With four files the rows 2 to 5 are valid,
    // and row 6 gives index 4 and is refused.
    if (row < 2 || row - 2 >= row_count_) return false;
    *file = rows_[row - 2].file;
    return true;
}

void ted_texture_dialog_class::file_menu_fill()
{
    if (!file_menu_) return;
    // The visible list and rows_ are emptied together, since a row number is only meaningful while
    // the two agree.
    file_menu_->empty_list();
    delete[] rows_;
    rows_ = nullptr;
    row_count_ = 0;
    char text[ST_STRING_SIZE] = "";
    file_menu_->row_append_string_f(st_string_get_f(text, TED_TEXT_REMOVE_ROW));
    file_menu_->row_append_string_f(st_string_get_f(text, TED_TEXT_CHOOSE_ROW));
    // The pictures of the texture folder, then every picture the dance's figures show.
    FM_FILE_IDENTIFIER_TYPE folder{};
    if (pix_pixmap_texture_directory_get_f(&folder)) {
        for (const FM_FILE_IDENTIFIER_TYPE& f : folder_files(folder)) file_menu_row_add(f);
    }
    // Accepts a null figure or one without attributes and adds nothing, so the calls below need no
    // tests. Repeated pictures are dropped by file_menu_row_add.
    auto add_figure = [&](DT_DATA_HEADER_TYPE_STRUCT** figure) {
        jat_joint_attrib_array_hndl_type array = figure ? jat_attributes_array_get_f(figure) : nullptr;
        for (int32_t i = 0; array && i < dt_data_element_count_get_f(rec(array)); ++i) {
            pix_pixmap_hndl pixmap = jot_joint_texture_pixmap_get_f(jat_attrib_group_get_f(array, i));
            FM_FILE_IDENTIFIER_TYPE file{};
            if (pixmap && pix_pixmap_identifier_set_from_path_f(pixmap, &file)) file_menu_row_add(file);
        }
    };
    for (int32_t i = 0; i < dn_dancer_count_get_f(document_); ++i) add_figure(dn_dancer_hndl_indexed_get_f(document_, i));
    add_figure(sf_stage_floor_figure_get_f(document_));
}

void ted_texture_dialog_class::item_values_set_e()
{
    // Showing a joint creates its missing records first. That is why a joint never textured can
    // still be displayed, and why image_remove and joint_change call this method to get fresh
    // records.
    if (!records_ensure_f()) return;
    jot_joint_texture_hndl texture = texture_get_f();
    jom_joint_material_hndl material = material_get_f();
    if (!texture || !material) return;
    const JOT_JOINT_TEXTURE_TYPE_STRUCT t = **texture;
    item_float_set_e(TED_ITEM_SCALE_X, t.scale.x, kPlacementDecimals);
    item_float_set_e(TED_ITEM_SCALE_Y, t.scale.y, kPlacementDecimals);
    item_float_set_e(TED_ITEM_TRANSLATE_X, t.translation.x, kPlacementDecimals);
    item_float_set_e(TED_ITEM_TRANSLATE_Y, t.translation.y, kPlacementDecimals);
    // The record holds radians while the field shows degrees, so the value goes through
    // rotation_show.
    rotation_show(t.rotation);
    item_float_set_e(TED_ITEM_SHININESS, (*material)->shininess, kMaterialDecimals);
    item_float_set_e(TED_ITEM_TRANSPARENCY, (*material)->transparency, kMaterialDecimals);
    item_value_set_e(TED_ITEM_TILE_X, t.map_style_x ? 1 : 0);
    item_value_set_e(TED_ITEM_TILE_Y, t.map_style_y ? 1 : 0);
    // A stored mapping type outside 0 to 3 has no row, so the menu keeps the row it shows.
    if (t.mapping_type >= 0 && t.mapping_type <= 3) item_value_set_e(TED_ITEM_MAPPING, t.mapping_type);
    const bool tiled = t.mapping_style == JOT_MAPPING_STYLE_TILE;
    item_value_set_e(TED_ITEM_TILE, tiled ? 1 : 0);
    // The two per-axis boxes mean something only while the picture is tiled, so they are hidden
    // otherwise. The tile item's handler applies the same rule.
    for (int16_t item : {TED_ITEM_TILE_X, TED_ITEM_TILE_Y}) tiled ? item_show(item) : item_hide(item);
    if (auto* slider = dynamic_cast<ctv_control_view*>(child_find_f(TED_ITEM_SHININESS_SLIDER)))
        slider->float_value_set((*material)->shininess);
    if (auto* slider = dynamic_cast<ctv_control_view*>(child_find_f(TED_ITEM_TRANSPARENCY_SLIDER)))
        slider->float_value_set((*material)->transparency);
    // Must come before a row is selected, because filling empties the list and renumbers the
    // files.
    file_menu_fill();
    pix_pixmap_hndl pixmap = jot_joint_texture_pixmap_get_f(group_get_f());
    FM_FILE_IDENTIFIER_TYPE file{};
    if (pixmap && pix_pixmap_identifier_set_from_path_f(pixmap, &file)) {
        // Remembering the shown picture's file is what lets the reload item read it again.
        image_file_ = file;
        if (file_menu_) file_menu_->row_selected_set(int16_t(file_menu_row_add(file)));
    } else if (file_menu_) {
        // Also reached by a picture whose file cannot be identified. The menu then shows the
        // remove row, while the texture items below stay enabled because a picture exists.
        file_menu_->row_selected_set(kRowRemove);
    }
    texture_items_enable(pixmap != nullptr);
    // The stage dialog is opened for one fixed joint, so the joint menu, its label and the colour
    // item are hidden. For a dancer the menu is set to the selected joint instead.
    if (is_stage_figure(dancer_))
        for (int16_t item : {TED_ITEM_JOINT_MENU, TED_ITEM_COLOR, TED_ITEM_JOINT_LABEL}) item_hide(item);
    else if (joint_menu_)
        joint_menu_->joint_selected_set(joint_get_f());
}

void ted_texture_dialog_class::rotation_show(float radians)
{
    // A stored 1.5708 shows as 90.00 with pi / 180 radians per degree.
    item_float_set_e(TED_ITEM_ROTATION, float(double(radians) / TED_RADIANS_PER_DEGREE), kPlacementDecimals);
}

// ---- pictures ----

int32_t ted_texture_dialog_class::dance_frame_get_f()
{
    // Walks the document's windows, passing each found one back in to get the next, and takes the
    // frame of the first that is a dance window. Without one the frame is 0.
    for (int32_t w = vw_view_window_document_find_f(document_, -1, -2, 1); w >= 0;
         w = vw_view_window_document_find_f(document_, -1, w, 1))
        if (dynamic_cast<dwc_dance_window_class*>(vw_view_window_obj_get_f(w))) return dw_dance_window_current_frame_get_f(w);
    return 0;
}

bool ted_texture_dialog_class::image_set_from_file_f(bool share)
{
    jat_joint_attrib_group_array_hndl_type group = group_get_f();
    jot_joint_texture_hndl texture = group ? jot_joint_texture_get_f(group) : nullptr;
    // The texture record must already exist; this method only changes the picture inside it.
    // Callers raise changed_stamp themselves after a success.
    if (!texture) return false;
    const int32_t frame = dance_frame_get_f();
    pix_pixmap_hndl pixmap = nullptr;
    if (share) {
        // One picture serves every joint that shows the file, except a movie started at
        // another frame: it plays from its own start.
        pix_pixmap_hndl found = drt_document_pixmap_search_f(document_, sf_stage_floor_figure_get_f(document_),
                                                             &image_file_);
        if (found && (!qix_pixmap_is_movie_f(found) || pix_pixmap_animation_frame_start_get_f(found) == frame)) {
            pixmap = found;
            // The found picture is already held by another texture, so this joint takes its own
            // reference. Without it, disposing one texture's picture would take it from the other
            // as well.
            dt_data_reference_add_f(rec(pixmap), dt_ref_kind_type(dt_data_store_references_on_disk_get_f(rec(pixmap))));
        }
    }
    if (!pixmap) {
        // Reached when nothing suitable is shared, or when the caller refuses sharing. Reload does
        // that, so that the file is read from disk again and not answered with the picture in
        // memory.
        pixmap = iif_image_file_read_f(&image_file_);
        if (!pixmap) {
            em_error_report_with_string_resource(TED_TEXT_UNREADABLE);
            return false;
        }
        pix_pixmap_animation_frame_start_set_e(pixmap, frame);
    }
    // The old picture and then the new one are entered in the edit before the texture is changed,
    // so a rollback knows both what to restore and what to take out.
    if (pix_pixmap_hndl old = pix_pixmap_get_f(rec(texture))) dtu_data_undo_add_f(dir(texture), rec(old));
    dtu_data_undo_insert_f(dir(texture), rec(pixmap));
    if (!jot_joint_texture_set_pixmap(texture, pixmap)) {
        // The texture did not take the picture, so the reference gained above is given back,
        // whether it was shared or newly read.
        pix_pixmap_dispose(pixmap);
        return false;
    }
    return true;
}

bool ted_texture_dialog_class::image_choose_f()
{
    FM_FILE_IDENTIFIER_TYPE chosen{};
    fmi_file_identifier_null_set(&chosen);
    // image_file_ is replaced only after a file was chosen. A cancelled prompt leaves the earlier
    // file for a later reload.
    if (!cui_prompt_for_image_f(&chosen)) return false;
    image_file_ = chosen;
    return image_set_from_file_f(true);
}

void ted_texture_dialog_class::image_remove()
{
    jat_joint_attrib_group_array_hndl_type group = group_get_f();
    jot_joint_texture_hndl texture = group ? jot_joint_texture_get_f(group) : nullptr;
    if (!texture) return;
    // The whole texture record goes, with its placement, and not just the picture. The old handle
    // must not be used after this line.
    jot_joint_texture_dispose_from_group_f(group, texture);
    // Builds an empty texture record for the joint through records_ensure_f and shows its values.
    // The stamp below is therefore raised on a newly fetched handle.
    item_values_set_e();
    if (jot_joint_texture_hndl fresh = texture_get_f()) ++(*fresh)->changed_stamp;
}

// ---- the item handler ----

void ted_texture_dialog_class::mode_set(int16_t item)
{
    // The buttons exclude each other, but the pressed one can also be released, which leaves no
    // mode at all. after_item then hands the left button to the camera.
    const bool on = item_value_get_f(item) != 0;
    for (int16_t other = TED_ITEM_MODE_TRANSLATE; other <= TED_ITEM_MODE_ROTATE; ++other)
        if (other != item) item_value_set_e(other, 0);
    // A mode is the item's offset from the translate item, the same offset that picks its icon and
    // its cursor.
    mode_ = on ? int32_t(item - TED_ITEM_MODE_TRANSLATE) : TED_MODE_NONE;
}

void ted_texture_dialog_class::cursor_handle()
{
    // Without a mode or a picture a drag places nothing, so the cursor is left alone.
    if (mode_ == TED_MODE_NONE || !textured_f()) return;
    gm_cursor_set(int16_t(TED_CURSOR_FIRST + mode_), 0, 0);
}

void ted_texture_dialog_class::drag_step(int32_t dv, int32_t dh, bool shift)
{
    jot_joint_texture_hndl texture = texture_get_f();
    // Without a mode the view keeps drags to itself; nothing arrives to be placed.
    if (!texture || !textured_f() || mode_ == TED_MODE_NONE) return;
    JOT_JOINT_TEXTURE_TYPE_STRUCT* t = *texture;
    // Only the direction of the movement counts: a dh of 1 and a dh of 12 both move by one step.
    // The speed of a drag comes from how many step messages arrive.
    if (dh != 0) {
        const float sign = dh > 0 ? 1.0f : -1.0f;
        switch (mode_) {
        case TED_MODE_ROTATE:
            t->rotation = turn_reduced(double(t->rotation) + sign * TED_STEP_ROTATE);
            rotation_show(t->rotation);
            break;
        case TED_MODE_SCALE:
            t->scale.x += sign * TED_STEP_SCALE;
            item_float_set_e(TED_ITEM_SCALE_X, t->scale.x, kPlacementDecimals);
            break;
        case TED_MODE_TRANSLATE:
            t->translation.x += sign * TED_STEP_TRANSLATE;
            item_float_set_e(TED_ITEM_TRANSLATE_X, t->translation.x, kPlacementDecimals);
            break;
        default:
            break;
        }
        // The stamp marks the texture as changed, so it is raised with each change of the
        // placement fields.
        ++t->changed_stamp;
    }
    if (dv != 0) {
        // Up the screen turns back, grows and moves up; down does the opposite.
        const float up = dv < 0 ? 1.0f : -1.0f;
        switch (mode_) {
        case TED_MODE_ROTATE:
            // Turning adds up over both axes. Right and down each add a step and left and up each
            // take one away, so a drag step with dh 5 and dv -2 leaves the rotation where it was.
            t->rotation = turn_reduced(double(t->rotation) - up * TED_STEP_ROTATE);
            rotation_show(t->rotation);
            break;
        case TED_MODE_SCALE:
            t->scale.y += up * TED_STEP_SCALE;
            item_float_set_e(TED_ITEM_SCALE_Y, t->scale.y, kPlacementDecimals);
            if (dv < 0 && shift) {
                // Shift keeps the picture's proportions: the larger side takes the other.
                if (std::fabs(t->scale.y) > std::fabs(t->scale.x)) {
                    t->scale.y = t->scale.x;
                    item_float_set_e(TED_ITEM_SCALE_Y, t->scale.y, kPlacementDecimals);
                } else {
                    t->scale.x = t->scale.y;
                    item_float_set_e(TED_ITEM_SCALE_X, t->scale.x, kPlacementDecimals);
                }
            }
            break;
        case TED_MODE_TRANSLATE:
            // Here the vertical axis is turned over: a dv of -4 is up the screen and raises
            // translation.y by one step.
            t->translation.y += up * TED_STEP_TRANSLATE;
            item_float_set_e(TED_ITEM_TRANSLATE_Y, t->translation.y, kPlacementDecimals);
            break;
        default:
            break;
        }
        ++t->changed_stamp;
    }
}

void ted_texture_dialog_class::drag_message(int32_t message, int32_t argument)
{
    switch (message) {
    case TDV_MESSAGE_TRACK_BEGIN:
        tracking_ = true;
        break;
    case TDV_MESSAGE_TRACK_END:
        tracking_ = false;
        gm_cursor_set(kArrowCursor, 0, 0);
        break;
    case TDV_MESSAGE_DRAG_STEP:
        // Steps count only between the begin and end messages.
        if (tracking_) {
            const tdv_drag_step_type step = tdv_drag_step_unpack(argument);
            // Shift is read as each step arrives, so pressing or releasing it in the middle of a
            // drag takes effect at once.
            drag_step(step.v, step.h, ut_shift_key_down_f());
        }
        break;
    default:
        break;
    }
}

void ted_texture_dialog_class::field_changed(int16_t item)
{
    float value = 0.0f;
    // Text that gives no number leaves the record at its last value.
    if (!item_float_get_f(item, &value)) return;
    // Neither handle is tested here because childs_message_f, the caller, has already found both
    // records for this joint.
    jot_joint_texture_hndl texture = texture_get_f();
    jom_joint_material_hndl material = material_get_f();
    JOT_JOINT_TEXTURE_TYPE_STRUCT* t = *texture;
    switch (item) {
    case TED_ITEM_TRANSLATE_X: t->translation.x = value; break;
    case TED_ITEM_TRANSLATE_Y: t->translation.y = value; break;
    case TED_ITEM_SCALE_X: t->scale.x = value; break;
    case TED_ITEM_SCALE_Y: t->scale.y = value; break;
    // Typed degrees are stored as radians within one turn, so 450 degrees and 90 degrees would
    // mean the same rotation; the field's own range stops at 360 either way.
    case TED_ITEM_ROTATION: t->rotation = turn_reduced(double(value) * TED_RADIANS_PER_DEGREE); break;
    case TED_ITEM_SHININESS:
    case TED_ITEM_TRANSPARENCY: {
        (item == TED_ITEM_SHININESS ? (*material)->shininess : (*material)->transparency) = value;
        // Each slider's item number is one below that of its field. The slider handler in
        // childs_message_f uses the same pairing with id + 1.
        if (auto* slider = dynamic_cast<ctv_control_view*>(child_find_f(int16_t(item - 1)))) slider->float_value_set(value);
        // Material values are not part of the texture, so they return before its stamp is raised.
        return;
    }
    default: return;
    }
    ++t->changed_stamp;
}

void ted_texture_dialog_class::joint_change()
{
    if (!joint_menu_) return;
    const int16_t joint = joint_menu_->joint_selected_get_f();
    if (joint < 0) return;
    // Clearing first leaves exactly one joint selected, which joint_get_f and the preview both
    // rely on.
    jts_joints_selection_set_all(joints_, 0);
    jts_joint_selection_set(joints_, joint, 1);
    if (view_) {
        // The view keeps a copy of the joint selection, so changing joints_ alone would leave the
        // preview on the old joint.
        view_->joints_display_hndl_set(joints_);
        view_->joints_selection_set_e(joints_);
        view_->zoom_to_fit_f(0);
    }
    // Comes after the selection has changed, because the records it creates and shows are those of
    // the joint selected now.
    item_values_set_e();
}

void ted_texture_dialog_class::joint_color_choose()
{
    DT_DATA_HEADER_TYPE_STRUCT** table = dr_dancer_joints_color_table_get_f(dancer_);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer_);
    if (!table || !skeleton) return;
    char prompt[ST_STRING_SIZE] = "";
    st_string_get_f(prompt, TED_TEXT_COLOR_PROMPT);
    gm_color_type current{};
    dr_dancer_joint_color_get_f(dancer_, joint_get_f(), &current);
    // The colour table is entered in the edit before it can change. Doing so ahead of the colour
    // dialog does no harm when the user cancels.
    dtu_data_undo_add_f(dir(dancer_), table);
    gm_color_type chosen{};
    if (!di_dialog_color_get_f(&chosen, &current, prompt)) return;
    // Colours the joints selected in joints_, using the dancer's own table and leaving its
    // skeleton's records alone.
    skj_joint_color_table_selected_set(skeleton, joints_, table, &chosen);
}

void ted_texture_dialog_class::copy_from_joint()
{
    DS_DANCE_SELECTION_TYPE_STRUCT** figures = dn_dance_selection_create_f();
    DT_DATA_HEADER_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    // The source joint is picked on the human skeleton when there is one, and on this dancer's own
    // skeleton otherwise.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** chosen =
        jts_joint_selection_create_f(human ? dir(human) : dr_dancer_skeleton_get_f(dancer_));
    // Either creation may have failed alone, so each selection is tested before it is disposed.
    if (!figures || !chosen) {
        if (figures) dn_dance_selection_dispose(figures);
        if (chosen) jts_joint_selection_dispose(chosen);
        return;
    }
    char prompt[ST_STRING_SIZE] = "";
    st_string_get_f(prompt, TED_TEXT_COPY_PROMPT);
    DT_DATA_HEADER_TYPE_STRUCT** source = nullptr;
    int16_t joint = -1;
    if (fsd_figure_select_dialog_class::do_f(document_, figures, chosen, prompt) &&
        dn_dance_selection_count_get_f(figures) > 0) {
        source = dn_dancer_hndl_get_f(document_, dn_dance_selection_dancer_id_get_f(figures, 0));
        joint = jts_joint_selected_get_f(chosen);
    }
    // Both selections are finished with once the source figure and joint are known, and freeing
    // them here covers the early return below too.
    dn_dance_selection_dispose(figures);
    jts_joint_selection_dispose(chosen);
    if (!source || joint < 0) return;
    jat_joint_attrib_group_array_hndl_type from = jat_attrib_group_get_from_dancer_f(source, joint);
    jot_joint_texture_hndl texture = texture_get_f();
    jom_joint_material_hndl material = material_get_f();
    if (jot_joint_texture_hndl t = from ? jot_joint_texture_get_f(from) : nullptr) {
        pix_pixmap_hndl shared = pix_pixmap_get_f(rec(t));
        // The stamp counts changes of this record, so it must survive the copy. Taking over the
        // source's number could make a changed texture look unchanged.
        const int32_t stamp = (*texture)->changed_stamp;
        pix_pixmap_hndl own = pix_pixmap_get_f(rec(texture));
        if (own) dtu_data_undo_add_f(dir(texture), rec(own));
        JOT_JOINT_TEXTURE_TYPE_STRUCT fields = **t;
        // Copies the fields behind the small header. The header belongs to this record in the data
        // store and must not be replaced by the source's.
        std::memcpy(reinterpret_cast<char*>(*texture) + sizeof(DT_DATA_SMALL_HEADER_TYPE_STRUCT),
                    reinterpret_cast<const char*>(&fields) + sizeof(DT_DATA_SMALL_HEADER_TYPE_STRUCT),
                    sizeof fields - sizeof(DT_DATA_SMALL_HEADER_TYPE_STRUCT));
        (*texture)->changed_stamp = stamp;
        // When both joints already show the same picture there is nothing to exchange, and a
        // further reference would be one too many.
        if (shared && shared != own) {
            // The picture is shared and not duplicated. The reference is taken before the
            // insertion and given back if the texture refuses the picture.
            dt_data_reference_add_f(rec(shared), dt_ref_kind_type(dt_data_store_references_on_disk_get_f(rec(shared))));
            dtu_data_undo_insert_f(dir(texture), rec(shared));
            if (!jot_joint_texture_set_pixmap(texture, shared)) pix_pixmap_dispose(shared);
        }
    }
    if (jom_joint_material_hndl m = from ? jom_joint_material_get_f(from) : nullptr) {
        (*material)->shininess = (*m)->shininess;
        (*material)->transparency = (*m)->transparency;
        (*material)->surface_type = (*m)->surface_type;
    }
    DT_DATA_HEADER_TYPE_STRUCT** table = dr_dancer_joints_color_table_get_f(dancer_);
    gm_color_type colour{};
    // The joint's colour is copied along with texture and material, with the table entered in the
    // edit first.
    if (table && dr_dancer_joint_color_get_f(source, joint, &colour)) {
        dtu_data_undo_add_f(dir(dancer_), table);
        skj_joint_color_table_selected_set(dr_dancer_skeleton_get_f(dancer_), joints_, table, &colour);
    }
}

void ted_texture_dialog_class::after_item()
{
    // Reached after each handled item, so reverting becomes possible from the first one on.
    item_enable(TED_ITEM_REVERT);
    if (view_) {
        // The left button belongs to the camera when no mode is pressed or the joint has no
        // picture. Otherwise the view reports drags, which drag_step turns into placement.
        view_->mouse_override_set(mode_ == TED_MODE_NONE || !textured_f() ? 1 : 0);
        view_->update(1);
    }
    dn_dance_windows_update(document_, -1, nullptr, nullptr, kUpdateAll);
    dn_dance_windows_update(document_, -1, nullptr, nullptr, kUpdateTextures);
}

int32_t ted_texture_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    // The base class answers first, and a nonzero answer means the message is used up.
    if (const int32_t answer = dft_dialog_from_template_class::childs_message_f(child, message, argument)) return answer;
    const int16_t id = child ? int16_t(child->id_get_f()) : int16_t(-1);
    // Layout notices and the preview's own bars change nothing of the joint.
    if (message == kMessageSize || message == kMessageViewChange || id >= TED_ITEM_VIEW_CONTROLS_FIRST) return 0;
    // Cursor requests are answered before the records are touched, so moving the mouse over the
    // preview adds nothing to the edit.
    if (id == TED_ITEM_VIEW && message == TDV_MESSAGE_CURSOR) {
        cursor_handle();
        return 1;
    }
    jat_joint_attrib_group_array_hndl_type group = group_get_f();
    jot_joint_texture_hndl texture = group ? jot_joint_texture_get_f(group) : nullptr;
    jom_joint_material_hndl material = group ? jom_joint_material_get_f(group) : nullptr;
    if (!texture || !material) return 0;
    dtu_memory_only_field_clear(rec(texture));
    // Both records are entered in the edit before any item may change them. If that fails the
    // message is used up with nothing changed, since the change could not be taken back.
    if (!dtu_data_undo_add_f(group, rec(texture)) || !dtu_data_undo_add_f(group, rec(material))) return 1;
    switch (id) {
    case TED_ITEM_REVERT:
        ++(*texture)->changed_stamp;
        // Pictures are recorded under the texture and the other changes under the dancer and its
        // groups, so both are rolled back. Handles fetched before this point are not used
        // afterwards.
        dtu_data_changes_rollback_f(rec(texture));
        dtu_data_changes_rollback_f(dancer_);
        item_values_set_e();
        after_item();
        // Must follow after_item, which enables the same item.
        item_disable(TED_ITEM_REVERT);
        return 1;
    case TED_ITEM_REMOVE:
        image_remove();
        break;
    case TED_ITEM_FILE_MENU: {
        // The menu sends the chosen row as the message itself.
        const int32_t row = message;
        bool set = false;
        if (row == kRowChoose) {
            set = image_choose_f();
        } else if (row != kRowRemove && file_menu_row_file_get_f(row, &image_file_)) {
            set = image_set_from_file_f(true);
        } else if (row == kRowRemove) {
            image_remove();
        }
        // Covers a cancelled prompt, an unreadable file and the remove row. Removal has already
        // refreshed the items through image_remove, so only the other two do so here.
        if (!set) {
            // The rows and the items show what the records hold now.
            if (row != kRowRemove) item_values_set_e();
            if (view_) view_->update(1);
            return 1;
        }
        item_values_set_e();
        item_enable(TED_ITEM_REMOVE);
        // The handle is fetched again after the items were refreshed, and the stamp is raised on
        // the record the joint has now.
        if (jot_joint_texture_hndl now = texture_get_f()) ++(*now)->changed_stamp;
        break;
    }
    case TED_ITEM_CHOOSE_FILE:
        if (!image_choose_f()) {
            item_values_set_e();
            return 1;
        }
        item_values_set_e();
        ++(*texture)->changed_stamp;
        break;
    case TED_ITEM_VIEW:
        drag_message(message, argument);
        break;
    case TED_ITEM_JOINT_MENU:
        joint_change();
        break;
    case TED_ITEM_TRANSLATE_X:
    case TED_ITEM_TRANSLATE_Y:
    case TED_ITEM_SCALE_X:
    case TED_ITEM_SCALE_Y:
    case TED_ITEM_ROTATION:
    case TED_ITEM_SHININESS:
    case TED_ITEM_TRANSPARENCY:
        field_changed(id);
        break;
    case TED_ITEM_MAPPING: {
        const int32_t row = item_value_get_f(id);
        if (row >= 0 && row <= 3) {
            (*texture)->mapping_type = char(row);
            ++(*texture)->changed_stamp;
        }
        break;
    }
    case TED_ITEM_TILE: {
        const bool tiled = item_value_get_f(id) != 0;
        (*texture)->mapping_style = tiled ? JOT_MAPPING_STYLE_TILE : JOT_MAPPING_STYLE_CLAMP;
        for (int16_t item : {TED_ITEM_TILE_X, TED_ITEM_TILE_Y}) tiled ? item_show(item) : item_hide(item);
        ++(*texture)->changed_stamp;
        break;
    }
    case TED_ITEM_TILE_X:
    case TED_ITEM_TILE_Y:
        (id == TED_ITEM_TILE_X ? (*texture)->map_style_x : (*texture)->map_style_y) = item_value_get_f(id) ? 1 : 0;
        ++(*texture)->changed_stamp;
        break;
    case TED_ITEM_COLOR:
        joint_color_choose();
        break;
    case TED_ITEM_SHININESS_SLIDER:
    case TED_ITEM_TRANSPARENCY_SLIDER: {
        auto* slider = dynamic_cast<ctv_control_view*>(child);
        if (!slider) break;
        const float value = slider->float_value_get_f();
        (id == TED_ITEM_SHININESS_SLIDER ? (*material)->shininess : (*material)->transparency) = value;
        // The field beside the slider follows it, and the value is already in the record by then.
        item_float_set_e(int16_t(id + 1), value, kMaterialDecimals);
        break;
    }
    case TED_ITEM_MODE_TRANSLATE:
    case TED_ITEM_MODE_SCALE:
    case TED_ITEM_MODE_ROTATE:
        mode_set(id);
        break;
    case TED_ITEM_RELOAD:
        // Passing false forces a fresh read of the file, so a picture edited on disk since it was
        // loaded shows its new content.
        if (!image_set_from_file_f(false)) {
            item_values_set_e();
            return 1;
        }
        ++(*texture)->changed_stamp;
        break;
    case TED_ITEM_COPY:
        copy_from_joint();
        item_values_set_e();
        if (jot_joint_texture_hndl now = texture_get_f()) ++(*now)->changed_stamp;
        break;
    default:
        break;
    }
    after_item();
    return 1;
}

// ---- the commands ----

namespace {

// Both callers report the cancel while the dance edit is still open, ahead of de_dance_edit_end_f.
void user_cancelled(int32_t document)
{
    dn_dance_windows_update(document, -1, nullptr, nullptr, kUpdateTextures);
    em_error_report(EM_ERROR_USER_CANCELLED, EM_CLASS_ERROR_MGR);
}

} // namespace

// Mode 0 only asks whether the command can run and changes nothing, mode 1 runs it, and higher
// modes answer 255.
uint8_t bc_command_function_texture_set(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const int32_t document = window >= 0 ? vw_view_window_document_id_get_f(window) : -1;
    if (document < 0 || dc_document_kind_get_f(document) != DC_DOCUMENT_KIND_DANCE) return 0;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_window_selection_get(window);
    auto* dance_window = dynamic_cast<dwc_dance_window_class*>(vw_view_window_obj_get_f(window));
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = dance_window ? dance_window->joints_selection_get_f() : nullptr;
    const int32_t count = selection ? dn_dance_selection_count_get_f(selection) : 0;
    // A file parameter is looked for only when the command runs. Mode 0 therefore always applies
    // the rule for the dialog.
    const FM_FILE_IDENTIFIER_TYPE* file = mode == 1 ? cm_command_parameter_file_get_f() : nullptr;
    // The dialog edits one figure, so without a file exactly one dancer must be selected. With a
    // file any number from one up will do, as no dialog opens.
    if (count < 1 || (!file && count != 1) || !joints) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** first = dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(selection, 0));
    if (!first) return 0;
    if (mode == 0) return 1;
    if (!de_dance_edit_begin_f(document)) return 0;
    if (file) {
        for (int32_t i = 0; i < count; ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(selection, i));
            DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dancer ? dr_dancer_skeleton_get_f(dancer) : nullptr;
            for (int16_t j = 0; skeleton && j < skj_joint_count_get_f(skeleton); ++j) {
                if (!jts_joint_selection_get_f(joints, j)) continue;
                // A failure ends the work on this dancer's joints only, and the loop goes on with
                // the next dancer.
                if (!jot_joint_texture_set_from_file_f(dancer, j, file)) break;
            }
        }
    } else {
        char name[ST_STRING_SIZE] = "";
        cm_command_name_get_f(command, name);
        if (!ted_texture_dialog_class::do_f(first, joints, document, name)) user_cancelled(document);
    }
    if (!de_dance_edit_end_f(document, TED_COMMAND_TEXTURE)) return 0;
    dc_document_changed_set(document);
    dn_dance_windows_update(document, -1, nullptr, nullptr, -1);
    return 1;
}

int32_t ted_stage_texture_dialog_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int32_t document, int16_t joint)
{
    DT_DATA_HEADER_TYPE_STRUCT** figure = floor ? sf_stage_floor_figure_get_or_create_f(floor) : nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = figure ? dr_dancer_skeleton_get_f(figure) : nullptr;
    if (!skeleton) return 0;
    // This selection is owned here, not by the dialog, so each return after this point has to
    // dispose it.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = jts_joint_selection_create_f(skeleton);
    if (!joints) return 0;
    jts_joints_selection_set_all(joints, 0);
    jts_joint_selection_set(joints, joint, 1);
    // The joint alone decides the variant: joint 0 is the floor, and any other joint gets the
    // backdrop's title and command.
    const bool floor_variant = joint == kFloorJoint;
    char title[ST_STRING_SIZE] = "";
    st_string_get_f(title, floor_variant ? TED_TEXT_FLOOR_TITLE : TED_TEXT_BACKDROP_TITLE);
    if (!de_dance_edit_begin_f(document)) {
        jts_joint_selection_dispose(joints);
        return 0;
    }
    const int32_t result = ted_texture_dialog_class::do_f(figure, joints, document, title) ? 1 : 0;
    if (!result) user_cancelled(document);
    if (!de_dance_edit_end_f(document, floor_variant ? TED_COMMAND_FLOOR_TEXTURE : TED_COMMAND_BACKDROP_TEXTURE)) {
        jts_joint_selection_dispose(joints);
        return 0;
    }
    if (floor_variant) {
        // The floor's two parts shine and show through as the floor does.
        if (jom_joint_material_hndl floor_material = jom_joint_material_get_from_dancer_f(figure, kFloorJoint)) {
            for (int16_t part : {int16_t(1), int16_t(2)}) {
                jom_joint_material_hndl m = jom_joint_material_get_from_dancer_f(figure, part);
                // A part may never have had a material. One is made for it then, and a part for
                // which that fails is passed over without stopping the other.
                if (!m) {
                    m = jom_joint_material_create_f();
                    if (!m) continue;
                    if (!jom_material_hndl_insert_f(m, figure, part)) {
                        jom_joint_material_dispose_f(m);
                        continue;
                    }
                }
                (*m)->shininess = (*floor_material)->shininess;
                (*m)->transparency = (*floor_material)->transparency;
            }
        }
    }
    jts_joint_selection_dispose(joints);
    // The floor's stamp moves only when the dialog was accepted, so a cancel does not mark the
    // floor as changed.
    if (result == 1) ++(*floor)->stamp;
    if (floor_variant) cm_commands_enable_handle();
    return result;
}

void ted_texture_dialog_install()
{
    // The camera commands reach the stage dialog through this hook and the texture command is
    // found by its name, so this must run before either is used.
    acc_hooks.stage_texture_dialog = ted_stage_texture_dialog_f;
    ct_command_function_install_f("bc_command_function_texture_set", bc_command_function_texture_set);
}
