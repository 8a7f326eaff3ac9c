// The dance-level commands, done through the dance window protocol and playback.
#include "dnc_dance_commands.h"

#include "dp_dance_print.h"
#include "mdc_movie_dialog.h"

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "cpw_control_panel_window.h"
#include "da_dance_animate.h"
#include "dc_documents.h"
#include "di_dialogs.h"
#include "dn_dance.h"
#include "dnt_dance_timer.h"
#include "amf_animation_file.h"
#include "de_dance_edit.h"
#include "em_error_mgr.h"
#include "fc_file_commands.h"
#include "fmd_file_dialogs.h"
#include "fm_files.h"
#include "mdf_model_files.h"
#include "dr_dancer.h"
#include "dsk_document_skeletons.h"
#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "pf_preferences.h"
#include "psp_paste_params.h"
#include "sg_stage_window.h"
#include "snd_sound.h"
#include "tim_timer.h"
#include "st_strings.h"
#include "tts_speech.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "wa_window_arrange.h"

namespace {

// fc_command_function_movie_f compares its command number with these two: 154 turns on the
// chooser's audio CD argument and 279 passes MDC_FORMAT_MIDI. Any other number passes false and
// format 0, so a new soundtrack command bound to that function needs its own test there.
constexpr int16_t kCommandCdSoundtrack = 154;
constexpr int16_t kCommandMidiSoundtrack = 279;

} // namespace

namespace {

constexpr int16_t kListFieldNames = 1260;  // item 0 names the number of frames
// Items 0 and 1 are used as finished texts, while item 2 is a format that receives the dancer's
// name, so the order of the list must match the cases in dn_command_function_dance_animate.
constexpr int16_t kListPlaySelection = 1261;
constexpr int32_t kFramesMaximum = 268435455;

uint8_t answer(bool enabled) { return enabled ? 1 : 0; }

// Null when the record is missing or shorter than the structure, so no field is read past its end.
// The pointer leads into the record itself: a write through it changes the stored preference.
PF_PREFERENCES_TYPE* preferences()
{
    DT_DATA_HEADER_TYPE_STRUCT** record = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    if (!record || (*record)->size < int32_t(sizeof(PF_PREFERENCES_TYPE))) return nullptr;
    return reinterpret_cast<PF_PREFERENCES_TYPE*>(*record);
}

// The sign is tested first because document_of and the window searches use -1 for "none", and that
// must not reach the kind lookup.
bool is_dance(int32_t document) { return document >= 0 && dc_document_kind_get_f(document) == 0; }

bool window_of_kind_exists(int16_t kind) { return vw_view_window_find_f(-1, kind, -2, 1) != -1; }

// The playing window of any document, -1 when nothing plays.
int32_t playing_window()
{
    // The search starts at -2, and each window found becomes the starting point of the next
    // search, until -1 ends the loop. Because the document argument is -1, a window of another
    // dance counts as playing too.
    for (int32_t w = vw_view_window_find_f(-1, -1, -2, 1); w != -1; w = vw_view_window_find_f(-1, -1, w, 1))
        if (dw_dance_window_animate_data_get_f(w)) return w;
    return -1;
}

// A negative window, or one without an object, gives -1, which is_dance then refuses. Callers
// therefore need no window check of their own.
int32_t document_of(int32_t window)
{
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    return w ? w->document_id_get_f() : -1;
}

// Flips a preference byte in mode 1 and shows its state as the command's check mark.
uint8_t preference_toggle(int16_t command, char mode, bool enabled, uint8_t PF_PREFERENCES_TYPE::*field)
{
    // Without a preferences record the command is disabled and its check mark stays as it was.
    // With one, the mark is set even while the command is disabled, so the menu still shows the
    // stored state.
    PF_PREFERENCES_TYPE* p = preferences();
    if (!p) return 0;
    if (enabled && mode == 1) p->*field = p->*field ? 0 : 1;
    cm_command_check_set(command, p->*field ? 1 : 0);
    return answer(enabled);
}

// The dance flags of a window's document: get and set.
uint8_t dance_flag_toggle(int16_t command, int32_t window, char mode, bool (*get)(int32_t),
                          void (*set)(int32_t, bool))
{
    if (mode > 1) return 255;
    const int32_t document = document_of(window);
    if (!is_dance(document)) return 0;
    if (mode == 1) {
        set(document, !get(document));
        dn_dance_windows_update(document, -1, nullptr, nullptr, 2);
    }
    // The flag is read again after the possible flip, so the same line gives the current state in
    // mode 0 and the new one in mode 1.
    cm_command_check_set(command, get(document) ? 1 : 0);
    return 1;
}

} // namespace

