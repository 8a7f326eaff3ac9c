// The playback record: made from a dance, moved to a frame, re-timed, paused, run
// through the frame-animation driver and disposed with all it owns.
#include "da_dance_animate.h"

#include <cstring>

#include "da_dance_recorder.h"
#include "dn_dance.h"
#include "dn_hooks.h"
#include "dnt_dance_timer.h"
#include "dr_dancer.h"
#include "dt_data_ordered.h"
#include "em_error_mgr.h"
#include "ky_key_frame.h"
#include "ky_key_interp.h"
#include "sjv_joints_values.h"
#include "snd_sound.h"
#include "tim_timer.h"
#include "tts_speech.h"
#include "uq_interp.h"
#include "ut_utilities.h"

// Turns a dance into one relocatable data block: a fixed part with range, speed and clock, then
// one element per dancer with key cursors, pose data and an optional speech channel.
// dn_dance_animate_initialize_f builds it, and da_dance_animate_run_f hands it to the animation
// driver, which calls back for background and foreground. Field and element pointers go stale when
// the block moves, so they are fetched again after calls that may allocate. The restart flag tells
// the frame code to align its clock again. Each run ends in a pause, which drops the locks, and
// disposal pauses first too.
bool da_smear_flag = false;

namespace {

// The cursors' key kinds, in the element's fixed order.
const int32_t kCursorKinds[DA_KEY_COUNT] = {DT_DATA_KIND_KEY_BODY_ANGLES, KY_DATA_KIND_LOCATIONS,
                                             DT_DATA_KIND_KEY_TURNS, KY_DATA_KIND_HEIGHTS,
                                             DT_DATA_KIND_DANCER_NOTES};

// The sink hears of the current frame at most this often during playback (ticks).
constexpr int32_t kFrameShownTicks = 5;

// There are 3600 ticks in a minute, so 1800 frames a minute gives 2 ticks a frame. The division
// truncates: 1000 gives 3, and 5000 would give 0, which is raised to 1. The argument must not be
// 0, which da_rate_x_tempo_get_f guarantees.
int32_t ticks_per_frame_of(int32_t rate_x_tempo)
{
    const int32_t ticks = 3600 / rate_x_tempo;
    return ticks > 0 ? ticks : 1;
}

// A cursor placed at the frame: the last key at or before it and the one after.
void cursor_position(DA_KEY_DATA_TYPE_STRUCT& cursor, int32_t frame)
{
    // An index of -1 means there is no key on that side. The matching frame field is then left as
    // it was, so test the index before reading previous_frame or next_frame.
    cursor.previous_index = -1;
    cursor.next_index = -1;
    if (!cursor.keys) return;
    // With keys at frames 0, 10 and 20, frame 12 gives 10 as previous and 20 as next; frame 10
    // itself also gives 10 as previous.
    cursor.previous_index = dt_data_element_index_equal_or_less_get_f(cursor.keys, frame);
    if (cursor.previous_index >= 0) {
        cursor.previous_frame =
            reinterpret_cast<DT_ELEMENT_HEADER_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(cursor.keys, cursor.previous_index))->id;
        cursor.next_index = dt_data_element_next_get_f(cursor.keys, cursor.previous_index);
    } else {
        // No key lies at or before the frame, so the next key is the first of the array, or there
        // is none when the array is empty.
        cursor.next_index = dt_data_element_index_equal_or_greater_get_f(cursor.keys, frame);
    }
    if (cursor.next_index >= 0)
        cursor.next_frame =
            reinterpret_cast<DT_ELEMENT_HEADER_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(cursor.keys, cursor.next_index))->id;
}

// The element's dancer, when it is still the dancer found under its id in the dance.
bool element_dancer_current(const DA_ANIMATE_DATA_TYPE_STRUCT* fields, const DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element)
{
    // The stored handle is only compared here, not followed, so the test works even after the
    // dancer has left the dance. The id alone would not do, as it could by now lead to another
    // handle.
    return element->dancer && dn_dancer_hndl_get_f(fields->document_id, element->dancer_id) == element->dancer;
}

// A dancer's key array of the kind (the notes come with its information).
DT_DATA_HEADER_TYPE_STRUCT** dancer_keys(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind)
{
    if (kind == DT_DATA_KIND_DANCER_NOTES) return dr_dancer_info_get_f(dancer, kind);
    return dt_data_field_hndl_get_f(dancer, kind);
}

} // namespace

