// What the dance model asks of the layers above it (graphics, dance windows, playback,
// the stage floor and the skeleton documents), each call with a defined behaviour
// when nothing is installed. The layer that owns the service installs it at start-up;
// tests install scripted ones.
#pragma once

#include <cstdint>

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
};

extern dn_hooks_type dn_hooks;

// Forgets every installed hook (tests).
void dn_hooks_reset();
