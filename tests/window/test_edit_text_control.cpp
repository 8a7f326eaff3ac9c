// The window layer's edit-text control: its text is a text-edit record inside a sunken
// frame, it takes keys only while focused, shows a focus ring then, blinks its caret on
// idle time and keeps its text inside the frame when it moves or changes size.
#include <gtest/gtest.h>

#include "pl_clock.h"
#include "pl_controls.h"
#include "pl_text_edit.h"
#include "pl_window.h"

namespace {

using pl::Point;
using pl::Rect;

// Drives one edit-text control in a fresh window through the control calls and checks the effect
// on its text-edit record, its title or the window's pixels. SetUp creates the window, then the
// field, then fetches the record the field owns, and each step needs the one before. The record is
// only borrowed: disposing the field ends it. Time comes from a fake clock, so the caret changes
// only as a test advances it.
class EditTextControl : public testing::Test {
protected:
    void SetUp() override
    {
        pl::start(0, nullptr);
        pl::window_layer_reset();
        pl::controls_reset();
        pl::clock_use_fake(true);
        window = pl::window_create(Rect{100, 100, 300, 400}, "Fields", true, pl::WindowStyle{}, 0);
        // A fatal assertion here keeps the test body from running on a zero handle.
        ASSERT_NE(window, 0);
        field = pl::control_create(window, Rect{20, 20, 44, 220}, "made with a title", true, 0, 0, 0, 280, 0);
        ASSERT_NE(field, 0);
        record = pl::control_edit_text_record(field);
        ASSERT_NE(record, 0);
    }
    void TearDown() override
    {
        pl::controls_reset();
        pl::window_layer_reset();
        pl::clock_use_fake(false);
    }
    uint32_t pixel(int x, int y) const
    {
        // Rows are row_bytes apart, which is a byte count, so the row is found on the byte pointer
        // before the cast to 32-bit pixels. The mask drops the top byte, leaving only colour to
        // compare.
        const pl::PixelBuffer b = pl::window_backing(window);
        return reinterpret_cast<const uint32_t*>(b.pixels + size_t(y) * size_t(b.row_bytes))[x] & 0xFFFFFFu;
    }
    void type(const char* keys)
    {
        // The cast keeps a byte above 127 from turning negative where char is signed. Each byte is
        // sent as a key of its own, so this suits plain ASCII; composed characters go through the
        // text argument instead.
        for (const char* c = keys; *c; ++c) pl::control_edit_text_key(field, uint8_t(*c), nullptr, false);
    }
    int32_t window = 0;
    int32_t field = 0;
    int32_t record = 0;
};

TEST_F(EditTextControl, ItStartsEmptyAndItsTitleIsItsText)
{
    // The title given at creation is not taken as the field's text.
    EXPECT_EQ(pl::control_title(field), "");
    pl::control_title_set(field, "caf\xC3\xA9");
    EXPECT_EQ(pl::control_title(field), "caf\xC3\xA9");
    EXPECT_EQ(pl::text_edit_text(record), "caf\xC3\xA9");
    // Every other kind has no record.
    const int32_t button = pl::control_create(window, Rect{60, 20, 80, 100}, "OK", true, 0, 0, 1, 0, 0);
    EXPECT_EQ(pl::control_edit_text_record(button), 0);
    // Points and rectangles put the vertical value first: 30 lies within the field's 20 to 44,
    // while 50 is below it.
    EXPECT_EQ(pl::control_find_part(field, Point{30, 100}), pl::control_part_edit_text);
    EXPECT_EQ(pl::control_find_part(field, Point{50, 100}), pl::control_part_none);
}

TEST_F(EditTextControl, KeysEditOnlyAFocusedField)
{
    pl::control_title_set(field, "ab");
    EXPECT_FALSE(pl::control_edit_text_key(field, 'x', nullptr, false));
    EXPECT_EQ(pl::control_title(field), "ab");

    pl::control_keyboard_focus_set(field, true);
    EXPECT_TRUE(pl::control_keyboard_focused(field));
    // An empty selection at 2 puts the caret after "ab", so the typed keys append.
    pl::text_edit_selection_set(record, 2, 2);
    type("cd");
    EXPECT_EQ(pl::control_title(field), "abcd");
    EXPECT_TRUE(pl::control_edit_text_key(field, 8, nullptr, false));  // backspace
    // Backspace has left "abc" with the caret at 3. The left arrow with the last argument true
    // stretches the selection to 2..3, over the "c", yet returns false because the text is
    // unchanged. The composed euro sign then replaces that "c", giving "ab" and the sign.
    EXPECT_FALSE(pl::control_edit_text_key(field, 28, nullptr, true)) << "an arrow moves, it does not edit";
    EXPECT_EQ(pl::text_edit_selection_start(record), 2);
    EXPECT_EQ(pl::text_edit_selection_end(record), 3);
    EXPECT_TRUE(pl::control_edit_text_key(field, 0, "\xE2\x82\xAC", false)) << "composed text";
    EXPECT_EQ(pl::control_title(field), "ab\xE2\x82\xAC");

    pl::control_keyboard_focus_set(field, false);
    EXPECT_FALSE(pl::control_edit_text_key(field, 'z', nullptr, false));
    EXPECT_EQ(pl::control_title(field), "ab\xE2\x82\xAC");
}

TEST_F(EditTextControl, TheFocusRingShowsOnlyWhileFocusedAndTheTextSitsInsideTheFrame)
{
    // The ring lies between the bounds and the frame: 3 pixels inside the bounds at
    // most, the frame at 3, the text from 5.
    const int ring_x = 20 + 1, ring_y = 32;
    // Sampled one pixel inside the left edge and about halfway down, clear of the frame and the
    // text.
    const uint32_t unfocused = pixel(ring_x, ring_y);
    pl::control_keyboard_focus_set(field, true);
    const uint32_t focused = pixel(ring_x, ring_y);
    EXPECT_NE(focused, unfocused) << "the ring is drawn";
    pl::control_keyboard_focus_set(field, false);
    EXPECT_EQ(pixel(ring_x, ring_y), unfocused) << "and erased again";

    EXPECT_EQ(pl::text_edit_view(record).top, 20 + pl::control_edit_text_text_inset);
    EXPECT_EQ(pl::text_edit_view(record).left, 20 + pl::control_edit_text_text_inset);
    EXPECT_EQ(pl::text_edit_view(record).right, 220 - pl::control_edit_text_text_inset);
    // Moved and grown, the text goes with the frame.
    pl::control_move(field, 40, 100);
    // Move takes left then top, and size takes width then height, so the bounds become top 100,
    // left 40, bottom 130, right 340. The inset of 5 on each side gives the four values below.
    pl::control_size(field, 300, 30);
    const Rect view = pl::text_edit_view(record);
    EXPECT_EQ(view.top, 105);
    EXPECT_EQ(view.left, 45);
    EXPECT_EQ(view.bottom, 125);
    EXPECT_EQ(view.right, 335);
    EXPECT_EQ(pl::text_edit_destination(record).left, 45);
}

TEST_F(EditTextControl, IdleTimeBlinksTheCaretOfAFocusedFieldOnly)
{
    pl::control_title_set(field, "ab");
    pl::text_edit_selection_set(record, 1, 1);
    pl::controls_idle(window);
    EXPECT_FALSE(pl::text_edit_caret_shown(record)) << "no caret without the focus";
    pl::control_keyboard_focus_set(field, true);
    bool seen[2] = {false, false};
    // Eight steps of 60 cover 480 units of the fake clock. Both states must turn up in that span,
    // in whichever order they come.
    for (int i = 0; i < 8; ++i) {
        pl::clock_advance(60);
        pl::controls_idle(window);
        seen[pl::text_edit_caret_shown(record) ? 1 : 0] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "the caret came and went";
}

TEST_F(EditTextControl, DisposingTheFieldOrItsWindowDisposesItsText)
{
    pl::control_dispose(field);
    EXPECT_FALSE(pl::text_edit_exists(record));
    // The first record ended with its own control; this second field checks the other path, where
    // the window's controls are disposed together.
    const int32_t second = pl::control_create(window, Rect{20, 20, 44, 220}, "", true, 0, 0, 0, 280, 0);
    const int32_t text = pl::control_edit_text_record(second);
    ASSERT_TRUE(pl::text_edit_exists(text));
    pl::controls_dispose_of_window(window);
    EXPECT_FALSE(pl::text_edit_exists(text));
}

} // namespace
