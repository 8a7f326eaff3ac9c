// Control items over the window layer's controls: the value scale, the keys of
// default and cancel buttons, clicks on check boxes and radio buttons through the
// program's loop, and the pressed look and default ring in the window's pixels.
#include <cstring>

#include "btn_button.h"
#include "toolbox_fixture.h"
#include "txv_text_view.h"

namespace {

// Checks control views against the window layer's controls beneath them: values and their scaling,
// keys, clicks, drawn pixels and stored text. The tests create views in a recording window, act on
// them directly or post clicks and pump the loop, then read back the view, the platform control,
// the window's messages or its pixels. Tables of cases drive the tests whose outcome depends on a
// kind, a size or a parent.
struct ScaleCase {
    int32_t max;
    int32_t scale;
    int16_t platform_max;
};

// In this table the scale is the smallest of 1, 2 and 4 that brings the maximum within 32767.
// 100000 halved is 50000 and still too large, so it takes scale 4 and the platform control holds
// 25000, while max_get_f keeps answering the full 100000.
TEST_F(ToolboxTest, TheMaximumChoosesTheValueScaleAndValuesGoThroughIt)
{
    RecordingWindow* window = open_window();
    const ScaleCase cases[] = {
        {32767, 1, 32767},
        {32768, 2, 16384},
        {40000, 2, 20000},
        {100000, 4, 25000},
    };
    for (const ScaleCase& c : cases) {
        auto* bar = new ctl_control_class;
        ASSERT_FALSE(bar->control_init_e(window, 5, 10, 10, 26, 200, nullptr, pl::control_scroll_bar, 0, 0, 10, 0));
        // The scale exists only for the sake of a platform control; without one it stays 1, so the
        // checks below would mean nothing.
        ASSERT_NE(bar->control_get_f(), 0);
        bar->max_set(c.max);
        EXPECT_EQ(bar->value_scale_get_f(), c.scale) << c.max;
        EXPECT_EQ(pl::control_maximum(bar->control_get_f()), c.platform_max) << c.max;
        EXPECT_EQ(bar->max_get_f(), c.max);
        bar->dispose();
    }
    // 40000 at scale 2: exact values come back, odd ones lose their last bit.
    auto* bar = new ctl_control_class;
    ASSERT_FALSE(bar->control_init_e(window, 5, 10, 10, 26, 200, nullptr, pl::control_scroll_bar, 0, 0, 10, 0));
    bar->max_set(40000);
    // Stored as 40000 / 2 = 20000 and read as 20000 * 2. The 3 below is stored as 1 and comes back
    // as 2.
    bar->value_set(40000);
    EXPECT_EQ(bar->value_get_f(), 40000);
    bar->value_set(3);
    EXPECT_EQ(bar->value_get_f(), 2);
    bar->dispose();
}

TEST_F(ToolboxTest, AnUnknownDefinitionLeavesASelfDrawnValueControl)
{
    RecordingWindow* window = open_window();
    auto* view = new ctl_control_class;
    // The init function answers false, meaning no error, although no platform control came of the
    // definition. A caller has to look at control_get_f to tell the two outcomes apart.
    ASSERT_FALSE(view->control_init_e(window, 5, 10, 10, 26, 200, nullptr, 9999, 7, 0, 10, 0));
    EXPECT_EQ(view->control_get_f(), 0);
    EXPECT_FALSE(em_error_occurred_f());
    view->max_set(100000);
    EXPECT_EQ(view->value_scale_get_f(), 1);  // no control: no scale
    // 70000 would not fit a 16-bit control value; the view holds it itself, so it comes back
    // exact.
    view->value_set(70000);
    EXPECT_EQ(view->value_get_f(), 70000);
    view->dispose();
}

struct KeyCase {
    uint8_t kind;
    int32_t character;
    int32_t modifiers;
    bool taken;
};

// A default button takes Return (13) and Enter (3), a cancel button takes Escape (27) and
// command-period, and a plain button takes neither Return nor Escape. The period without the
// command key is refused, so typing one does not cancel.
TEST_F(ToolboxTest, ButtonsTakeOnlyTheKeysOfTheirKind)
{
    RecordingWindow* window = open_window();
    const KeyCase cases[] = {
        {BTN_KIND_DEFAULT, 13, 0, true},   {BTN_KIND_DEFAULT, 3, 0, true},
        {BTN_KIND_DEFAULT, 27, 0, false},  {BTN_KIND_CANCEL, 27, 0, true},
        {BTN_KIND_CANCEL, '.', pl::mod_command, true}, {BTN_KIND_CANCEL, '.', 0, false},
        {BTN_KIND_CANCEL, 13, 0, false},   {BTN_KIND_PLAIN, 13, 0, false},
        {BTN_KIND_PLAIN, 27, 0, false},
    };
    for (const KeyCase& c : cases) {
        btn_button_class* button = btn_button_class::button_create_f(window, 1, 20, 20, 40, 100, "Go", c.kind, 0);
        ASSERT_NE(button, nullptr);
        // Emptied for each case, so the count below belongs to this key alone: one message when
        // the key is taken and none when it is refused.
        window->messages.clear();
        EXPECT_EQ(button->key(c.character, 0, c.modifiers, 0) != 0, c.taken)
            << int(c.kind) << " " << c.character;
        EXPECT_EQ(window->messages.size(), c.taken ? 1u : 0u);
        button->dispose();
    }
}

// Two choices add up to the definition: a button in the floating palette starts at 32 instead of
// 0, and the window font adds 8. Both together give 40.
TEST_F(ToolboxTest, ButtonsOfFloatingWindowsAreBevelButtons)
{
    auto* palette = new RecordingWindow;
    gm_2d_rect_type r = {100, 100, 300, 300};
    ASSERT_NE(palette->init_view_window(3, -1, &r, 0, "Palette", 1, 0, 52, 4), -1);
    RecordingWindow* document = open_window();
    struct Case {
        ve_view_class* parent;
        uint8_t window_font;
        int16_t definition;
    } cases[] = {{document, 0, 0}, {document, 1, 8}, {palette, 0, 32}, {palette, 1, 40}};
    for (const Case& c : cases) {
        btn_button_class* b = btn_button_class::button_create_f(c.parent, 1, 10, 10, 30, 80, "B", 0, c.window_font);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(pl::control_definition(b->control_get_f()), c.definition);
        b->dispose();
    }
}

TEST_F(ToolboxTest, CheckBoxAndRadioButtonClicksGoThroughTheLoop)
{
    RecordingWindow* window = open_window();
    cbc_check_box_class* box = cbc_check_box_class::check_box_create_f(window, 3, 20, 20, 40, 200, "Loop", 0);
    rdb_radio_button_class* radio =
        rdb_radio_button_class::radio_button_create_f(window, 4, 50, 20, 70, 200, "Forward", 0);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(radio, nullptr);
    const int32_t w = window->window_id_get_f();
    // The window is brought up to date first, and each click is pumped on its own, so a value is
    // read after exactly one click.
    pump_updates();

    // A point is given vertical first. {30, 30} lies inside the box's rectangle, which runs from
    // 20 to 40 down and 20 to 200 across.
    pl::test_click(w, pl::Point{30, 30});
    pump_updates();
    EXPECT_EQ(box->value_get_f(), 1);
    pl::test_click(w, pl::Point{30, 30});
    pump_updates();
    EXPECT_EQ(box->value_get_f(), 0);
    // The top line belongs to the view but not to the control (it sits a pixel lower).
    pl::test_click(w, pl::Point{20, 30});
    pump_updates();
    EXPECT_EQ(box->value_get_f(), 0);

    pl::test_click(w, pl::Point{60, 30});
    pump_updates();
    // The second click on a radio button that is on leaves it on, where the same click on the
    // check box turned it off.
    pl::test_click(w, pl::Point{60, 30});
    pump_updates();
    EXPECT_EQ(radio->value_get_f(), 1);
    // Pairs of item id and new value. The click on the top line and the second radio click add
    // nothing, so five clicks leave three messages.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{3, 1}, {3, 0}, {4, 1}};
    EXPECT_EQ(window->messages, expected);
}

TEST_F(ToolboxTest, APressedButtonIsDarkerAndTheDefaultButtonWearsARing)
{
    RecordingWindow* window = open_window();
    // The titles are empty so that no letters fall on the sampled pixels.
    btn_button_class* plain = btn_button_class::button_create_f(window, 5, 20, 20, 44, 110, "", 0, 0);
    btn_button_class* ok = btn_button_class::button_create_f(window, 1, 80, 20, 104, 110, "", 1, 0);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(ok, nullptr);
    const int32_t w = window->window_id_get_f();
    pump_updates();
    // The sum of the three colour bytes, from 0 to 765; the alpha byte is left out.
    auto brightness = [](uint32_t argb) { return ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF); };
    const uint32_t up = pixel(w, 60, 32);
    // The pressed look is set directly on the control, and the same pixel is read again, so the
    // difference comes from the highlight alone.
    pl::control_hilite(plain->control_get_f(), pl::control_part_button);
    const uint32_t down = pixel(w, 60, 32);
    EXPECT_LT(brightness(down) + 15, brightness(up));

