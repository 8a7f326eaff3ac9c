// A frame rendered and read back: 10 figures of 50 boxes each (every box in its own
// group, placed by a translation, a rotation and a scale, under its pick id), drawn by
// the built-in renderer into a 1280 x 720 view and read back every frame, as movie
// recording does. Work size: 500 boxes, 3000 quadrilaterals, 921,600 pixels a frame.
//
// Playback into a recorder: 10 reference-figure dancers with body-angle, location and
// turn keys on every frame, played by the playback engine through the submitters and
// the built-in renderer at 1280 x 720, each frame read back.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_figure.h"
#include "da_dance_animate.h"
#include "dc_documents.h"
#include "dip_device_independent_pxmp.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "em_error_mgr.h"
#include "hms_human_skeleton.h"
#include "ky_key_frame.h"
#include "qt_quaternion.h"
#include "amv_animation_view.h"
#include "dt_data_walk.h"
#include "uq_quaternion.h"
#include "dt_data.h"
#include "mm_memory_mgr.h"
#include "pl_gl.h"
#include "pob_part_object.h"
#include "rgl_renderer_opengl.h"
#include "rvw_view_hooks.h"

namespace {

constexpr int16_t kWidth = 1280;
constexpr int16_t kHeight = 720;
constexpr int kFigures = 10;
constexpr int kBoxesPerFigure = 50;

// The rectangle is ordered top, left, bottom, right, so the height comes before the width. Its
// address also serves as the view pointer handed to the renderers below.
gm_2d_rect_type g_bounds{0, 0, kHeight, kWidth};

// Ignores the view argument and reports the same rectangle for any view. It must not look through
// that pointer, because the benchmarks pass the address of g_bounds instead of a real view object.
bool bench_bounds(ve_view_class*, gm_2d_rect_type* bounds)
{
    *bounds = g_bounds;
    return true;
}

// One box's placement, worked out before timing so that the measured loop only submits it. The
// fields are applied in the order offset, turn, scale.
struct placed_box {
    coord3 offset;
    quaternion turn;
    coord3 scale;
    int32_t pick_id;
};

void frames_with_read_back(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    rvw_view_hooks.bounds_get = bench_bounds;
    rvw_view_hooks.window_get = nullptr;
    auto* renderer = new rgl_renderer_opengl_class(nullptr);
    // Both calls return 0 on success, and the view is attached only if initialization succeeded.
    // The hooks are set beforehand so that a bounds query made while attaching already gets the
    // fixed size.
    if (renderer->initialize_f() != 0 ||
        renderer->view_set_f(reinterpret_cast<ve_view_class*>(&g_bounds)) != 0) {
        state.SkipWithError("no OpenGL context");
        delete renderer;
        return;
    }
    state.SetLabel(pl::gl_renderer_name());
    colour4f white{1, 1, 1, 1};
    colour4f grey{0.2f, 0.2f, 0.25f, 1};
    colour4f skin{0.8f, 0.6f, 0.5f, 1};
    coord3 sun{0.3f, 1.0f, -0.5f};
    renderer->ambient_light_create_f(0.3f, &white);
    renderer->dir_light_create_f(0.8f, &white, &sun, 0);
    renderer->camera_translate_f(LLR_AXIS_Z, -12.0f);
    renderer->color_background_set(grey);

    // One box shape for every joint, placed differently for each.
    O3_OBJECT_3D_TYPE_STRUCT** box = o3_object_create_f();
    const coord3 corners[2] = {{-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}};
    o3_object_bounds_set(box, corners);
    std::vector<placed_box> joints;
    for (int f = 0; f < kFigures; ++f)
        for (int j = 0; j < kBoxesPerFigure; ++j) {
            // Successive boxes turn 0.1 radian further about the y axis, and the quaternion,
            // scalar part first, takes half that angle. For j = 10 the angle is 1.0, giving {cos
            // 0.5, {0, sin 0.5, 0}}, with the offset at y = 0.6 - 1.5 = -0.9 and a y scale of 0.7.
            const float angle = 0.1f * float(j);
            joints.push_back({{0.0f, 0.06f * float(j) - 1.5f, 0.02f * float(j % 5)},
                              {std::cos(angle / 2), {0.0f, std::sin(angle / 2), 0.0f}},
                              {1.0f, 0.6f + 0.01f * float(j), 0.8f},
                              f * 32000 + j});
        }

    int64_t bytes = 0;
    for (auto _ : state) {
        renderer->rendering_start_f();
        renderer->color_diffuse_set(skin);
        for (int f = 0; f < kFigures; ++f) {
            // Figures stand in a row 2 units apart, from x = -9 for the first to x = 9 for the
            // tenth.
            coord3 place{-9.0f + 2.0f * float(f), 0.0f, 0.0f};
            // The outer group holds the figure's translation, and each box opens a group of its
            // own inside it. Every begin needs its matching end, or one box's placement would
            // carry over into the next.
            renderer->group_begin_f();
            renderer->translate_f(&place);
            for (int j = 0; j < kBoxesPerFigure; ++j) {
                // The list is flat, in the order the setup loops filled it: figure 3, box 4 is at
                // index 3 * 50 + 4 = 154.
                placed_box& joint = joints[size_t(f * kBoxesPerFigure + j)];
                renderer->group_begin_f();
                renderer->translate_f(&joint.offset);
                renderer->quaternion_transform_f(&joint.turn);
                renderer->scale_f(&joint.scale);
                renderer->id_set(joint.pick_id);
                renderer->box_submit_f(box, nullptr);
                renderer->id_clear();
                renderer->group_end_f();
            }
            renderer->group_end_f();
        }
        renderer->rendering_stop_f();
        // The read-back comes after rendering_stop_f, once the frame is complete, and lies inside
        // the timed loop, so its cost is part of the result.
        DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame = renderer->pixmap_get_f();
        if (!frame) {
            state.SkipWithError("read-back failed");
            break;
        }
        benchmark::DoNotOptimize(frame->pixels);
        // Counts whole rows as stored, including any padding in row_bytes, and widens to 64 bits
        // before multiplying.
        bytes += int64_t(frame->row_bytes) * frame->height;
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["boxes"] = kFigures * kBoxesPerFigure;
    state.SetBytesProcessed(bytes);
    renderer->exit_f();
    delete renderer;
    dt_data_dispose(box);
}

// Ten dancers with keys on every frame, for `frames` frames.
int32_t keyed_dance(int32_t frames)
{
    const int32_t doc = dc_document_allocate_f(0);
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_create_f(doc);
    // The dance is attached to the document first, because dancers are then added through the
    // document id alone.
    dc_document_data_hndl_set(doc, dt_data_mm_hndl(dance));
    for (int d = 0; d < kFigures; ++d) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, hms_human_skeleton_get_f());
        const int16_t joints = ky_key_frame_joint_count_get_f(dancer);
        DT_DATA_HEADER_TYPE_STRUCT** angles = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
        // One buffer per dancer, with a slot for each joint, is refilled for every frame and
        // passed on as that frame's single key.
        std::vector<UQ_QUATERNION> units(static_cast<size_t>(joints));
        // The end is inclusive, so 100 frames produce 101 keys, at frames 0 to 100.
        for (int32_t frame = 0; frame <= frames; ++frame) {
            for (int j = 0; j < joints; ++j) {
                quaternion q;
                // Each joint swings up to 0.3 radian about x, and adding j shifts the phase so
                // that neighbouring joints differ within a frame.
                qt_rotatex(&q, 0.3f * std::sin(0.1f * float(frame + j)));
                uq_convert_float_to_unit(&units[size_t(j)], &q);
            }
            sdt_sparse_data_element_set_f(angles, frame, units.data());
            // The first coordinate drifts steadily while the second starts again every 50 frames.
            // Dancer 3 at frame 60 is at {-4.5 + 3 + 0.6, 0.02 * 10} = {-0.9, 0.2}.
            const float at[2] = {-4.5f + float(d) + 0.01f * float(frame), 0.02f * float(frame % 50)};
            sdt_sparse_data_element_set_f(dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS), frame, at);
            // The turn wraps at 65,536 through the cast: dancer 9 at frame 100 gives 30,000 +
            // 54,000 = 84,000, stored as 18,464.
            const uint16_t turn = uint16_t(frame * 300 + d * 6000);
            sdt_sparse_data_element_set_f(dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_TURNS), frame, &turn);
        }
    }
    return doc;
}

