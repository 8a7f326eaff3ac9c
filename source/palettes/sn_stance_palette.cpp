// The stance palette's functions over the window list: which stance is selected in the
// palette windows, the palette a dancer's pose goes to, adding that pose, and the
// document kind's window title and windows.
#include "sn_stance_palette_window.h"

#include <cstdio>
#include <cstring>

#include "dc_documents.h"
#include "dec_dance_edit_commands.h"
#include "dn_dance.h"
#include "dnd_dance_document.h"
#include "dr_dancer.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "ky_key_frame.h"
#include "skc_skeleton_compare.h"
#include "se_stance_edit_window.h"
#include "sn_stance_commands.h"
#include "sn_stance_grid.h"
#include "st_strings.h"
#include "vw_view_window.h"
#include "ws_window_save.h"

namespace {

// Every branch of sn_stance_window_title_get writes with this limit, so the title buffer its
// caller passes must hold at least this many bytes.
constexpr int32_t kTitleSize = 256;

// The document layer calls these through one untyped pointer type, so each function must keep the
// exact signature its slot is called with; the compiler cannot check it past the cast. The row of
// -1 ends the table, which is passed on without a length.
const FN_TABLE_RECORD_TYPE sn_stance_palette_document_function_table[] = {
    {DC_FUNCTION_CREATE, reinterpret_cast<fn_function_ptr_type>(&sn_stance_palette_document_create)},
    {DC_FUNCTION_OPEN, reinterpret_cast<fn_function_ptr_type>(&sn_stance_palette_document_open)},
    {DC_FUNCTION_SAVE, reinterpret_cast<fn_function_ptr_type>(&dnd_dance_document_save_e)},
    {DC_FUNCTION_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&dc_data_document_function_dispose)},
    {DC_FUNCTION_WINDOW_TITLE, reinterpret_cast<fn_function_ptr_type>(&sn_stance_window_title_get)},
    {DC_FUNCTION_OPEN_WINDOWS, reinterpret_cast<fn_function_ptr_type>(&sn_stance_palette_document_function_windows_open_f)},
    {-1, nullptr},
};

bool palette_window_open(int32_t document)
{
    return vw_view_window_find_f(document, SN_WINDOW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 1) != -1;
}

// The placements saved with the document, newest array first.
DT_DATA_HEADER_TYPE_STRUCT** saved_windows(DT_DATA_HEADER_TYPE_STRUCT** palette)
{
    DT_DATA_HEADER_TYPE_STRUCT** saved = dt_data_element_hndl_find_f(palette, DT_DATA_KIND_WINDOW_SAVE_ARRAY, DND_WINDOW_SAVE_ID);
    return saved ? saved : dt_data_element_hndl_find_f(palette, DT_DATA_KIND_WINDOW_SAVE_ARRAY, 0);
}

} // namespace

void sn_stance_palette_install()
{
    sn_stance_palette_types_register();
    dc_document_kind_functions_set(DC_DOCUMENT_KIND_STANCE_PALETTE, sn_stance_palette_document_function_table);
    sn_stance_commands_install();
    sn_stance_grid_install();
    se_stance_edit_window_install();
}

// ---- the selection through the windows ----

int32_t sn_stance_selected_body_id_get_f(int32_t document)
{
    // A palette no window shows has no selection a user could have made.
    if (vw_view_window_find_f(-1, SN_WINDOW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 1) == -1) return -1;
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document);
    return sn_stance_index_to_id_f(palette, sn_stance_selected_index_get_f(palette));
}

SJV_JOINTS_VALUES_TYPE_STRUCT** sn_current_stance_joints_values_get_f()
{
    const int32_t window = vw_view_window_find_f(-1, SN_WINDOW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 1);
    return window == -1 ? nullptr : sn_stance_joints_values_get_from_document_f(vw_view_window_document_id_get_f(window));
}

int32_t sn_stance_skeleton_document_find_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!skeleton) return -1;
    for (int32_t window = vw_view_window_find_f(-1, SN_WINDOW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 1); window != -1;
         window = vw_view_window_find_f(-1, SN_WINDOW_KIND_STANCE_PALETTE, window, 1)) {
        const int32_t document = vw_view_window_document_id_get_f(window);
        if (document < 0) continue;
        // A palette without data or figure behind the front one must not hide a matching
        // one further back, or each add-to-palette would make yet another palette.
        DT_DATA_DIRECTORY_TYPE_STRUCT** own = sn_stance_skeleton_get_f(sn_stance_palette_get_f(document));
        if (!own) continue;
        // The handle test comes first because it settles the same figure without comparing two
        // trees. A separate copy, such as the duplicate a new palette holds, matches only through
        // the comparison.
        if (own == skeleton || skc_skeletons_equal_f(own, skeleton)) return document;
    }
    return -1;
}

void sn_stance_selection_get(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    DT_DATA_HEADER_TYPE_STRUCT** stances = sn_stance_key_frames_get_f(sn_stance_palette_get_f(document));
    if (!stances || !selection) return;
    const int32_t id = sn_stance_selected_body_id_get_f(document);
    // With nothing selected the range falls back to id 0, so the caller still gets one stance: id
    // 4 gives 4 to 5, no selection gives 0 to 1.
    const int32_t first = id < 0 ? 0 : id;
    dn_dance_selection_insert_e(selection, dr_dancer_id_get_f(stances), first, first + 1);
}

