// What the dance model asks of the layers above it (graphics, dance windows, playback,
// the stage floor and the skeleton documents), each call with a defined behaviour
// when nothing is installed. The layer that owns the service installs it at start-up;
// tests install scripted ones.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

struct DT_DATA_HEADER_TYPE_STRUCT;

struct dn_hooks_type {
    // The number of entries of the program's colour map. Not installed: 0, so every
    // dancer takes the first dancer slot (5).
    int16_t (*color_map_size_get)();
    // Colour-map entry `index` into `color` (red, green, blue, matte); false when reading
    // it posted an error. Not installed: `color` is left as it was, true.
    bool (*color_map_get)(int16_t index, uint16_t* color);
    // The number of colours the screen shows. Not installed: 0 (not a two-colour screen).
    uint32_t (*colors_available_get)();
    // Sets the dance's frame count and updates its windows. Not installed: the count is
    // written into the dance info alone.
    void (*number_of_frames_set)(int32_t document, int32_t frames);
    // Readies a new stage floor record. Not installed: the template's values stay.
    void (*stage_floor_initialize)(DT_DATA_HEADER_TYPE_STRUCT** floor);
    // Writes the layout defaults into a new dance's print record; the error flag. Not
    // installed: the template's values stay, false.
    bool (*print_data_initialize)(int32_t document);
    // Runs the playback record (kind 8) with the drawing parameters copied into it, as
    // the playback driver does; its result. Not installed: nothing plays, 0.
    int16_t (*dance_animate)(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** playback,
                             const void* draw_parameters);
    // Whether a long redraw should stop now (a user event is waiting). Not installed: 0.
    uint8_t (*redraw_interrupt)();
    // Draws the dancer's floor path with the drawing parameters; its result. Not
    // installed: nothing is drawn, 0.
    int16_t (*dancer_path_do)(DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_DATA_HEADER_TYPE_STRUCT** selection,
                              void* draw_parameters);

    // ---- the dance document's windows (the window registry, the window placements,
    // alerts and the renderers sit above this module) ----
    // The window kind's name into out (256 bytes). Not installed: empty.
    void (*window_kind_name_get)(int16_t kind, char* out);
    // The highest window number among the document's windows of the kind, and one
    // window's own number. Not installed: 0.
    int16_t (*window_number_highest_get)(int32_t document, int16_t kind);
    int16_t (*window_number_get)(int32_t window);
    // The window's dance selection, or null. Not installed: null.
    DT_DATA_HEADER_TYPE_STRUCT** (*window_selection_get)(int32_t window);
    // Whether a movie or image sequence is being written from the window's playback.
    // Not installed: false.
    bool (*window_recording_get)(int32_t window);
    // The window's current renderer's name into out (256 bytes); false when it has
    // none. Not installed: false.
    bool (*window_renderer_name_get)(int32_t window, char* out);
    // Shows a version warning and asks whether to go on. Not installed: the text is
    // logged and the open goes on.
    bool (*version_warning_confirm)(const char* text);
    // Reopens the windows recorded in a window-save array. Not installed: none opens.
    void (*document_windows_open)(DT_DATA_HEADER_TYPE_STRUCT** window_save_array, int32_t document);
    // Records the placements and views of the document's open windows into its
    // window-save array of that id. Not installed: nothing is recorded.
    void (*document_windows_save)(int32_t document, int32_t id);
    // The kind of the frontmost visible document-layer window, -1 for none. Not
    // installed: -1.
    int16_t (*front_document_window_kind_get)();
    // Creates and shows a window of the document; its index, -1 on failure. Not
    // installed: -1.
    int32_t (*window_create)(int16_t kind, int32_t document, gm_2d_rect_type* rect, const char* title);
    // Renders the first view item of the document's first window of one of the kinds
    // into the preview of the open file. Not installed: no preview.
    void (*preview_add)(int32_t document, const int16_t* kinds, int32_t kind_count, int32_t file_reference);
};

extern dn_hooks_type dn_hooks;

// Forgets every installed hook (tests).
void dn_hooks_reset();
