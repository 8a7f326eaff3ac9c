// The movie window and its commands.
#include "qmw_quicktime_movie_window.h"

#include <cstring>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "di_dialogs.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "fc_file_commands.h"
#include "fmd_file_dialogs.h"
#include "gm_2d.h"
#include "qix_quicktime_pixmap.h"
#include "qmc_quicktime_movie_class.h"
#include "st_strings.h"
#include "vw_view_window.h"
#include "wm_window_mgr.h"

namespace {

constexpr int16_t kActionSave = 1;
// The command that stops a playing dance window, and the name its function is bound to.
constexpr int16_t kCommandStop = 21;
// The soundtrack command for a movie or sound file: a file given with it becomes the
// dance's soundtrack.
constexpr int16_t kCommandSoundtrackMovie = 158;
constexpr const char* kDanceStopFunction = "dn_command_function_dance_animate_stop";

// A null object passes through the cast as null, so an index with no window and a window of
// another class look the same to callers: both give null, and one test covers them.
qmw_quicktime_movie_window_class* window_of(int32_t target)
{
    return dynamic_cast<qmw_quicktime_movie_window_class*>(vw_view_window_obj_get_f(target));
}

} // namespace

// Walks the table directory to its closing null and each table's entries to CM_COMMAND_END,
// skipping a table that has no entries. Number and name must both match, so that another function
// bound to command 21 in some other table is not run by mistake.
void qmw_dance_animate_stop()
{
    for (CM_COMMAND_TABLE_TYPE** table = ct_command_table_directory; *table; ++table)
        for (CM_COMMAND_FUNCTION_TYPE* entry = (*table)->entries; entry && entry->command != CM_COMMAND_END; ++entry)
            if (entry->command == kCommandStop && entry->function && entry->name &&
                std::strcmp(entry->name, kDanceStopFunction) == 0) {
                entry->function(kCommandStop, 0, 0, CM_MODE_EXECUTE);
                // The first match ends the search: the same function may be bound in several
                // tables, and it must run once.
                return;
            }
}

namespace {

// A failed look-up gives an empty string. The save treats that as a failure, and the search by
// path below cannot match it, because it refuses an empty path at the start.
std::string path_of(const FM_FILE_IDENTIFIER_TYPE& file)
{
    char path[4096] = {};
    if (!fm_file_identifier_path_get_f(&file, path, int32_t(sizeof path))) return {};
    return path;
}

// The shape shared by the command functions: mode 0 answers `enabled`, mode 1 runs
// `run` on the window, and every other mode answers 255.
template <typename Run>
uint8_t command(int32_t target, char mode, uint8_t enabled, Run run)
{
    if (mode != CM_MODE_ENABLE && mode != CM_MODE_EXECUTE) return CM_MODE_NOT_SUPPORTED;
    // `enabled` is worked out by the caller before this call and is the whole answer to mode 0.
    // Mode 1 does not look at it, so `run` has to cope with a command executed while disabled.
    if (mode == CM_MODE_ENABLE) return enabled;
    qmw_quicktime_movie_window_class* window = window_of(target);
    if (!window) return 0;
    const uint8_t done = run(window);
    // Comes after `run`, so that the commands' enabled states are worked out from the window as
    // the command left it.
    cm_commands_enable_handle();
    return done;
}

// An edit by the movie's controller, after which the window is laid out again.
uint8_t edit(int32_t target, char mode, bool (*operation)(qmv_controller_type))
{
    return command(target, mode, 1, [operation](qmw_quicktime_movie_window_class* w) {
        const bool done = operation(w->movie_controller_get_f());
        // The layout is redone even when the operation failed; the answer still tells the
        // operation's own result.
        w->movie_window_fix();
        return done ? uint8_t(1) : uint8_t(0);
    });
}

} // namespace

// ---------------------------------------------------------------------------------
// The window

qmw_quicktime_movie_window_class* qmw_quicktime_movie_window_class::quicktime_movie_open_f(
    const FM_FILE_IDENTIFIER_TYPE* file)
{
    // Tested before anything is allocated, so nothing has to be undone when the media library is
    // absent or no file is given.
    if (en_quick_time_version == 0 || !file) return nullptr;
    // Creation can report an error and still yield a valid index. Comparing the count before and
    // after catches that; only a rise leads to disposal here, not an error that was counted
    // earlier.
    const int16_t errors = em_error_count_get_f();
    auto* window = new qmw_quicktime_movie_window_class;
    const int32_t index = window->quicktime_movie_window_init_e(file);
    if (index < 0) return nullptr;  // the window disposed itself
    if (em_error_count_get_f() > errors) {
        // The window is registered by now, so it is disposed through its index and not deleted
        // directly.
        vw_view_window_dispose(index);
        return nullptr;
    }
    window->center_on_screen();
    return window;
}

