// The static text view: a line or box of text in windows, dialogs and panels. With the
// program's own look (the Appearance path) it wraps a static-text control of the
// window layer, which shows at most 255 bytes; otherwise, or when made as a plain
// item, it keeps its text in a handle and draws it itself in the active or inactive
// text colour.
#pragma once

#include <cstdint>

#include "ctl_control_class.h"

class ven_view_enclosure_class;

constexpr int16_t TXV_CONTROL_TEXT_MAX = 255;
constexpr int16_t TXV_PRINTF_SIZE = 1000;

class txv_text_view : public ctl_control_class {
public:
    static txv_text_view* text_view_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                             int16_t bottom, int16_t right, const char* text);
    static txv_text_view* text_view_create_non_control_f(ve_view_class* parent, int16_t id, int16_t top,
                                                         int16_t left, int16_t bottom, int16_t right,
                                                         const char* text);
    static txv_text_view* text_view_create_from_template_f(ven_view_enclosure_class* enclosure, int16_t id);
    static txv_text_view* text_view_create_with_indexed_str_title_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                    int16_t left, int16_t bottom, int16_t right,
                                                                    int16_t list, int16_t index);
    static txv_text_view* text_view_create_with_string_resource_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                  int16_t left, int16_t bottom, int16_t right,
                                                                  int16_t resource);

    bool text_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                          int16_t right, const char* text);
    bool text_view_init_non_control_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                      int16_t bottom, int16_t right, const char* text);

    void dispose() override;
    void update(unsigned char erase) override;
    void draw() override;
    void string_get(char* text, int16_t size) override;
    bool string_set_e(char* text) override;
    void float_set(float value, int16_t digits) override;
    void long_set(int32_t value) override;
    virtual char** text_hndl_get_f();
    virtual void dest_rect_get(gm_2d_rect_type* rect);

    int16_t justification_get_f() const { return justification_; }
    void justification_set(int16_t justification) { justification_ = justification; }
    bool printf_e(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int32_t text_length_get_f();
    // Without a control only: the text becomes exactly those bytes.
    bool text_set_e(const char* text, int32_t length);
    bool string_resource_set_e(int16_t id);
    bool indexed_string_set_e(int16_t list, int16_t index);

protected:
    // Draws the view's own text (not a control's) wrapped inside `box`, in the colour
    // of the view's state.
    void text_draw(const gm_2d_rect_type* box);

private:
    bool plain_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right,
                      const char* text);

    char** text_hndl_;
    int16_t justification_;
};
