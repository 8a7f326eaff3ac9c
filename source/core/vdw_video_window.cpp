// The video capture window and its commands.
#include "vdw_video_window.h"

#include "btn_button.h"
#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "em_error_mgr.h"
#include "qmw_quicktime_movie_window.h"
#include "st_strings.h"
#include "vw_view_window.h"

namespace {

// These numbers serve here to look up command names for the button titles; clicking a button does
// not run the commands.
constexpr int16_t kCommandAnimate = 20, kCommandStop = 21, kCommandLast = 53;
// Where the window opens (its content's top left corner).
constexpr int16_t kLeft = 20, kTop = 40;

// The buttons: item id, bounds, and the command whose name is the title (0: the
// settings button's own title).
struct button_row {
    // childs_message_f and buttons_enable_handle find the button by this id, so a new row needs an
    // entry in both.
    int16_t id;
    gm_2d_rect_type bounds;
    int16_t title_command;
};
// Three rows of two buttons, 20 units apart. Preview and record share their title commands, so
// each pair shows the same words and the id alone tells them apart.
constexpr button_row kButtons[] = {
    {VDW_ITEM_PREVIEW_ON, {304, 5, 320, 55}, kCommandAnimate},
    {VDW_ITEM_PREVIEW_OFF, {304, 60, 320, 130}, kCommandStop},
    {VDW_ITEM_RECORD, {324, 5, 340, 55}, kCommandAnimate},
    {VDW_ITEM_RECORD_STOP, {324, 60, 340, 130}, kCommandStop},
    {VDW_ITEM_PAUSE, {344, 5, 360, 80}, kCommandLast},
    {VDW_ITEM_SETTINGS, {344, 85, 360, 165}, 0},
};

// The cast gives null when the target is a window of another class, so callers must be ready for
// null.
vdw_video_window_class* window_of(int32_t target)
{
    return dynamic_cast<vdw_video_window_class*>(vw_view_window_obj_get_f(target));
}

// The shape of the window's commands: 255 in modes above 1; asked, enabled; run, `run`
// on the window, then the command states are marked for recomputation.
template <typename Run>
uint8_t command(int32_t target, char mode, Run run)
{
    // Enabling is answered without looking at the target: the command counts as enabled even when
    // no capture window is there.
    if (mode != CM_MODE_ENABLE && mode != CM_MODE_EXECUTE) return CM_MODE_NOT_SUPPORTED;
    if (mode == CM_MODE_EXECUTE) {
        // run may be handed null. The states are marked after it, so that they are recomputed from
        // what the command has changed.
        run(window_of(target));
        cm_commands_enable_handle();
    }
    return 1;
}

// For commands that stay enabled but do no work on the window; executing one still marks the
// command states.
void nothing(vdw_video_window_class*) {}

// The factory that vdw_video_windows_install registers for the window kind. It makes a bare
// object: opening it is left to the caller, unlike video_window_create_f, which also initializes
// and selects.
vwc_view_window_class* video_window_new()
{
    return new vdw_video_window_class;
}

} // namespace

// ---------------------------------------------------------------------------------
// The window

vdw_video_window_class* vdw_video_window_class::video_window_create_f()
{
    auto* window = new vdw_video_window_class;
    const int32_t index = window->video_window_init_e();
    if (index < 0) return nullptr;  // the window disposed itself
    window->select();
    return window;
}

int32_t vdw_video_window_class::video_window_init_e()
{
    // The size is provisional: create_e fits the window to its children and moves it to the same
    // kLeft and kTop.
    gm_2d_rect_type rect{kTop, kLeft, 100, 100};
    char title[ST_STRING_SIZE] = "";
    st_string_get_f(title, VDW_TEXT_TITLE);
    return init_view_window(VDW_WINDOW_KIND, -1, &rect, 0, title, 0, 1, VDW_WINDOW_DEFINITION, VDW_LAYER);
}