qmw_quicktime_movie_window_class* qmw_quicktime_movie_window_class::movie_window_find_f(
    const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file) return nullptr;
    // The search starts at -2 and each index found is handed back in to get the next one, until a
    // negative index ends it.
    for (int32_t index = vw_view_window_find_f(-1, QMW_WINDOW_KIND, -2, 0); index >= 0;
         index = vw_view_window_find_f(-1, QMW_WINDOW_KIND, index, 0))
        if (qmw_quicktime_movie_window_class* window = window_of(index))
            if (fm_file_identifiers_equal(&window->movie_file_, file)) return window;
    return nullptr;
}

int32_t qmw_quicktime_movie_window_class::quicktime_movie_window_init_e(const FM_FILE_IDENTIFIER_TYPE* file)
{
    // create_e passes movie_file_ to the movie view, so the file is stored before the window is
    // set up.
    movie_file_ = *file;
    // The order is top, left, bottom, right: a window 80 wide and 60 high, to start with.
    gm_2d_rect_type rect{40, 20, 100, 100};
    const int32_t index = init_view_window(QMW_WINDOW_KIND, -1, &rect, 0, file->file_name, 0, 0, 0, QMW_LAYER);
    if (index < 0) return -1;
    // The flag starts at 0 and close_f refuses while it is 0, so the window can be closed only
    // once its set-up has succeeded.
    close_enabled_set(1);
    return index;
}

void qmw_quicktime_movie_window_class::create_e()
{
    // The new view is not kept in a field; movie_view_get_f finds it again as child 0, which
    // therefore has to stay the movie view.
    qmv_quicktime_movie_view_class::quicktime_movie_view_create_f(this, 0, 0, 0, 0, 0, &movie_file_, 1, 1);
}

qmv_quicktime_movie_view_class* qmw_quicktime_movie_window_class::movie_view_get_f()
{
    return dynamic_cast<qmv_quicktime_movie_view_class*>(child_find_f(0));
}

// This and the next two accessors go through the view each time and answer null or 0 when there is
// none, so they can be called on a window whose view was not made. A null movie can thus mean no
// view or a view without a movie.
qtu_movie_type qmw_quicktime_movie_window_class::movie_get_f()
{
    qmv_quicktime_movie_view_class* view = movie_view_get_f();
    return view ? view->movie_get_f() : nullptr;
}

qmv_controller_type qmw_quicktime_movie_window_class::movie_controller_get_f()
{
    qmv_quicktime_movie_view_class* view = movie_view_get_f();
    return view ? view->movie_controller_get_f() : nullptr;
}

uint8_t qmw_quicktime_movie_window_class::playing_f()
{
    qmv_quicktime_movie_view_class* view = movie_view_get_f();
    return view ? view->playing_f() : 0;
}

uint8_t qmw_quicktime_movie_window_class::file_identifier_get_f(FM_FILE_IDENTIFIER_TYPE* out)
{
    if (!movie_get_f()) return 0;
    // `out` may be null when the caller only wants to know whether the window has a movie.
    if (out) *out = movie_file_;
    return 1;
}

