// Number fields: which texts a real-number and a whole-number field accept, their key
// filters, and stepping from attached arrows.
#include <string>
#include <vector>

#include "fte_number_fields.h"
#include "toolbox_fixture.h"

namespace {

// Drives real-number and whole-number edit fields inside an open window and checks what they read,
// show and report. Each test opens a window through the fixture, creates its fields as children of
// it, sets a range with a text or value, then compares the parsed result and the shown text. The
// window class records the messages a field sends to its parent, which is how the stepping test
// tells a reported step from a blocked one. No arrow control is created: that test calls the
// field's own message handler directly. Because fields and the message list are reused between
// checks, ranges are set again and the list is cleared before the checks that depend on them.
class NumbersWindow : public vwc_view_window_class {
public:
    std::vector<std::pair<int32_t, int32_t>> messages;
    // The sending child is not recorded, so with two fields in one window a test must know from
    // its own order of calls which one sent a pair.
    int32_t childs_message_f(ve_view_class*, int32_t message, int32_t argument) override
    {
        messages.emplace_back(message, argument);
        return 1;
    }
};

class NumberFields : public ToolboxTest {
protected:
    // The index is checked with EXPECT because ASSERT macros can't be used in a function that
    // returns a value.
    NumbersWindow* open()
    {
        auto* window = new NumbersWindow;
        gm_2d_rect_type r = {100, 100, 300, 400};
        const int32_t index = window->init_view_window(2, -1, &r, 0, "Numbers", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT);
        EXPECT_NE(index, -1);
        vw_view_window_select(index);
        pump_updates();
        return window;
    }
    // Text set this way need not pass the key filter: "x", which valid_key_f refuses, still ends
    // up in the field. The local buffer cuts text after 255 characters.
    static void set_text(tev_text_edit_view* field, const char* text)
    {
        char copy[256];
        std::snprintf(copy, sizeof copy, "%s", text);
        field->string_set_e(copy);
    }
    static std::string text_of(tev_text_edit_view* field)
    {
        char text[256];
        field->string_get(text, sizeof text);
        return text;
    }
};

TEST_F(NumberFields, ARealFieldAcceptsWhatDoesNotPassItsRangeAsShown)
{
    NumbersWindow* window = open();
    fte_float_edit_view_class* field =
        fte_float_edit_view_class::float_edit_view_create_f(window, 3, 20, 20, 40, 120, "", 1);
    ASSERT_NE(field, nullptr);
    // A new field starts with two decimals, units of 1 and the whole finite float range, so
    // nothing finite is refused until range_set narrows it.
    EXPECT_EQ(field->digits_get_f(), 2);
    EXPECT_EQ(field->units_get_f(), 1.0);
    EXPECT_EQ(field->float_max_get_f(), 3.4028235e38f);
    EXPECT_EQ(field->float_min_get_f(), -3.4028235e38f);

    struct {
        float minimum, maximum;
        double units;
        const char* text;
        bool accepted;
        float value;  // in stored units
    } const cases[] = {
        {0, 1, 1, "1.00", true, 1.0f},
        {0, 1, 1, "1", true, 1.0f},
        {0, 1, 1, "0.5", true, 0.5f},
        {0, 1, 1, "1.01", false, 1.01f},
        {0, 1, 1, "1.001", false, 1.001f},
        {0, 1, 1, "-0.01", false, -0.01f},
        {0, 0.999f, 1, "1.00", true, 1.0f},   // the maximum is shown as 1.00
        {0, 0.999f, 1, "1.01", false, 1.01f},
        {0, 1, 1, "", false, 0.0f},
        {0, 1, 1, "abc", false, 0.0f},
        {-1, 1, 1, "-1", true, -1.0f},
    };
    for (const auto& c : cases) {
        field->units_set(c.units);
        field->range_set(c.minimum, c.maximum);
        set_text(field, c.text);
        // The start value of -99 shows that float_get_f writes its result even when it refuses the
        // text: "1.01" gives 1.01 and "abc" gives 0. float_value_get_f, in contrast, returns 0 for
        // every refused row.
        float value = -99;
        EXPECT_EQ(field->float_get_f(&value), c.accepted) << c.text << " in " << c.minimum << ".." << c.maximum;
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
        EXPECT_EQ(field->valid_f(), c.accepted) << c.text;
        EXPECT_FLOAT_EQ(field->float_value_get_f(), c.accepted ? c.value : 0.0f) << c.text;
    }

    // Units of 100 with no decimals: 100 is the stored 1.0; 101 passes the maximum.
    field->units_set(100);
    field->range_set(0, 1);
    // The second argument sets the number of decimals: 0.25 stored times 100 units, with none,
    // shows as "25".
    field->float_set(0.25f, 0);
    EXPECT_EQ(text_of(field), "25");
    set_text(field, "100");
    float value = 0;
    EXPECT_TRUE(field->float_get_f(&value));
    EXPECT_FLOAT_EQ(value, 1.0f);
    set_text(field, "101");
    EXPECT_FALSE(field->float_get_f(&value));
    // Starting from "x" proves that the call writes an empty string and doesn't just leave the
    // buffer alone.
    char message[8] = "x";
    field->error_message_get(message);
    EXPECT_STREQ(message, "");
}

TEST_F(NumberFields, KeysThatCannotBelongToANumberAreRefused)
{
    NumbersWindow* window = open();
    fte_float_edit_view_class* real =
        fte_float_edit_view_class::float_edit_view_create_f(window, 3, 20, 20, 40, 120, "", 1);
    lge_long_edit_view_class* whole =
        lge_long_edit_view_class::long_edit_view_create_f(window, 4, 50, 20, 70, 120, "", 1);
    ASSERT_NE(real, nullptr);
    ASSERT_NE(whole, nullptr);
    struct {
        int32_t character;
        // The two real columns differ only for '.', which needs at least one decimal. The filter
        // is looser than reading: the whole field lets '-' through, yet "-5" is refused when read.
        bool real_two_digits, real_no_digits, whole;
    } const keys[] = {
        {'7', true, true, true},   {'.', true, false, true}, {',', true, true, true},
        {'-', true, true, true},   {'+', true, true, true},  {'e', true, true, false},
        {'E', true, true, false},  {'x', false, false, false}, {' ', false, false, true},
        {'/', false, false, true}, {8, true, true, true},    // Backspace
        {13, false, false, false}, {27, false, false, false}, // left to the dialog
        {0xC3, false, false, true},
    };
    for (const auto& k : keys) {
        // Called for its second argument, the number of decimals, which decides whether '.' is
        // allowed.
        real->float_set(0, 2);
        EXPECT_EQ(real->valid_key_f(k.character, 0, 0), k.real_two_digits) << k.character;
        real->float_set(0, 0);
        EXPECT_EQ(real->valid_key_f(k.character, 0, 0), k.real_no_digits) << k.character;
        EXPECT_EQ(whole->valid_key_f(k.character, 0, 0), k.whole) << k.character;
    }
}

TEST_F(NumberFields, AWholeFieldReadsDigitsOnly)
{
    NumbersWindow* window = open();
    lge_long_edit_view_class* field =
        lge_long_edit_view_class::long_edit_view_create_f(window, 4, 20, 20, 40, 120, "", 1);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->min_get_f(), INT32_MIN);
    EXPECT_EQ(field->max_get_f(), INT32_MAX);
    struct {
        int32_t minimum, maximum;
        const char* text;
        bool accepted;
        int32_t value;  // -1: not parsed, value left alone
    } const cases[] = {
        {0, 10, "7", true, 7},     {0, 10, "10", true, 10}, {0, 10, "11", false, 11},
        {0, 10, "", true, 0},      {1, 10, "", false, 0},   // empty reads as 0
        {-10, 10, "-5", false, -1},                           // digits only, whatever the minimum
        {0, 10, "3x", false, -1},
    };
    for (const auto& c : cases) {
        field->range_set(c.minimum, c.maximum);
        set_text(field, c.text);
        // -1 stays in place when the text can't be parsed, so "3x" is seen not to read as 3. A
        // number outside the range is still written: "11" gives 11 and is refused.
        int32_t value = -1;
        EXPECT_EQ(field->long_get_f(&value), c.accepted) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(field->valid_f(), c.accepted) << c.text;
    }
    // The last row left the range at 0 to 10, so this also shows that value_set doesn't clamp to
    // the range.
    field->value_set(42);
    EXPECT_EQ(text_of(field), "42");
}