DA_ANIMATE_DATA_TYPE_STRUCT* da_animate_data_get(da_animate_data_hndl_type record)
{
    return reinterpret_cast<DA_ANIMATE_DATA_TYPE_STRUCT*>(*record);
}

int32_t da_dance_animate_dancer_count_get_f(da_animate_data_hndl_type record)
{
    // A null record counts as having no dancers, so loops over the count simply do nothing.
    return record ? dt_data_element_count_get_f(record) : 0;
}

DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* da_dance_animate_dancer_get(da_animate_data_hndl_type record, int32_t index)
{
    return reinterpret_cast<DA_DANCER_ANIMATE_DATA_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(record, index));
}

int32_t da_rate_x_tempo_get_f(int32_t frame_rate, float tempo)
{
    // A product below 1 would divide by zero; playback then runs at one frame a minute.
    const double product = double(frame_rate) * double(tempo);
    // Written as a negated comparison so that a NaN product, for which every ordered comparison is
    // false, also ends up as 1.
    if (!(product >= 1.0)) return 1;
    // Converting a double beyond the int32_t range is undefined, so the product is capped first.
    // Ordinary values truncate: 1000 x 1.2505 gives 1250.
    if (product > 2147483647.0) return 2147483647;
    return int32_t(product);
}

// The caller owns the record returned and must give it to da_dance_animate_data_dispose; null
// means that it could not be made. It has no timer and no dancers yet.
DT_DATA_HEADER_TYPE_STRUCT** da_dance_animate_data_create_f(da_frame_sink_intf* sink, int32_t first_frame,
                                                            int32_t last_frame, int32_t frame_rate, float tempo,
                                                            da_background_function_type background)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_without_template_f(
        DA_ANIMATE_DATA_KIND, int32_t(sizeof(DA_ANIMATE_DATA_TYPE_STRUCT)),
        int32_t(sizeof(DA_DANCER_ANIMATE_DATA_TYPE_STRUCT)), DT_ELEMENT_KIND_GENERIC);
    if (!record) return nullptr;
    dt_data_memory_only_set(record, 1);
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    // Clears everything behind the generic header, which the creation call has already filled in.
    // The timer, recorder and lock flags therefore start at zero, and disposing a half-built
    // record relies on that.
    std::memset(reinterpret_cast<char*>(fields) + sizeof(DT_DATA_HEADER_TYPE_STRUCT), 0,
                sizeof(DA_ANIMATE_DATA_TYPE_STRUCT) - sizeof(DT_DATA_HEADER_TYPE_STRUCT));
    const int32_t product = da_rate_x_tempo_get_f(frame_rate, tempo);
    fields->head.restart = 1;
    fields->head.use_timer = 1;
    fields->head.base_frame = first_frame;
    fields->head.end_frame = last_frame;
    fields->head.rate_x_tempo = product;
    fields->head.ticks_per_frame = ticks_per_frame_of(product);
    fields->head.current_frame = first_frame;
    // -1 says that no time origin has been fixed yet; da_dance_animate_frame_rate_set then has no
    // elapsed time to rescale.
    fields->head.time_origin = -1;
    fields->background_function = background;
    fields->sink = sink;
    fields->start_frame = first_frame;
    fields->last_frame_time = -1;
    fields->frame_rate = frame_rate;
    fields->tempo = tempo;
    fields->frame_number_updates = 1;
    fields->document_id = -1;
    return record;
}

