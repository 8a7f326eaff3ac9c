// Movies behind figures: the channel records and their disk image, each channel's own
// placements, the backgrounds in the figure editor (dropped movies, drawing under the
// figure, following the dance frame), the background commands and menu 56.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alert_click.h"
#include "figure_editor_fixture.h"
#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dec_dance_edit_commands.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dt_image.h"
#include "dw_dance_window_listeners.h"
#include "en_environment.h"
#include "fev_figure_edit_view.h"
#include "few_figure_editor_window.h"
#include "deb_dance_enter_body.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "hdv_handle_view.h"
#include "image_test_util.h"
#include "kfd_key_frame_data.h"
#include "mbg_movie_background.h"
#include "mch_movie_channel.h"
#include "mn_menus.h"
#include "movie_clips.h"
#include "pf_preferences.h"
#include "qmv_quicktime_movie_view.h"
#include "qtu_quicktime_utilities.h"
#include "sf_stage_floor_figure.h"
#include "skd_skeleton_draw.h"
#include "tl_timeline_window.h"
#include "tv_time_view.h"

namespace {

constexpr size_t kOnDiskFrom = 12;

uint32_t big32(const std::vector<char>& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}
uint16_t big16(const std::vector<char>& b, size_t at)
{
    return uint16_t(uint16_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]));
}

MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE place(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t h = 0,
                                        int16_t v = 0)
{
    return {{top, left, bottom, right}, h, v, 0, 0};
}

class MovieBackgrounds : public FigureEditorFixture {
protected:
    void SetUp() override
    {
        FigureEditorFixture::SetUp();
        if (HasFatalFailure()) return;
        pl::clock_use_fake(false);
        mbg_movie_backgrounds_install();
        qtu_test_reset();
        flt_test_reset();
        en_quick_time_version = pl::media_version();
        qtu_movie_formats_register();
        dir_ = tv_test_temp_dir();
    }
    void TearDown() override
    {
        FigureEditorFixture::TearDown();
        qtu_test_reset();
        flt_test_reset();
        en_quick_time_version = 0;
        cm_menu_command_function_set(MBG_BACKGROUND_LIST_MENU, nullptr);
        em_error_reset();
    }

    FM_FILE_IDENTIFIER_TYPE file_of(const std::string& path)
    {
        FM_FILE_IDENTIFIER_TYPE file{};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str()));
        return file;
    }
    // A copy of the shared clip under its own name (so that tests can delete it).
    std::string clip_copy(const std::string& name)
    {
        const std::string to = dir_ + "/" + name;
        std::filesystem::copy_file(movie_clips::clips().at600, to, std::filesystem::copy_options::overwrite_existing);
        return to;
    }
    bool clips_made() { return movie_clips::clips().made; }

    // An empty file of the name in the test's folder.
    FM_FILE_IDENTIFIER_TYPE empty_file(const std::string& name)
    {
        const std::string path = dir_ + "/" + name;
        std::fclose(std::fopen(path.c_str(), "wb"));
        return file_of(path);
    }

    static std::vector<qmv_quicktime_movie_view_class*> backgrounds(ve_view_class* view)
    {
        std::vector<qmv_quicktime_movie_view_class*> out;
        for (int32_t i = 0; i < view->child_count_get_f(); ++i)
            if (auto* m = dynamic_cast<qmv_quicktime_movie_view_class*>(view->child_get_f(i))) out.push_back(m);
        return out;
    }

    std::string dir_;
};

} // namespace

// ---- records ----