// A window that is not close-enabled refuses even with `ask` at 0. The question appears only for a
// changed movie: answer 4 saves under a new name, 2 keeps the window, 1 saves in place, and any
// other answer closes without saving.
uint8_t qmw_quicktime_movie_window_class::close_f(uint8_t ask)
{
    if (!close_enabled_) return 0;
    qtu_movie_type movie = movie_get_f();
    if (ask && movie && qtu_movie_changed_f(movie)) {
        char title[VWC_TITLE_SIZE] = "";
        title_get(title);
        char kind[256] = "";
        ffr_file_format_name_get_f(ffr_file_format_get_f(&movie_file_), kind, int16_t(sizeof kind));
        // The question names closing: a window closes at quit too.
        const int16_t answer = di_save_changes_alert_do_f(title, kind, 0);
        if (answer == 4) {
            // Works on a copy, because the save dialog puts the chosen file into the identifier;
            // movie_file_ must still name the window's own file if the user cancels.
            FM_FILE_IDENTIFIER_TYPE file = movie_file_;
            qtu_movie_type saved = qmw_quicktime_movie_save_as_f(movie, &file, QMW_SAVE_AS_PROMPT, QTU_MOVIE_FORMAT);
            // A cancelled or failed save keeps the window open, so the edits are not lost.
            if (!saved) return 0;
            // Only the written file was wanted here; the returned movie belongs to this caller.
            qtu_movie_dispose(saved);
        } else if (answer == 2) {
            return 0;
        } else if (answer == 1) {
            // The save's outcome is read from the error count: a rise means it failed, and the
            // window stays open with its edits.
            const int16_t errors = em_error_count_get_f();
            // The view cannot be null here, since `movie` was obtained through it.
            movie_view_get_f()->movie_save_e();
            if (em_error_count_get_f() > errors) return 0;
        }
    }
    return vwc_view_window_class::close_f(ask);
}

void qmw_quicktime_movie_window_class::movie_window_fix()
{
    qmv_quicktime_movie_view_class* view = movie_view_get_f();
    qmv_controller_type controller = movie_controller_get_f();
    qtu_movie_type movie = movie_get_f();
    if (!view || !controller || !movie) return;
    // Both conditions matter: a movie that has picture tracks but whose whole duration was cut
    // away has nothing to show either.
    const bool picture_left = qtu_movie_has_pictures_f(movie) && qtu_movie_duration_get_f(movie) > 0;
    gm_2d_rect_type port{};
    wm_window_bounds_rect_get(wm_id_get_f(), &port);
    if (!picture_left) {
        // Nothing to show: the bar alone, along the window's bottom edge.
        controller->attached = false;
        // The window keeps its size in this case. With a port 320 wide whose bottom is 240, the
        // bar spans 0 to 320 and ends at 240, QMV_BAR_HEIGHT high.
        controller->bounds = {int16_t(port.bottom - QMV_BAR_HEIGHT), 0, port.bottom, int16_t(port.right - port.left)};
    } else {
        gm_2d_rect_type box = qtu_movie_box_get_f(movie);
        // Moves the picture to the window's origin: a box with left 10, top 20, right 330, bottom
        // 260 becomes 0, 0, 320, 240.
        gm_2d_rect_offset(&box, int16_t(-box.left), int16_t(-box.top));
        controller->attached = true;
        controller->bounds = box;
        controller->bounds.bottom = int16_t(box.bottom + (controller->visible ? QMV_BAR_HEIGHT : 0));
        gm_2d_rect_type united;
        // The window is sized to hold both the picture and the controller's bounds, which reach
        // below the picture when they include the bar.
        gm_2d_rect_union(&box, &controller->bounds, &united);
        size_set(int16_t(united.right - united.left), int16_t(united.bottom - united.top));
    }
    controller->visible = true;
    // Done for both cases, since the controller's bounds have changed even where the window's size
    // has not. The contents are resized before the window is cleared and marked for drawing.
    resize_contents();
    clear(nullptr);
    touch(nullptr);
}

qtu_movie_type qmw_quicktime_movie_save_as_f(qtu_movie_type movie, FM_FILE_IDENTIFIER_TYPE* file, const char* prompt,
                                             int32_t format)
{
    if (!movie || !file) return nullptr;
    char name[256] = "";
    // A file without a name leaves the proposed name empty. Otherwise the old extension is swapped
    // for the format's default, so that "walk.avi" with a default of "mov" is proposed as
    // "walk.mov"; a format without a default keeps the name unchanged.
    if (file->file_name[0]) {
        char extension[64] = "";
        if (ffr_file_format_extension_default_get_f(format, extension) && extension[0]) {
            char base[256] = "";
            fme_file_extension_remove(file->file_name, base, int16_t(sizeof base));
            fme_file_extension_add(name, int16_t(sizeof name), base, extension);
        } else {
            st_nprintf_f(name, int16_t(sizeof name), "%s", file->file_name);
        }
    }
    // On success `file` names the user's choice, and the caller's identifier is changed with it. A
    // cancel returns before any error text is set up, so nothing is reported.
    if (!fmd_save_file_name_get_f(file, prompt, name, format)) return nullptr;
    const std::string path = path_of(*file);
    // Set before the copy and the write, so that an error from either is reported against the
    // chosen file.
    em_error_action_object_set(file->file_name);
    em_error_action_set(kActionSave);
    // A copy is written, so that the window's own movie stays as it was whatever
    // happens; the copy then reads the saved file.
    std::string error;
    qtu_movie_type saved = qtu_movie_copy_f(movie, &error);
    if (!saved) {
        em_error_report_with_string("The movie %s cannot be written: %s", file->file_name, error.c_str());
        return nullptr;
    }
    // An empty path means that the identifier could not be turned into one; it is handled like a
    // failed write.
    if (path.empty() || !qtu_movie_save_to_e(saved, path)) {
        // The write may have reported its own, more exact error; the general message is added only
        // when none is pending.
        if (!em_error_occurred_f()) em_error_report_with_string("The movie %s cannot be written", file->file_name);
        // The caller gets null and so cannot dispose the copy; it has to go here.
        qtu_movie_dispose(saved);
        return nullptr;
    }
    return saved;
}

