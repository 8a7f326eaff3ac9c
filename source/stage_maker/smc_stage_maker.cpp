// The stage maker dialog, its preview and command 32.
#include "smc_stage_maker.h"

#include <cmath>
#include <cstring>

#include "acc_animation_camera_commands.h"
#include "bdv_border_view.h"
#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dgt_dialog_template.h"
#include "di_dialogs.h"
#include "dm_dialog_mgr.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "dt_data.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "fte_number_fields.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "pf_preferences.h"
#include "sf_stage_floor.h"
#include "sf_stage_floor_figure.h"
#include "st_strings.h"
#include "vw_view_window.h"

namespace {

// Edits a stage floor record in place through a modal dialog, with a preview that draws the same
// record. Command 32 finds the window's floor and calls do_f, which builds the dialog and runs it.
// Item messages arrive in childs_message_f, which writes the record, touches the preview and has
// the stage and camera windows redrawn. The record is reached through its handle and fields(),
// which answers null for a missing or short record, so the methods test it before they use it.
// Sizes are stored in one scale and shown multiplied by the unit factor of the field.
constexpr float kSizeMinimum = 1.0f, kSizeMaximum = 2000.0f;
// The stored cell counts are int16_t while the fields deliver int32_t; this range is what lets
// item_values_store_f narrow them without loss.
constexpr int32_t kCellsMinimum = 1, kCellsMaximum = 100;
constexpr int16_t kDigits = 2;
// The preview's floor keeps this far inside its frame.
constexpr int16_t kPreviewInset = 3;
constexpr int16_t kTwoColourBackground = 1;
// Joint numbers under which sf_stage_floor_change_color_f finds the two colours in the floor's
// figure.
constexpr int16_t kFloorColorJoint = 0, kBackdropColorJoint = 3;

// The result points into the record at its present address, so it must not be held across calls
// that could move or resize the record. The methods below call fields(floor) again instead of
// keeping the pointer.
SF_STAGE_FLOOR_TYPE* fields(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    if (!floor || !*floor || (*floor)->size < int32_t(sizeof(SF_STAGE_FLOOR_TYPE))) return nullptr;
    return reinterpret_cast<SF_STAGE_FLOOR_TYPE*>(*floor);
}

// Whether the field's value is another than the floor's as the field shows it: a size
// the user left alone (8.181818 shown as 8.18) keeps its full precision when another
// field is stored.
bool size_edited(const fte_float_edit_view_class* field, float typed, float stored)
{
    // Half of the last digit shown: with two digits 0.5 becomes 0.05, then 0.005. The difference
    // is scaled by the unit factor first, because the rounding happened in shown units. With a
    // factor of 0.3048, a stored 8.181818 shows as 2.49, which reads back as about 8.1693; the gap
    // of 0.0125 scales to 0.0038, below 0.005, so the field counts as untouched. Unscaled, it
    // would pass for an edit.
    double step = 0.5;
    for (int16_t d = 0; d < field->digits_get_f(); ++d) step /= 10.0;
    return std::fabs((double(typed) - double(stored)) * field->units_get_f()) >= step;
}

bool two_colour_screen() { return gm_colors_available_current_get_f() == 2; }

// The floor's fixed fields under the floor's kind and id, without its figure: what a
// new floor takes over from the preferences.
bool floor_default_store(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    SF_STAGE_FLOOR_TYPE* f = fields(floor);
    if (!f) return false;
    // Made with the floor's id, so that the preferences file it under the same kind and id. The
    // check through fields() also refuses a new record that is shorter than the fixed layout about
    // to be copied.
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_create_f(DT_DATA_KIND_STAGE_FLOOR, dt_data_id_get_f(floor), 0);
    SF_STAGE_FLOOR_TYPE* c = fields(copy);
    if (!c) {
        if (copy) dt_data_dispose(copy);
        return false;
    }
    // The copy starts behind the header. The floor's own header holds a size that may include its
    // figure, and copying it would make the short copy claim data it does not have.
    std::memcpy(reinterpret_cast<char*>(c) + sizeof(DT_DATA_HEADER_TYPE_STRUCT),
                reinterpret_cast<const char*>(f) + sizeof(DT_DATA_HEADER_TYPE_STRUCT),
                sizeof(SF_STAGE_FLOOR_TYPE) - sizeof(DT_DATA_HEADER_TYPE_STRUCT));
    // Only the outcome is kept; the working copy is disposed whether or not the preferences took
    // it.
    const bool stored = pf_preferences_hndl_set_use_id_e(copy) != nullptr;
    dt_data_dispose(copy);
    return stored;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Running the dialog

int32_t smc_stage_maker_class::stage_maker_init_e(DT_DATA_HEADER_TYPE_STRUCT** floor, int32_t document)
{
    document_ = document;
    char title[ST_STRING_SIZE] = "";
    cm_command_name_get_f(SMC_COMMAND_STAGE_MAKER, title);
    return data_dialog_init_e(SMC_WINDOW_KIND, DIC_MOVABLE_MODAL_DEFINITION, title, SMC_DIALOG_TEMPLATE, floor);
}

// The floor is tested before a dialog is made. False stands for an unusable floor, a dialog that
// did not open and a cancel alike, so a caller can take true alone as the sign of a change.
bool smc_stage_maker_class::do_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int32_t document)
{
    if (!fields(floor)) return false;
    auto* dialog = new smc_stage_maker_class;
    if (dialog->stage_maker_init_e(floor, document) == -1) return false;
    // Cancel puts the kept copy back into the floor record.
    return dialog->modal_ok_run_f();
}

// ---------------------------------------------------------------------------------
// Items

void smc_stage_maker_class::create_e()
{
    if (!fields(floor_get_f())) return;
    text_font_set(0);
    const int16_t count = dgt_dialog_template_item_count_get_f(template_hndl_get_f());
    // Template items count from 1, matching the item enum. The loop stops at the first error and
    // leaves the later items unmade.
    for (int16_t item = 1; item <= count; ++item) {
        item_create_f(item);
        if (em_error_occurred_f()) return;
    }
    // The boxes come after the items because each is given a first and a last item to enclose: 5
    // to 9 for the size, 10 to 12 for the pattern, 14 to 17 for the cells. The border check box,
    // 13, falls between two ranges, which is why pattern_items_set shows and hides it by itself.
    item_group_border_create_f(SMC_ITEM_SIZE_GROUP, SMC_ITEM_WIDTH_LABEL, SMC_ITEM_UNITS, SMC_TEXT_LIST, SMC_TEXT_SIZE);
    item_group_border_create_f(SMC_ITEM_PATTERN_GROUP, SMC_ITEM_PATTERN_GRID, SMC_ITEM_PATTERN_NONE, SMC_TEXT_LIST,
                               SMC_TEXT_PATTERN);
    item_group_border_create_f(SMC_ITEM_CELLS_GROUP, SMC_ITEM_ACROSS_LABEL, SMC_ITEM_BACK, SMC_TEXT_LIST,
                               SMC_TEXT_SQUARES);
    if (em_error_occurred_f()) return;
    dic_dialog_class::create_e();
}

// Makes the items that need more than the template gives, the number fields with their ranges and
// the preview, and leaves the rest to the base class. Answers 0 when an item could not be made.
uint8_t smc_stage_maker_class::item_create_f(int16_t item)
{
    switch (item) {
    case SMC_ITEM_WIDTH:
    case SMC_ITEM_DEPTH: {
        fte_float_edit_view_class* field = fte_float_edit_view_class::float_edit_view_create_from_template_f(this, item);
        if (!field) return 0;
        // The factor affects what is shown and typed; the range below stays in the stored scale.
        // With a factor of 0.3048 the limits 1 and 2000 read as 0.3048 and 609.6 in the field.
        field->units_set(pf_preferences_units_get_f());
        field->range_set(kSizeMinimum, kSizeMaximum);
        return 1;
    }
    case SMC_ITEM_ACROSS:
    case SMC_ITEM_BACK: {
        lge_long_edit_view_class* field = lge_long_edit_view_class::long_edit_view_create_from_template_f(this, item);
        if (!field) return 0;
        field->range_set(kCellsMinimum, kCellsMaximum);
        return 1;
    }
    case SMC_ITEM_PREVIEW: {
        gm_2d_rect_type r{};
        if (!template_item_bounds_get_f(item, &r)) return 0;
        auto* preview = new smc_stage_view_class;
        // A nonzero answer means failure, and the half-made view has to be disposed here.
        if (preview->init_view_item_e(this, item, SMC_PREVIEW_KIND, r.top, r.left, r.bottom, r.right, 0, "")) {
            preview->dispose();
            return 0;
        }
        return 1;
    }
    case SMC_ITEM_BORDER_VIEW_1:
    case SMC_ITEM_BORDER_VIEW_2:
        return bdv_border_view::border_view_create_from_template_f(this, item) ? 1 : 0;
    default:
        return dft_dialog_from_template_class::item_create_f(item);
    }
}

void smc_stage_maker_class::item_values_set_e()
{
    SF_STAGE_FLOOR_TYPE* f = fields(floor_get_f());
    if (!f) return;
    char units[ST_STRING_SIZE] = "";
    pf_preferences_units_name_get_f(units);
    item_string_set_e(SMC_ITEM_UNITS, units);
    // The record takes over the preferred units as soon as the dialog fills its items, before the
    // user edits anything.
    f->units = pf_preferences_units_get_f();
    pattern_items_set(floor_get_f());
    // Fetched again because pattern_items_set ran in between and may have made a new box and
    // redrawn the dialog.
    f = fields(floor_get_f());
    item_float_set_e(SMC_ITEM_WIDTH, f->stage_width, kDigits);
    item_float_set_e(SMC_ITEM_DEPTH, f->stage_depth, kDigits);
    if (!en_has_color) item_hide(SMC_ITEM_FLOOR_COLOR);
    item_long_set_e(SMC_ITEM_ACROSS, f->patterns_across);
    item_long_set_e(SMC_ITEM_BACK, f->patterns_back);
    item_value_set_e(SMC_ITEM_BORDER, f->border ? 1 : 0);
    // The texture buttons work once the texture dialog is installed.
    const unsigned char textures = acc_hooks.stage_texture_dialog ? 1 : 0;
    item_enable_change(SMC_ITEM_FLOOR_TEXTURE, textures);
    item_enable_change(SMC_ITEM_BACKDROP_TEXTURE, textures);
}

// Does nothing while the preview does not exist, so it can be called before the items are
// complete.
void smc_stage_maker_class::stage_item_touch()
{
    if (ve_view_class* preview = child_find_f(SMC_ITEM_PREVIEW)) preview->touch(nullptr);
}

void smc_stage_maker_class::pattern_items_set(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    const SF_STAGE_FLOOR_TYPE* f = fields(floor);
    if (!f) return;
    // Copied out of the record so that nothing below depends on the pointer once the item calls
    // begin.
    const char pattern = f->pattern;
    // A pattern value outside the three leaves all the buttons off. The rest of the method then
    // treats it as a pattern with cells: titled for squares, counts shown, no border check box.
    item_value_set_e(SMC_ITEM_PATTERN_GRID, pattern == SF_PATTERN_GRID ? 1 : 0);
    item_value_set_e(SMC_ITEM_PATTERN_NONE, pattern == SF_PATTERN_PLAIN ? 1 : 0);
    item_value_set_e(SMC_ITEM_PATTERN_SQUARES, pattern == SF_PATTERN_CHECKERBOARD ? 1 : 0);
    stage_item_touch();
    // The cells group is titled for the pattern; a border view keeps the title it was
    // made with, so a new title means a new border.
    const int16_t title = pattern == SF_PATTERN_GRID ? SMC_TEXT_GRID_CELLS : SMC_TEXT_SQUARES;
    // create_e titles the box for squares, so a dialog opened on a grid floor replaces it on the
    // first call. Comparing the titles keeps a click that changes nothing from remaking the box
    // and redrawing the whole dialog.
    auto* group = dynamic_cast<bdv_border_view*>(child_find_f(SMC_ITEM_CELLS_GROUP));
    char wanted[ST_STRING_SIZE] = "", shown[BDV_TITLE_SIZE] = "";
    st_indexed_str_get_f(SMC_TEXT_LIST, title, wanted);
    if (group) group->title_get(shown);
    if (group && std::strcmp(wanted, shown) != 0) {
        group->remove();
        group = item_group_border_create_f(SMC_ITEM_CELLS_GROUP, SMC_ITEM_ACROSS_LABEL, SMC_ITEM_BACK, wanted);
        // A group box redrawn where the old one was paints over the items of the group
        // next to it: the whole dialog is drawn again, the boxes behind their items.
        touch(nullptr);
    }
    // Comes after the replacement, so that a box just made is also hidden when the pattern is
    // plain.
    if (pattern != SF_PATTERN_PLAIN) {
        item_group_show(SMC_ITEM_ACROSS_LABEL, SMC_ITEM_BACK);
        item_show(SMC_ITEM_CELLS_GROUP);
    } else {
        item_group_hide(SMC_ITEM_ACROSS_LABEL, SMC_ITEM_BACK);
        item_hide(SMC_ITEM_CELLS_GROUP);
    }
    if (pattern == SF_PATTERN_CHECKERBOARD)
        item_show(SMC_ITEM_BORDER);
    else
        item_hide(SMC_ITEM_BORDER);
}

// ---------------------------------------------------------------------------------
// Storing and checking the fields

bool smc_stage_maker_class::item_values_store_f()
{
    // Each field is stored on its own, and only when it reads as a valid value that differs from
    // the record. A refused field leaves its old value in the floor while the others still go in.
    DT_DATA_HEADER_TYPE_STRUCT** floor = floor_get_f();
    if (!fields(floor)) return false;
    float size = 0;
    auto* width = dynamic_cast<fte_float_edit_view_class*>(child_find_f(SMC_ITEM_WIDTH));
    if (width && width->float_get_f(&size) && size_edited(width, size, fields(floor)->stage_width)) {
        fields(floor)->stage_width = size;
        stage_item_touch();
    }
    auto* depth = dynamic_cast<fte_float_edit_view_class*>(child_find_f(SMC_ITEM_DEPTH));
    if (depth && depth->float_get_f(&size) && size_edited(depth, size, fields(floor)->stage_depth)) {
        fields(floor)->stage_depth = size;
        stage_item_touch();
    }
    int32_t cells = 0;
    if (item_long_get_f(SMC_ITEM_ACROSS, &cells) && cells != fields(floor)->patterns_across) {
        fields(floor)->patterns_across = int16_t(cells);
        stage_item_touch();
    }
    const bool last_parsed = item_long_get_f(SMC_ITEM_BACK, &cells) != 0;
    if (last_parsed && cells != fields(floor)->patterns_back) {
        fields(floor)->patterns_back = int16_t(cells);
        stage_item_touch();
    }
    // Reached on each store with a usable floor, even when no field differed: the stamp rises and
    // the geometry is built anew from the fields as they now stand.
    ++(*floor)->stamp;
    if (!sf_stage_floor_create_geometry_f(floor)) return false;
    return last_parsed;
}

// Checks the fields in the order of the table and stops at the first one refused, so the user gets
// one alert at a time. A field whose view does not exist is passed over.
bool smc_stage_maker_class::item_values_validate_f()
{
    struct field_row {
        int16_t field, label;
        bool whole;
    };
    const field_row rows[] = {
        {SMC_ITEM_WIDTH, SMC_ITEM_WIDTH_LABEL, false},
        {SMC_ITEM_DEPTH, SMC_ITEM_DEPTH_LABEL, false},
        {SMC_ITEM_ACROSS, SMC_ITEM_ACROSS_LABEL, true},
        {SMC_ITEM_BACK, SMC_ITEM_BACK_LABEL, true},
    };
    for (const field_row& row : rows) {
        ve_view_class* field = child_find_f(row.field);
        if (!field) continue;
        char text[ST_STRING_SIZE] = "";
        item_string_get(row.field, text, ST_STRING_SIZE);
        char limit[ST_STRING_SIZE] = "";
        int16_t alert = 0;
        if (row.whole) {
            int32_t value = 0;
            // The field has already applied its range, so a refusal has two possible causes, told
            // apart by parsing the text again. "abc" is no whole number; "0" parses and lies below
            // 1, so the alert names 1; "250" parses and names 100.
            if (item_long_get_f(row.field, &value)) continue;
            if (!st_str_to_long_f(&value, text)) {
                alert = DM_ALERT_NOT_A_WHOLE_NUMBER;
            } else {
                alert = value < kCellsMinimum ? DM_ALERT_TOO_SMALL : DM_ALERT_TOO_LARGE;
                st_long_to_str_f(value < kCellsMinimum ? kCellsMinimum : kCellsMaximum, limit);
            }
        } else {
            auto* number = dynamic_cast<fte_float_edit_view_class*>(field);
            float value = 0;
            if (!number || number->float_get_f(&value)) continue;
            unsigned char parsed = 0;
            const double shown = st_str_to_double_f(text, &parsed);
            // Empty text counts as no number, whatever the parser reports for it.
            if (!parsed || text[0] == 0) {
                alert = DM_ALERT_NOT_A_NUMBER;
            } else {
                // The text is in shown units, so the limits are converted before they are compared
                // and named. With a factor of 0.3048 a typed 0.2 is too small against 0.3048, and
                // 700 is too large against 609.6.
                const double low = double(kSizeMinimum) * number->units_get_f();
                const double bound = shown < low ? low : double(kSizeMaximum) * number->units_get_f();
                alert = shown < low ? DM_ALERT_TOO_SMALL : DM_ALERT_TOO_LARGE;
                st_double_to_str_f(&bound, 1, kDigits, limit);
            }
        }
        char name[ST_STRING_SIZE] = "";
        if (!template_item_title_get_f(row.label, name)) name[0] = 0;
        // The parameters must be in place before the alert that shows them. The limit stays empty
        // when the text was no number at all.
        dm_parameter_text_set(name, limit, "", "");
        dm_alert_note_do_f(alert);
        field->keyboard_focus_set_f();
        field->select_default();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------
// The items' messages

int32_t smc_stage_maker_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    DT_DATA_HEADER_TYPE_STRUCT** floor = floor_get_f();
    if (!fields(floor)) return 0;
    if (dtd_data_dialog_class::childs_message_f(child, message, argument)) return 1;
    // Made on demand and tested ahead of the switch: without a skeleton and a joint colour table
    // in the figure no item below is handled, the size fields included.
    DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_get_or_create_f(floor);
    if (!figure || !sf_stage_floor_figure_skeleton_find_f(figure) || !dr_dancer_joints_color_table_get_f(figure))
        return 0;
    const int16_t id = child ? child->id_get_f() : int16_t(-1);
    switch (id) {
    case SMC_ITEM_BACKDROP_COLOR:
    case SMC_ITEM_FLOOR_COLOR: {
        const bool backdrop = id == SMC_ITEM_BACKDROP_COLOR;
        char prompt[ST_STRING_SIZE] = "";
        st_indexed_str_get_f(SMC_TEXT_LIST, backdrop ? SMC_TEXT_BACKDROP_COLOR_PROMPT : SMC_TEXT_FLOOR_COLOR_PROMPT,
                             prompt);
        const GM_COLOR_TYPE initial = backdrop ? fields(floor)->background_color : fields(floor)->stage_color;
        GM_COLOR_TYPE chosen = initial;
        // Leaving the colour picker without a choice returns here, before the record is changed or
        // a window updated.
        if (!di_dialog_color_get_f(&chosen, &initial, prompt)) return 0;
        if (!sf_stage_floor_change_color_f(floor, backdrop ? kBackdropColorJoint : kFloorColorJoint, &chosen))
            return 0;
        stage_item_touch();
        break;
    }
    case SMC_ITEM_WIDTH:
    case SMC_ITEM_DEPTH:
    case SMC_ITEM_ACROSS:
    case SMC_ITEM_BACK:
        // A false answer still goes on to the window updates below, since fields ahead of the
        // refused one may have been stored.
        if (item_values_store_f()) stage_item_touch();
        break;
    case SMC_ITEM_PATTERN_GRID:
    case SMC_ITEM_PATTERN_SQUARES:
    case SMC_ITEM_PATTERN_NONE: {
        const char pattern = id == SMC_ITEM_PATTERN_GRID      ? SF_PATTERN_GRID
                             : id == SMC_ITEM_PATTERN_SQUARES ? SF_PATTERN_CHECKERBOARD
                                                              : SF_PATTERN_PLAIN;
        // The radio buttons show the pattern again even when it stayed.
        fields(floor)->pattern = pattern;
        pattern_items_set(floor);
        break;
    }
    case SMC_ITEM_BORDER:
        // Any nonzero value turns to 0, so the record ends up with 0 or 1 whatever it held before.
        fields(floor)->border = fields(floor)->border ? 0 : 1;
        item_value_set_e(SMC_ITEM_BORDER, fields(floor)->border);
        stage_item_touch();
        break;
    case SMC_ITEM_FLOOR_TEXTURE:
    case SMC_ITEM_BACKDROP_TEXTURE: {
        const int32_t changed = id == SMC_ITEM_FLOOR_TEXTURE ? acc_stage_floor_add_texture_f(floor, document_)
                                                             : acc_stage_background_add_texture_f(floor, document_);
        if (!changed) return 0;
        stage_item_touch();
        break;
    }
    case SMC_ITEM_DEFAULT:
        if (!floor_default_store(floor)) return 0;
        break;
    default:
        return 0;
    }
    // The stage and camera windows follow every change at once.
    dn_dance_windows_update(document_, -1, nullptr, nullptr, DW_KIND_STAGE);
    dn_dance_windows_update(document_, -1, nullptr, nullptr, DW_KIND_CAMERA);
    return 1;
}

// ---------------------------------------------------------------------------------
// The preview

void smc_stage_view_class::color_setup()
{
    // The preview finds its floor through the dialog at its root. Under another root, or without a
    // usable floor, it falls back to the plain background.
    auto* dialog = dynamic_cast<smc_stage_maker_class*>(root_get_f());
    const SF_STAGE_FLOOR_TYPE* f = dialog ? fields(dialog->floor_get_f()) : nullptr;
    if (two_colour_screen() || !f) {
        gm_color_background_set(kTwoColourBackground);
        return;
    }
    GM_COLOR_TYPE background = f->background_color;
    gm_color_rgb_background_set(&background);
}

void smc_stage_view_class::draw()
{
    auto* dialog = dynamic_cast<smc_stage_maker_class*>(root_get_f());
    DT_DATA_HEADER_TYPE_STRUCT** floor = dialog ? dialog->floor_get_f() : nullptr;
    current_view_push_set();
    gm_2d_rect_type frame = bounds_;
    // The whole floor, inside the frame, which goes on top.
    gm_2d_rect_type inner = frame;
    gm_2d_rect_inset(&inner, kPreviewInset, kPreviewInset);
    // Without a usable floor the frame is still drawn, around an empty preview.
    if (fields(floor)) sf_stage_floor_draw_fitted(floor, &inner);
    gm_2d_rect_frame(&frame);
    current_view_pop();
}

// ---------------------------------------------------------------------------------
// Command 32

uint8_t sg_stage_command_function_stage_maker(int16_t, intptr_t, int32_t window, char mode)
{
    // Mode 0 asks whether the command is enabled, mode 1 carries it out, and larger values get 255
    // as not handled.
    if (mode > 1) return 255;
    if (mode == 0) return 1;
    const int32_t document = vw_view_window_document_id_get_f(window);
    DT_DATA_HEADER_TYPE_STRUCT** floor = dw_dance_window_stage_floor_get_f(window);
    // A window that shows no floor of its own (the print preview) edits its dance's.
    if (!floor && document >= 0) floor = dn_dance_stage_floor_get_f(document);
    if (!floor) return 0;
    if (smc_stage_maker_class::do_f(floor, document)) dc_document_changed_set(document);
    // Runs after a cancel too: the windows followed the live record while the dialog was open and
    // must now show the restored one. OK alone marks the document as changed.
    vw_view_window_touch(window, nullptr);
    for (int16_t kind : {DW_KIND_STAGE, DW_KIND_PRINT_PREVIEW, DW_KIND_CAMERA, DW_KIND_FIGURE_EDITOR})
        dn_dance_windows_update(document, -1, nullptr, nullptr, kind);
    return 1;
}

void smc_stage_maker_install()
{
    ct_command_function_install_f("sg_stage_command_function_stage_maker", sg_stage_command_function_stage_maker);
}
