// The pictures window: a PICS file's frames, read from its resource fork by the files
// layer's fork reader and drawn by the drawing layer's picture decoder.
#include "pi_pics_window.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dm_dialog_mgr.h"
#include "dwc_dance_window.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "pf_preferences.h"
#include "pl_files.h"
#include "pl_graphics.h"
#include "pl_pict.h"
#include "sr_scrap.h"
#include "tv_types.h"
#include "ut_events.h"
#include "vi_view_item.h"
#include "vw_view_window.h"
#include "vwo_view_window_old.h"
#include "wa_window_arrange.h"

pi_hooks_type pi_hooks{};

namespace {

constexpr uint32_t kPict = fourcc("PICT");
// The window's frame around its picture: the grow box's strip at right and bottom, and
// the placement below and right of the arrangement area's corner.
constexpr int16_t kGrowStrip = 16, kPlaceRight = 4, kPlaceDown = 20;

// ---- the open forks ----
// A fork is read whole when it opens and stays in memory until it closes. Opening a
// file whose fork is open answers the same reference, so windows on one file share it.

struct open_fork {
    int16_t reference = 0;
    std::string path;
    pl::resource_map map;
};
std::vector<std::unique_ptr<open_fork>> g_forks;

open_fork* fork_of(int16_t reference)
{
    for (auto& f : g_forks)
        if (f->reference == reference) return f.get();
    return nullptr;
}

int16_t reference_free_get()
{
    for (int16_t r = 1; r < 32767; ++r)
        if (!fork_of(r)) return r;
    return 0;
}

// The file's fork, opened read-only; its reference, or 0 with the error reported.
int16_t fork_open(const FM_FILE_IDENTIFIER_TYPE* file)
{
    char path[4096];
    if (!fm_file_identifier_path_get_f(file, path, sizeof path)) {
        if (!em_error_occurred_f()) em_error_report(pl::FILE_ERROR_NO_RESOURCE_FORK, EM_CLASS_PLATFORM);
        return 0;
    }
    for (auto& f : g_forks)
        if (f->path == path) return f->reference;
    auto fork = std::make_unique<open_fork>();
    fork->path = path;
    const pl::file_status status = pl::resource_map_read(path, fork->map);
    if (!status.ok()) {
        fm_platform_error_report(status.code, status.text.c_str());
        return 0;
    }
    fork->reference = reference_free_get();
    if (fork->reference == 0) {
        em_error_report(pl::FILE_ERROR_TOO_MANY_OPEN, EM_CLASS_PLATFORM);
        return 0;
    }
    g_forks.push_back(std::move(fork));
    return g_forks.back()->reference;
}

void fork_close(int16_t reference)
{
    g_forks.erase(std::remove_if(g_forks.begin(), g_forks.end(),
                                 [&](const std::unique_ptr<open_fork>& f) { return f->reference == reference; }),
                  g_forks.end());
}

// The picture of that id in the fork alone; null when it has none.
const pl::resource_entry* picture_get(int16_t reference, int32_t id)
{
    open_fork* fork = fork_of(reference);
    if (!fork || id < -32768 || id > 32767) return nullptr;
    return fork->map.find(kPict, int16_t(id));
}

const uint8_t* picture_data(int16_t reference, const pl::resource_entry* entry)
{
    return fork_of(reference)->map.data(*entry);
}

// The fork's first picture id (128, else 1), 0 when it has neither; and the highest id.
int16_t first_picture_id_get(int16_t reference)
{
    if (picture_get(reference, PI_FIRST_PICTURE_ID)) return PI_FIRST_PICTURE_ID;
    if (picture_get(reference, PI_FIRST_PICTURE_ID_LOW)) return PI_FIRST_PICTURE_ID_LOW;
    return 0;
}

int32_t highest_picture_id_get(int16_t reference)
{
    open_fork* fork = fork_of(reference);
    int32_t highest = -32769;
    if (!fork) return highest;
    const int32_t count = fork->map.count(kPict);
    for (int32_t i = 1; i <= count; ++i)
        if (const pl::resource_entry* e = fork->map.indexed(kPict, i)) highest = std::max<int32_t>(highest, e->id);
    return highest;
}

// ---- the window data ----

DT_DATA_HEADER_TYPE_STRUCT** data_hndl_get(int32_t window)
{
    if (vw_view_window_kind_get_f(window) != PI_WINDOW_KIND) return nullptr;
    const int32_t number = vw_view_window_user_data_get_f(window);
    DT_DATA_HEADER_TYPE_STRUCT** record = number ? dt_data_hndl(mm_handle_from_number_f(uint32_t(number))) : nullptr;
    if (!record || (*record)->kind != PI_DATA_KIND || (*record)->size < int32_t(sizeof(PI_PICS_WINDOW_DATA_TYPE)))
        return nullptr;
    return record;
}

PI_PICS_WINDOW_DATA_TYPE* data_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return record ? reinterpret_cast<PI_PICS_WINDOW_DATA_TYPE*>(*record) : nullptr;
}

