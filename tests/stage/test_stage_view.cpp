// The stage view: its stored settings, the projection's scale for the floor's size, the
// zoom ratio, ghosts of a still frame, and playback from its idle pass.
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "../dance/dn_test_figure.h"
#include "../dance/dn_test_keys.h"
#include "dr_dancer_draw.h"
#include "dt_image.h"
#include "mm_memory_mgr.h"
#include "pl_graphics.h"
#include "skq_skeleton_quick_draw.h"
#include "pl_drag.h"
#include "sr_scrap.h"
#include "stage_fixture.h"

namespace {

// A stage view that notes the ghost offsets it draws the dance with.
class NotingStageView : public svc_stage_view_class {
public:
    std::vector<int> ghosts;
    void dance_frame_do(SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* p, DS_DANCE_SELECTION_TYPE_STRUCT** s,
                        int32_t frame) override
    {
        ghosts.push_back(p->key_step == 0 ? 0 : p->key_step == 1 ? 1 : -1);
        svc_stage_view_class::dance_frame_do(p, s, frame);
    }
};

class StageView : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        window = new RecordingWindow;
        gm_2d_rect_type r = {60, 40, 560, 740};
        ASSERT_NE(window->init_view_window(0, -1, &r, 0, "View", 1, 1, 0, VW_WINDOW_LAYER_DOCUMENT), -1);
    }
    svc_stage_view_class* make(int16_t bottom = 450, int16_t right = 300)
    {
        svc_stage_view_class* v = svc_stage_view_class::stage_view_create_f(window, 3, 0, 0, bottom, right);
        EXPECT_NE(v, nullptr);
        return v;
    }
    SV_STAGE_VIEW_TYPE* record(svc_stage_view_class* v)
    {
        return reinterpret_cast<SV_STAGE_VIEW_TYPE*>(*v->data_record_get_f());
    }
    RecordingWindow* window = nullptr;
};

TEST(StageViewScales, TheProjectionScaleFollowsTheFloorsLargerSide)
{
    struct Case { float size; int16_t xy, z; } cases[] = {
        {10.606f, 1, 1}, {15.0f, 1, 1}, {16.0f, 2, 2}, {50.0f, 2, 2}, {50.5f, 3, 4},
        {75.0f, 3, 4}, {75.5f, 4, 8}, {200.5f, 5, 16}, {500.0f, 5, 16}, {600.0f, 6, 32},
    };
    for (const Case& c : cases) {
        int16_t xy = 0, z = 0;
        sv_stage_view_scales_get(c.size, &xy, &z);
        EXPECT_EQ(xy, c.xy) << c.size;
        EXPECT_EQ(z, c.z) << c.size;
    }
}

TEST_F(StageView, ANewViewHasItsSettingsRecordAndZoomsAgainstItsInitialSize)
{
    svc_stage_view_class* v = make(450, 300);
    const SV_STAGE_VIEW_TYPE* r = record(v);
    EXPECT_EQ((*v->data_record_get_f())->size, 122);
    EXPECT_FLOAT_EQ(r->angle_x, -10.0f);
    EXPECT_FLOAT_EQ(r->rotation_x, -10.0f);
    EXPECT_EQ(r->drawing_style, 16);
    EXPECT_EQ(r->paths_flag, 0);
    EXPECT_FLOAT_EQ(v->rotate_get_f(0), -10.0f);
    EXPECT_EQ(v->origin_get_f(2), 3000);
    EXPECT_EQ(v->document_id_get_f(), -1);

    // 300 x 450 against 150 x 150 is 2.0; against 600 x 600, 0.5.
    EXPECT_FLOAT_EQ(v->zoom_ratio_get_f(), 2.0f);
    v->initial_size_for_zoom_ratio_calc_set(600, 600);
    EXPECT_FLOAT_EQ(v->zoom_ratio_get_f(), 0.5f);
    EXPECT_EQ(v->origin_offset_get_f(0), 150);
    EXPECT_EQ(v->origin_offset_get_f(1), 225);
    EXPECT_EQ(v->origin_offset_get_f(2), 0);
}