    // The ring lies in the band the default button's bounds gained around its face.
    gm_2d_rect_type b;
    // The button was created from 20 to 110 across; the band adds 4 on each side, which gives 16
    // and 114.
    ok->bounds_get(&b);
    EXPECT_EQ(b.left, 16);
    EXPECT_EQ(b.right, 114);
    const uint32_t ring = pixel(w, b.left + 1, (b.top + b.bottom) / 2);
    const int red = (ring >> 16) & 0xFF, blue = ring & 0xFF;
    EXPECT_GT(blue, red + 60) << std::hex << ring;
    // The control sample: at x 17 red and blue are nearly equal beside the plain button, so the
    // blue found above belongs to the ring and not to the window's background.
    const uint32_t plain_side = pixel(w, 17, 32);  // the same band beside the plain button
    EXPECT_LT(std::abs(int((plain_side >> 16) & 0xFF) - int(plain_side & 0xFF)), 10) << std::hex << plain_side;
}

TEST_F(ToolboxTest, StaticTextControlsCutAt255BytesOnACharacterBoundary)
{
    RecordingWindow* window = open_window();
    txv_text_view* text = txv_text_view::text_view_create_f(window, 6, 10, 10, 30, 200, "");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->control_get_f(), 0);
    // 254 ASCII bytes, then a two-byte letter that would end at byte 256.
    std::string long_text(254, 'a');
    long_text += "\xC3\xA9tude";
    EXPECT_TRUE(text->printf_e("%s", long_text.c_str()) == false);
    char out[300];
    text->string_get(out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(254, 'a'));
    // Size 5 gives four letters and the terminating zero.
    text->string_get(out, 5);
    EXPECT_EQ(std::string(out), "aaaa");

    text->long_set(-7);
    text->string_get(out, sizeof out);
    EXPECT_EQ(std::string(out), "-7");
    text->float_set(2.5f, 2);
    text->string_get(out, sizeof out);
    EXPECT_EQ(std::string(out), "2.50");
    // A control-backed text takes no raw bytes.
    EXPECT_FALSE(text->text_set_e("xyz", 3));
    text->string_get(out, sizeof out);
    EXPECT_EQ(std::string(out), "2.50");
}

// Without a control the 255-byte limit does not apply: 600 bytes come back whole. Raw bytes are
// accepted here and replace the text, so the length drops to 3.
TEST_F(ToolboxTest, APlainTextViewKeepsLongTextsAndNeverMakesAControl)
{
    RecordingWindow* window = open_window();
    txv_text_view* text = txv_text_view::text_view_create_non_control_f(window, 6, 10, 10, 60, 200, "");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->control_get_f(), 0);
    std::string long_text(600, 'b');
    text->printf_e("%s", long_text.c_str());
    char out[1000];
    text->string_get(out, sizeof out);
    EXPECT_EQ(std::strlen(out), 600u);
    EXPECT_TRUE(!text->text_set_e("xyz", 3));
    EXPECT_EQ(text->text_length_get_f(), 3);
}

} // namespace