bool continuous_play_get()
{
    DT_DATA_HEADER_TYPE_STRUCT** record = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    if (!record || (*record)->size < int32_t(sizeof(PF_PREFERENCES_TYPE))) return false;
    return reinterpret_cast<PF_PREFERENCES_TYPE*>(*record)->continuous_play != 0;
}

void control_panel_update()
{
    if (pi_hooks.control_panel_update) pi_hooks.control_panel_update();
}

int16_t clamp16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, -32767, 32767));
}

// The picture of the window's current frame; null when the frame has none.
const pl::resource_entry* current_picture_get(const PI_PICS_WINDOW_DATA_TYPE* data)
{
    return data ? picture_get(data->resource_file, int32_t(data->first_picture_id) + data->current_frame) : nullptr;
}

// ---- the class ----
// The window keeps its frame in its data record; the dance window protocol reaches it
// through these answers (a pictures window has no dance, no selection and no floor).

class pi_pics_window_class : public dwc_dance_window_class {
public:
    int32_t current_frame_get_f() override { return pi_pics_window_current_frame_get_f(id_get_f()); }
    void current_frame_set(int32_t frame) override
    {
        if (frame != current_frame_get_f()) pi_pics_window_current_frame_set(id_get_f(), frame);
    }
    int32_t number_of_frames_get_f() override { return pi_pics_window_number_of_frames_get_f(id_get_f()); }
    int32_t last_key_frame_get_f() override { return number_of_frames_get_f() - 1; }
    // A window whose fork cannot be opened again does not come back.
    bool restore_e(DT_DATA_HEADER_TYPE_STRUCT** record) override
    {
        const int16_t errors = em_error_count_get_f();
        const bool failed = dwc_dance_window_class::restore_e(record);
        return failed || em_error_count_get_f() > errors;
    }
};

vwc_view_window_class* pics_window_class_new_f()
{
    return new pi_pics_window_class;
}

void create(vwc_view_window_class* window, void* block) { pi_pics_window_function_create(window, block); }
void dispose(vwc_view_window_class* window, void* block) { pi_pics_window_function_dispose(window, block); }
void save(vwc_view_window_class* window, void* block) { pi_pics_window_function_save(window, block); }
void restore(vwc_view_window_class* window, void* block) { pi_pics_window_function_restore(window, block); }

const FN_TABLE_RECORD_TYPE pi_pics_window_function_table[] = {
    {VW_MESSAGE_CREATE, reinterpret_cast<fn_function_ptr_type>(&create)},
    {VW_MESSAGE_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&dispose)},
    {VW_MESSAGE_SAVE, reinterpret_cast<fn_function_ptr_type>(&save)},
    {VW_MESSAGE_RESTORE, reinterpret_cast<fn_function_ptr_type>(&restore)},
    {-1, nullptr},
};

const FN_TABLE_RECORD_TYPE pi_pics_window_view_item_function_table[] = {
    {VI_MESSAGE_DRAW, reinterpret_cast<fn_function_ptr_type>(&pi_pics_view_function_draw)},
    {VI_MESSAGE_IDLE, reinterpret_cast<fn_function_ptr_type>(&pi_pics_view_function_idle)},
    {-1, nullptr},
};