void playback_with_read_back(benchmark::State& state)
{
    constexpr int32_t kFrames = 100;
    if (!bench_reference_figure_ready()) {
        state.SkipWithError("the reference figure could not be read");
        return;
    }
    dn_dance_types_register();
    rvw_view_hooks.bounds_get = bench_bounds;
    rvw_view_hooks.window_get = nullptr;
    auto* renderer = new rgl_renderer_opengl_class(nullptr);
    if (renderer->initialize_f() != 0 ||
        renderer->view_set_f(reinterpret_cast<ve_view_class*>(&g_bounds)) != 0) {
        state.SkipWithError("no OpenGL context");
        delete renderer;
        return;
    }
    state.SetLabel(pl::gl_renderer_name());
    colour4f white{1, 1, 1, 1};
    coord3 sun{0.3f, 1.0f, -0.5f};
    renderer->ambient_light_create_f(0.5f, &white);
    renderer->dir_light_create_f(0.8f, &white, &sun, 0);
    renderer->camera_translate_f(LLR_AXIS_Z, -9.0f);
    renderer->camera_translate_f(LLR_AXIS_Y, -1.0f);
    const int32_t doc = keyed_dance(kFrames);
    int64_t frames = 0;
    amv_figure_submit_sink_class sink;
    // An iteration is a complete playback from frame 0 to kFrames with a new animation record. The
    // document, sink and renderer are shared by all iterations, so the time reported per iteration
    // covers the whole dance, not one frame.
    for (auto _ : state) {
        DT_DATA_HEADER_TYPE_STRUCT** record =
            dn_dance_animate_initialize_f(doc, &sink, nullptr, 0, kFrames, nullptr, false);
        DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
        fields->head.use_timer = 0;
        fields->frame_number_updates = 0;
        da_dance_animate_frame_rate_set(record, 3600, 1.0f);  // one frame a call
        da_dance_animate_renderer_set(record, renderer);
        // Preset so that the loop is entered. Playback then goes on until a call returns something
        // other than DA_FRAME_DRAWN; that last call's image is still read back and counted.
        int16_t result = DA_FRAME_DRAWN;
        while (result == DA_FRAME_DRAWN) {
            renderer->rendering_start_f();
            result = daf_dance_animate_frame_f(record, nullptr, daf_current_time_get_f(record));
            renderer->rendering_stop_f();
            DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame = renderer->pixmap_get_f();
            if (!frame) {
                state.SkipWithError("read-back failed");
                break;
            }
            benchmark::DoNotOptimize(frame->pixels);
            ++frames;
        }
        // The renderer is detached before the record is disposed because it outlives the record
        // and is attached to the next iteration's one.
        da_dance_animate_renderer_set(record, nullptr);
        da_dance_animate_data_dispose(record);
    }
    // Uses the frames read back, not the iterations, since each iteration plays many frames.
    state.counters["frames_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["dancers"] = kFigures;
    renderer->exit_f();
    delete renderer;
    dc_document_dispose(doc);
    // Clears any posted error so that it does not linger for later code in the same process.
    em_error_reset();
}

} // namespace

// Wall-clock time is used for the rates because waiting for the graphics device during read-back
// may use little processor time. The three-second minimum gathers more samples for a steadier
// figure.
BENCHMARK(playback_with_read_back)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(frames_with_read_back)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