// First finds a window that can play, then handles a dance that already plays, then for command 57
// derives the menu text and range mode from the front window, and only then looks at the mode.
// Mode 0 therefore also refreshes the menu text. Other commands start with range mode 0 and no
// selection.
uint8_t dn_command_function_dance_animate(int16_t command, intptr_t, int32_t document, char mode)
{
    if (mode > 1) return 255;
    const int32_t window = dn_dance_animate_view_window_target_find_f(document);
    if (window == -1) return 0;
    const int32_t playing = dn_dance_animate_view_window_find_f(document);
    if (playing != -1) {
        // Already playing: running the command gives that window its time.
        if (mode == 1) vw_view_window_idle_set(playing);
        // The answer is 0 in both modes, so the command shows as disabled while its dance plays,
        // even though running it has just served the playing window.
        return 0;
    }
    int16_t range_mode = 0;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    if (command == 57) {
        // The front window supplies the selection and may differ from the window that will play
        // it. An empty selection disables the command before any text is set.
        const int32_t front = vw_view_window_find_f(document, -1, -2, 1);
        selection = front != -1 ? dn_dance_window_selection_get(front) : nullptr;
        if (!selection || dn_dance_selection_count_get_f(selection) == 0) return 0;
        const int32_t size = dn_dance_selection_size_get_f(selection);
        char text[256] = {};
        switch (vw_view_window_kind_get_f(front)) {
        case DW_KIND_FIGURE_EDITOR: {
            char format[256] = {}, name[256] = {};
            st_indexed_str_get_f(kListPlaySelection, 2, format);
            // The name comes from the first dancer of the selection, index 0, however many are
            // selected.
            dr_dancer_name_get(dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(selection, 0)),
                               name);
            st_nprintf_f(text, sizeof text, format, name);
            range_mode = 1;
            break;
        }
        case DW_KIND_STAGE:
            // With paths shown and a selection of size 8, range mode 2 is used. With size 1, or
            // with paths hidden, the stage falls back to range mode 1 and so avoids the size test
            // after the switch.
            if (sg_stage_paths_flag_get_f(front) && size > 1) {
                st_indexed_str_get_f(kListPlaySelection, 1, text);
                range_mode = 2;
            } else {
                st_indexed_str_get_f(kListPlaySelection, 0, text);
                range_mode = 1;
            }
            break;
        case DW_KIND_CAMERA:
            st_indexed_str_get_f(kListPlaySelection, 0, text);
            range_mode = 1;
            break;
        // The timeline uses range mode 2 whatever the size, so a selection of size 1 is turned
        // down by the test after the switch, while size 2 passes.
        case DW_KIND_TIMELINE:
            st_indexed_str_get_f(kListPlaySelection, 1, text);
            range_mode = 2;
            break;
        default:
            st_indexed_str_get_f(kListPlaySelection, 0, text);
            range_mode = 0;
            break;
        }
        // The text is set before the size test, so a command that ends up disabled still carries
        // the wording for the front window.
        cm_command_string_set(command, text);
        if (range_mode == 2 && size <= 1) return 0;
    }
    if (mode == 0) return 1;
    PF_PREFERENCES_TYPE* p = preferences();
    // A missing preferences record counts as "not the whole screen" and does not prevent playback.
    const bool whole_screen = p && p->use_whole_screen;
    const bool started = dw_dance_window_animate_start_f(window, range_mode, selection, whole_screen);
    cm_commands_enable_handle();
    return answer(started);
}

uint8_t dn_command_function_dance_animate_stop(int16_t, intptr_t, int32_t, char mode)
{
    if (mode > 1) return 255;
    // The command's own target is ignored: the first playing window found is stopped, whichever
    // dance it belongs to.
    const int32_t window = playing_window();
    if (window == -1) return 0;
    if (mode == 1) {
        dw_dance_window_animate_stop(window);
        // Runs after the stop because mute, talking notes and the soundtrack commands are enabled
        // only when playing_window finds nothing.
        cm_commands_enable_handle();
    }
    return 1;
}