void vdw_video_window_class::create_e()
{
    // The view comes first because the button states are read from it. If it cannot be made the
    // window stays without buttons, and the other methods check video_view_ for null.
    video_view_ = qvv_quicktime_vidio_view_class::quicktime_video_view_create_f(this, 0, 0, 0, 300, 0, 1);
    if (!video_view_) return;
    for (const button_row& row : kButtons) {
        char name[ST_STRING_SIZE] = "";
        if (row.title_command)
            cm_command_name_get_f(row.title_command, name);
        else
            st_string_get_f(name, VDW_TEXT_SETTINGS);
        // The first button that fails ends the setup, which leaves the sizing, title, placing and
        // button states below undone.
        if (!btn_button_class::button_create_f(this, row.id, row.bounds.top, row.bounds.left, row.bounds.bottom,
                                               row.bounds.right, name, 0, 1))
            return;
    }
    gm_2d_rect_type children;
    childrens_bounds_get(&children);
    // Measured from the content's origin, with a margin of 5: if the lowest child ends at 360, the
    // height is 365.
    size_set(int16_t(children.right + 5), int16_t(children.bottom + 5));
    char title[ST_STRING_SIZE] = "";
    // Set here as well as in video_window_init_e, because vdw_video_window_open_f passes the
    // registry no title.
    st_string_get_f(title, VDW_TEXT_TITLE);
    title_set(title);
    move(kLeft, kTop);
    // Must come after the loop, since it finds the buttons by id among the children.
    buttons_enable_handle();
}

void vdw_video_window_class::show()
{
    vwc_view_window_class::show();
    // Said once the window is there: a window being built is refused by any error.
    if (shown_once_) return;
    // Set before the report, so that a further show() made during it would not report again.
    shown_once_ = true;
    if (video_view_) video_view_->errors_report();
}

// The sender's id alone picks the action; the message and argument are ignored. The result is 0
// whether or not the child was one of the buttons.
int32_t vdw_video_window_class::childs_message_f(ve_view_class* child, int32_t, int32_t)
{
    qvv_quicktime_vidio_view_class* view = video_view_;
    if (!child || !view) return 0;
    switch (child->id_get_f()) {
    case VDW_ITEM_PREVIEW_ON: view->animate(); break;
    case VDW_ITEM_PREVIEW_OFF: view->animate_stop(); break;
    case VDW_ITEM_RECORD: view->record(); break;
    case VDW_ITEM_PAUSE: view->pause(); break;
    case VDW_ITEM_RECORD_STOP: view->record_stop(); break;
    case VDW_ITEM_SETTINGS: view->settings_do_f(); break;
    default: return 0;
    }
    // An action can change what is possible next: once recording has started, record and settings
    // go off and stop recording comes on.
    buttons_enable_handle();
    return 0;
}

void vdw_video_window_class::buttons_enable_handle()
{
    const bool grabber = video_view_ && video_view_->grabber_present_f();
    // Recording implies a grabber, so without a camera every entry below is false. With an idle
    // camera just stop recording is disabled.
    const bool recording = grabber && video_view_->recording_f();
    const struct {
        int16_t id;
        bool enabled;
    } states[] = {
        {VDW_ITEM_PREVIEW_ON, grabber},   {VDW_ITEM_PREVIEW_OFF, grabber},      {VDW_ITEM_RECORD, grabber && !recording},
        {VDW_ITEM_PAUSE, grabber},        {VDW_ITEM_RECORD_STOP, recording},     {VDW_ITEM_SETTINGS, grabber && !recording},
    };
    // A button may be missing when create_e ended early, hence the null check.
    for (const auto& state : states)
        if (ve_view_class* button = child_find_f(state.id)) button->enable_change(state.enabled ? 1 : 0);
}

vdw_video_window_class* vdw_video_window_find_f()
{
    return window_of(vw_view_window_find_f(-1, VDW_WINDOW_KIND, VW_FIND_FROM_START, 0));
}

// Keeps to a single window by looking for an existing one first. A new one goes through the
// registry, so it relies on vdw_video_windows_install having set the class of the kind; a window
// of another class would come back as null.
vdw_video_window_class* vdw_video_window_open_f()
{
    if (vdw_video_window_class* window = vdw_video_window_find_f()) {
        window->select();
        return window;
    }
    // An empty rectangle is enough, as create_e sets the place and size itself.
    gm_2d_rect_type rect{0, 0, 0, 0};
    const int32_t index = vw_view_window_open_f(VDW_WINDOW_KIND, -1, &rect, nullptr);
    if (index >= 0) vw_view_window_select(index);
    return window_of(index);
}