// Returns a record ready to run, or null after disposing whatever was built. Once the timer is
// stored in the record, disposing the record releases it as well.
DT_DATA_HEADER_TYPE_STRUCT** dn_dance_animate_initialize_f(int32_t document, da_frame_sink_intf* sink,
                                                           da_background_function_type background,
                                                           int32_t first_frame, int32_t last_frame,
                                                           DT_DATA_HEADER_TYPE_STRUCT** selection, bool flag)
{
    DT_DATA_HEADER_TYPE_STRUCT** record =
        da_dance_animate_data_create_f(sink, first_frame, last_frame, dn_dance_frame_rate_get_f(document),
                                       dn_dance_tempo_get_f(document), background);
    if (!record) return nullptr;
    TIM_TIMER_STRUCT* timer = dnt_dance_timer_create_f(document, flag);
    if (!timer) {
        da_dance_animate_data_dispose(record);
        return nullptr;
    }
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    fields->timer = timer;
    // Must be set before dancers are added: adding one looks it up in this document and asks the
    // document whether notes are spoken.
    fields->document_id = document;
    // Sets the clock to the first frame's time: frame 30 at 1800 frames a minute is 30 * 3600 /
    // 1800 = 60 ticks. The product is 64 bits wide because frame numbers above 596523 would
    // overflow 32 bits.
    timer->ticks_set(timer, int32_t(int64_t(fields->head.current_frame) * 3600 / fields->head.rate_x_tempo));
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) {
            da_dance_animate_data_dispose(record);
            return nullptr;
        }
        // Without a selection all dancers of the dance take part; with one, dancers outside it are
        // passed over without being an error.
        if (selection && !dr_dancer_selection_get_f(selection, dr_dancer_id_get_f(dancer))) continue;
        if (!dr_dancer_info_get_f(dancer, DT_DATA_KIND_DANCER_INFO) ||
            da_dance_animate_dancer_add_e(record, dancer, nullptr, 0)) {
            // Reports only when no error is pending, so that a more exact one raised while adding
            // the dancer is kept. The number shown is the dancer's position in the dance, not its
            // id.
            if (!em_error_occurred_f()) em_error_report_with_string("da_dance_animate_initialize - dancer %ld has no information", long(i));
            da_dance_animate_data_dispose(record);
            return nullptr;
        }
    }
    return record;
}

// Returns true on failure. The element is put together in a local variable and then inserted, so
// until the insertion succeeds this function owns its parts and has to release them on each way
// out.
bool da_dance_animate_dancer_add_e(da_animate_data_hndl_type record, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                   const gm_color_type*, int16_t)
{
    if (!record || !dancer) return true;
    if (!ky_key_frame_skeleton_get_f(dancer)) {
        em_error_report_with_string("da_dance_animate_dancer_add_e - NULL skeleton");
        return true;
    }
    DA_DANCER_ANIMATE_DATA_TYPE_STRUCT element{};
    element.dancer = dancer;
    element.dancer_id = dr_dancer_id_get_f(dancer);
    element.note_frame = -1;
    // Interpolation mode 1 needs no work data. The pointer then stays null, which
    // da_dance_animate_interp_data_dispose accepts.
    if (dr_dancer_joint_angles_interp_mode_get_f(dancer) != 1) {
        element.interp_data = itm_dancer_interpolation_data_create_f(dancer);
        if (!element.interp_data) return true;
    }
    element.joint_values = ky_key_frame_joints_values_create_f(dancer);
    if (!element.joint_values) {
        da_dance_animate_interp_data_dispose(element.interp_data);
        return true;
    }
    for (int k = 0; k < DA_KEY_COUNT; ++k) {
        element.key_data[k].kind = kCursorKinds[k];
        element.key_data[k].keys = dancer_keys(dancer, kCursorKinds[k]);
    }
    const DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    // A speech channel is made only when sound is on, the dance has talking notes switched on and
    // speech is present on the machine.
    if (!snd_sound_mute_get_f() && dn_dance_talking_notes_get_f(fields->document_id) &&
        tts_text_to_speech_present_f()) {
        TTS_VOICE_DESCRIPTION_TYPE voice{};
        TTS_VOICE_SPEC_TYPE spec{};
        const bool has_voice = dr_dancer_voice_descrition_get_f(dancer, &voice);
        spec.creator = voice.creator;
        spec.id = voice.id;
        // A dancer without a voice of its own passes null in place of a voice description. Failing
        // to get a channel is no error: the dancer is still added, without speech.
        tts_speech_channel_type channel = tts_speech_channel_create_f(has_voice ? &spec : nullptr);
        if (channel) {
            element.speech_channel = channel;
            element.speech_rate = tts_speech_rate_get_f(channel);
        }
    }
    // The count before the insertion is the position just past the last element, so the dancer is
    // appended and this is its index afterwards.
    const int32_t index = dt_data_element_count_get_f(record);
    if (dt_data_element_insert_e(record, reinterpret_cast<const char*>(&element), index)) {
        // The record did not take the element, so disposing the record later would not reach these
        // parts.
        tts_speech_channel_dispose(static_cast<tts_speech_channel_type>(element.speech_channel));
        sjv_joints_values_dispose(element.joint_values);
        da_dance_animate_interp_data_dispose(element.interp_data);
        return true;
    }
    // Comes after the insertion because it works on the record's own element, found by index, and
    // stores the scratch arrays there.
    da_dance_animate_dancer_initialize(record, index, true);
    // The initializer returns nothing, so its failures are seen through the pending error. The
    // parts are not released here, since the element is now in the record and goes with it.
    return em_error_occurred_f();
}