// ---------------------------------------------------------------------------------
// Commands

uint8_t qmw_quicktime_movie_window_command_function_rewind(int16_t, intptr_t, int32_t target, char mode)
{
    return command(target, mode, 1, [](qmw_quicktime_movie_window_class* w) {
        qmv_quicktime_movie_view_class* view = w->movie_view_get_f();
        // A window without its view answers 0, the same as a command that failed.
        return view ? view->rewind() : uint8_t(0);
    });
}

uint8_t qmw_quicktime_movie_window_command_function_last(int16_t, intptr_t, int32_t target, char mode)
{
    return command(target, mode, 1, [](qmw_quicktime_movie_window_class* w) {
        qmv_quicktime_movie_view_class* view = w->movie_view_get_f();
        return view ? view->last() : uint8_t(0);
    });
}

uint8_t qmw_quicktime_movie_window_command_function_animate(int16_t, intptr_t, int32_t target, char mode)
{
    qmw_quicktime_movie_window_class* window = window_of(target);
    // The opposite of the stop command's test, so for a given window just one of play and stop is
    // enabled. Without a window both are disabled.
    const uint8_t enabled = window && !window->playing_f() ? 1 : 0;
    return command(target, mode, enabled, [](qmw_quicktime_movie_window_class* w) {
        qmv_quicktime_movie_view_class* view = w->movie_view_get_f();
        return view ? view->animate() : uint8_t(0);
    });
}

uint8_t qmw_quicktime_movie_window_command_function_stop(int16_t, intptr_t, int32_t target, char mode)
{
    qmw_quicktime_movie_window_class* window = window_of(target);
    const uint8_t enabled = window && window->playing_f() ? 1 : 0;
    return command(target, mode, enabled, [](qmw_quicktime_movie_window_class* w) {
        qmv_controller_stop(w->movie_controller_get_f());
        w->touch(nullptr);
        // Runs whether or not this window's movie was playing, after its own controller has been
        // stopped.
        qmw_dance_animate_stop();
        return uint8_t(1);
    });
}

uint8_t qmw_quicktime_movie_window_command_function_close(int16_t, intptr_t, int32_t target, char mode)
{
    qmw_quicktime_movie_window_class* window = window_of(target);
    const uint8_t enabled = window ? window->close_enabled_get_f() : 0;
    // Execution does not go through command(): that helper is built to run a function on a window
    // that outlives it.
    if (mode == CM_MODE_EXECUTE) {
        // The window may be gone afterwards: no look at it after closing.
        if (!window) return 0;
        const uint8_t closed = window->close_f(1);
        cm_commands_enable_handle();
        return closed;
    }
    // Mode 1 has returned above, so this call only answers the enabled state or 255, and the
    // function passed to it does not run.
    return command(target, mode, enabled, [](qmw_quicktime_movie_window_class*) { return uint8_t(0); });
}

uint8_t qmw_quicktime_movie_window_command_function_copy(int16_t, intptr_t, int32_t target, char mode)
{
    return command(target, mode, 1, [](qmw_quicktime_movie_window_class* w) {
        // Copying leaves the movie as it is, so unlike cut, clear and undo it needs no new layout.
        return qmv_controller_copy_e(w->movie_controller_get_f()) ? uint8_t(1) : uint8_t(0);
    });
}

uint8_t qmw_quicktime_movie_window_command_function_cut(int16_t, intptr_t, int32_t target, char mode)
{
    return edit(target, mode, qmv_controller_cut_e);
}