TEST_F(StageView, AnOlderShortRecordReadsStyle16AndGrowsOnTheFirstStyleChange)
{
    svc_stage_view_class* v = make();
    DT_DATA_HEADER_TYPE_STRUCT** data = v->data_record_get_f();
    record(v)->drawing_style = 4;
    // As read from a file saved before the style existed: 120 bytes.
    (*data)->size = SV_STAGE_VIEW_OLD_SIZE;
    (*data)->fixed_size = SV_STAGE_VIEW_OLD_SIZE;
    EXPECT_EQ(svc_stage_view_body_type_get_f(v), 16);
    svc_stage_view_body_type_set(v, 8);
    EXPECT_EQ((*v->data_record_get_f())->size, 122);
    EXPECT_EQ(svc_stage_view_body_type_get_f(v), 8);
    // Without a stage view at all.
    EXPECT_EQ(svc_stage_view_body_type_get_f(nullptr), -1);
    EXPECT_EQ(svc_stage_view_paths_flag_get_f(nullptr), 0);
    EXPECT_EQ(svc_stage_view_animate_data_get_f(nullptr), nullptr);
}

TEST_F(StageView, TheStoredImageIsBigEndianAndNeverHoldsThePlaybackRecord)
{
    preferences_create();
    const int32_t doc = dance(1);
    svc_stage_view_class* v = make();
    v->document_id_set(doc);
    v->animate_start(0, 8, nullptr, false);
    ASSERT_TRUE(v->playing_f());
    char** image = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(v->data_record_get_f(), image));
    ASSERT_EQ(mm_handle_size_get_f(image), 72 + 38);
    const auto* b = reinterpret_cast<const uint8_t*>(*image) + 72;
    // angle_x -10.0 as a big-endian float; rotation_x too.
    const uint8_t minus_ten[4] = {0xC1, 0x20, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(b + 2, minus_ten, 4), 0);
    EXPECT_EQ(std::memcmp(b + 10, minus_ten, 4), 0);
    // The playback record's field is 0 while the view plays.
    const uint8_t zero[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b + 26, zero, 4), 0);
    // The drawing style 16.
    EXPECT_EQ(b[36], 0x00);
    EXPECT_EQ(b[37], 0x10);
    mm_handle_dispose(image);
    v->animation_stop();
    EXPECT_FALSE(v->playing_f());
}

// A right press with Shift (Ctrl+Shift with the left button, as the event loop delivers
// it) drags the stage's picture: held past the workspace's edge it goes to the desktop
// as the view's picture and a PNG file named after the window. A plain left or right
// press is the 3D view's (pan, zoom) and drags nothing.
TEST_F(StageView, AShiftRightPressDragsTheStagesPictureOutAndOtherPressesDoNot)
{
    preferences_create();
    const int32_t doc = dance(1);
    svc_stage_view_class* v = make();
    v->document_id_set(doc);
    v->update(1);
    pl::test_drag_out_capture(true);
    gm_2d_point_type at{};
    at.x = 100;
    at.y = 120;
    pl::test_set_mouse(pl::Point{-20, -20}, true);
    EXPECT_EQ(v->mouse_down_f(&at, pl::mod_shift, 0), VE_MOUSE_TRACK);
    v->mouse_up_f(&at, pl::mod_shift, 0);
    EXPECT_EQ(v->mouse_right_down_f(&at, pl::mod_command, 0), VE_MOUSE_TRACK);
    v->mouse_right_up_f(&at, pl::mod_command, 0);
    EXPECT_FALSE(pl::test_drag_out_last(nullptr));

    std::string expected;
    ASSERT_TRUE(vs_view_item_to_png_f(v, &expected));
    pl::test_set_mouse(pl::Point{-20, -20}, true);
    EXPECT_EQ(v->mouse_right_down_f(&at, pl::mod_command | pl::mod_shift, 0), VE_MOUSE_HANDLED);
    pl::DragContent content;
    ASSERT_TRUE(pl::test_drag_out_last(&content));
    ASSERT_FALSE(content.formats.empty());
    EXPECT_EQ(content.formats[0].first, "image/png");
    EXPECT_EQ(content.formats[0].second, expected);
    ASSERT_EQ(content.files.size(), 1u);
    EXPECT_NE(content.files[0].find("/View.png"), std::string::npos);
    pl::test_drag_out_capture(false);
}

