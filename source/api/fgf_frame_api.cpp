// One frame of a figure read and written through the host API.
#include "fgf_frame_api.h"

#include <cstring>

#include "chn_channels.h"
#include "dr_dancer.h"
#include "dn_dance_types.h"
#include "drf_dancer_frame.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "qt_quaternion.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "ky_key_frame.h"
#include "uq_quaternion.h"

namespace {

// API setters write outside any command: their keys carry no command stamp.
constexpr int32_t FGF_NO_STAMP = 0;

bool fgf_joint_valid(fig_figure_hndl figure, int16_t joint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = figure ? dr_dancer_skeleton_get_f(figure) : nullptr;
    return skeleton && joint >= 0 && joint < skj_joint_count_get_f(skeleton);
}

} // namespace

int32_t fgf_channel_id_to_dancer_frame_value_id(int32_t channel)
{
    switch (channel) {
    case FGF_CHANNEL_POSITION_X: return DRF_CHANNEL_X;
    case FGF_CHANNEL_POSITION_Z: return DRF_CHANNEL_Z;
    case FGF_CHANNEL_HEIGHT: return DRF_CHANNEL_VERTICAL;
    case FGF_CHANNEL_ALTITUDE: return DRF_CHANNEL_HEIGHT;
    case FGF_CHANNEL_TURN: return DRF_CHANNEL_TURN;
    default: return -1;
    }
}

float fgf_frame_value_get_f(fig_figure_hndl figure, int32_t frame, int32_t channel)
{
    const int32_t value = fgf_channel_id_to_dancer_frame_value_id(channel);
    if (!figure || value < 0) return 0.0f;
    return drf_dancer_frame_value_get_f(figure, float(frame), value);
}

int32_t fgf_frame_value_set_f(fig_figure_hndl figure, int32_t frame, int32_t channel, float value)
{
    const int32_t id = fgf_channel_id_to_dancer_frame_value_id(channel);
    if (!figure || id < 0) return -1;
    // The height channel is keyed as the altitude, as given.
    drf_dancer_frame_value_set_without_undo_e(figure, frame, id == DRF_CHANNEL_VERTICAL ? DRF_CHANNEL_HEIGHT : id,
                                              value);
    return channel;
}

uint8_t fgf_frame_value_key_f(fig_figure_hndl figure, int32_t frame, int32_t channel)
{
    if (!figure) return 0;
    switch (channel) {
    case FGF_CHANNEL_POSITION_X:
    case FGF_CHANNEL_POSITION_Z: return drf_dancer_frame_value_is_key_f(figure, frame, DRF_CHANNEL_X) ? 1 : 0;
    case FGF_CHANNEL_HEIGHT:
        return drf_dancer_frame_value_is_key_f(figure, frame, DRF_CHANNEL_HEIGHT) ||
                       drf_dancer_frame_is_key_f(figure, frame, DT_DATA_KIND_KEY_BODY_ANGLES)
                   ? 1
                   : 0;
    case FGF_CHANNEL_ALTITUDE: return drf_dancer_frame_value_is_key_f(figure, frame, DRF_CHANNEL_HEIGHT) ? 1 : 0;
    case FGF_CHANNEL_TURN: return drf_dancer_frame_value_is_key_f(figure, frame, DRF_CHANNEL_TURN) ? 1 : 0;
    case FGF_CHANNEL_NOTE: {
        char text[256];
        return drf_dancer_frame_note_get_f(figure, frame, text, nullptr) ? 1 : 0;
    }
    default: return 0;
    }
}

void fgf_frame_position_get(fig_figure_hndl figure, int32_t frame, COORD3* out)
{
    if (!out) return;
    *out = {0.0f, 0.0f, 0.0f};
    if (!figure) return;
    drf_dancer_frame_location_get(figure, float(frame), &out->x, &out->z);
    drf_dancer_frame_altitude_get(figure, float(frame), &out->y);
}

void fgf_frame_joint_orientation_get(fig_figure_hndl figure, int32_t frame, int16_t joint, QUATERNION* out,
                                     uint8_t with_turn)
{
    if (!out) return;
    *out = {1.0f, 0.0f, 0.0f, 0.0f};
    if (!fgf_joint_valid(figure, joint)) return;
    drf_dancer_frame_joint_orientation_get(figure, float(frame), joint, out, with_turn);
}

void fgf_frame_joint_orientation_set(fig_figure_hndl figure, int32_t frame, int16_t joint, QUATERNION* q)
{
    if (!q || !fgf_joint_valid(figure, joint)) return;
    drf_dancer_frame_joint_orientation_set_without_undo_e(figure, float(frame), joint, q, FGF_NO_STAMP);
}

int32_t fgf_frame_joint_orientations_set(fig_figure_hndl figure, int16_t joint, int32_t count, int32_t* frames,
                                         QUATERNION* orientations)
{
    if (!frames || !orientations || !fgf_joint_valid(figure, joint)) return 0;
    int32_t done = 0;
    for (int32_t i = 0; i < count; ++i, ++done)
        fgf_frame_joint_orientation_set(figure, frames[i], joint, &orientations[i]);
    return done;
}

void fgf_frame_all_joints_orientation_set(fig_figure_hndl figure, float frame, QUATERNION* orientations)
{
    if (!figure || !orientations) return;
    DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_create_f(figure);
    if (!pose) return;
    const int16_t count = sjv_joints_values_orientation_count_get_f(pose);
    DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(figure, DT_DATA_KIND_KEY_BODY_ANGLES);
    if (count > 0 && keys && dt_data_element_size_get_f(keys) == KY_BODY_ANGLES_ELEMENT_SIZE(count)) {
        sjv_joints_values_lock(pose);
        uq_quaternion* values = sjv_joints_values_orientation_ptr_get_f(pose);
        uq_convert_float_to_unit_array(values, orientations, count);
        // The whole pose is the key's payload, written without undo marks.
        sdt_sparse_data_element_set_f(keys, int32_t(frame), values);
        sjv_joints_values_unlock(pose);
    }
    sjv_joints_values_dispose(pose);
}

uint8_t fgf_frame_joint_orientation_key_f(fig_figure_hndl figure, int32_t frame, int16_t, uint8_t with_turn)
{
    if (!figure) return 0;
    if (drf_dancer_frame_is_key_f(figure, frame, DT_DATA_KIND_KEY_BODY_ANGLES)) return 1;
    return with_turn && drf_dancer_frame_value_is_key_f(figure, frame, DRF_CHANNEL_TURN) ? 1 : 0;
}

void fgf_frame_note_set(fig_figure_hndl figure, int32_t frame, char* text, int32_t value)
{
    if (!figure || !text) return;
    // Notes hold up to 256 bytes.
    char note[256];
    std::strncpy(note, text, sizeof note - 1);
    note[sizeof note - 1] = 0;
    drf_dancer_frame_note_set_e(figure, frame, note, value, FGF_NO_STAMP);
}

int32_t fgf_frame_note_get_f(fig_figure_hndl figure, int32_t frame, char* out, int32_t* value)
{
    if (!figure || !out) return 0;
    return drf_dancer_frame_note_get_f(figure, frame, out, value) ? 1 : 0;
}