// ---------------------------------------------------------------------------------
// Commands

uint8_t vdw_video_window_command_function_rewind(int16_t, intptr_t, int32_t target, char mode)
{
    return command(target, mode, nothing);
}

uint8_t vdw_video_window_command_function_last(int16_t, intptr_t, int32_t target, char mode)
{
    return command(target, mode, nothing);
}

uint8_t vdw_video_window_command_function_animate(int16_t, intptr_t, int32_t target, char mode)
{
    return command(target, mode, nothing);
}

uint8_t vdw_video_window_command_function_stop(int16_t, intptr_t, int32_t target, char mode)
{
    // Written out because it needs no window: the target is not used, and the call goes to the
    // movie window module. The states are marked before the action here, the reverse of the order
    // in command().
    if (mode != CM_MODE_ENABLE && mode != CM_MODE_EXECUTE) return CM_MODE_NOT_SUPPORTED;
    if (mode == CM_MODE_EXECUTE) {
        cm_commands_enable_handle();
        qmw_dance_animate_stop();
    }
    return 1;
}

uint8_t vdw_video_window_command_function_close(int16_t, intptr_t, int32_t target, char mode)
{
    return command(target, mode, [](vdw_video_window_class* window) {
        // The target may not be a capture window, so null is passed over. Nothing touches the
        // window after close_f: command() goes on to mark the states without it.
        if (window) window->close_f(1);
    });
}

uint8_t vdw_video_window_command_function_copy(int16_t, intptr_t, int32_t, char mode)
{
    // Gives the same answers as command() with nothing to run, but leaves the command states
    // unmarked.
    return mode == CM_MODE_ENABLE || mode == CM_MODE_EXECUTE ? 1 : CM_MODE_NOT_SUPPORTED;
}

uint8_t vdw_video_window_command_function_undo(int16_t, intptr_t, int32_t target, char mode)
{
    return command(target, mode, nothing);
}

uint8_t vdw_video_window_command_function_paste(int16_t, intptr_t, int32_t target, char mode)
{
    return command(target, mode, nothing);
}

uint8_t vdw_video_window_command_function_clear(int16_t, intptr_t, int32_t target, char mode)
{
    return command(target, mode, nothing);
}

uint8_t vdw_video_window_command_function_cut(int16_t, intptr_t, int32_t target, char mode)
{
    return command(target, mode, nothing);
}

uint8_t vdw_video_window_command_function_save(int16_t, intptr_t, int32_t target, char mode)
{
    return command(target, mode, nothing);
}

void vdw_video_windows_install()
{
    struct binding {
        const char* name;
        cm_command_function_type function;
    };
    // Each name is handed over with its function as the key of the binding, so renaming a function
    // here means keeping its string in step with whatever refers to it.
    static const binding bindings[] = {
        {"vdw_video_window_command_function_rewind", vdw_video_window_command_function_rewind},
        {"vdw_video_window_command_function_last", vdw_video_window_command_function_last},
        {"vdw_video_window_command_function_animate", vdw_video_window_command_function_animate},
        {"vdw_video_window_command_function_stop", vdw_video_window_command_function_stop},
        {"vdw_video_window_command_function_close", vdw_video_window_command_function_close},
        {"vdw_video_window_command_function_copy", vdw_video_window_command_function_copy},
        {"vdw_video_window_command_function_undo", vdw_video_window_command_function_undo},
        {"vdw_video_window_command_function_paste", vdw_video_window_command_function_paste},
        {"vdw_video_window_command_function_clear", vdw_video_window_command_function_clear},
        {"vdw_video_window_command_function_cut", vdw_video_window_command_function_cut},
        {"vdw_video_window_command_function_save", vdw_video_window_command_function_save},
    };
    for (const binding& b : bindings) ct_command_function_install_f(b.name, b.function);
    // Gives the registry the factory for the kind, so that windows it opens are of this class and
    // window_of can recognize them.
    vw_class_function_new_set(VDW_WINDOW_KIND, video_window_new);
}