uint8_t dn_command_function_continuous_play(int16_t command, intptr_t, int32_t, char mode)
{
    if (mode > 1) return 255;
    const bool enabled = window_of_kind_exists(DW_KIND_STAGE) || window_of_kind_exists(DW_KIND_PICTURES) ||
                         window_of_kind_exists(DW_KIND_CAMERA);
    // The preference flips inside this call, so it has to come before the windows are touched and
    // the control panel is drawn. Both steps are skipped when the answer is 0.
    const uint8_t result = preference_toggle(command, mode, enabled, &PF_PREFERENCES_TYPE::continuous_play);
    // The stage windows' control panels show the switch.
    if (result && mode == 1)
        for (int32_t w = vw_view_window_find_f(-1, DW_KIND_STAGE, -2, 1); w != -1;
             w = vw_view_window_find_f(-1, DW_KIND_STAGE, w, 1))
            vw_view_window_touch(w, nullptr);
    if (result && mode == 1) cp_control_panel_continuous_play_draw();
    return result;
}

uint8_t dn_command_function_stay_at_last_frame(int16_t command, intptr_t, int32_t, char mode)
{
    if (mode > 1) return 255;
    return preference_toggle(command, mode, window_of_kind_exists(DW_KIND_STAGE),
                             &PF_PREFERENCES_TYPE::stop_at_last_frame);
}

uint8_t dn_command_function_dance_smear(int16_t command, intptr_t, int32_t, char mode)
{
    if (mode > 1) return 255;
    const bool enabled = window_of_kind_exists(DW_KIND_STAGE);
    // The switch is one program-wide variable, neither a preference nor part of a dance, so no
    // document is marked as changed.
    if (enabled && mode == 1) da_smear_flag = !da_smear_flag;
    cm_command_check_set(command, da_smear_flag ? 1 : 0);
    return answer(enabled);
}

uint8_t dn_command_function_dance_use_whole_screen(int16_t command, intptr_t, int32_t document, char mode)
{
    if (mode > 1) return 255;
    // The document only has to exist as a number; the switch itself is one preference shared by
    // all dances, and dn_command_function_dance_animate reads it when playback starts.
    const bool enabled =
        document >= 0 && (window_of_kind_exists(DW_KIND_STAGE) || window_of_kind_exists(DW_KIND_CAMERA));
    return preference_toggle(command, mode, enabled, &PF_PREFERENCES_TYPE::use_whole_screen);
}

uint8_t dn_command_function_ghosts_previous(int16_t command, intptr_t, int32_t window, char mode)
{
    return dance_flag_toggle(command, window, mode, dn_dance_ghost_previous_get_f, dn_dance_ghost_previous_set);
}

uint8_t dn_command_function_ghosts_next(int16_t command, intptr_t, int32_t window, char mode)
{
    return dance_flag_toggle(command, window, mode, dn_dance_ghost_next_get_f, dn_dance_ghost_next_set);
}

uint8_t dn_command_function_show_names(int16_t command, intptr_t, int32_t window, char mode)
{
    return dance_flag_toggle(command, window, mode, dn_dance_show_names_get_f, dn_dance_show_names_set);
}

uint8_t dnc_command_function_talking_notes_f(int16_t command, intptr_t, int32_t document, char mode)
{
    if (mode > 1) return 255;
    if (!is_dance(document)) return 0;
    // Muted sound, missing speech support or playback in any window disables the switch. The check
    // mark below is still updated, so the dance's setting stays visible.
    const bool enabled = !snd_sound_mute_get_f() && tts_text_to_speech_present_f() && playing_window() == -1;
    if (enabled && mode == 1) {
        dn_dance_talking_notes_set(document, !dn_dance_talking_notes_get_f(document));
        dc_document_changed_set(document);
    }
    cm_command_check_set(command, dn_dance_talking_notes_get_f(document) ? 1 : 0);
    return answer(enabled);
}

uint8_t dnc_command_function_mute(int16_t command, intptr_t, int32_t, char mode)
{
    if (mode > 1) return 255;
    // Sound cannot be muted or unmuted while any dance plays, so the state stays fixed for the
    // length of a playback.
    const bool enabled = playing_window() == -1;
    if (enabled && mode == 1) snd_sound_mute_set(!snd_sound_mute_get_f());
    cm_command_check_set(command, snd_sound_mute_get_f() ? 1 : 0);
    return answer(enabled);
}