// ---- adding a dancer's pose ----

bool de_dance_edit_add_to_palette(int32_t dance, int32_t palette, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                  bool replace)
{
    const int32_t dancer_id = dn_dance_selection_dancer_id_get_f(selection, 0);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_id < 0 ? nullptr : dn_dancer_hndl_get_f(dance, dancer_id);
    DT_DATA_HEADER_TYPE_STRUCT** stances = sn_stance_key_frames_get_f(sn_stance_palette_get_f(palette));
    // The result tells only whether an error is pending, so a missing dancer, figure or stance
    // record gives false unless an error was reported on the way.
    if (!dancer || !stances || !dr_dancer_skeleton_get_f(dancer)) return em_error_occurred_f();
    int32_t frame = 0;
    dn_dance_selection_get_f(selection, dancer_id, &frame, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** pose = dr_dancer_frame_joints_values_get_f(dancer, frame);
    if (!pose) return em_error_occurred_f();
    // Replacing writes over the selected stance's id; adding takes the id one past the highest
    // live one, so stances 0, 1 and 4 lead to 5. Replacing with no selection gives -1, and nothing
    // is written.
    const int32_t target = replace ? sn_stance_selected_body_id_get_f(palette) : sn_stance_last_body_id_get_f(palette);
    if (target != -1) {
        DS_DANCE_SELECTION_TYPE_STRUCT** where = dn_dance_selection_create_f();
        // The palette is passed where a dance is expected and its stance record takes the dancer's
        // place, so the ordinary dance command writes the pose to a range of one frame.
        if (where && !dn_dance_selection_set_e(where, dr_dancer_id_get_f(stances), target, target + 1))
            dn_dance_frame_assume_e(palette, 0, where, true, pose, nullptr, nullptr);
        if (where) dn_dance_selection_dispose(where);
    }
    // The pose belongs to this function once it is fetched, so it is freed whether or not it was
    // written.
    sjv_joints_values_dispose(pose);
    return em_error_occurred_f();
}

// ---- window title and windows ----

void sn_stance_window_title_get(int32_t document, int32_t window, int16_t window_kind, const char* name, char* title)
{
    char kind_name[kTitleSize] = "";
    vw_view_window_kind_name_get_f(window_kind, kind_name);
    if (window_kind == SN_WINDOW_KIND_STANCE_EDIT) {
        st_nprintf_f(title, kTitleSize, "%s:%s", name, kind_name);
        return;
    }
    if (window_kind != SN_WINDOW_KIND_FIGURE_EDITOR) {
        st_nprintf_f(title, kTitleSize, "%s", name);
        return;
    }
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document);
    const int32_t frame = dw_dance_window_current_frame_get_f(window);
    char stance_name[40] = "";
    // The editor's current frame is a stance id. A named stance gives document:stance:kind, a live
    // one without a name drops the middle part, and an id with no live stance takes its format
    // from the string list.
    if (sn_stance_name_get_f(palette, frame, stance_name)) {
        st_nprintf_f(title, kTitleSize, "%s:%s:%s", name, stance_name, kind_name);
    } else if (sn_stance_id_to_index_f(palette, frame) >= 0) {
        st_nprintf_f(title, kTitleSize, "%s:%s", name, kind_name);
    } else {
        char format[kTitleSize] = "";
        // The text from the string list becomes a printf format, so it is used only when the
        // lookup for two strings succeeds; the fixed pattern covers the rest.
        if (st_format_indexed_str_get_f(SN_STRING_LIST, 1, format, "string,string"))
            std::snprintf(title, kTitleSize, format, name, kind_name);
        else
            st_nprintf_f(title, kTitleSize, "%s:%s", name, kind_name);
    }
}

// Returns 1 on success and 0 on failure, the reverse of sn_stance_palette_document_open.
uint8_t sn_stance_palette_document_function_windows_open_f(int32_t document)
{
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document);
    if (!palette) return 0;
    if (DT_DATA_HEADER_TYPE_STRUCT** saved = saved_windows(palette)) {
        // What the placements could not restore costs the palette only those windows.
        em_error_stack_aside earlier;
        ws_document_windows_open_f(saved, document, nullptr);
    }
    // The saved placements may have held only other windows, or restored none, so the palette
    // window is made here unless one is already open.
    if (palette_window_open(document)) return 1;
    // The rectangle is only a start: the window is resized before it is shown.
    gm_2d_rect_type rect = {30, 2, 300, 400};
    char name[kTitleSize] = "";
    dc_document_name_get(document, name);
    const int32_t window = vw_view_window_create_f(SN_WINDOW_KIND_STANCE_PALETTE, document, &rect, 0, name);
    if (window == -1 || em_error_occurred_f()) return 0;
    vw_view_window_resize(window);
    vw_view_window_show(window);
    return 1;
}