uint8_t answer(char mode)
{
    return mode > 1 ? uint8_t(255) : uint8_t(1);
}

} // namespace

// ---------------------------------------------------------------------------------
// Opening

bool pi_pics_file_open(const FM_FILE_IDENTIFIER_TYPE* file, uint8_t)
{
    const int16_t reference = fork_open(file);
    if (reference == 0) return true;
    const int32_t shown = pi_pics_window_find(-1, reference);
    if (shown != -1) {
        vw_view_window_select(shown);
        return em_error_occurred_f();
    }
    const int16_t first = first_picture_id_get(reference);
    if (first == 0) {
        // No window holds the fork: it closes again.
        fork_close(reference);
        dm_alert_note_do_f(PI_ALERT_NO_PICTURE);
        em_error_report(EM_ERROR_USER_CANCELLED, EM_CLASS_ERROR_MGR);
        return true;
    }
    const pl::resource_entry* picture = picture_get(reference, first);
    pl::PictInfo info;
    std::string why;
    if (!pl::pict_info(picture_data(reference, picture), picture->length, info, why)) {
        fork_close(reference);
        em_error_report_with_string("%s: %s", file->file_name, why.c_str());
        return true;
    }
    gm_2d_rect_type area{};
    wa_window_arrange_background_layer_rect_get(&area);
    const int32_t dh = int32_t(area.left) + kPlaceRight, dv = int32_t(area.top) + kPlaceDown;
    gm_2d_rect_type rect{clamp16(info.frame.top + dv), clamp16(info.frame.left + dh),
                         clamp16(info.frame.bottom + dv + kGrowStrip), clamp16(info.frame.right + dh + kGrowStrip)};
    const int32_t window = vw_view_window_create_f(PI_WINDOW_KIND, -1, &rect, 0, file->file_name);
    PI_PICS_WINDOW_DATA_TYPE* data = data_of(data_hndl_get(window));
    if (!data) {
        // A window that could not be made holds no fork: it must not stay open.
        if (window != -1) vw_view_window_dispose(window);
        fork_close(reference);
        if (!em_error_occurred_f()) em_error_report(VW_ERROR_CONTENTS_FAILED, EM_CLASS_VIEW_WINDOW);
        return true;
    }
    data->resource_file = reference;
    data->first_picture_id = first;
    data->number_of_frames = highest_picture_id_get(reference) - first + 1;
    data->file = *file;
    vw_view_window_show(window);
    vw_view_window_select(window);
    return em_error_occurred_f();
}

int32_t pi_pics_window_find(int32_t skip, int16_t resource_file)
{
    for (int32_t w = vw_view_window_find_f(-1, PI_WINDOW_KIND, VW_FIND_FROM_START, 1); w != -1;
         w = vw_view_window_find_f(-1, PI_WINDOW_KIND, w, 1)) {
        if (w == skip) continue;
        const PI_PICS_WINDOW_DATA_TYPE* data = data_of(data_hndl_get(w));
        if (data && data->resource_file == resource_file) return w;
    }
    return -1;
}

PI_PICS_WINDOW_DATA_TYPE* pi_pics_window_data_get_f(int32_t window)
{
    return data_of(data_hndl_get(window));
}

int32_t pi_pics_window_number_of_frames_get_f(int32_t window)
{
    const PI_PICS_WINDOW_DATA_TYPE* data = pi_pics_window_data_get_f(window);
    return data ? data->number_of_frames : 0;
}

int32_t pi_pics_window_current_frame_get_f(int32_t window)
{
    const PI_PICS_WINDOW_DATA_TYPE* data = pi_pics_window_data_get_f(window);
    return data ? data->current_frame : 0;
}

void pi_pics_window_current_frame_set(int32_t window, int32_t frame)
{
    PI_PICS_WINDOW_DATA_TYPE* data = pi_pics_window_data_get_f(window);
    if (!data) return;
    data->current_frame = frame;
    // Erased first: a frame that has no picture, or leaves parts unpainted, must not
    // show the frame before it.
    if (vw_view_window_active_get_f(window)) vw_view_window_draw(window, 1);
    else vw_view_window_touch(window, nullptr);
    control_panel_update();
    // The frame commands' states follow the frame (no next frame after the last).
    cm_commands_enable_handle();
}