// The channel info and a placement array as they go to disk: big-endian, each field at
// its offset after the 84-byte header.
TEST_F(MovieBackgrounds, ChannelRecordsGoToDiskBigEndianAtTheirOffsets)
{
    const int32_t doc = dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    const FM_FILE_IDENTIFIER_TYPE file = empty_file("any.mov");
    DT_DATA_HEADER_TYPE_STRUCT** channel = mch_movie_channel_add_f(dancer, &file, 0x01020304);
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(dt_data_element_count_get_f(channel), 2);
    EXPECT_EQ(dt_data_kind_get_f(dt_data_element_hndl_get_f(channel, 0)), DT_DATA_KIND_FILE_PATH);
    MCH_MOVIE_CHANNEL_INFO_TYPE** info = mch_movie_channel_channel_info_get_f(channel);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ((*info)->header.size, 102);
    (*info)->use_bounds = 1;
    (*info)->bounds = {0x0011, 0x0022, -3, 0x0144};
    (*info)->origin_x = 0x0506;
    (*info)->origin_y = -2;
    // On disk a record leaves out its first 12 bytes (holds and the memory-only field):
    // the kind is at 12, the fixed part at 72.
    const std::vector<char> i = image_of(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(info));
    ASSERT_EQ(i.size(), size_t(102 - kOnDiskFrom));
    const size_t f = 84 - kOnDiskFrom;
    EXPECT_EQ(big32(i, 24 - kOnDiskFrom), uint32_t(fourcc("MCHI")));
    EXPECT_EQ(big32(i, f + 0), 0x01020304u);
    EXPECT_EQ(uint8_t(i[f + 4]), 1);  // visable
    EXPECT_EQ(uint8_t(i[f + 5]), 1);  // use_bounds
    EXPECT_EQ(big16(i, f + 6), 0x0011);
    EXPECT_EQ(big16(i, f + 8), 0x0022);
    EXPECT_EQ(big16(i, f + 10), 0xFFFD);
    EXPECT_EQ(big16(i, f + 12), 0x0144);
    EXPECT_EQ(big16(i, f + 14), 0x0506);
    EXPECT_EQ(big16(i, f + 16), 0xFFFE);

    MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE p{{1, 2, 0x0300, 0x0400}, 0x0102, -1, 0x0A0B0C0D, 0};
    ASSERT_TRUE(mch_channel_info_set_f(dancer, 10, 0, &p));
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_field_hndl_get_f(dancer, int32_t(fourcc("MCHA")));
    ASSERT_NE(array, nullptr);
    // The header, the typed head (5 longs), then one key: its 16-byte element header
    // (the frame first) and the 20-byte placement.
    const std::vector<char> a = image_of(array);
    ASSERT_EQ(a.size(), size_t(104 + 36 - kOnDiskFrom));
    const size_t k = 104 - kOnDiskFrom;
    EXPECT_EQ(big32(a, 24 - kOnDiskFrom), uint32_t(fourcc("MCHA")));
    EXPECT_EQ(big32(a, 88 - kOnDiskFrom), uint32_t(KFD_SIGNATURE));
    EXPECT_EQ(big32(a, 100 - kOnDiskFrom), 20u);  // 20 values of untyped data
    EXPECT_EQ(big32(a, k), 10u);                  // the key's frame
    EXPECT_EQ(big16(a, k + 16), 1);
    EXPECT_EQ(big16(a, k + 18), 2);
    EXPECT_EQ(big16(a, k + 20), 0x0300);
    EXPECT_EQ(big16(a, k + 22), 0x0400);
    EXPECT_EQ(big16(a, k + 24), 0x0102);
    EXPECT_EQ(big16(a, k + 26), 0xFFFF);
    EXPECT_EQ(big32(a, k + 28), 0x0A0B0C0Du);
    EXPECT_FALSE(em_error_occurred_f());
}