uint8_t fc_command_function_no_soundtrack(int16_t command, intptr_t, int32_t document, char mode)
{
    if (mode > 1) return 255;
    if (!is_dance(document)) return 0;
    const bool enabled = playing_window() == -1;
    // In mode 0 the answer is simply whether the command is enabled. In mode 1 it becomes whether
    // the timer kind could be set, so a failed change answers 0 and leaves the document unmarked.
    bool done = enabled;
    if (enabled && mode == 1) {
        done = !dnt_dance_timer_kind_set_e(document, 0);
        if (done) dc_document_changed_set(document);
    }
    cm_command_check_set(command, dnt_dance_timer_kind_get_f(document) == 0 ? 1 : 0);
    return answer(done);
}

// Stores the path in the dance's movie parameters first and switches the timer kind last, so a
// failure with the path does not change the kind. The document is marked and the commands
// refreshed only once both have worked. No question is put to the user, so it can be called with a
// file already known.
bool dnc_dance_timer_quicktime_set_f(int32_t document, const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!is_dance(document) || !file) return false;
    char path[4096] = "";
    // An empty path is refused even if the lookup reports success, because it would name no file
    // for the timer.
    if (!fm_file_identifier_path_get_f(file, path, int32_t(sizeof path)) || !path[0]) return false;
    DT_DATA_HEADER_TYPE_STRUCT** parameters =
        dnt_dance_timer_kind_param_hndl_get_f(document, TIM_TIMER_KIND_QUICKTIME_MOVIE);
    if (parameters) {
        // The dance's own parameters keep whatever else they hold (a CD track's).
        if (!tqm_timer_quicktime_movie_file_path_set_f(parameters, path)) return false;
    } else {
        parameters = tqm_timer_quicktime_movie_param_hndl_create_f();
        if (!parameters) return false;
        if (!tqm_timer_quicktime_movie_file_path_set_f(parameters, path)) {
            // Until it is handed to the dance, the new handle belongs to this function, so a
            // failed path has to dispose it here.
            dt_data_dispose(parameters);
            return false;
        }
        // Handed over: disposed by the dance on failure.
        if (dnt_dance_timer_kind_param_hndl_set_e(document, parameters)) return false;
    }
    if (dnt_dance_timer_kind_set_e(document, TIM_TIMER_KIND_QUICKTIME_MOVIE)) return false;
    dc_document_changed_set(document);
    cm_commands_enable_handle();
    return true;
}

// A file given with the command becomes the soundtrack; otherwise the user chooses one:
// a movie or sound file (158), a MIDI file (279) or a track of the audio CD (154). The
// choice is made on a copy of the dance's soundtrack parameters, so that a cancelled or
// failed choice leaves the dance as it was.
uint8_t fc_command_function_movie_f(int16_t command, intptr_t, int32_t document, char mode)
{
    if (mode > 1) return 255;
    // The mark is cleared in every accepted mode and before the enable test, so this command never
    // shows as checked, even with a soundtrack set.
    cm_command_check_set(command, 0);
    const bool enabled = is_dance(document) && !snd_sound_mute_get_f() && playing_window() == -1;
    if (!enabled) return 0;
    if (mode == 0) return 1;
    // A given file skips the chooser for all three command numbers. The helper marks the document
    // and refreshes the commands itself.
    if (const FM_FILE_IDENTIFIER_TYPE* file = cm_command_parameter_file_get_f())
        return dnc_dance_timer_quicktime_set_f(document, file) ? 1 : 0;
    DT_DATA_HEADER_TYPE_STRUCT** stored = dnt_dance_timer_kind_param_hndl_get_f(document, TIM_TIMER_KIND_QUICKTIME_MOVIE);
    DT_DATA_HEADER_TYPE_STRUCT** parameters =
        stored ? dt_data_duplicate_f(stored) : tqm_timer_quicktime_movie_param_hndl_create_f();
    if (!parameters) return 0;
    const int32_t format = command == kCommandMidiSoundtrack ? MDC_FORMAT_MIDI : 0;
    if (!mdc_movie_dialog_choose_class::do_f(parameters, command == kCommandCdSoundtrack, format)) {
        // Disposes only the working copy or the newly made parameters; the handle in stored still
        // belongs to the dance and must not be freed here.
        dt_data_dispose(parameters);
        return 0;
    }
    // Handed over: disposed by the dance on failure.
    if (dnt_dance_timer_kind_param_hndl_set_e(document, parameters)) return 0;
    if (dnt_dance_timer_kind_set_e(document, TIM_TIMER_KIND_QUICKTIME_MOVIE)) return 0;
    dc_document_changed_set(document);
    cm_commands_enable_handle();
    return 1;
}