// Places the cursors of one dancer at the base frame. `scratch` is true only when the dancer is
// first added; jumps pass false and keep the scratch arrays they have, which would otherwise be
// overwritten and leak.
void da_dance_animate_dancer_initialize(da_animate_data_hndl_type record, int32_t index, bool scratch)
{
    const DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element = da_dance_animate_dancer_get(record, index);
    // When the dancer is no longer in the dance its key handles may be gone too, so the cursors
    // are left alone.
    if (!element_dancer_current(fields, element)) return;
    // Copied out before the loop, because `fields` may be stale once a scratch array has been
    // made.
    const int32_t base = fields->head.base_frame;
    for (int k = 0; k < DA_KEY_COUNT; ++k) {
        DA_KEY_DATA_TYPE_STRUCT& cursor = element->key_data[k];
        if (cursor.keys) cursor.kind = dt_data_kind_get_f(cursor.keys);
        cursor_position(cursor, base);
        if (!scratch || !cursor.keys) continue;
        // Making the copy may move the record: find the element again afterwards.
        DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_without_elements_f(cursor.keys);
        element = da_dance_animate_dancer_get(record, index);
        // The scratch array is given exactly one element, room for a single value. If that fails
        // the copy is dropped and the cursor keeps a null scratch.
        if (copy && dt_data_element_count_set_e(copy, 1)) {
            dt_data_dispose(copy);
            copy = nullptr;
        }
        if (copy) dt_data_memory_only_set(copy, 1);
        // Goes through the element found again, not through `cursor`, which still refers to the
        // place before the possible move.
        element->key_data[k].scratch = copy;
    }
}

// Jumps to a frame and makes the next frame start afresh from there. Returns false without a
// timer, otherwise what setting the timer returns.
bool da_dance_animate_frame_set(da_animate_data_hndl_type record, int32_t frame)
{
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    fields->head.restart = 1;
    fields->head.current_frame = frame;
    // Has to be set before the loop below, since each dancer's cursors are placed by base_frame.
    fields->head.base_frame = frame;
    fields->head.time_origin = -1;
    fields->last_frame_time = -1;
    const int32_t count = da_dance_animate_dancer_count_get_f(record);
    for (int32_t i = 0; i < count; ++i) da_dance_animate_dancer_initialize(record, i, false);
    fields = da_animate_data_get(record);
    if (!fields->timer) return false;
    return fields->timer->ticks_set(fields->timer, int32_t(int64_t(frame) * fields->head.ticks_per_frame));
}

void da_dance_animate_frame_rate_set(da_animate_data_hndl_type record, int32_t frame_rate, float tempo)
{
    if (!record) return;
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    fields->frame_rate = frame_rate;
    fields->tempo = tempo;
    const int32_t product = da_rate_x_tempo_get_f(frame_rate, tempo);
    const int32_t old_product = fields->head.rate_x_tempo;
    // Different settings can give the same speed, as 1800 x 1.0 and 900 x 2.0 do. The new rate and
    // tempo are stored, but the clock and restart flag stay untouched.
    if (product == old_product) return;
    fields->head.restart = 1;
    // Re-scale the time since the origin so that the frame shown stays where it is.
    const bool timer = fields->head.use_timer && fields->timer;
    const int32_t now = timer ? fields->timer->ticks_get(fields->timer) : fields->counter_ticks;
    const int32_t origin = fields->head.time_origin;
    if (origin != -1) {
        // Elapsed time grows as the speed falls. With origin 100, now 700 and a change from 1800
        // to 900, the 600 ticks become 1200 and the clock is set to 1300; both spans amount to 300
        // frames.
        const int32_t scaled = int32_t(origin + int64_t(now - origin) * old_product / product);
        if (timer) fields->timer->ticks_set(fields->timer, scaled);
        else fields->counter_ticks = scaled;
    }
    // Replaced only after the rescaling, which needs the old speed.
    fields->head.rate_x_tempo = product;
    fields->head.ticks_per_frame = ticks_per_frame_of(product);
}

