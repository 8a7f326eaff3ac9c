// FBX export: the figures' motion as takes of rotation keys (Euler angles, every joint)
// and translation keys (the root joint), at the frames of the export range.
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "qte_quat_to_euler.h"
#include "fbo_export.h"
#include "fbx_common.h"

namespace {

// Walks each figure's node tree and writes its motion as linear keys: rotation curves for the
// joints it reaches and translation curves for the skeleton's root joint. animation_export_f picks
// the take and the current figure, a recursive walk finds the joints by the ids on their nodes,
// and two parallel frame loops sample the host and append keys. The loops rely on the figure,
// skeleton and take name set for the current pass, so these change only between figures. The node
// tree must already exist, and the take spans come last because they are read back from the
// written keys.
constexpr int32_t kNameSize = 256;
constexpr int32_t kChannelX = 1;
constexpr int32_t kChannelHeight = 2;
constexpr int32_t kChannelZ = 3;
constexpr int32_t kChannelNote = 200;
constexpr int16_t kEulerOrderXyz = 12;
const char* const kAxes[3] = {"X", "Y", "Z"};

// The host's quaternion (tvh_host_records.h).
using quaternion_value = tvh_quaternion;

// Room for `count` more keys, its memory made ready in one call: a long take keyed
// at every frame fills tens of megabytes of keys, and taking their pages one fault
// at a time as the keys are written cost about as much as the rest of the export.
// Where the system cannot, the pages come as they are written, as they would anyway.
void keys_room_make(std::vector<fbx::Key>& keys, size_t count)
{
    // The reserve must come first, because it can move the keys and so change the addresses
    // computed below.
    keys.reserve(keys.size() + count);
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down, so only whole pages inside the unused room are
    // touched. With 4096-byte pages, room from address 5000 to 13000 populates 8192 to 12288, one
    // page; room holding no whole page is left alone.
    uintptr_t first = uintptr_t(keys.data() + keys.size());
    const uintptr_t last = uintptr_t(keys.data() + keys.capacity()) & ~(page - 1);
    first = (first + page - 1) & ~(page - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

void key_append(fbx::Curve* curve, int64_t time, double value)
{
    fbx::Key key;
    key.time = time;
    key.value = value;
    key.interpolation = fbx::Interpolation::linear;
    curve->keys.push_back(key);
}

} // namespace

bool fbo_export_class::animation_export_f()
{
    // This name stands when no mode below replaces it; in note mode it also names the opening take
    // if the first frame has no note.
    take_name_ = "Orvanta";
    const intptr_t record = options_record_;
    take_mode_ = record ? dtv_data_variable_long_get_f(record, merge_ ? FOB_OPTION_MERGE_TAKE_MODE : FOB_OPTION_TAKE_MODE, 0)
                        : 0;
    // Modes 2 and 3 put every figure into one take, so it is made once before the loop. Mode 0
    // makes a take per figure inside the loop, and mode 1 leaves the making to take_start.
    if (take_mode_ == 2 || take_mode_ == 3) {
        char name[kNameSize] = "";
        if (record)
            dtp_data_property_name_get_f(record, ecb_word(name),
                                         take_mode_ == 2 ? FOB_OPTION_TAKE_NAME : FOB_OPTION_OTHER_TAKE_NAME, kNameSize);
        take_name_ = name;
        scene_->create_take(take_name_);
        scene_->set_current_take(take_name_);
    }
    note_takes_ = take_mode_ == 1 ? 1 : 0;
    for (int32_t i = 0; i < figure_count_; ++i) {
        figure_index_ = int16_t(i);
        figure_ = anm_animation_figure_get_by_index_f(document_, i);
        skeleton_ = fig_figure_get_skel(figure_);
        if (take_mode_ == 0) {
            char name[kNameSize] = "";
            fig_figure_name_get(figure_, ecb_word(name));
            take_name_ = name;
            scene_->create_take(take_name_);
            scene_->set_current_take(take_name_);
        }
        // Figures are found by position: with two merged top nodes, figure 0 is the root's child
        // 2. Skin mesh nodes also hang under the root, so they must come after all the figures'
        // nodes for this index to hold.
        fbx::SceneNode* top = scene_->root()->child(merged_top_nodes_ + size_t(i));
        if (top && group_nodes_) top = top->child(0);
        if (!top || !traverse_and_animate_f(top)) return false;
    }
    take_spans_set();
    return true;
}

bool fbo_export_class::traverse_and_animate_f(fbx::SceneNode* node)
{
    const int32_t joint = orvanta_joint_id_get_f(node);
    // A node without a joint id is passed over together with its subtree, and that counts as
    // success.
    if (joint == -1) return true;
    if (!joint_animation_export_f(int16_t(joint), node)) return true;
    for (size_t k = 0; k < node->child_count(); ++k)
        if (!traverse_and_animate_f(node->child(k))) return true;
    return !em_error_occurred_f();
}

bool fbo_export_class::joint_animation_export_f(int16_t joint, fbx::SceneNode* node)
{
    char text[kNameSize] = "";
    string_get_f(text, FBO_STRING_ANIMATION);
    stw_status_action_name_set_e(ecb_word(text));
    stw_status_progress_increment_e(1);
    char name[kNameSize] = "";
    skl_skeleton_joint_name_get(skeleton_, joint, ecb_word(name));
    stw_status_action_object_name_set_e(ecb_word(name));
    if (em_error_occurred_f()) return false;
    node->take_curves(take_name_, true);
    if (!rotation_keyframes_add_f(joint, node)) return true;
    // Only the root joint moves through space; the other joints keep the default translation of
    // their nodes.
    if (joint == skl_skeleton_root_id_get_f(skeleton_) && !position_keyframes_add_f(joint, node)) return true;
    return fbe_fbx_error_handle_f();
}

bool fbo_export_class::rotation_key_check_f(int16_t joint, int32_t frame)
{
    // The start frame is keyed even without a host key, so the curve has a value where the range
    // begins.
    return !keys_only_ || frame == start_frame_get_f() || fgf_frame_joint_orientation_key_f(figure_, frame, joint, 1);
}

bool fbo_export_class::position_key_check_f(int16_t joint, int32_t frame)
{
    if (!keys_only_ || frame == start_frame_get_f()) return true;
    for (int32_t channel : {kChannelX, kChannelHeight, kChannelZ})
        if (fgf_frame_value_key_f(figure_, frame, channel)) return true;
    // A rotation key on the root also forces a translation key, so a frame where the root only
    // turns still gets its position sampled.
    return joint == skl_skeleton_root_id_get_f(skeleton_) && rotation_key_check_f(joint, frame);
}

// Opens the take for the node's keys: the curves of its rotation, or of the enabled
// translation channels; false when a curve cannot be had.
bool fbo_export_class::take_start(fbx::SceneNode* node, const std::string& take, bool rotation, fbx::Curve* curves[3])
{
    // In note mode each joint opens the take for itself, so the same name is asked for again by
    // the next joint and by the translation curves.
    if (note_takes_) {
        scene_->create_take(take);
        scene_->set_current_take(take);
    }
    fbx::TakeCurves* take_curves = node->take_curves(take, true);
    fbx::CurveNode& channel = rotation ? take_curves->rotation : take_curves->translation;
    channel.used = true;
    for (int axis = 0; axis < 3; ++axis) {
        // A null curve marks a translation channel that is switched off, and the position loop
        // tests for it. Rotation ignores the switches, so its loop can use all three curves
        // untested.
        curves[axis] = nullptr;
        if (!rotation && !channels_[axis]) continue;
        curves[axis] = channel.curve(kAxes[axis], true);
        if (!curves[axis]) return false;
        // After a merge the curve may already hold keys from the file, which would otherwise mix
        // with the new motion.
        if (merge_) curves[axis]->clear();
        // Every frame keyed: room for all of them at once, none made per frame.
        if (!keys_only_) keys_room_make(curves[axis]->keys, size_t(std::max(frame_count_, 0)));
    }
    return true;
}

bool fbo_export_class::rotation_keyframes_add_f(int16_t joint, fbx::SceneNode* node)
{
    const int32_t s = start_frame_get_f();
    const int32_t e = end_frame_get_f();
    // One converter serves all frames of the joint, and its last argument tells it when the first
    // key of a take is converted.
    QTE::QuatToEulerConverter converter(1, kEulerOrderXyz, 0);
    if (!converter.valid()) return false;
    std::string take = take_name_;
    // While pending is set, the next frame opens a take; it starts set so that the start frame
    // opens the first one.
    bool pending = true;
    bool first = true;
    int32_t take_first = s;
    const bool root = joint == skl_skeleton_root_id_get_f(skeleton_);
    fbx::Curve* curves[3] = {};
    for (int32_t f = s; f <= e; ++f) {
        bool key = rotation_key_check_f(joint, f);
        if (note_takes_ && pending) {
            char note[kNameSize] = "";
            int32_t value = 0;
            // Without a note text the take keeps the name it had.
            if (fgf_frame_note_get_f(figure_, f, ecb_word(note), ecb_word(&value)) > 0) take = note;
        }
        if (pending) {
            take_first = f;
            key = true;
            pending = false;
            first = true;
            if (!take_start(node, take, true, curves)) return false;
        }
        // A note on the next frame ends the current take here, and the forced key gives it a
        // closing value. With a note at frame 10, frame 9 is keyed and frame 10 opens the next
        // take. The last frame does not look beyond the range.
        if (note_takes_ && f != e && fgf_frame_value_key_f(figure_, f + 1, kChannelNote)) {
            key = true;
            pending = true;
        }
        if (key) {
            quaternion_value q {1, 0, 0, 0};
            fgf_frame_joint_orientation_get(figure_, f, joint, ecb_word(&q), root ? 1 : 0);
            qt_normalize(ecb_word(&q));
            QTE::coord3 angles {};
            converter.quatToAngles(&angles, reinterpret_cast<QTE::quaternion*>(&q), 0, first ? 1 : 0);
            first = false;
            // Time restarts at the start frame's time in each take. With start 1, 30 frames per
            // second and a take opened at frame 10, frame 12 lands at (12 - 10 + 1) / 30 = 0.1
            // seconds.
            const int64_t time = fbx::seconds_to_ticks(double(f - take_first + s) / double(frame_rate_));
            // Mirroring Z reverses turns about X and Y but not about Z, hence the two negated
            // angles.
            key_append(curves[0], time, -angles.x);
            key_append(curves[1], time, -angles.y);
            key_append(curves[2], time, angles.z);
        }
    }
    return true;
}

// Takes are split here by the same tests as in the rotation loop. The two must stay in step, or
// the root's rotation and translation would fall into different takes or times.
bool fbo_export_class::position_keyframes_add_f(int16_t joint, fbx::SceneNode* node)
{
    const int32_t s = start_frame_get_f();
    const int32_t e = end_frame_get_f();
    const float scale = total_scale_get_f();
    std::string take = take_name_;
    bool pending = true;
    bool first_key = true;
    int32_t take_first = s;
    fbx::Curve* curves[3] = {};
    for (int32_t f = s; f <= e; ++f) {
        bool key = position_key_check_f(joint, f);
        if (note_takes_ && pending) {
            char note[kNameSize] = "";
            int32_t value = 0;
            if (fgf_frame_note_get_f(figure_, f, ecb_word(note), ecb_word(&value)) > 0) take = note;
        }
        if (pending) {
            take_first = f;
            key = true;
            pending = false;
            if (!take_start(node, take, false, curves)) return false;
        }
        if (note_takes_ && f != e && fgf_frame_value_key_f(figure_, f + 1, kChannelNote)) {
            key = true;
            pending = true;
        }
        if (!key) continue;
        // The height is read even when its curve is off: the node's resting place
        // keeps it.
        fbo_coord3 p {fgf_frame_value_get_f(figure_, f, kChannelX), fgf_frame_value_get_f(figure_, f, kChannelHeight),
                      fgf_frame_value_get_f(figure_, f, kChannelZ)};
        coord3_axis_swap(&p);
        p.x *= scale;
        p.y *= scale;
        p.z *= scale;
        const int64_t time = fbx::seconds_to_ticks(double(f - take_first + s) / double(frame_rate_));
        const float values[3] = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; ++axis)
            if (curves[axis]) key_append(curves[axis], time, values[axis]);
        if (first_key) {
            // The resting place comes from the start frame, which is always keyed; a switched-off
            // X or Z rests at zero.
            node->set_default_translation(channels_[0] ? p.x : 0.0, p.y, channels_[2] ? p.z : 0.0);
            first_key = false;
        }
    }
    return true;
}

// Every take we wrote keys into spans its first to its last key.
void fbo_export_class::take_spans_set()
{
    for (fbx::Take& take : scene_->takes()) {
        bool any = false;
        int64_t low = 0, high = 0;
        for (size_t i = 0; i < nodes_.size(); ++i) {
            // The lookup passes false so that the search does not add empty curve entries to nodes
            // outside the take.
            const fbx::TakeCurves* curves = nodes_[i]->take_curves(take.name, false);
            if (!curves) continue;
            for (const fbx::CurveNode* channel : {&curves->translation, &curves->rotation})
                for (const char* axis : kAxes)
                    if (const fbx::Curve* c = channel->curve(axis))
                        for (const fbx::Key& k : c->keys) {
                            // The first key sets both ends whatever its time; otherwise the
                            // initial zero would pull the start of a later take back to 0.
                            if (!any || k.time < low) low = k.time;
                            if (!any || k.time > high) high = k.time;
                            any = true;
                        }
        }
        // A take in which no node of the table has keys, such as one that came with a merged file,
        // keeps its span.
        if (!any) continue;
        take.start = take.reference_start = low;
        take.stop = take.reference_stop = high;
    }
}
