// Key-frame thinning on small dances built in code: which keys stay in each key kind,
// what lies outside the range or the selection, refused steps, and one undo of the stamp.
#include <vector>

#include "dc_documents.h"
#include "ds_dance_selection.h"
#include "kft_keyframe_thin.h"
#include "../dance/dn_test_keys.h"

using namespace dn_test;

namespace {

// Gives each test a new dance document and an empty selection. The selection belongs to the
// fixture, so a test that replaces it must dispose of the old one and store the new one in the
// member.
class KeyframeThin : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        document = new_dance();
        selection = dn_dance_selection_create_f();
        ASSERT_NE(selection, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed at its ASSERT, in which case the selection is still
        // null.
        if (selection) dn_dance_selection_dispose(selection);
        DanceTest::TearDown();
    }
    // A 2-joint dancer keyed in body angles, locations, heights and turns at each frame.
    DT_DATA_HEADER_TYPE_STRUCT** keyed_dancer(const std::vector<int32_t>& frames)
    {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(document, chain_skeleton(2));
        EXPECT_NE(dancer, nullptr);
        for (int32_t f : frames) {
            UQ_QUATERNION q{};
            // The contents depend on the frame, so for frames 0 to 20 no two keys of a kind are
            // alike. Comparing live_image can then reveal a key with the wrong contents, not just
            // a missing one.
            q.w = 0x4000;
            q.axis.x = int16_t(f + 1);
            put_angles(dancer, f, {q, q});
            put_location(dancer, f, float(f), 0.5f);
            put_height(dancer, f, 1.0f + float(f) / 100.0f);
            put_turn(dancer, f, uint16_t(0x100 * (f + 1)));
        }
        return dancer;
    }
    void select(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t start, int32_t end)
    {
        // insert_e returns false on success. The end frame is exclusive, whereas frames() below
        // includes its last frame.
        ASSERT_FALSE(dn_dance_selection_insert_e(selection, dr_dancer_id_get_f(dancer), start, end));
    }
    static std::vector<int32_t> frames(int32_t first, int32_t last)
    {
        std::vector<int32_t> all;
        for (int32_t f = first; f <= last; ++f) all.push_back(f);
        return all;
    }

    int32_t document = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
};

const int32_t kKinds[] = {DT_DATA_KIND_KEY_BODY_ANGLES, KY_DATA_KIND_LOCATIONS, KY_DATA_KIND_HEIGHTS,
                          DT_DATA_KIND_KEY_TURNS};

}  // namespace

// A key inside the range stays when its distance from the start is a multiple of the step. In the
// last case that leaves 0, 4 and 8; only 0 has a key, so 1, 2, 6, 9 and 11 go and nothing is
// created at 4 or 8. The key at 12 is outside.
TEST_F(KeyframeThin, EveryNthKeyFromTheRangeStartStaysInEveryKeyKind)
{
    const struct {
        int32_t start, end, step;
        std::vector<int32_t> keys;  // keys 0..20 before
        std::vector<int32_t> kept;
    } cases[] = {
        // The key at 20 lies outside the range (end exclusive) and stays.
        {0, 20, 5, frames(0, 20), {0, 5, 10, 15, 20}},
        {0, 20, 1, frames(0, 20), frames(0, 20)},
        // Counted from the range start, not from frame 0: 5, 10 and 15 go.
        {3, 18, 4, frames(0, 20), {0, 1, 2, 3, 7, 11, 15, 18, 19, 20}},
        // A step longer than the range keeps only the start.
        {2, 9, 50, frames(0, 10), {0, 1, 2, 9, 10}},
        // Keys missing at the kept frames: the ones in between still go.
        {0, 12, 4, {0, 1, 2, 6, 9, 11, 12}, {0, 12}},
    };
    for (const auto& c : cases) {
        // Every case needs its own document and selection; otherwise the ranges selected for
        // earlier dancers would still be there when the next case is thinned.
        dance_state_reset();
        document = new_dance();
        dn_dance_selection_dispose(selection);
        selection = dn_dance_selection_create_f();
        DT_DATA_HEADER_TYPE_STRUCT** dancer = keyed_dancer(c.keys);
        select(dancer, c.start, c.end);
        // The call also returns true when no key has to go, as with a step of 1.
        EXPECT_TRUE(thinKeyframes(document, selection, c.step)) << c.start << ".." << c.end << " step " << c.step;
        for (int32_t kind : kKinds)
            EXPECT_EQ(live_ids(dancer, kind), c.kept) << c.start << ".." << c.end << " step " << c.step << " kind " << kind;
        EXPECT_FALSE(em_error_occurred_f());
    }
}

TEST_F(KeyframeThin, ADancerOutsideTheSelectionKeepsItsKeys)
{
    DT_DATA_HEADER_TYPE_STRUCT** thinned = keyed_dancer(frames(0, 20));
    DT_DATA_HEADER_TYPE_STRUCT** other = keyed_dancer(frames(0, 20));
    const std::string before = live_image(other);
    select(thinned, 0, 20);
    ASSERT_TRUE(thinKeyframes(document, selection, 5));
    EXPECT_EQ(live_ids(thinned, DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 5, 10, 15, 20}));
    // Compares the whole image and not just the frames, so a change to the contents of a key would
    // show as well.
    EXPECT_EQ(live_image(other), before);
}

TEST_F(KeyframeThin, AStepBelowOneIsRefusedAndChangesNothing)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = keyed_dancer(frames(0, 20));
    const std::string before = live_image(dancer);
    select(dancer, 0, 20);
    for (int32_t step : {0, -1, -5}) {
        EXPECT_FALSE(thinKeyframes(document, selection, step)) << step;
        DT_SELECTION_TYPE_STRUCT r = range(0, 20);
        // The call for a single dancer must refuse the step by itself, since it can be used
        // without going through the document call.
        EXPECT_FALSE(thinKeyframesForDancer(dancer, &r, step)) << step;
        EXPECT_EQ(live_image(dancer), before) << step;
    }
}

TEST_F(KeyframeThin, FramesBeyond32767AreCountedWithoutWrapping)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = keyed_dancer({32760, 32765, 32770, 32775, 32780, 40000});
    select(dancer, 32760, 32790);
    ASSERT_TRUE(thinKeyframes(document, selection, 10));
    // 32770 and 32780 are 10 and 20 past the start and stay; 32765 and 32775 go. In 16 bits 32770
    // would turn into -32766 and fall outside the range. 40000 lies past the end.
    EXPECT_EQ(live_ids(dancer, DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{32760, 32770, 32780, 40000}));
}

TEST_F(KeyframeThin, OneUndoOfTheStampBringsEveryKeyBack)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = keyed_dancer(frames(0, 20));
    const std::string before = live_image(dancer);
    select(dancer, 0, 20);
    // Read before the edit, because the thinning is recorded under the next stamp and the undo
    // needs that number.
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    ASSERT_TRUE(thinKeyframes(document, selection, 3));
    // Makes sure that keys really went; otherwise the comparison after the undo would pass without
    // proving anything.
    EXPECT_NE(live_image(dancer), before);
    ky_key_frame_undo(dancer, stamp);
    EXPECT_EQ(live_image(dancer), before);
}