// ---------------------------------------------------------------------------------
// The window's messages

void pi_pics_window_function_create(vwc_view_window_class* window, void*)
{
    const int32_t index = vw_id_get_f(window);
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(PI_DATA_KIND, 0, 0);
    if (!record) return;
    data_of(record)->current_frame = 0;
    data_of(record)->resource_file = 0;
    fmi_file_identifier_null_set(&data_of(record)->file);
    vw_view_window_user_data_set(index, int32_t(mm_handle_number_get_f(reinterpret_cast<char**>(record))));
    vi_view_item_create_f(index, PI_ITEM_ID, PI_ITEM_KIND, 0, 0, -kGrowStrip, -kGrowStrip, 32000, 32000, 1, 1, 1, 0, "");
}

void pi_pics_window_function_dispose(vwc_view_window_class* window, void*)
{
    const int32_t index = vw_id_get_f(window);
    DT_DATA_HEADER_TYPE_STRUCT** record = data_hndl_get(index);
    if (!record) return;
    const int16_t reference = data_of(record)->resource_file;
    if (reference != 0 && pi_pics_window_find(index, reference) == -1) fork_close(reference);
    vw_view_window_user_data_set(index, 0);
    dt_data_dispose(record);
}

void pi_pics_window_function_save(vwc_view_window_class* window, void* block)
{
    auto* directory = static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(block);
    DT_DATA_HEADER_TYPE_STRUCT** record = data_hndl_get(vw_id_get_f(window));
    if (!directory || !record) return;
    dt_data_element_insert_duplicate_e(directory, record, dt_data_element_count_get_f(directory));
}

void pi_pics_window_function_restore(vwc_view_window_class* window, void* block)
{
    auto* directory = static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(block);
    const int32_t index = vw_id_get_f(window);
    DT_DATA_HEADER_TYPE_STRUCT** record = data_hndl_get(index);
    DT_DATA_HEADER_TYPE_STRUCT** saved = directory ? dt_data_field_hndl_get_q_f(directory, PI_DATA_KIND) : nullptr;
    if (!record || !saved || (*saved)->size != (*record)->size) return;
    // The saved reference named a fork of the session that saved it, which may be
    // closed or another file's by now: the fork is opened again from the file.
    const PI_PICS_WINDOW_DATA_TYPE kept = *data_of(saved);
    const int16_t reference = fork_open(&kept.file);
    if (reference == 0) return;
    PI_PICS_WINDOW_DATA_TYPE* data = data_of(record);
    const int16_t held = data->resource_file;
    data->current_frame = std::clamp<int32_t>(kept.current_frame, 0, std::max<int32_t>(0, kept.number_of_frames - 1));
    data->number_of_frames = kept.number_of_frames;
    data->first_picture_id = kept.first_picture_id;
    data->file = kept.file;
    data->resource_file = reference;
    if (held != 0 && held != reference && pi_pics_window_find(index, held) == -1) fork_close(held);
    window->title_set(kept.file.file_name);
}

// ---------------------------------------------------------------------------------
// The picture item

int32_t pi_pics_view_function_draw(ve_view_class* item, void*)
{
    const int32_t window = vi_view_item_owner_window_id_get_f(item);
    const PI_PICS_WINDOW_DATA_TYPE* data = pi_pics_window_data_get_f(window);
    const pl::resource_entry* picture = current_picture_get(data);
    if (!picture) return 0;
    const uint8_t* bytes = picture_data(data->resource_file, picture);
    pl::PictInfo info;
    std::string why;
    if (!pl::pict_info(bytes, picture->length, info, why)) return 0;
    gm_2d_rect_type bounds{};
    vi_view_item_bounds_get(item, &bounds);
    // The picture at its own frame, squeezed into the item when the item is smaller.
    pl::Rect dst = info.frame;
    const int32_t item_w = bounds.right - bounds.left, item_h = bounds.bottom - bounds.top;
    if (item_w < dst.right - dst.left) dst.right = clamp16(dst.left + item_w);
    if (item_h < dst.bottom - dst.top) dst.bottom = clamp16(dst.top + item_h);
    // A damaged frame draws nothing, as a missing one does.
    pl::pict_draw(bytes, picture->length, dst, why);
    return 0;
}

