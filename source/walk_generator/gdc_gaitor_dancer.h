// A walk on a dancer: the engine bound to one dancer and the frame range selected for
// it. It takes the walker's height and leg proportions from the dancer's figure,
// restores the parameters an earlier walk left on the dancer's keys, fits them to the
// range, places the walk on the dancer's floor path, generates it into a scratch copy
// of the dancer and pastes it into the range as one undoable change.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "gtc_gaitor.h"
#include "jtm_joint_maps.h"
#include "sjv_joints_values.h"

// The per-key records a walk leaves on its last frame.
constexpr int32_t GDC_KIND_LEG = int32_t(fourcc("gdcL"));
constexpr int32_t GDC_KIND_IMPORTANT = int32_t(fourcc("gdcI"));
constexpr int32_t GDC_KIND_FIRST_STEP_TURN = int32_t(fourcc("gdc1"));
constexpr int32_t GDC_KIND_DISTANCE = int32_t(fourcc("gdcD"));
constexpr int32_t GDC_KIND_TIME = int32_t(fourcc("gdcT"));
constexpr int32_t GDC_KIND_STEPS = int32_t(fourcc("gdcS"));
constexpr int32_t GDC_KIND_VELOCITY = int32_t(fourcc("gdcV"));
constexpr int32_t GDC_KIND_STEP_LENGTH = int32_t(fourcc("gdcM"));
constexpr int32_t GDC_KIND_FREQUENCY = int32_t(fourcc("gdcF"));
constexpr int32_t GDC_KIND_PRIORITY = int32_t(fourcc("gdcP"));

// Fit modes of a selection: the distance between the range's floor keys, its duration,
// or leave the restored order.
constexpr int32_t GDC_FIT_DISTANCE = 0;
constexpr int32_t GDC_FIT_TIME = 1;
constexpr int32_t GDC_FIT_NONE = -1;

// Errors of the leg measurement (string list 3750).
constexpr int16_t RSC_LIST_WALK_FIGURE_ERRORS = 3750;

class gdc_gaitor_dancer_class : public gtc_gaitor_class {
public:
    // 0 on success, else the failing step's result.
    int32_t gaitor_dancer_setup_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t start, int32_t end, int32_t stamp,
                                  float frames_per_second, int32_t fit_mode);
    int32_t gaitor_dancer_init_e();
    // 0; 1 when the walk dancer cannot be made; else the result of skeleton_set_f.
    int32_t dancer_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
    // 0, or 1 when the figure's legs cannot be measured (no joint map, a zero bone).
    int32_t skeleton_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
    int32_t selection_set_f(int32_t start, int32_t end, int32_t fit_mode);
    int32_t start_pose_setup_f();
    // 0, or the result of the step that ended the walk (1 with an error pending).
    int32_t walk_do_f();
    // 0, or 1 with an error pending (nothing pasted).
    int32_t walk_insert_e();
    int32_t walk_frame_count_get_f();
    void parameter_save(int32_t frame);
    void mapped_offset_get(JTM_JOINTS_MAPS_TYPE_STRUCT** map, DT_DATA_DIRECTORY_TYPE_STRUCT** human,
                           SJV_JOINTS_VALUES_TYPE_STRUCT** dancer_pose, int16_t human_joint, coord3* out);

    DT_DATA_HEADER_TYPE_STRUCT** dancer_get_f() const { return dancer_; }
    DT_DATA_HEADER_TYPE_STRUCT** walk_dancer_get_f() const { return walk_dancer_; }
    int32_t selection_start_get_f() const { return selection_start_; }
    int32_t selection_end_get_f() const { return selection_end_; }

    void dispose() override;
    int32_t state_do_f() override;

private:
    DT_DATA_HEADER_TYPE_STRUCT** dancer_;
    DT_DATA_HEADER_TYPE_STRUCT** walk_dancer_;
    int32_t selection_start_;
    int32_t selection_end_;
    int32_t command_stamp_;
};

// The fixed test walk on a dancer; 0.
int32_t loco_build_keyframes(struct phrase_list* list, DT_DATA_HEADER_TYPE_STRUCT** dancer);
// A new dance of one dancer walking the fixed test walk: its document id, or -1 when
// the document or its dancer cannot be made (nothing is left behind then).
int32_t loco_to_dance(struct phrase_list* list);