uint8_t qmw_quicktime_movie_window_command_function_paste(int16_t, intptr_t, int32_t target, char mode)
{
    return command(target, mode, 1, [](qmw_quicktime_movie_window_class* w) {
        // A file given as the command's parameter is pasted; otherwise the clipboard's movie.
        qmc_quicktime_movie_class* object = nullptr;
        qtu_movie_type scrap = nullptr;
        qtu_movie_type source = nullptr;
        if (const FM_FILE_IDENTIFIER_TYPE* file = cm_command_parameter_file_get_f()) {
            // The opened object owns its movie and `source` merely points to it, so the object has
            // to live until the paste is done.
            object = qmc_quicktime_movie_class::create_and_open_f(file);
            if (object) source = object->movie_get_f();
        } else {
            source = scrap = qmv_movie_from_scrap_f();
        }
        if (!source) return uint8_t(0);
        const bool pasted = qmv_controller_paste_e(w->movie_controller_get_f(), source);
        if (object) object->dispose();
        // `scrap` is set only when the movie came from the clipboard. A file's movie goes with its
        // object, so it is not disposed a second time here.
        qtu_movie_dispose(scrap);
        w->movie_window_fix();
        return pasted ? uint8_t(1) : uint8_t(0);
    });
}

uint8_t qmw_quicktime_movie_window_command_function_clear(int16_t, intptr_t, int32_t target, char mode)
{
    return edit(target, mode, qmv_controller_clear_e);
}

uint8_t qmw_quicktime_movie_window_command_function_undo(int16_t, intptr_t, int32_t target, char mode)
{
    return edit(target, mode, qmv_controller_undo_e);
}

uint8_t qmw_quicktime_movie_window_command_function_save(int16_t, intptr_t, int32_t target, char mode)
{
    qmw_quicktime_movie_window_class* window = window_of(target);
    const uint8_t enabled = window && qtu_movie_changed_f(window->movie_get_f()) ? 1 : 0;
    return command(target, mode, enabled, [](qmw_quicktime_movie_window_class* w) {
        qmv_quicktime_movie_view_class* view = w->movie_view_get_f();
        if (!view) return uint8_t(0);
        const int16_t errors = em_error_count_get_f();
        view->movie_save_e();
        w->touch(nullptr);
        // The save's result is judged by whether the error count rose, as in close_f.
        return em_error_count_get_f() > errors ? uint8_t(0) : uint8_t(1);
    });
}

uint8_t qmw_quicktime_movie_window_command_function_save_as(int16_t, intptr_t, int32_t target, char mode)
{
    // Handled apart from command() because the window closes itself on the way.
    if (mode == CM_MODE_EXECUTE) {
        qmw_quicktime_movie_window_class* window = window_of(target);
        if (!window) return 0;
        // A copy, which the save changes to the chosen file; the new window is then opened from
        // it.
        FM_FILE_IDENTIFIER_TYPE file = window->movie_file_get_f();
        qtu_movie_type saved =
            qmw_quicktime_movie_save_as_f(window->movie_get_f(), &file, QMW_SAVE_AS_PROMPT, QTU_MOVIE_FORMAT);
        cm_commands_enable_handle();
        if (!saved) return 0;
        // The new window reads the file for itself, so the movie returned by the save is not
        // needed any longer.
        qtu_movie_dispose(saved);
        // The window gives way to one on the saved file.
        window->close_f(0);
        if (qmw_quicktime_movie_window_class* opened =
                qmw_quicktime_movie_window_class::quicktime_movie_open_f(&file))
            opened->select();
        // The file has been written, so the command counts as done even if no window could be
        // opened on it.
        return 1;
    }
    return command(target, mode, 1, [](qmw_quicktime_movie_window_class*) { return uint8_t(0); });
}

uint8_t qmw_quicktime_movie_window_command_function_select_all(int16_t, intptr_t, int32_t target, char mode)
{
    return command(target, mode, 1, [](qmw_quicktime_movie_window_class* w) {
        qmv_controller_type controller = w->movie_controller_get_f();
        if (!controller) return uint8_t(0);
        // The selection starts at 0 and covers the movie's full duration.
        qmv_controller_selection_set(controller, 0, qtu_movie_duration_get_f(w->movie_get_f()));
        w->touch(nullptr);
        return uint8_t(1);
    });
}