// A placement holds from its frame until the next; before the first there is none.
// Each channel keeps its own, also after a removal and a move to the end, and through
// the disk image of the figure.
TEST_F(MovieBackgrounds, EachChannelKeepsItsOwnPlacementsThroughRemovalsMovesAndTheDisk)
{
    const int32_t doc = dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    const FM_FILE_IDENTIFIER_TYPE file = empty_file("placed.mov");
    DT_DATA_HEADER_TYPE_STRUCT** a = mch_movie_channel_add_f(dancer, &file, 0);
    DT_DATA_HEADER_TYPE_STRUCT** b = mch_movie_channel_add_f(dancer, &file, 0);
    DT_DATA_HEADER_TYPE_STRUCT** c = mch_movie_channel_add_f(dancer, &file, 0);
    ASSERT_TRUE(a && b && c);
    const auto pa = place(10, 10, 50, 50), pb = place(20, 20, 60, 60), pc = place(30, 30, 70, 70, 4, 5);
    ASSERT_TRUE(mch_channel_info_set_f(dancer, 10, 0, &pa));
    ASSERT_TRUE(mch_channel_info_set_f(dancer, 5, 1, &pb));
    ASSERT_TRUE(mch_channel_info_set_f(dancer, 0, 2, &pc));
    auto at = [&](DT_DATA_HEADER_TYPE_STRUCT** figure, DT_DATA_HEADER_TYPE_STRUCT** channel, int32_t frame) {
        MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE got{};
        const int32_t index = mch_movie_channel_index_get_f(figure, channel);
        if (index < 0 || !mch_channel_info_get_f(figure, frame, index, &got)) return int16_t(-1);
        return got.bounds.top;
    };
    struct Row {
        int32_t frame;
        int16_t a, b, c;
    };
    const Row rows[] = {{0, -1, -1, 30}, {9, -1, 20, 30}, {10, 10, 20, 30}, {500, 10, 20, 30}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.frame);
        EXPECT_EQ(at(dancer, a, r.frame), r.a);
        EXPECT_EQ(at(dancer, b, r.frame), r.b);
        EXPECT_EQ(at(dancer, c, r.frame), r.c);
    }
    // A later placement of one channel does not touch the others.
    const auto pa2 = place(11, 11, 51, 51);
    ASSERT_TRUE(mch_channel_info_set_f(dancer, 20, 0, &pa2));
    EXPECT_EQ(at(dancer, a, 19), 10);
    EXPECT_EQ(at(dancer, a, 20), 11);
    EXPECT_EQ(at(dancer, b, 20), 20);

    // Moved to the end: a is last, b and c move down, each with its own places.
    ASSERT_FALSE(mch_movie_channel_move_to_end_e(dancer, a));
    EXPECT_EQ(mch_movie_channel_index_get_f(dancer, b), 0);
    EXPECT_EQ(mch_movie_channel_index_get_f(dancer, a), 2);
    EXPECT_EQ(at(dancer, a, 20), 11);
    EXPECT_EQ(at(dancer, b, 20), 20);
    EXPECT_EQ(at(dancer, c, 20), 30);

    // Through the disk image: each array under its own kind.
    DT_DATA_HEADER_TYPE_STRUCT** read = tree_of(image_of(dancer));
    ASSERT_NE(read, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** list = mch_movie_channel_directory_get_f(read);
    ASSERT_EQ(dt_data_element_count_get_f(list), 3);
    MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE got{};
    ASSERT_TRUE(mch_channel_info_get_f(read, 25, 2, &got));
    EXPECT_EQ(got.bounds.top, 11);
    ASSERT_TRUE(mch_channel_info_get_f(read, 7, 1, &got));
    EXPECT_EQ(got.bounds.right, 70);
    EXPECT_EQ(got.origin_y, 5);
    dt_data_dispose(read);

    // Removed: c (now at 1) goes with its places; a takes index 1 with its own.
    mch_movie_channel_remove_f(dancer, c);
    EXPECT_EQ(mch_movie_channel_index_get_f(dancer, a), 1);
    EXPECT_EQ(at(dancer, a, 20), 11);
    EXPECT_EQ(at(dancer, b, 20), 20);
    EXPECT_EQ(dt_data_field_hndl_get_f(dancer, int32_t(fourcc("MCHC"))), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
}

// A file whose figure has two channels and one 'MCHA' array (as every channel once
// shared it): the array is the first channel's, the second has no placements.
TEST_F(MovieBackgrounds, ASharedPlacementArrayOfAnOlderFileIsTheFirstChannels)
{
    const int32_t doc = dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    const FM_FILE_IDENTIFIER_TYPE file = empty_file("old.mov");
    ASSERT_NE(mch_movie_channel_add_f(dancer, &file, 0), nullptr);
    ASSERT_NE(mch_movie_channel_add_f(dancer, &file, 0), nullptr);
    const auto shared = place(3, 4, 5, 6);
    ASSERT_TRUE(mch_channel_info_set_f(dancer, 2, 0, &shared));
    DT_DATA_HEADER_TYPE_STRUCT** read = tree_of(image_of(dancer));
    ASSERT_NE(read, nullptr);
    MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE got{};
    EXPECT_TRUE(mch_channel_info_get_f(read, 2, 0, &got));
    EXPECT_EQ(got.bounds.left, 4);
    EXPECT_FALSE(mch_channel_info_get_f(read, 2, 1, &got));
    dt_data_dispose(read);
}

// ---- backgrounds in the figure editor ----

// A dropped movie becomes a channel of the edited dancer from the window's frame and a
// background under the figure: where the view showed its background colour the movie
// shows now, and every pixel the figure and its floor ink stays as it was.
TEST_F(MovieBackgrounds, ADroppedMovieShowsUnderTheFigure)
{
    if (!clips_made()) GTEST_SKIP() << "the ffmpeg command is needed to make the clips";
    const int32_t doc = dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    few_figure_editor_window* e = editor(doc, dr_dancer_id_get_f(dancer), 4);
    ASSERT_NE(e, nullptr);
    fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
    en_active_set(1);
    vw_view_window_select(e->id_get_f());
    vw_view_window_layer_maintain_do();
    view->touch(nullptr);
    pump_updates();
    const int32_t w = e->window_id_get_f();
    gm_2d_rect_type b;
    view->bounds_get(&b);
    std::vector<uint32_t> before;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) before.push_back(pixel(w, x, y));
    // The background colour is what the corners show.
    const uint32_t background = before.front();

    FM_FILE_IDENTIFIER_TYPE movie = file_of(clip_copy("dropped.mp4"));
    EXPECT_EQ(view->drag_file_acceptable_f(nullptr, nullptr, &movie), 1);
    FM_FILE_IDENTIFIER_TYPE text = file_of(dir_ + "/any.txt");
    std::FILE* f = std::fopen((dir_ + "/any.txt").c_str(), "w");
    std::fputs("no movie", f);
    std::fclose(f);
    text = file_of(dir_ + "/any.txt");
    EXPECT_EQ(view->drag_file_acceptable_f(nullptr, nullptr, &text), 0);
    em_error_reset();
    EXPECT_FALSE(view->drag_file_receive_e(nullptr, nullptr, &movie));
    DT_DATA_HEADER_TYPE_STRUCT** list = mch_movie_channel_directory_get_f(dancer);
    ASSERT_EQ(dt_data_element_count_get_f(list), 1);
    EXPECT_EQ((*mch_movie_channel_channel_info_get_f(dt_data_element_hndl_get_f(list, 0)))->start_frame, 4);
    ASSERT_EQ(backgrounds(view).size(), 1u);
    EXPECT_TRUE(mbg_window_movie_background_exists_f(e->id_get_f()));
    view->touch(nullptr);
    pump_updates();
    gm_2d_rect_type m;
    backgrounds(view)[0]->bounds_get(&m);
    ASSERT_GT(m.right - m.left, 40);
    ASSERT_GT(m.bottom - m.top, 30);
    size_t kept = 0, inked = 0, movie_shown = 0, background_pixels = 0, outside_changed = 0;
    size_t n = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x, ++n) {
            const uint32_t now = pixel(w, x, y);
            const bool in_movie = x >= m.left && x < m.right && y >= m.top && y < m.bottom;
            if (before[n] != background) {
                ++inked;
                kept += now == before[n];
            } else if (in_movie) {
                ++background_pixels;
                movie_shown += now != background;
            } else {
                outside_changed += now != background;
            }
        }
    EXPECT_EQ(outside_changed, 0u);
    // What shows there is the test pattern's colours, not a blank.
    std::vector<uint32_t> colours;
    for (int y = m.top; y < m.bottom; y += 3)
        for (int x = m.left; x < m.right; x += 3)
            if (std::find(colours.begin(), colours.end(), pixel(w, x, y)) == colours.end()) colours.push_back(pixel(w, x, y));
    EXPECT_GT(colours.size(), 8u);
    ASSERT_GT(inked, 5u);
    EXPECT_EQ(kept, inked) << "the figure and the floor are drawn over the movie";
    EXPECT_GT(movie_shown, background_pixels * 9 / 10) << "the movie shows where the background colour was";
    EXPECT_FALSE(em_error_occurred_f());
}

