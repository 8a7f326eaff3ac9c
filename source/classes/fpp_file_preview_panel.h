// The file preview: one panel that holds a fixed set of per-type preview panels
// stacked in the same place, all hidden. To preview a file it asks them in a fixed
// order; the first that accepts is shown. When none accepts but one failed with an
// error, that error's message is shown as text instead. The per-type panels: a folder
// or file list, an animation, a stance palette, a joint map, a movie, an HTML page and
// plain text.
#pragma once

#include <cstdint>

#include "fpn_file_panel.h"
#include "tv_types.h"

class flv_file_list_view_class;
class htv_html_view_class;
class qmv_quicktime_movie_view_class;
class sn_stance_view_class;
class txv_text_view;

constexpr int16_t FPP_PANEL_KIND = 12;
constexpr int16_t FPP_SUB_PANEL_KIND = 30;
// Sent by the file list panel to its parent when its list has a selected file; the
// parent reads the file with `selected_file_get_f` (an argument word cannot carry it).
constexpr int32_t FPP_MESSAGE_OPEN = int32_t(fourcc("OPEN"));
// The text panel shows at most this many bytes of a file.
constexpr int32_t TPP_TEXT_PREVIEW_BYTES = 3000;
// Plain text files larger than this are not given to the movie panel.
constexpr int32_t QTP_TEXT_MOVIE_LIMIT = 100000;
// The longest error message the preview keeps.
constexpr int16_t FPP_MESSAGE_SIZE = 256;

// The file list panel: a folder's files, or the file list a palette-menu or resume
// document holds.
class flp_file_list_preview_panel_class : public fpn_file_panel_class {
public:
    static flp_file_list_preview_panel_class* file_list_preview_panel_create_f(ve_view_class* parent, int16_t id,
                                                                               int16_t kind, int16_t top,
                                                                               int16_t left, int16_t bottom,
                                                                               int16_t right);
    uint8_t open_f(const FM_FILE_IDENTIFIER_TYPE* file) override;
    void close() override;
    void hide() override;
    void show() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    bool create_e() override;
    void string_set(const char*) {}

    flv_file_list_view_class* list_get_f() const { return list_; }
    int32_t document_opened_get_f() const { return document_; }
    bool selected_file_get_f(FM_FILE_IDENTIFIER_TYPE* file);

private:
    int32_t document_ = -1;
    flv_file_list_view_class* list_ = nullptr;
};

// The stance palette panel: a palette's stances in a stance view. A palette file is
// opened without windows; a palette open in a window without a file is shown from a
// duplicate. Either document belongs to the panel until it closes.
class ppp_palette_preview_panel_class : public fpn_file_panel_class {
public:
    static ppp_palette_preview_panel_class* palette_preview_panel_create_f(ve_view_class* parent, int16_t id,
                                                                           int16_t kind, int16_t top, int16_t left,
                                                                           int16_t bottom, int16_t right);
    uint8_t open_f(const FM_FILE_IDENTIFIER_TYPE* file) override;
    void close() override;
    void dispose() override;
    int32_t childs_message_f(ve_view_class*, int32_t, int32_t) override { return 0; }
    bool create_e() override;
    int32_t document_id_get_f() override;
    void document_id_set(int32_t document);
    // Shows the document (-1: nothing, the stance view hidden); true.
    bool document_change_f(int32_t document);
    sn_stance_view_class* main_view_get_f() const { return stance_view_; }
    bool owns_document_get_f() const { return owns_document_ != 0; }

private:
    sn_stance_view_class* stance_view_ = nullptr;
    uint8_t owns_document_ = 0;
};

// The movie panel: movies, pictures and other files the media layer opens.
class qtp_quicktime_preview_panel_class : public fpn_file_panel_class {
public:
    // Null without the media layer.
    static qtp_quicktime_preview_panel_class* quicktime_preview_panel_create_f(ve_view_class* parent, int16_t id,
                                                                               int16_t kind, int16_t top,
                                                                               int16_t left, int16_t bottom,
                                                                               int16_t right);
    uint8_t open_f(const FM_FILE_IDENTIFIER_TYPE* file) override;
    void close() override;
    void dispose() override;
    bool create_e() override;
    qmv_quicktime_movie_view_class* movie_view_get_f() const { return movie_view_; }

private:
    bool candidate_f(const FM_FILE_IDENTIFIER_TYPE* file);
    qmv_quicktime_movie_view_class* movie_view_ = nullptr;
};

// The HTML panel.
class hpp_html_preview_panel_class : public fpn_file_panel_class {
public:
    static hpp_html_preview_panel_class* html_preview_panel_create_f(ve_view_class* parent, int16_t id, int16_t kind,
                                                                     int16_t top, int16_t left, int16_t bottom,
                                                                     int16_t right);
    uint8_t open_f(const FM_FILE_IDENTIFIER_TYPE* file) override;
    void close() override;
    void hide() override;
    void show() override;
    bool create_e() override;
    htv_html_view_class* html_view_get_f() const { return html_view_; }

private:
    htv_html_view_class* html_view_ = nullptr;
};

// The text panel: the start of any readable file as plain text, or an error message.
class tpp_text_preview_panel_class : public fpn_file_panel_class {
public:
    static tpp_text_preview_panel_class* text_preview_panel_create_f(ve_view_class* parent, int16_t id, int16_t kind,
                                                                     int16_t top, int16_t left, int16_t bottom,
                                                                     int16_t right);
    uint8_t open_f(const FM_FILE_IDENTIFIER_TYPE* file) override;
    void close() override {}
    bool create_e() override;
    void string_set(const char* text);
    txv_text_view* text_view_get_f() const { return text_view_; }

private:
    txv_text_view* text_view_ = nullptr;
};

class fpp_file_preview_panel_class : public fpn_file_panel_class {
public:
    // `unused` is not read. Null, the half-made panel disposed, on error.
    static fpp_file_preview_panel_class* file_preview_panel_create_f(ve_view_class* parent, int16_t id,
                                                                     int16_t unused, int16_t top, int16_t left,
                                                                     int16_t bottom, int16_t right);
    bool file_preview_panel_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                   int16_t right);

    // Nothing when a user event is waiting (false); otherwise the search, with the
    // status layer silent and a user's event cutting it short.
    bool preview_open_f(const FM_FILE_IDENTIFIER_TYPE* file);
    void preview_close();

    uint8_t open_f(const FM_FILE_IDENTIFIER_TYPE* file) override;
    void close() override;
    void file_open_begin() override;
    void file_open_end() override;
    bool create_e() override;

    fpn_file_panel_class* current_panel_get_f() const { return current_panel_; }
    tpp_text_preview_panel_class* text_panel_get_f() const { return text_panel_; }
    // The sub-panels in the order they are asked.
    int32_t panel_count_get_f() const { return int32_t(panel_count_); }
    fpn_file_panel_class* panel_get_f(int32_t index) const;

private:
    static constexpr int kPanelMax = 8;
    void panel_add(fpn_file_panel_class* panel);

    fpn_file_panel_class* current_panel_ = nullptr;
    tpp_text_preview_panel_class* text_panel_ = nullptr;
    fpn_file_panel_class* panels_[kPanelMax] = {};
    int panel_count_ = 0;
};