TEST_F(NumberFields, ArrowsStepByTheLastShownDecimalAndStopAtTheRange)
{
    NumbersWindow* window = open();
    fte_float_edit_view_class* real =
        fte_float_edit_view_class::float_edit_view_create_f(window, 3, 20, 20, 40, 120, "", 1);
    lge_long_edit_view_class* whole =
        lge_long_edit_view_class::long_edit_view_create_f(window, 4, 50, 20, 70, 120, "", 1);
    ASSERT_NE(real, nullptr);
    ASSERT_NE(whole, nullptr);

    real->range_set(0, 1);
    real->float_set(0.95f, 2);
    // Message 3 carries the step as its argument, here 1 or -1. With two decimals one step is
    // 0.01, so 0.95 becomes 0.96.
    real->childs_message_f(nullptr, 3, 1);
    EXPECT_EQ(text_of(real), "0.96");
    real->childs_message_f(nullptr, 3, -1);
    real->childs_message_f(nullptr, 3, -1);
    EXPECT_EQ(text_of(real), "0.94");
    real->float_set(1.0f, 2);
    // Drops what the earlier steps sent, so the empty list below speaks only for the step blocked
    // at the maximum.
    window->messages.clear();
    real->childs_message_f(nullptr, 3, 1);
    EXPECT_EQ(text_of(real), "1.00") << "nothing past the maximum";
    EXPECT_TRUE(window->messages.empty());
    // Step 0 (a press starting): the value as it stands goes to the parent, truncated.
    real->range_set(0, 10);
    // 7.6 tells truncation from rounding: the parent gets 7, not 8.
    real->float_set(7.6f, 1);
    real->childs_message_f(nullptr, 0, 0);
    const std::vector<std::pair<int32_t, int32_t>> pressed = {{0, 7}};
    EXPECT_EQ(window->messages, pressed);
    // An unreadable text does not step.
    window->messages.clear();
    set_text(real, "x");
    real->childs_message_f(nullptr, 3, 1);
    EXPECT_EQ(text_of(real), "x");
    EXPECT_TRUE(window->messages.empty());

    whole->range_set(0, 5);
    whole->value_set(4);
    whole->childs_message_f(nullptr, 3, 1);
    EXPECT_EQ(text_of(whole), "5");
    whole->childs_message_f(nullptr, 3, 1);
    EXPECT_EQ(text_of(whole), "5");
    whole->value_set(0);
    whole->childs_message_f(nullptr, 3, -1);
    EXPECT_EQ(text_of(whole), "0");
    // Of the three steps only 4 to 5 is reported, and with the step 1 as its argument, not the new
    // value 5. The steps blocked at 5 and at 0 send nothing.
    const std::vector<std::pair<int32_t, int32_t>> stepped = {{3, 1}};
    EXPECT_EQ(window->messages, stepped);
}

} // namespace