// The editor's frame moves the movie by the frame-to-time rule (180 frames a minute on a
// movie in 1/600 s: 200 units a frame, counted from the channel's start frame); the same
// frame again leaves the movie alone; a frame before the start shows time 0.
TEST_F(MovieBackgrounds, TheDanceFrameStepsTheMovie)
{
    if (!clips_made()) GTEST_SKIP() << "the ffmpeg command is needed to make the clips";
    const int32_t doc = dance(1, 40);
    dn_dance_frame_rate_set(doc, 180);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    few_figure_editor_window* e = editor(doc, dr_dancer_id_get_f(dancer), 2);
    ASSERT_NE(e, nullptr);
    FM_FILE_IDENTIFIER_TYPE movie = file_of(clip_copy("stepped.mp4"));
    ASSERT_FALSE(e->figure_edit_view_get_f()->drag_file_receive_e(nullptr, nullptr, &movie));
    std::vector<qmv_quicktime_movie_view_class*> shown = backgrounds(e->figure_edit_view_get_f());
    ASSERT_EQ(shown.size(), 1u);
    qtu_movie_type m = shown[0]->movie_get_f();
    ASSERT_NE(m, nullptr);
    struct Row {
        int32_t frame;
        int64_t time;
    };
    const Row rows[] = {{5, 600}, {6, 800}, {2, 0}, {0, 0}, {8, 1200}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.frame);
        e->frame_set(r.frame);
        EXPECT_EQ(qtu_movie_time_get_f(m), r.time);
    }
    // The same frame again does nothing, even to a movie moved behind its back.
    ASSERT_TRUE(qtu_movie_time_set_e(m, 200));
    e->frame_set(8);
    EXPECT_EQ(qtu_movie_time_get_f(m), 200);
    e->frame_set(7);
    EXPECT_EQ(qtu_movie_time_get_f(m), 1000);
}