TEST_F(StageView, AStillFrameDrawsGhostsOnlyWhereThereIsAFrameBeyond)
{
    const int32_t doc = dance(1);
    dn_dance_ghost_previous_set(doc, true);
    dn_dance_ghost_next_set(doc, true);
    auto* v = new NotingStageView;
    ASSERT_FALSE(v->init_stage_view_e(window, 3, 0, 0, 300, 300));
    v->document_id_set(doc);
    const int32_t frames = dn_dance_number_of_frames_get_f(doc);
    struct Case { int32_t frame; std::vector<int> ghosts; } cases[] = {
        {0, {1, 0}},          // no frame before the first
        {4, {-1, 1, 0}},
        {frames, {-1, 0}},    // none after the last
    };
    for (const Case& c : cases) {
        v->current_frame_set(c.frame);
        v->ghosts.clear();
        v->draw();
        EXPECT_EQ(v->ghosts, c.ghosts) << c.frame;
    }
    // Without a selection no ghost at all.
    class Without : public NotingStageView {
    public:
        DS_DANCE_SELECTION_TYPE_STRUCT** selection_get_f() override { return nullptr; }
    };
    auto* none = new Without;
    ASSERT_FALSE(none->init_stage_view_e(window, 5, 0, 0, 300, 300));
    none->document_id_set(doc);
    none->current_frame_set(4);
    none->draw();
    EXPECT_EQ(none->ghosts, std::vector<int>{0});
}

// A stage view's playback sink that notes, for every dancer it draws, what the drawing
// inked outside the bounds it hands to playback: playback puts the background back and
// copies to the screen only inside those bounds, so ink outside them stays behind.
class InkCheckingSink : public sv_stage_playback_sink_class {
public:
    using sv_stage_playback_sink_class::sv_stage_playback_sink_class;
    void dancer_frame(DT_DATA_HEADER_TYPE_STRUCT** record, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                      uint16_t turn) override
    {
        pl::draw_log_start();
        sv_stage_playback_sink_class::dancer_frame(record, element, turn);
        const std::vector<pl::DrawRecord> log = pl::draw_log_take();
        pl::draw_log_stop();
        const gm_2d_rect_type b = da_animate_data_get(record)->draw_params.bounds_rect;
        ++drawn;
        for (const pl::DrawRecord& r : log) {
            if (r.op == "copy_bits" || r.rect.bottom <= r.rect.top || r.rect.right <= r.rect.left) continue;
            ++inked;
            if (r.rect.top < b.top || r.rect.left < b.left || r.rect.bottom > b.bottom || r.rect.right > b.right)
                outside.push_back(r.op + " (" + std::to_string(r.rect.top) + ", " + std::to_string(r.rect.left) +
                                  ", " + std::to_string(r.rect.bottom) + ", " + std::to_string(r.rect.right) +
                                  ") outside (" + std::to_string(b.top) + ", " + std::to_string(b.left) + ", " +
                                  std::to_string(b.bottom) + ", " + std::to_string(b.right) + ")");
        }
    }
    int drawn = 0, inked = 0;
    std::vector<std::string> outside;
};

// A figure of two upright sticks crossing the stage, played frame by frame: every pixel
// drawn for it lies inside the area playback restores, the one-pixel column of an
// upright stick included.
TEST_F(StageView, EveryPixelAPlayedFigureInksLiesInsideTheAreaPlaybackRestores)
{
    preferences_create();
    // The drawing's scratch points belong to the memory an earlier test reset.
    skd_test_reset();
    skq_test_reset();
    dr_dancer_draw_test_reset();
    const int32_t doc = dn_test::dance_document_new(0);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dn_test::two_sticks();
    ASSERT_FALSE(dn_dancer_add_e(doc, skeleton));
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    dn_test::put_turn(dancer, 0, 0);
    dn_test::put_turn(dancer, 8, 0);
    dn_test::put_location(dancer, 0, -3.0f, 0.0f);
    dn_test::put_location(dancer, 8, 3.0f, 0.0f);
    dr_dancer_height_set(dancer, sk_skeleton_default_height_get_f(skeleton) * 16.0f);
    dn_dance_number_of_frames_update_f(doc);
    svc_stage_view_class* v = make();
    v->document_id_set(doc);
    svc_stage_view_body_type_set(v, SKD_STYLE_STICKS);
    InkCheckingSink sink(v);
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dn_dance_animate_initialize_f(doc, &sink, svc_dance_animate_function_background, 0, 8, nullptr, false);
    ASSERT_NE(record, nullptr);
    da_animate_data_get(record)->continuous_play = 0;
    v->animate_data_set(record);
    // The idle passes of the event loop, on the real clock, at most five seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (v->playing_f() && std::chrono::steady_clock::now() < until) {
        v->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(v->playing_f()) << "the play ends";
    v->animation_stop();
    EXPECT_GE(sink.drawn, 9);
    EXPECT_GT(sink.inked, 0);
    EXPECT_TRUE(sink.outside.empty()) << sink.outside.size() << " drawings, the first "
                                      << (sink.outside.empty() ? "" : sink.outside.front());
}

}   // namespace