int32_t pi_pics_view_function_idle(ve_view_class* item, void*)
{
    const int32_t window = vi_view_item_owner_window_id_get_f(item);
    PI_PICS_WINDOW_DATA_TYPE* data = pi_pics_window_data_get_f(window);
    if (!data) return 0;
    const int32_t n = data->number_of_frames, start = data->current_frame;
    while (data->current_frame < n) {
        // A waiting event pauses the play; the next idle pass goes on from here.
        if (ut_event_available_f()) return 0;
        control_panel_update();
        vi_view_item_draw(item, 1);
        // Drawing may have closed the window.
        data = pi_pics_window_data_get_f(window);
        if (!data) return 0;
        ++data->current_frame;
    }
    if (continuous_play_get()) {
        data->current_frame = 0;
        return 0;
    }
    vi_view_item_idle_clear(item);
    pi_pics_window_current_frame_set(window, start);
    return 0;
}

// ---------------------------------------------------------------------------------
// Commands

uint8_t pi_pics_view_command_function_animate(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode == CM_MODE_EXECUTE) vi_view_item_idle_set(vi_view_item_hndl_get_f(window, PI_ITEM_ID), 0);
    return answer(mode);
}

uint8_t pi_pics_view_command_function_stop(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode == CM_MODE_EXECUTE) vi_view_item_idle_clear(vi_view_item_hndl_get_f(window, PI_ITEM_ID));
    return answer(mode);
}

uint8_t pi_pics_view_command_function_close(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode == CM_MODE_EXECUTE) vw_view_window_dispose(window);
    return answer(mode);
}

uint8_t pi_pics_view_command_function_copy(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode != CM_MODE_EXECUTE) return answer(mode);
    const PI_PICS_WINDOW_DATA_TYPE* data = pi_pics_window_data_get_f(window);
    const pl::resource_entry* picture = current_picture_get(data);
    if (!picture) return 1;
    // The clipboard's picture flavour is an image other programs read: the frame as
    // the window draws it, at the picture's own size.
    std::string png, why;
    if (!pl::pict_png(picture_data(data->resource_file, picture), picture->length, &png, why)) {
        em_error_report_with_string("%s", why.c_str());
        return 1;
    }
    char** handle = mm_handle_create_f(int32_t(png.size()));
    if (!handle) return 1;
    std::memcpy(*handle, png.data(), png.size());
    sr_scrap_zero();
    sr_scrap_put_e(handle, int32_t(kPict));
    mm_handle_dispose(handle);
    return 1;
}

// ---------------------------------------------------------------------------------

void pi_pics_windows_install()
{
    vw_class_function_new_set(PI_WINDOW_KIND, pics_window_class_new_f);
    vw_function_table_set(PI_WINDOW_KIND, pi_pics_window_function_table);
    vi_function_table_set(PI_ITEM_KIND, pi_pics_window_view_item_function_table);
    struct binding {
        const char* name;
        cm_command_function_type function;
    };
    static const binding bindings[] = {
        {"pi_pics_view_command_function_animate", pi_pics_view_command_function_animate},
        {"pi_pics_view_command_function_stop", pi_pics_view_command_function_stop},
        {"pi_pics_view_command_function_close", pi_pics_view_command_function_close},
        {"pi_pics_view_command_function_copy", pi_pics_view_command_function_copy},
    };
    for (const binding& b : bindings) ct_command_function_install_f(b.name, b.function);
}

int32_t pi_pics_resource_files_open_count_f()
{
    return int32_t(g_forks.size());
}

void pi_pics_test_reset()
{
    g_forks.clear();
    pi_hooks = pi_hooks_type{};
}
