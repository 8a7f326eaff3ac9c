// Edit fields that hold one number: a real number shown with a fixed number of
// decimals and an optional units factor (shown value = stored value x factor), and a
// whole number. Both are text edit views that add parsing, a range, a key filter and
// stepping by an attached up/down arrow control. A text the field does not accept is
// not kept when the field loses the focus. Neither posts an error.
#pragma once

#include <cstdint>

#include "tev_text_edit_view.h"

class ven_view_enclosure_class;

class fte_float_edit_view_class : public tev_text_edit_view {
public:
    // Two decimals, factor 1, the range of every float.
    static fte_float_edit_view_class* float_edit_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                               int16_t left, int16_t bottom, int16_t right,
                                                               const char* text, unsigned char border);
    static fte_float_edit_view_class* float_edit_view_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                             int16_t id);
    bool float_edit_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                int16_t right, const char* text, unsigned char border);

    // Stepping from the attached arrows: message 3 with +1 or -1 moves the value by one
    // unit of the last decimal shown, never past the range. The parent then receives
    // (message, the new value truncated to a whole number). Always 0.
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t step) override;
    // The value becomes `value`; the text shows value x factor with `digits` decimals.
    void float_set(float value, int16_t digits) override;
    void dest_rect_get(gm_2d_rect_type* rect) override;
    // Digits, and of the other printable characters only + , - . E e; '.' not with 0
    // decimals.
    bool valid_key_f(int32_t character, int32_t key_code, int32_t modifiers) override;
    bool valid_f() override;

    // The parsed value when the text is accepted, else 0.
    virtual float float_value_get_f();
    virtual float float_min_get_f() { return minimum_; }
    virtual float float_max_get_f() { return maximum_; }
    virtual void float_value_set(float value) { float_set(value, digits_); }
    virtual void float_min_set(float value) { minimum_ = value; }
    virtual void float_max_set(float value) { maximum_ = value; }
    // Always empty.
    virtual void error_message_get(char* out);

    // Parses the text: true when it is a number within the range as shown. A number past
    // a bound is accepted when it does not pass that bound written with the field's
    // decimals. The value (in stored units) is kept and put in `value` either way.
    uint8_t float_get_f(float* value) override;
    void range_set(float minimum, float maximum);
    int16_t digits_get_f() const { return digits_; }
    double units_get_f() const { return units_; }
    // The text is not rewritten.
    void units_set(double factor) { units_ = factor; }

private:
    int16_t digits_ = 2;
    double units_ = 1.0;
    float value_ = 0;
    float maximum_ = 3.4028235e38f;
    float minimum_ = -3.4028235e38f;
};

class lge_long_edit_view_class : public tev_text_edit_view {
public:
    static lge_long_edit_view_class* long_edit_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                             int16_t left, int16_t bottom, int16_t right,
                                                             const char* text, unsigned char border);
    static lge_long_edit_view_class* long_edit_view_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                           int16_t id);

    // Stepping from the attached arrows by `step`, never past the range; the parent then
    // receives (message, step). Always 0.
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t step) override;
    // The text becomes the number in decimal.
    void value_set(int32_t value) override;
    int32_t min_get_f() override { return minimum_; }
    int32_t max_get_f() override { return maximum_; }
    void dest_rect_get(gm_2d_rect_type* rect) override;
    // Letters are refused; the rest is judged when the text is parsed.
    bool valid_key_f(int32_t character, int32_t key_code, int32_t modifiers) override;
    bool valid_f() override;

    // Digits only (an empty text is 0): true when the number lies within the range.
    // `value` receives the parsed number whenever the text parses.
    uint8_t long_get_f(int32_t* value) override;
    void range_set(int32_t minimum, int32_t maximum);

private:
    int32_t minimum_ = INT32_MIN;
    int32_t maximum_ = INT32_MAX;
};