// A background the user moves keeps its place from the window's frame on; before that
// frame the view keeps whatever place it has.
TEST_F(MovieBackgrounds, AMovedBackgroundKeepsItsPlaceFromItsFrameOn)
{
    if (!clips_made()) GTEST_SKIP() << "the ffmpeg command is needed to make the clips";
    const int32_t doc = dance(1, 40);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    few_figure_editor_window* e = editor(doc, dr_dancer_id_get_f(dancer), 0);
    ASSERT_NE(e, nullptr);
    FM_FILE_IDENTIFIER_TYPE movie = file_of(clip_copy("moved.mp4"));
    ASSERT_FALSE(e->figure_edit_view_get_f()->drag_file_receive_e(nullptr, nullptr, &movie));
    ASSERT_FALSE(e->figure_edit_view_get_f()->drag_file_receive_e(nullptr, nullptr, &movie));
    std::vector<qmv_quicktime_movie_view_class*> shown = backgrounds(e->figure_edit_view_get_f());
    ASSERT_EQ(shown.size(), 2u);
    // Nothing is stored by showing them.
    EXPECT_EQ(dt_data_field_hndl_get_f(dancer, int32_t(fourcc("MCHA"))), nullptr);
    EXPECT_EQ(dt_data_field_hndl_get_f(dancer, int32_t(fourcc("MCHB"))), nullptr);
    e->frame_set(10);
    // The user drags the second one: the handle panel moves it and it reports its size.
    shown[1]->bounds_origin_set(25, 15);
    shown[1]->bound_relative_set(0, 0, 90, 120);
    shown[1]->resize();
    gm_2d_rect_type moved{};
    shown[1]->bound_relative_get(&moved);
    DT_DATA_HEADER_TYPE_STRUCT** second = mbg_movie_background_channel_get_f(shown[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ((*mch_movie_channel_channel_info_get_f(second))->use_bounds, 1);
    MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE got{};
    ASSERT_TRUE(mch_channel_info_get_f(dancer, 10, 1, &got));
    EXPECT_EQ(got.origin_x, 25);
    EXPECT_EQ(got.bounds.right, moved.right);
    EXPECT_EQ(got.bounds.bottom, moved.bottom);
    EXPECT_FALSE(mch_channel_info_get_f(dancer, 10, 0, &got)) << "the other channel has no place of its own";
    // Elsewhere it moves; back at 12 it takes the stored place.
    shown[1]->bound_relative_set(0, 0, 40, 40);
    e->frame_set(5);
    gm_2d_rect_type r{};
    shown[1]->bound_relative_get(&r);
    EXPECT_EQ(r.right, 40) << "no placement before frame 10: the view stays";
    e->frame_set(12);
    shown[1]->bound_relative_get(&r);
    EXPECT_EQ(r.right, moved.right);
    int16_t h = 0, v = 0;
    shown[1]->bounds_origin_get(&h, &v);
    EXPECT_EQ(h, 25);
    EXPECT_EQ(v, 15);
    // Clearing the first (selected) renumbers the second's placements to index 0.
    hdv_child_items_unselect(e->figure_edit_view_get_f());
    shown[0]->child_find_f(HDV_HANDLE_ENCLOSURE_ID)->show();
    ASSERT_EQ(mbg_window_movie_background_view_selected_get_f(e->id_get_f()), shown[0]);
    EXPECT_EQ(mbg_window_movie_background_clear_f(258, 0, e->id_get_f(), 0), 1);
    EXPECT_EQ(mbg_window_movie_background_clear_f(258, 0, e->id_get_f(), 1), 1);
    EXPECT_EQ(mch_movie_channel_index_get_f(dancer, second), 0);
    ASSERT_TRUE(mch_channel_info_get_f(dancer, 30, 0, &got));
    EXPECT_EQ(got.origin_x, 25);
    EXPECT_EQ(backgrounds(e->figure_edit_view_get_f()).size(), 1u);
    EXPECT_EQ(mbg_window_movie_background_clear_f(258, 0, e->id_get_f(), 0), 0) << "nothing selected";
}

// A click on a background selects it (its handles show) and enables the commands on
// the selected background; a click beside it takes the selection away.
TEST_F(MovieBackgrounds, AClickOnABackgroundSelectsIt)
{
    if (!clips_made()) GTEST_SKIP() << "the ffmpeg command is needed to make the clips";
    const int32_t doc = dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    few_figure_editor_window* e = editor(doc, dr_dancer_id_get_f(dancer), 0);
    ASSERT_NE(e, nullptr);
    en_active_set(1);
    vw_view_window_select(e->id_get_f());
    vw_view_window_layer_maintain_do();
    pump_updates();
    FM_FILE_IDENTIFIER_TYPE movie = file_of(clip_copy("clicked.mp4"));
    fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
    // Dropped from another program: the program is in the background then.
    en_active_set(0);
    e->deactivate();
    ASSERT_FALSE(view->drag_file_receive_e(nullptr, nullptr, &movie));
    en_active_set(1);
    e->activate();
    pump_updates();
    qmv_quicktime_movie_view_class* shown = backgrounds(view).at(0);
    gm_2d_rect_type m;
    shown->bounds_get(&m);
    auto click = [&](int16_t v, int16_t h) {
        mouse_click_post(pl::local_to_global(e->window_id_get_f(), pl::Point{v, h}));
        pump_updates();
    };
    const int32_t w = e->window_id_get_f();
    const int16_t mid = int16_t((m.top + m.bottom) / 2);
    std::vector<uint32_t> edge_before;
    for (int x = m.right - 8; x < m.right; ++x) edge_before.push_back(pixel(w, x, mid));
    click(mid, int16_t((m.left + m.right) / 2));
    EXPECT_EQ(mbg_window_movie_background_view_selected_get_f(e->id_get_f()), shown);
    // Its handles show along its right side.
    std::vector<uint32_t> edge_after;
    for (int x = m.right - 8; x < m.right; ++x) edge_after.push_back(pixel(w, x, mid));
    EXPECT_NE(edge_after, edge_before);
    EXPECT_EQ(mbg_window_movie_background_start_frame_set_f(259, 0, e->id_get_f(), 0), 1);
}

// A movie set as the stage's background (command 257 with a file) belongs to the stage
// floor's figure and shows in the stage view; a played dance moves it frame by frame,
// and moves the backgrounds of the dance's figure editors with it; command 200 hides
// and shows them again.
TEST_F(MovieBackgrounds, ThePlayedDanceMovesTheStagesAndTheEditorsBackgrounds)
{
    if (!clips_made()) GTEST_SKIP() << "the ffmpeg command is needed to make the clips";
    const int32_t doc = dance(1, 40);
    dn_dance_frame_rate_set(doc, 1800);  // 30 frames a second: 20 units of 1/600 s a frame
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    const int32_t stage = stage_window(doc);
    ASSERT_GE(stage, 0);
    DT_DATA_HEADER_TYPE_STRUCT** floor_figure = sf_stage_floor_figure_get_f(doc);
    ASSERT_NE(floor_figure, nullptr);
    FM_FILE_IDENTIFIER_TYPE movie = file_of(clip_copy("staged.mp4"));
    // The file comes with the command, as the file browser gives it.
    EXPECT_EQ(cm_command_do_typed_f(257, cm_parameter_file(&movie), stage, 1), 1);
    EXPECT_EQ(dt_data_element_count_get_f(mch_movie_channel_directory_get_f(floor_figure)), 1);
    auto* view = dynamic_cast<svc_stage_view_class*>(vw_view_window_obj_get_f(stage)->main_child_get_f());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(backgrounds(view).size(), 1u);
    qmv_quicktime_movie_view_class* on_stage = backgrounds(view)[0];

    few_figure_editor_window* e = editor(doc, dr_dancer_id_get_f(dancer), 0);
    ASSERT_NE(e, nullptr);
    ASSERT_FALSE(e->figure_edit_view_get_f()->drag_file_receive_e(nullptr, nullptr, &movie));
    ASSERT_EQ(backgrounds(e->figure_edit_view_get_f()).size(), 1u);

    view->animate_start(0, 30, nullptr, false);
    ASSERT_TRUE(view->playing_f());
    da_animate_data_get(view->animate_data_get_f())->continuous_play = 0;
    // A frame the stage shows is told to the dance's windows: the editor, still at its
    // frame 0, shows it in its background.
    EXPECT_TRUE(dw_dance_listeners_playback_frame_shown(12));
    EXPECT_EQ(e->frame_get_f(), 0);
    std::vector<qmv_quicktime_movie_view_class*> in_editor = backgrounds(e->figure_edit_view_get_f());
    ASSERT_EQ(in_editor.size(), 1u);
    EXPECT_EQ(in_editor[0]->current_frame_get_f(), 12);
    EXPECT_EQ(qtu_movie_time_get_f(in_editor[0]->movie_get_f()), 240);
    // The idle passes of the event loop, on the real clock (the driver plays a stretch
    // of frames in each).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (view->playing_f() && std::chrono::steady_clock::now() < until) {
        view->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(view->playing_f());
    // The stage's movie stands at the time of the last frame played.
    const int32_t played = on_stage->current_frame_get_f();
    EXPECT_GE(played, 27);
    EXPECT_EQ(qtu_movie_time_get_f(on_stage->movie_get_f()), 20 * played);

    // Command 200 hides the stage's backgrounds and shows them again from the channel.
    EXPECT_EQ(mbg_window_command_show_f(200, 0, stage, 1), 1);
    EXPECT_FALSE(mbg_window_movie_background_exists_f(stage));
    EXPECT_EQ(mbg_window_command_show_f(200, 0, stage, 1), 1);
    EXPECT_EQ(backgrounds(view).size(), 1u);
    EXPECT_EQ(mbg_window_command_show_f(200, 0, stage, 2), 255);
    view->animation_stop();
}

// A figure whose movie files are gone shows no background and leaves no error.
TEST_F(MovieBackgrounds, VanishedMovieFilesGiveNoViewAndNoError)
{
    if (!clips_made()) GTEST_SKIP() << "the ffmpeg command is needed to make the clips";
    const int32_t doc = dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    const std::string one = clip_copy("gone1.mp4"), two = clip_copy("gone2.mp4");
    const FM_FILE_IDENTIFIER_TYPE f1 = file_of(one), f2 = file_of(two);
    ASSERT_NE(mch_movie_channel_add_f(dancer, &f1, 0), nullptr);
    ASSERT_NE(mch_movie_channel_add_f(dancer, &f2, 0), nullptr);
    std::filesystem::remove(one);
    std::filesystem::remove(two);
    few_figure_editor_window* e = editor(doc, dr_dancer_id_get_f(dancer), 0);
    ASSERT_NE(e, nullptr);
    em_error_reset();
    fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
    mbg_movie_background_remove_f(view);
    EXPECT_EQ(mbg_movie_backgrounds_add_f(view, dancer), 2);
    EXPECT_TRUE(backgrounds(view).empty());
    EXPECT_FALSE(mbg_movie_background_exists_f(view));
    EXPECT_FALSE(em_error_occurred_f());
}

// ---- commands and the background list ----

// Command 257 in a figure editor without a selected dancer adds nothing, changes
// nothing and answers 0; command 264 answers 1 and installs menu 56's function.
TEST_F(MovieBackgrounds, SetBackgroundWithoutADancerChangesNothing)
{
    const int32_t doc = dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    few_figure_editor_window* e = editor(doc, dr_dancer_id_get_f(dancer), 0);
    ASSERT_NE(e, nullptr);
    dn_dance_selection_clear(e->dance_selection_get_f());
    ASSERT_EQ(dn_dance_selection_count_get_f(e->dance_selection_get_f()), 0);
    dc_document_changed_clear(doc);
    EXPECT_EQ(mbg_window_movie_background_set_f(257, 0, e->id_get_f(), 1), 0);
    EXPECT_EQ(mch_movie_channel_directory_get_f(dancer), nullptr);
    EXPECT_FALSE(dc_document_changed_get_f(doc));
    EXPECT_EQ(mbg_command_function_background_list_f(264, 0, e->id_get_f(), 0), 1);
    EXPECT_EQ(cm_menu_command_function_get_f(MBG_BACKGROUND_LIST_MENU), &wdm_background_list_menu_function_f);
    EXPECT_EQ(mbg_command_function_background_list_f(264, 0, e->id_get_f(), 1), 0);
    EXPECT_EQ(mbg_command_function_background_list_f(264, 0, e->id_get_f(), 2), 255);
}

// Menu 56 keeps its first seven items, then a separator and the movies of the front
// window's dancer, newest first, checked; choosing one moves it to the end of the list.
TEST_F(MovieBackgrounds, TheBackgroundListNumbersTheMoviesNewestFirst)
{
    const int32_t doc = dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    char name[256] = "";
    dr_dancer_name_get(dancer, name);
    for (const char* file : {"first.mov", "second.mov"}) {
        const FM_FILE_IDENTIFIER_TYPE id = empty_file(file);
        ASSERT_NE(mch_movie_channel_add_f(dancer, &id, 0), nullptr);
    }
    if (!pl::menu_exists(MBG_BACKGROUND_LIST_MENU)) mn_menu_load(MBG_BACKGROUND_LIST_MENU);
    ASSERT_TRUE(pl::menu_exists(MBG_BACKGROUND_LIST_MENU));
    // Without a document window the list is cut back and lists nothing.
    EXPECT_EQ(wdm_background_list_menu_function_f(MBG_BACKGROUND_LIST_MENU, 0, 0), 0);
    EXPECT_EQ(mn_menu_item_count_get_f(MBG_BACKGROUND_LIST_MENU), 7);

    few_figure_editor_window* e = editor(doc, dr_dancer_id_get_f(dancer), 0);
    ASSERT_NE(e, nullptr);
    vw_view_window_select(e->id_get_f());
    vw_view_window_layer_maintain_do();
    auto item = [](int16_t i) {
        char text[256] = "";
        mn_item_string_get(MBG_BACKGROUND_LIST_MENU, i, text);
        return std::string(text);
    };
    EXPECT_EQ(wdm_background_list_menu_function_f(MBG_BACKGROUND_LIST_MENU, 0, 0), 1);
    ASSERT_EQ(mn_menu_item_count_get_f(MBG_BACKGROUND_LIST_MENU), 10);
    EXPECT_EQ(item(7), "Background Texture…");
    EXPECT_EQ(item(8), "-");
    EXPECT_EQ(item(9), std::string("second.mov (") + name + ")");
    EXPECT_EQ(item(10), std::string("first.mov (") + name + ")");
    EXPECT_NE(mn_item_mark_get_f(MBG_BACKGROUND_LIST_MENU, 9), 0);
    EXPECT_NE(mn_item_mark_get_f(MBG_BACKGROUND_LIST_MENU, 10), 0);
    // Building again gives the same items.
    wdm_background_list_menu_function_f(MBG_BACKGROUND_LIST_MENU, 0, 0);
    EXPECT_EQ(mn_menu_item_count_get_f(MBG_BACKGROUND_LIST_MENU), 10);
    // Choosing the older one moves it to the end: listed first after the next build.
    EXPECT_EQ(wdm_background_list_menu_function_f(MBG_BACKGROUND_LIST_MENU, 10, 1), 1);
    wdm_background_list_menu_function_f(MBG_BACKGROUND_LIST_MENU, 0, 0);
    EXPECT_EQ(item(9), std::string("first.mov (") + name + ")");
    EXPECT_EQ(item(10), std::string("second.mov (") + name + ")");
    EXPECT_EQ(wdm_background_list_menu_function_f(MBG_BACKGROUND_LIST_MENU, 9, 2), 255);
}

// The background menu opens again once a modal window that disabled it is gone: the
// enabling pass made under a modal window leaves every menu with its own function off.
TEST_F(MovieBackgrounds, TheBackgroundMenuOpensAgainAfterAModalWindow)
{
    mni_menus_initialize();
    const int32_t doc = dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    few_figure_editor_window* e = editor(doc, dr_dancer_id_get_f(dancer), 0);
    ASSERT_NE(e, nullptr);
    vw_view_window_select(e->id_get_f());
    vw_view_window_layer_maintain_do();
    ASSERT_EQ(pl::menu_item_submenu(6, 19), MBG_BACKGROUND_LIST_MENU);
    cm_commands_enable_handle();
    cm_commands_enable_handle_do();
    ASSERT_EQ(cm_menu_command_function_get_f(MBG_BACKGROUND_LIST_MENU), &wdm_background_list_menu_function_f);
    // What the pass under a modal window leaves behind.
    pl::menu_item_enable(MBG_BACKGROUND_LIST_MENU, 0, false);
    cm_commands_enable_handle();
    cm_commands_enable_handle_do();
    EXPECT_TRUE(pl::menu_item_enabled(MBG_BACKGROUND_LIST_MENU, 0));
    EXPECT_TRUE(pl::menu_item_enabled(6, 19));
}