uint8_t dn_command_function_dance_number_of_frames_set(int16_t, intptr_t, int32_t document, char mode)
{
    if (mode > 1) return 255;
    if (!is_dance(document)) return 0;
    if (mode == 0) return 1;
    char prompt[256] = {};
    st_indexed_str_get_f(kListFieldNames, 0, prompt);
    // The last key frame becomes the lower limit, so the dance cannot be made shorter than its
    // keys reach. With the last key at 120 the user may not go below 120; a negative result,
    // meaning no key, gives a limit of 0.
    const int32_t last_key = dn_dance_last_key_frame_get_f(document);
    int32_t frames = 0;
    // A cancelled dialog leaves before anything is set, so the dance is neither altered nor marked
    // as changed.
    if (!di_long_get_f(&frames, dn_dance_number_of_frames_get_f(document), last_key < 0 ? 0 : last_key,
                       kFramesMaximum, prompt, kListFieldNames, 0))
        return 0;
    dn_dance_number_of_frames_set(document, frames);
    dc_document_changed_set(document);
    dn_dance_windows_update(document, -1, nullptr, nullptr, -1);
    return 1;
}

uint8_t dn_command_function_frame_rate_set_f(int16_t, intptr_t, int32_t document, char mode)
{
    if (mode > 1) return 255;
    if (!is_dance(document)) return 0;
    if (mode == 0) return 1;
    int32_t rate = 0;
    if (!di_dance_frame_rate_get_f(dn_dance_frame_rate_get_f(document), &rate,
                                   dn_dance_number_of_frames_get_f(document)))
        return 0;
    // The keys keep their frames: only the speed of playback changes.
    dn_dance_frame_rate_set(document, rate);
    dc_document_changed_set(document);
    dn_dance_windows_update(document, -1, nullptr, nullptr, 4);
    dn_dance_windows_update(document, -1, nullptr, nullptr, 6);
    return 1;
}

namespace {

// Command 170: the dancers of a dance file join the dance as one undoable command; any
// other file comes in as a figure at the current frame of the dance's front window.
uint8_t dancers_import(int32_t document)
{
    FM_FILE_IDENTIFIER_TYPE file{};
    if (const FM_FILE_IDENTIFIER_TYPE* given = cm_command_parameter_file_get_f()) {
        file = *given;
    } else {
        fmi_file_identifier_null_set(&file);
        if (!fc_file_identifier_get_import_figures_f(&file, nullptr)) return 0;
    }
    // Taken before the trial read. If the file turns out not to be a dance, the count is put back,
    // so that the failed attempt does not count as an error of the command.
    const int16_t errors = em_error_count_get_f();
    const int32_t opened = amf_animation_file_read_f(&file, 1, 0);
    if (opened < 0 || dc_document_kind_get_f(opened) != DC_DOCUMENT_KIND_DANCE) {
        // A file can open as a document of another kind; it has to be disposed before the same
        // file is tried as a figure. A negative number means nothing was opened.
        if (opened >= 0) dc_document_dispose(opened);
        // Not a dance: the file is taken as a figure.
        em_error_count_set(errors);
        const int32_t window = vw_view_window_find_layer_visable_f(document, -1, -2, 1, 32000);
        // Without a visible window, or with a negative current frame, the figure comes in at frame
        // 0.
        const int32_t frame = window != -1 ? dw_dance_window_current_frame_get_f(window) : 0;
        if (!mdl_model_texture_figure_import_f(&file, document, frame < 0 ? 0 : frame)) return 0;
    } else {
        bool done = false;
        if (de_dance_edit_begin_f(document)) {
            de_dance_edit_dances_merge_e(document, dn_dance_data_hndl_get_f(opened));
            // Success is taken from the end of the bracket, not from the merge call. If the
            // bracket cannot even begin, done stays false and the command answers 0.
            done = de_dance_edit_end_f(document, 170);
        }
        // The opened dance is only a source for the merge. It is disposed after the bracket ends,
        // because the merge reads its data, and on failure as well, so no hidden document is left
        // behind.
        dc_document_dispose(opened);
        if (!done) return 0;
    }
    // Both routes meet here, reached only after a successful import, so a failed or cancelled one
    // causes no change mark and no redraw.
    dc_document_changed_set(document);
    dn_dancer_count_change_handle(document);
    dn_dance_windows_update(document, -1, nullptr, nullptr, -1);
    cm_commands_enable_handle();
    return 1;
}

} // namespace

