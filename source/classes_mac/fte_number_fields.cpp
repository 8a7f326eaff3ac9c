// The real-number and whole-number edit fields.
#include "fte_number_fields.h"

#include <cstring>

#include "em_error_mgr.h"
#include "st_strings.h"
#include "ven_view_enclosure.h"

namespace {

// The largest finite float; its negative, not the smallest positive float, is the other end of the
// range a new real-number field starts with.
constexpr float kFloatLargest = 3.4028235e38f;
constexpr int16_t kTextRead = 257;  // the parser reads up to 256 characters
constexpr char kFixedPoint = 1;

// Last step of both create functions: an init that reports failure, or an error that is merely
// pending, disposes the half-made view and gives null. Callers therefore test the result before
// they set the range.
template <class T>
T* fte_finish(T* view, bool failed)
{
    if (failed || em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

// Stops at the first thing missing, so `r` and `text` are usable only when the answer is true.
// `text` must have room for VIC_TITLE_SIZE + 1 characters, as both callers give it.
bool fte_template_get(ven_view_enclosure_class* enclosure, int16_t id, gm_2d_rect_type* r, char* text)
{
    return enclosure && enclosure->template_item_bounds_get_f(id, r) && enclosure->template_item_title_get_f(id, text);
}

// The text and number of `value` written with `digits` decimals, read back.
double fte_written(double value, int16_t digits, char* text)
{
    // Writing and reading back gives the number the user would see: 0.666 written as "0.67" comes
    // back as 0.67. The caller also uses `text` itself for a comparison.
    st_double_to_str_f(&value, kFixedPoint, digits, text);
    unsigned char valid = 0;
    return st_str_to_double_f(text, &valid);
}

// The whole-number field refuses letters as they are typed.
bool fte_letter(int32_t c)
{
    // Covers the unaccented letters only; other characters are left to the parser.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// ---------------------------------------------------------------------------------
// Real-number field

fte_float_edit_view_class* fte_float_edit_view_class::float_edit_view_create_f(ve_view_class* parent, int16_t id,
                                                                               int16_t top, int16_t left,
                                                                               int16_t bottom, int16_t right,
                                                                               const char* text,
                                                                               unsigned char border)
{
    auto* view = new fte_float_edit_view_class;
    if (!view) return nullptr;
    view = fte_finish(view, view->float_edit_view_init_e(parent, id, top, left, bottom, right, text, border));
    if (view) view->range_set(-kFloatLargest, kFloatLargest);
    return view;
}

fte_float_edit_view_class* fte_float_edit_view_class::float_edit_view_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t id)
{
    gm_2d_rect_type r;
    char text[VIC_TITLE_SIZE + 1];
    if (!fte_template_get(enclosure, id, &r, text)) return nullptr;
    return float_edit_view_create_f(enclosure, id, r.top, r.left, r.bottom, r.right, text, 1);
}

bool fte_float_edit_view_class::float_edit_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                       int16_t bottom, int16_t right, const char* text,
                                                       unsigned char border)
{
    const bool failed = text_edit_view_init_e(parent, id, top, left, bottom, right, text, border);
    digits_ = 2;
    units_ = 1.0;
    return failed;
}

// Keeps the stored value unscaled and writes the scaled one: 0.5 with factor 100 and 1 decimal
// shows "50.0". `digits` is remembered because float_get_f writes the bounds with it and stepping
// takes its unit from it.
void fte_float_edit_view_class::float_set(float value, int16_t digits)
{
    value_ = value;
    char text[ST_STRING_SIZE];
    const double shown = double(value) * units_;
    st_double_to_str_f(&shown, kFixedPoint, digits, text);
    string_set_e(text);
    digits_ = digits;
}

uint8_t fte_float_edit_view_class::float_get_f(float* value)
{
    // Zero-filled so that the empty-text test below has a defined first character.
    char text[kTextRead] = {};
    string_get(text, kTextRead);
    unsigned char parsed = 0;
    const double s = st_str_to_double_f(text, &parsed);
    // An empty text is refused even if the parser takes it. The parser's number is still stored
    // and handed out, without the division by the factor, so a caller must look at the result
    // before using it.
    if (!parsed || text[0] == 0) {
        value_ = float(s);
        *value = value_;
        return 0;
    }
    // The bounds are scaled up to the shown number rather than the text scaled down, and in
    // double, where the largest float times an ordinary factor does not overflow.
    const double low = double(minimum_) * units_, high = double(maximum_) * units_;
    bool accepted = low <= s && s <= high;
    if (!accepted) {
        // Past a bound, but not past it as the field writes it.
        char bound[ST_STRING_SIZE];
        // With a maximum of 0.666 and 2 decimals the field may itself show "0.67", which is past
        // the bound. Comparing with the written bound, 0.67, lets that text through; 0.68 still
        // fails. The text comparison accepts the bound's own spelling even if reading it back
        // differs slightly.
        if (s > high) {
            const double h = fte_written(high, digits_, bound);
            accepted = h >= s || std::strcmp(text, bound) == 0;
        } else if (s < low) {
            // The mirror case: a minimum written slightly lower than it is admits numbers down to
            // the written one.
            const double l = fte_written(low, digits_, bound);
            accepted = l <= s || std::strcmp(text, bound) == 0;
        }
    }
    // Undoes the factor, so "50.0" with factor 100 is stored as 0.5. The number is not clamped:
    // one accepted by the rounding rule stays slightly past the bound, and a refused one is stored
    // too.
    value_ = float(s / units_);
    *value = value_;
    return accepted ? 1 : 0;
}

float fte_float_edit_view_class::float_value_get_f()
{
    float value = 0;
    // A refused text and a real zero both give 0; valid_f tells them apart.
    return float_get_f(&value) ? value : 0.0f;
}

bool fte_float_edit_view_class::valid_f()
{
    // Parses the text afresh, which also replaces the stored value.
    float value = 0;
    return float_get_f(&value) != 0;
}

void fte_float_edit_view_class::range_set(float minimum, float maximum)
{
    // Bounds are in stored units, before the factor. The text present is not checked again until
    // the next parse.
    minimum_ = minimum;
    maximum_ = maximum;
}

void fte_float_edit_view_class::error_message_get(char* out)
{
    if (out) out[0] = 0;
}

void fte_float_edit_view_class::dest_rect_get(gm_2d_rect_type* rect)
{
    tev_text_edit_view::dest_rect_get(rect);
    // Both edges move up by one pixel, so the height stays the same.
    rect->top = int16_t(rect->top - 1);
    rect->bottom = int16_t(rect->bottom - 1);
}

bool fte_float_edit_view_class::valid_key_f(int32_t character, int32_t key_code, int32_t modifiers)
{
    // The base class may refuse a key first; this filter only narrows what it lets through.
    if (!tev_text_edit_view::valid_key_f(character, key_code, modifiers)) return false;
    if (character >= '0' && character <= '9') return true;
    // Control characters such as backspace (8) are below 32 and pass, or the text could not be
    // edited. The 0x80 test also catches characters above 127 that arrive as negative numbers.
    const bool printable = character >= 32 || (character & 0x80) != 0;
    if (!printable) return true;
    if (character == '.') return digits_ != 0;
    // Only the character is judged, not its place: "1e-5" can be typed, and so can "--", which is
    // left for the parse.
    return character == '+' || character == ',' || character == '-' || character == 'E' || character == 'e';
}

int32_t fte_float_edit_view_class::childs_message_f(ve_view_class*, int32_t message, int32_t step)
{
    float parsed = 0;
    // While the text is not accepted the arrows do nothing and the parent hears nothing.
    if (!float_get_f(&parsed)) return 0;
    double next = parsed;
    if (step != 0) {
        // One step is divided by ten for each decimal: with 2 decimals, +1 becomes 0.01 and, at
        // factor 1, 1.25 goes to 1.26.
        double unit = step;
        for (int16_t i = 0; i < digits_; ++i) unit /= 10;
        next = double(parsed) + unit;
        // Only the bound in the direction of travel is tested, so a value accepted slightly above
        // the maximum can still be stepped down.
        if ((step > 0 && next > double(maximum_)) || (step < 0 && next < double(minimum_))) return 0;
        float_set(float(next), digits_);
    }
    // Also reached with step 0, when the text is left alone and the parent simply gets the current
    // value; 1.26 is sent as 1.
    parent_message_send_f(message, int32_t(next));
    return 0;
}

// ---------------------------------------------------------------------------------
// Whole-number field

lge_long_edit_view_class* lge_long_edit_view_class::long_edit_view_create_f(ve_view_class* parent, int16_t id,
                                                                            int16_t top, int16_t left, int16_t bottom,
                                                                            int16_t right, const char* text,
                                                                            unsigned char border)
{
    auto* view = new lge_long_edit_view_class;
    if (!view) return nullptr;
    view = fte_finish(view, view->text_edit_view_init_e(parent, id, top, left, bottom, right, text, border));
    // Every 32-bit number is allowed until the owner narrows the range.
    if (view) view->range_set(INT32_MIN, INT32_MAX);
    return view;
}

lge_long_edit_view_class* lge_long_edit_view_class::long_edit_view_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t id)
{
    gm_2d_rect_type r;
    char text[VIC_TITLE_SIZE + 1];
    if (!fte_template_get(enclosure, id, &r, text)) return nullptr;
    return long_edit_view_create_f(enclosure, id, r.top, r.left, r.bottom, r.right, text, 1);
}

void lge_long_edit_view_class::value_set(int32_t value)
{
    long_set(value);
}

uint8_t lge_long_edit_view_class::long_get_f(int32_t* value)
{
    char text[kTextRead] = {};
    string_get(text, kTextRead);
    // The range test needs a parsed number, so a text that fails to parse leaves first. A number
    // outside the range remains in `value` although the answer is 0.
    if (!st_str_to_long_f(value, text)) return 0;
    return minimum_ <= *value && *value <= maximum_ ? 1 : 0;
}

bool lge_long_edit_view_class::valid_f()
{
    int32_t value = 0;
    return long_get_f(&value) != 0;
}

void lge_long_edit_view_class::range_set(int32_t minimum, int32_t maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
}

void lge_long_edit_view_class::dest_rect_get(gm_2d_rect_type* rect)
{
    tev_text_edit_view::dest_rect_get(rect);
    rect->top = int16_t(rect->top - 1);
    rect->bottom = int16_t(rect->bottom - 1);
}

bool lge_long_edit_view_class::valid_key_f(int32_t character, int32_t key_code, int32_t modifiers)
{
    if (!tev_text_edit_view::valid_key_f(character, key_code, modifiers)) return false;
    return !fte_letter(character);
}

int32_t lge_long_edit_view_class::childs_message_f(ve_view_class*, int32_t message, int32_t step)
{
    int32_t value = 0;
    if (!long_get_f(&value)) return 0;
    // Added in 64 bits: 2147483647 + 1 must come out as 2147483648, above any maximum, and not
    // wrap to a negative number. After the test the result fits 32 bits again.
    const int64_t next = int64_t(value) + step;
    if ((step > 0 && next > maximum_) || (step < 0 && next < minimum_)) return 0;
    value_set(int32_t(next));
    // The parent gets the step here, not the new value as from the real-number field; it must ask
    // the field for the number.
    parent_message_send_f(message, step);
    return 0;
}
