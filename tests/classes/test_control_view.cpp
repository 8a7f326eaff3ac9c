// The value control view's two faces: the long value over its range and the same
// value in user units over a float range; and the dialog item template's bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "ctv_control_view.h"
#include "dgt_dialog_template.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "mm_memory_mgr.h"
#include "tv_test_support.h"

namespace {

// Owns at most one view at a time and disposes it in TearDown. The dialog scales are globals, so
// they go back to 1 there, or a later test would read scaled rectangles.
class ControlViewTest : public testing::Test {
protected:
    void SetUp() override { tv_test_reset_program_state(); }
    void TearDown() override
    {
        if (view) view->dispose();
        en_dialog_item_scale_x = 1.0f;
        en_dialog_item_scale_y = 1.0f;
    }
    // Overwrites the view pointer, so a test that calls this twice has to dispose the earlier view
    // first.
    ctv_control_view* make(int32_t value)
    {
        view = new ctv_control_view;
        EXPECT_FALSE(view->control_view_init_e(nullptr, 1, 0, 0, 20, 100, "v", value));
        return view;
    }
    ctv_control_view* view = nullptr;
};

// No maximum is set, so there is no range to map over: the long value stays 5 while the float
// value reads 0.
TEST_F(ControlViewTest, WithoutARangeTheFloatValueIsZero)
{
    make(5);
    EXPECT_EQ(view->value_get_f(), 5);
    EXPECT_EQ(view->float_value_get_f(), 0.0f);
}

struct FloatCase {
    float set;
    int32_t value;
    float read;
    float float_max;
};

TEST_F(ControlViewTest, FloatValuesMapOntoTheLongRangeTruncating)
{
    // The long value is the float's share of the range times 100, cut off: 0.499 / 2.0 * 100 =
    // 24.95 gives 24, and reading back gives 24 / 100 * 2.0 = 0.48. So what is read can be
    // slightly less than what was set.
    const FloatCase cases[] = {
        {0.5f, 25, 0.5f, 2.0f},
        {0.499f, 24, 0.48f, 2.0f},
        {2.0f, 100, 2.0f, 2.0f},
        {3.0f, 100, 3.0f, 3.0f},  // the float range widens to take the value
    };
    for (const FloatCase& c : cases) {
        make(0);
        view->max_set(100);
        view->float_max_set(2.0f);
        view->float_value_set(c.set);
        EXPECT_EQ(view->value_get_f(), c.value) << c.set;
        EXPECT_FLOAT_EQ(view->float_value_get_f(), c.read) << c.set;
        EXPECT_FLOAT_EQ(view->float_max_get_f(), c.float_max) << c.set;
        // Each case makes its own view. Setting the pointer to null keeps TearDown from disposing
        // the last one twice.
        view->dispose();
        view = nullptr;
    }
}

TEST_F(ControlViewTest, AnEmptyFloatRangeGivesValueZero)
{
    make(40);
    view->max_set(100);
    view->float_min_set(1.0f);
    view->float_max_set(1.0f);
    // Both limits are 1, so the width to divide by is zero; the result is defined as 0 and the
    // earlier 40 is not kept.
    view->float_value_set(1.0f);
    EXPECT_EQ(view->value_get_f(), 0);
}

TEST_F(ControlViewTest, MovingAFloatLimitPastTheValueMovesTheValue)
{
    make(0);
    view->max_set(100);
    view->float_max_set(2.0f);
    view->float_value_set(1.0f);
    EXPECT_EQ(view->value_get_f(), 50);
    // The value stood at 1.0, above the new limit of 0.5, so it is pulled down to the limit, which
    // is 100 on the long range.
    view->float_max_set(0.5f);
    EXPECT_EQ(view->value_get_f(), 100);  // 0.5 is now the top of the range
    view->float_min_set(0.25f);
    EXPECT_FLOAT_EQ(view->float_value_get_f(), 0.5f);
}

TEST_F(ControlViewTest, ARangeChangePutsTheValueAtTheMinimum)
{
    make(15);
    // 15 would fit between 10 and 20, but a range change does not keep it: the value goes to the
    // new minimum.
    view->range_change(10, 20);
    EXPECT_EQ(view->value_get_f(), 10);
    EXPECT_EQ(view->min_get_f(), 10);
    EXPECT_EQ(view->max_get_f(), 20);
    view->max_increment(5);
    EXPECT_EQ(view->max_get_f(), 25);
}

TEST_F(ControlViewTest, AHiddenOrDisabledValueControlIgnoresClicks)
{
    make(3);
    view->enable_set(0);
    gm_2d_point_type p{5, 5};
    EXPECT_EQ(view->click_f(&p, 0, 0), 0);
}

// A template block as the resource converter lays it out (numbers in the machine's
// order): a disabled button and a static text of odd length, padded.
char** template_block()
{
    // Layout: a 16-bit item count less one, then for each item four zero bytes, four 16-bit
    // coordinates (top, left, bottom, right), a type byte, a length byte and the text.
    std::vector<char> b;
    auto put16 = [&](int16_t v) {
        char c[2];
        std::memcpy(c, &v, 2);
        b.insert(b.end(), c, c + 2);
    };
    put16(1);  // two items
    for (int i = 0; i < 4; ++i) b.push_back(0);
    for (int16_t v : {int16_t(10), int16_t(10), int16_t(30), int16_t(111)}) put16(v);
    // 0x80 marks the item disabled and the low bits hold the type, 4, which is what the reader
    // returns.
    b.push_back(char(0x84));
    b.push_back(2);
    b.push_back('O');
    b.push_back('K');
    for (int i = 0; i < 4; ++i) b.push_back(0);
    for (int16_t v : {int16_t(40), int16_t(10), int16_t(56), int16_t(200)}) put16(v);
    b.push_back(8);
    b.push_back(3);
    b.push_back('A');
    b.push_back('b');
    b.push_back('c');
    // The text has three bytes, so one zero byte brings the item to an even length. "OK" above
    // needs none.
    b.push_back(0);
    // The caller owns the handle and disposes it.
    char** h = mm_handle_create_f(int32_t(b.size()));
    std::memcpy(*h, b.data(), b.size());
    return h;
}

TEST_F(ControlViewTest, TemplateBytesReadWithTypeScaledRectangleAndText)
{
    char** h = template_block();
    en_dialog_item_scale_x = 1.25f;
    en_dialog_item_scale_y = 1.1f;
    EXPECT_EQ(dgt_dialog_template_item_count_get_f(h), 2);
    gm_2d_rect_type r;
    char text[257] = "junk";
    int16_t type = 0;
    ASSERT_EQ(dgt_dialog_template_item_get_f(h, 1, &r, text, &type), 1);
    EXPECT_EQ(type, 4);  // 0x84: a disabled button
    // Vertical values scale by 1.1 (10 to 11, 30 to 33) and horizontal ones by 1.25 with the
    // fraction cut off: 10 gives 12.5, so 12, and 111 gives 138.75, so 138.
    EXPECT_EQ(r.top, 11);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.bottom, 33);
    EXPECT_EQ(r.right, 138);
    EXPECT_STREQ(text, "OK");
    ASSERT_EQ(dgt_dialog_template_item_get_f(h, 2, &r, text, &type), 1);
    EXPECT_EQ(type, 8);
    EXPECT_STREQ(text, "Abc");
    // Items are numbered from 1, so with two items 0 and 3 are the nearest numbers outside and
    // return 0.
    for (int16_t n : {int16_t(0), int16_t(3)}) {
        std::strcpy(text, "junk");
        EXPECT_EQ(dgt_dialog_template_item_get_f(h, n, &r, text, &type), 0) << n;
    }
    mm_handle_dispose(h);
}

} // namespace