uint8_t dn_command_function_dancer_create(int16_t command, intptr_t, int32_t document, char mode)
{
    if (mode > 1) return 255;
    if (!is_dance(document)) return 0;
    if (mode == 0) return 1;
    if (command == 170) return dancers_import(document);
    // Null when the command carries no file; it is passed on as it is. Only command 170 goes
    // through dancers_import, every other number bound here adds a dancer from a skeleton file.
    const FM_FILE_IDENTIFIER_TYPE* file = cm_command_parameter_file_get_f();
    if (!dn_dancer_add_from_skeleton_file_f(document, file)) return 0;
    dc_document_changed_set(document);
    dn_dancer_count_change_handle(document);
    dn_dance_windows_update(document, -1, nullptr, nullptr, -1);
    const int32_t window = vw_view_window_find_layer_visable_f(document, -1, -2, 1, 32000);
    if (window != -1) {
        const int32_t count = dn_dancer_count_get_f(document);
        // Keeps count - 1 from becoming index -1 in the next line.
        if (count == 0) return 0;
        // The new dancer is taken to be the last in the dance: with three dancers after the
        // addition, index 2 is selected.
        const int32_t id = dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(document, count - 1));
        const int32_t frame = dw_dance_window_current_frame_get_f(window);
        const int16_t kind = vw_view_window_kind_get_f(window);
        // Only stage and timeline windows move their selection to the new dancer; a window of
        // another kind keeps the one it has.
        if (kind == DW_KIND_STAGE || kind == DW_KIND_TIMELINE) {
            DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_selection_create_f();
            if (!selection) return 0;
            // The range covers one frame, with its end one past its start: current frame 12 gives
            // 12 to 13, and a negative frame gives 0 to 1.
            dn_dance_selection_insert_e(selection, id, frame < 0 ? 0 : frame, (frame < 0 ? 0 : frame) + 1);
            dn_dance_window_selection_set(window, selection);
            dn_dance_selection_dispose(selection);
            vw_view_window_touch(window, nullptr);
        }
    }
    cm_commands_enable_handle();
    return 1;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** dnc_ov_skeletons_get_from_file_f()
{
    FM_FILE_IDENTIFIER_TYPE file{};
    fmi_file_identifier_null_set(&file);
    // A cancelled choice gives null, so the caller must be ready for a null directory.
    if (!fc_animations_and_palettes_file_identifier_get_f(&file, nullptr)) return nullptr;
    return dsk_document_file_skeletons_get_f(&file);
}