// ---------------------------------------------------------------------------------
// Hooks

bool qmw_movie_file_open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!qmv_file_is_movie_f(file)) return false;
    // What other readers reported about the file is no concern of its window, which is
    // made from an empty stack (a pending error would refuse it).
    em_error_stack_aside aside;
    // Sound alone, opened onto a dance in front, becomes that dance's soundtrack.
    if (qmv_file_audio_only_f(file)) {
        const int32_t front = vw_view_window_find_layer_visable_f(-1, -1, -2, 1, VW_WINDOW_LAYER_DOCUMENT);
        // Without a window in front the document is -1, which fails the test below and leads on to
        // a movie window.
        const int32_t document = front < 0 ? -1 : vw_view_window_document_id_get_f(front);
        // All conditions must hold, the command's own success included: if the dance does not take
        // the soundtrack, the file is opened in a window like any other movie.
        if (document >= 0 && dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_DANCE &&
            cm_command_do_typed_f(kCommandSoundtrackMovie, cm_parameter_file(file), document, CM_MODE_EXECUTE))
            return true;
    }
    if (qmw_quicktime_movie_window_class* window = qmw_quicktime_movie_window_class::movie_window_find_f(file)) {
        window->select();
        return true;
    }
    qmw_quicktime_movie_window_class* window = qmw_quicktime_movie_window_class::quicktime_movie_open_f(file);
    // So false can also mean that the file is a movie but no window could be made for it.
    if (!window) return false;
    window->select();
    return true;
}

qtu_movie_type qmw_window_movie_get_f(const std::string& path)
{
    // path_of gives an empty string when it fails, so an empty path would wrongly match a window
    // whose file has no path.
    if (path.empty()) return nullptr;
    for (int32_t index = vw_view_window_find_f(-1, QMW_WINDOW_KIND, -2, 0); index >= 0;
         index = vw_view_window_find_f(-1, QMW_WINDOW_KIND, index, 0)) {
        qmw_quicktime_movie_window_class* window = window_of(index);
        if (!window || path_of(window->movie_file_get_f()) != path) continue;
        qtu_movie_type movie = window->movie_get_f();
        // A window with an unchanged movie is passed over and the search goes on. The result is
        // the window's own movie, not a copy.
        if (movie && qtu_movie_changed_f(movie)) return movie;
    }
    return nullptr;
}

void qmw_movie_windows_install()
{
    struct binding {
        const char* name;
        cm_command_function_type function;
    };
    static const binding bindings[] = {
        {"qmw_quicktime_movie_window_command_function_rewind", qmw_quicktime_movie_window_command_function_rewind},
        {"qmw_quicktime_movie_window_command_function_last", qmw_quicktime_movie_window_command_function_last},
        {"qmw_quicktime_movie_window_command_function_animate", qmw_quicktime_movie_window_command_function_animate},
        {"qmw_quicktime_movie_window_command_function_stop", qmw_quicktime_movie_window_command_function_stop},
        {"qmw_quicktime_movie_window_command_function_close", qmw_quicktime_movie_window_command_function_close},
        {"qmw_quicktime_movie_window_command_function_copy", qmw_quicktime_movie_window_command_function_copy},
        {"qmw_quicktime_movie_window_command_function_undo", qmw_quicktime_movie_window_command_function_undo},
        {"qmw_quicktime_movie_window_command_function_paste", qmw_quicktime_movie_window_command_function_paste},
        {"qmw_quicktime_movie_window_command_function_clear", qmw_quicktime_movie_window_command_function_clear},
        {"qmw_quicktime_movie_window_command_function_cut", qmw_quicktime_movie_window_command_function_cut},
        {"qmw_quicktime_movie_window_command_function_save", qmw_quicktime_movie_window_command_function_save},
        {"qmw_quicktime_movie_window_command_function_save_as", qmw_quicktime_movie_window_command_function_save_as},
        {"qmw_quicktime_movie_window_command_function_select_all",
         qmw_quicktime_movie_window_command_function_select_all},
    };
    // The binding goes by the string, not by the C++ symbol, so a function renamed here must keep
    // its string.
    for (const binding& b : bindings) ct_command_function_install_f(b.name, b.function);
    // The other modules reach this code only through these two hooks, without having to know the
    // window class.
    fc_hooks.movie_file_open = qmw_movie_file_open_f;
    qix_hooks.window_movie_get = qmw_window_movie_get_f;
}