// Gives up the locks on the record, poses and keys. The two flags are cleared as the locks go, so
// pausing again unlocks nothing twice.
void da_dance_animate_pause(da_animate_data_hndl_type record)
{
    if (!record) return;
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    if (fields->record_locked) {
        fields->record_locked = 0;
        dt_data_unlock(record);
    }
    if (fields->keys_locked) {
        const int32_t count = da_dance_animate_dancer_count_get_f(record);
        for (int32_t i = 0; i < count; ++i) {
            DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element = da_dance_animate_dancer_get(record, i);
            if (element->joint_values) sjv_joints_values_unlock(element->joint_values);
            // Cleared along with the unlock, so that no pointer from the locked period is used
            // after the pose data is free to move.
            element->orientations = nullptr;
            // Checked before the key arrays are touched, because they belong to the dancer and may
            // have gone with it.
            if (!element_dancer_current(fields, element)) continue;
            for (DA_KEY_DATA_TYPE_STRUCT& cursor : element->key_data) {
                if (cursor.keys) dt_data_unlock(cursor.keys);
                if (cursor.scratch) dt_data_unlock(cursor.scratch);
            }
        }
        fields->keys_locked = 0;
    }
    fields->head.restart = 1;
}

namespace {

// The driver hands its callers' word to the background function: the record.
void da_background_for_driver(intptr_t parameter, gm_2d_rect_type* rect)
{
    auto record = reinterpret_cast<da_animate_data_hndl_type>(parameter);
    // The function is read from the record at each call; with none set, no background is drawn.
    if (da_background_function_type background = da_animate_data_get(record)->background_function)
        background(record, rect);
}

int16_t da_dance_animate_for_dance(int32_t, DT_DATA_HEADER_TYPE_STRUCT** record, const void* draw_parameters)
{
    // The kind is checked because the record arrives as a generic handle, and any other kind would
    // be read with the wrong layout. Such a record, or null, gives 0 without running.
    if (!record || dt_data_kind_get_f(record) != DA_ANIMATE_DATA_KIND) return 0;
    return da_dance_animate_run_f(record, static_cast<const DA_DRAW_PARAMS_TYPE*>(draw_parameters));
}

} // namespace

int16_t da_dance_animate_run_f(da_animate_data_hndl_type record, const DA_DRAW_PARAMS_TYPE* draw_parameters)
{
    // Every run re-aligns the clock before its first frame.
    da_animate_data_get(record)->head.restart = 1;
    if (draw_parameters) da_animate_data_get(record)->draw_params = *draw_parameters;
    return da_dance_animate_f(record);
}

void da_dance_animate_hooks_install()
{
    // The dance model calls playback through this pointer, so it needs no direct knowledge of the
    // playback code.
    dn_hooks.dance_animate = da_dance_animate_for_dance;
}

int16_t da_dance_animate_f(da_animate_data_hndl_type record)
{
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    // A local copy, so that the pointer given to the driver stays valid even if the record moves.
    gm_2d_rect_type rect = fields->draw_params.view_rect;
    const int32_t count = da_dance_animate_dancer_count_get_f(record);
    const auto parameter = reinterpret_cast<intptr_t>(record);
    // A sink that shows its frames itself (a renderer) needs no off-screen buffers, and
    // records its own images.
    const int16_t result =
        fields->sink && !fields->sink->frames_buffered()
            ? an_animate_unbuffered_f(count, da_dance_animate_foreground_function, parameter)
            : an_animate_f(&rect, count, da_dance_animate_foreground_function, da_background_for_driver, parameter,
                           da_smear_flag ? 1 : 0, fields->recorder);
    // Runs whatever the driver's result was, so no locks outlast the run and the next one starts
    // with the restart flag set.
    da_dance_animate_pause(record);
    return result;
}