uint8_t dnc_command_function_paste_defaults_f(int16_t command, intptr_t, int32_t, char mode)
{
    if (mode > 1) return 255;
    if (command == 186) return 1;  // the submenu's title
    // The program's default paste parameters are edited in place, so a change holds for later
    // pastes that start from these defaults. If the directory or its record is missing, the
    // command is disabled.
    psp_paste_param_dir_type** directory = psp_default_params_get_f();
    PSP_PASTE_PARAM_TYPE_STRUCT** record = directory ? psp_paste_params_get_f(directory) : nullptr;
    if (!record) return 0;
    PSP_PASTE_PARAM_TYPE_STRUCT& p = **record;
    // Each case first applies the change in mode 1 and then computes the mark from the field, so
    // one expression serves both modes.
    bool check = false;
    switch (command) {
    case 187:
        // 187 and 188 write opposite values into the same field, so choosing one unchecks the
        // other. 189, 190 and 247 share the facing field in the same way.
        if (mode == 1) p.location_absolute = 0;
        check = p.location_absolute == 0;
        break;
    case 188:
        if (mode == 1) p.location_absolute = 1;
        check = p.location_absolute == 1;
        break;
    case 189:
    case 190:
    case 247: {
        const char facing = command == 189 ? PSP_FACING_MODE_RELATIVE
                            : command == 190 ? PSP_FACING_MODE_ABSOLUTE
                                             : PSP_FACING_MODE_USE_PATH_DIRECTION;
        if (mode == 1) p.facing_mode = facing;
        check = p.facing_mode == facing;
        break;
    }
    case 191:
        // Floor scaling covers both floor axes.
        if (mode == 1) {
            p.scale_x_kind = p.scale_x_kind == PSP_SCALE_BY_SIZE ? PSP_SCALE_NONE : PSP_SCALE_BY_SIZE;
            // The second axis copies the first instead of flipping by itself, so the two cannot
            // drift apart. If x is PSP_SCALE_NONE and z is PSP_SCALE_BY_SIZE, one run makes both
            // PSP_SCALE_BY_SIZE. The mark can then be read from x alone.
            p.scale_z_kind = p.scale_x_kind;
        }
        check = p.scale_x_kind == PSP_SCALE_BY_SIZE;
        break;
    case 192:
        if (mode == 1) p.scale_y_kind = p.scale_y_kind == PSP_SCALE_BY_SIZE ? PSP_SCALE_NONE : PSP_SCALE_BY_SIZE;
        check = p.scale_y_kind == PSP_SCALE_BY_SIZE;
        break;
    case 193:
        if (mode == 1) p.adjust_timing = p.adjust_timing ? 0 : 1;
        check = p.adjust_timing != 0;
        break;
    case 248:
        if (mode == 1) p.don_t_comment = p.don_t_comment ? 0 : 1;
        // The field is a negative, so the mark is inverted: 0 means comments are wanted and shows
        // as checked.
        check = p.don_t_comment == 0;
        break;
    default:
        return 0;
    }
    cm_command_check_set(command, check ? 1 : 0);
    // Refreshes the whole set, because choosing one of several exclusive entries also changes the
    // marks of the others, which this call does not set.
    if (mode == 1) cm_commands_enable_handle();
    return 1;
}

namespace {

// The window kind a new-window command opens: 29 and 60 a stage, 30 and 61 a timeline.
int16_t new_window_kind(int16_t command)
{
    return command == 29 || command == 60 ? int16_t(DW_KIND_STAGE) : int16_t(DW_KIND_TIMELINE);
}

// The dance a new-window command works on. 29 and 30 are given the document; 60 and 61
// are given a window by the window tables, but the dance table (searched when no dance
// window is in front) hands them the document too.
int32_t new_window_document(int16_t command, int32_t target)
{
    if (target < 0) return -1;
    bool target_is_document = command == 29 || command == 30;
    if (!target_is_document) {
        CM_COMMAND_TABLE_TYPE* table = nullptr;
        // The table in which the command is found tells how to read the number. For command 60
        // with target 5, a document table makes 5 the dance itself; otherwise 5 is a window and
        // its document is looked up. No table found counts as a window.
        cm_command_function_find_f(command, &table);
        target_is_document = table && table->target == CM_TARGET_DOCUMENT;
    }
    return target_is_document ? target : vw_view_window_document_id_get_f(target);
}

} // namespace

uint8_t dn_command_function_dance_window_new(int16_t command, intptr_t, int32_t target, char mode)
{
    if (mode != 0 && mode != 1) return 255;
    const int32_t document = new_window_document(command, target);
    if (document < 0 || dc_document_kind_get_f(document) != DC_DOCUMENT_KIND_DANCE) return 0;
    const int16_t kind = new_window_kind(command);
    // Looked up before any window is created, so further down it still names the window the user
    // was working in, whose selection or frame is carried over.
    const int32_t front = vw_view_window_find_f(document, -1, VW_FIND_FROM_START, 1);
    if (mode == 0) {
        cm_command_check_set(command, front != -1 && vw_view_window_kind_get_f(front) == kind ? 1 : 0);
        return 1;
    }
    int32_t window = -1;
    // 60 and 61 reuse an existing window of their kind and create one only if there is none; 29
    // and 30 leave window at -1 and so open another each time.
    if (command == 60 || command == 61) window = vw_view_window_find_f(document, kind, VW_FIND_FROM_START, 1);
    const bool created = window == -1;
    if (created) {
        gm_2d_rect_type area{};
        wa_window_arrange_background_layer_rect_get(&area);
        char title[256] = "";
        vw_view_window_kind_name_get_f(kind, title);
        // Creation gets a copy by pointer, so area keeps the full background rectangle for the
        // arranging below.
        gm_2d_rect_type rect = area;
        window = vw_view_window_create_f(kind, document, &rect, 0, title);
        if (window == -1) return 0;
        // The new window takes its place beside the dance's window of the other kind.
        const int16_t other_kind = kind == DW_KIND_STAGE ? int16_t(DW_KIND_TIMELINE) : int16_t(DW_KIND_STAGE);
        const int32_t other = vw_view_window_find_f(document, other_kind, VW_FIND_FROM_START, 1);
        // The stage is the first argument and the timeline the second in both branches, whichever
        // of them is new. If the dance has no window of the other kind, its place is passed as -1.
        if (kind == DW_KIND_STAGE)
            wa_windows_arrange(window, other, -1, -1, &area);
        else
            wa_windows_arrange(other, window, -1, -1, &area);
        dc_document_window_titles_update_f(document);
    }
    // Nothing is carried over when the dance had no window before or when the reused window is
    // already the front one.
    if (front != -1 && front != window) {
        DS_DANCE_SELECTION_TYPE_STRUCT** from = dn_dance_window_selection_get(front);
        DS_DANCE_SELECTION_TYPE_STRUCT** into = dn_dance_window_selection_get(window);
        // A selection is carried over only if both windows have one and the front one is not
        // empty; otherwise just the current frame is copied. Equal selections are left alone,
        // which spares a redraw.
        if (from && into && dn_dance_selection_count_get_f(from) > 0) {
            if (!dn_dance_selection_equal_f(from, into)) {
                dt_data_copy_e(from, into);
                vw_view_window_touch(window, nullptr);
                dn_dance_window_selection_show(window);
            }
        } else {
            dw_dance_window_current_frame_set(window, dw_dance_window_current_frame_get_f(front));
        }
    }
    // A new window is shown only now, after it has been arranged and given its selection or frame,
    // so it does not first appear in the wrong state.
    if (created)
        vw_view_window_show(window);
    else
        vw_view_window_select(window);
    cm_commands_enable_handle();
    return 1;
}

namespace {

} // namespace

// Pairs each function with its entry in the command tables by name, so the string must match the
// table's spelling exactly. A new command function in this module needs a row here to be reached
// by that name. dnc_dance_timer_quicktime_set_f and dnc_ov_skeletons_get_from_file_f are absent
// because they are plain helpers without the command signature.
void dnc_dance_commands_install()
{
    struct binding {
        const char* name;
        cm_command_function_type function;
    };
    const binding bindings[] = {
        {"dn_command_function_dance_animate", dn_command_function_dance_animate},
        {"dn_command_function_dance_animate_stop", dn_command_function_dance_animate_stop},
        {"dn_command_function_continuous_play", dn_command_function_continuous_play},
        {"dn_command_function_stay_at_last_frame", dn_command_function_stay_at_last_frame},
        {"dn_command_function_dance_smear", dn_command_function_dance_smear},
        {"dn_command_function_dance_use_whole_screen", dn_command_function_dance_use_whole_screen},
        {"dn_command_function_ghosts_previous", dn_command_function_ghosts_previous},
        {"dn_command_function_ghosts_next", dn_command_function_ghosts_next},
        {"dn_command_function_show_names", dn_command_function_show_names},
        {"dnc_command_function_talking_notes_f", dnc_command_function_talking_notes_f},
        {"dnc_command_function_mute", dnc_command_function_mute},
        {"fc_command_function_no_soundtrack", fc_command_function_no_soundtrack},
        {"fc_command_function_movie_f", fc_command_function_movie_f},
        {"dp_command_function_print", dp_command_function_print},
        {"dn_command_function_dance_number_of_frames_set", dn_command_function_dance_number_of_frames_set},
        {"dn_command_function_frame_rate_set_f", dn_command_function_frame_rate_set_f},
        {"dn_command_function_dancer_create", dn_command_function_dancer_create},
        {"dnc_command_function_paste_defaults_f", dnc_command_function_paste_defaults_f},
        {"dn_command_function_dance_window_new", dn_command_function_dance_window_new},
    };
    for (const binding& b : bindings) ct_command_function_install_f(b.name, b.function);
}