void da_dance_animate_interp_data_dispose(DT_DATA_HEADER_TYPE_STRUCT** work)
{
    if (!work) return;
    // Spline work data has a disposer of its own; the work data of other modes is a plain data
    // block.
    if (dt_data_kind_get_f(work) == UQ_SPLINE_INTERP_DATA_ARRAY_KIND) uq_spline_interp_data_dispose(work);
    else dt_data_dispose(work);
}

// Releases what the record owns. The dancers and their key arrays belong to the dance and are left
// alone; of each cursor only the scratch array goes.
void da_dance_animate_data_dispose(da_animate_data_hndl_type record)
{
    if (!record) return;
    // Locks are dropped first, while the elements and the handles they hold still exist.
    da_dance_animate_pause(record);
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    tim_timer_dispose(fields->timer);
    fields->timer = nullptr;
    const int32_t count = da_dance_animate_dancer_count_get_f(record);
    for (int32_t i = 0; i < count; ++i) {
        DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element = da_dance_animate_dancer_get(record, i);
        sjv_joints_values_dispose(element->joint_values);
        da_dance_animate_interp_data_dispose(element->interp_data);
        // The sink is told while the element is still in place, so it can let go of what it keeps
        // for this dancer.
        if (fields->sink) fields->sink->dancer_release(element);
        element->figure_submit = nullptr;
        for (DA_KEY_DATA_TYPE_STRUCT& cursor : element->key_data) dt_data_dispose(cursor.scratch);
        tts_speech_channel_dispose(static_cast<tts_speech_channel_type>(element->speech_channel));
    }
    fields = da_animate_data_get(record);
    if (fields->recorder) obc_object_dispose(fields->recorder);
    // Last, because the handles of everything released above are stored inside this block.
    dt_data_dispose(record);
}

da_dance_recorder_class* da_dance_animate_recorder_obj_get_f(da_animate_data_hndl_type record)
{
    return record ? da_animate_data_get(record)->recorder : nullptr;
}

void da_dance_animate_recorder_obj_set(da_animate_data_hndl_type record, da_dance_recorder_class* recorder)
{
    if (!record) return;
    // The record owns its recorder (it disposes it with itself), so one it replaces goes.
    da_dance_recorder_class*& held = da_animate_data_get(record)->recorder;
    // Setting the recorder already held must not dispose it, hence the comparison. Passing null
    // disposes the one held and leaves none.
    if (held && held != recorder) obc_object_dispose(held);
    held = recorder;
}

void da_dance_animate_renderer_set(da_animate_data_hndl_type record, void* renderer)
{
    // Only the pointer is kept: unlike the recorder, the renderer is not disposed with the record,
    // so its owner must keep it alive while it is set.
    if (record) da_animate_data_get(record)->renderer = renderer;
}

// Tells the sink which frame is current. The wait must exceed 5 ticks: after a call at time 100, a
// changed frame is held back at 105 and told at 106. A restart, a recorder or the final frame
// skips both the wait and the test for a changed frame.
void da_foreground_task(da_animate_data_hndl_type record, int32_t time, int32_t previous_frame)
{
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    const bool restart = fields->head.restart;
    if (restart) {
        fields->frame_shown_time = 0;
        // A restart asks the sink again, even if it had stopped listening. Without a sink this
        // stays 0, and the return below keeps the null pointer from being used.
        fields->frame_shown_listening = fields->sink != nullptr;
    }
    if (!fields->frame_shown_listening) return;
    const int32_t frame = fields->head.current_frame;
    // Between restarts the frame is told at most every few ticks, but the frame a play
    // ends on is always told, so that it is the one left showing.
    if ((time - fields->frame_shown_time > kFrameShownTicks && frame != previous_frame) || restart ||
        fields->recorder || fields->frame_final) {
        const bool listening = fields->sink->frame_shown(frame);
        // The sink's code may cause the record to move, so the fields are fetched again before the
        // answer is stored.
        fields = da_animate_data_get(record);
        // Once the sink answers false it hears nothing more until the next restart.
        fields->frame_shown_listening = listening;
        fields->frame_shown_time = time;
    }
}

// Call once at start-up, before the dance model is asked to play: the hook it uses is set here.
void da_playback_install()
{
    dnt_dance_timer_types_register();
    da_dance_animate_hooks_install();
}
