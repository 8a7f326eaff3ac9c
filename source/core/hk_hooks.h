// Hooks: the calls that go from the core upward to subsystems built later
// (the error alert, the debug alert, the alert templates, the unit body).
// The core declares each with a defined behaviour when nothing is installed;
// the upper subsystem installs it at start-up, tests install scripted ones.
#pragma once

#include <cstdint>

struct FM_FILE_IDENTIFIER_TYPE;
struct DT_DATA_HEADER_TYPE_STRUCT;
struct dtd_field_entry_type;
struct gm_2d_rect_type;
struct gm_2d_point_type;
struct COORD3;
class ifs_indexed_face_set_class;

// The entry function of a filter: a selector and eight argument words that may carry
// addresses; 1 handled, 5 not handled (the caller's own handling then runs), other
// values as the selector defines them.
typedef int32_t (*hk_filter_entry_type)(int32_t selector, intptr_t w1, intptr_t w2, intptr_t w3, intptr_t w4,
                                        intptr_t w5, intptr_t w6, intptr_t w7, intptr_t w8);

struct hk_hooks_type {
    // Shows the error stack; returns the number of the button that closed the alert,
    // 1 when nothing was shown. Not installed: logs the first record's message, returns 1.
    int16_t (*error_display)();
    // Shows a text in the debug alert; returns the item hit.
    // Not installed: logs the text, returns 1.
    int16_t (*debug_alert)(const char* text);
    // Hands a text to the debugger-message service. Not installed: writes it to stderr.
    void (*debugger_message)(const char* text);
    // Readies an alert template so that it can be shown later without allocating.
    // Not installed: nothing to ready.
    void (*alert_prepare)(int16_t alert_id);
    // Frees the built-in unit body's geometry, which can be rebuilt. Not installed: nothing.
    void (*unit_body_free)();

    // Files: what the file layer asks of the graphics, menus and dialogs above it.
    // A new icon record for the program's icon resource of that id, held by the caller
    // until the program ends. Not installed: null (no icon).
    void* (*icon_get)(int32_t icon_id);
    // Menus: delete every item after `keep`; append an item; enable an item (0: the
    // whole menu); show an icon (null: none) in an item. Not installed: the caller
    // logs that the menu was not built.
    void (*menu_chop)(int16_t menu, int16_t keep);
    void (*menu_item_append)(int16_t menu, const char* text);
    void (*menu_item_enable_set)(int16_t menu, int16_t item, uint8_t enable);
    void (*menu_item_icon_set)(int16_t menu, int16_t item, void* icon);
    // The number of items of a menu; the item with that text (0: none); an item's text
    // (out: 256 bytes). Not installed: the platform's menu model answers.
    int16_t (*menu_item_count_get)(int16_t menu);
    int16_t (*menu_item_find)(int16_t menu, const char* text);
    void (*menu_item_string_get)(int16_t menu, int16_t item, char* out);
    // Filters (import and export plug-ins) of a filter kind: their number and the file
    // format of each. Not installed: there are none.
    int32_t (*filter_count_get)(int32_t filter_kind);
    int32_t (*filter_format_get_by_index)(int32_t filter_kind, int32_t index);
    // A centred modeless dialog whose texts show `parameter` as parameter 0; true when
    // shown. Polling takes one pending event and answers the item clicked in that
    // dialog, 0 for any other event or none. Not installed: not shown, polls answer 0.
    uint8_t (*modeless_dialog_show)(int16_t dialog_id, const char* parameter);
    int16_t (*modeless_dialog_poll)(int16_t dialog_id);
    void (*modeless_dialog_dispose)(int16_t dialog_id);
    // A caution alert whose texts show `parameter` as parameter 0; the button hit.
    // Not installed: the caller logs its message and takes it as no button (0).
    int16_t (*caution_alert)(int16_t alert_id, const char* parameter);
    // The open dialog for any file, with an empty prompt; true with the chosen file's
    // identifier in `chosen`. Not installed: the caller logs, and nothing is chosen.
    uint8_t (*any_file_choose)(FM_FILE_IDENTIFIER_TYPE* chosen);

    // Records: field tables of key-frame data records, whose kinds have no declaration
    // record, for a record in machine order (write) or still big-endian (read); null
    // when the record is not key-frame data. Every table given is handed back through
    // the dispose hook. Not installed: no table, so only such a record's header is
    // converted.
    const dtd_field_entry_type* (*key_frame_write_table_create)(DT_DATA_HEADER_TYPE_STRUCT** record);
    const dtd_field_entry_type* (*key_frame_read_table_create)(DT_DATA_HEADER_TYPE_STRUCT** record);
    void (*key_frame_table_dispose)(const dtd_field_entry_type* table);

    // Filters: registers a filter of a kind and format (first in the kind's table) with
    // its name, icon, entry function and option-panel template ids; the plug-in file is
    // null for a built-in filter. The filter's record, null when it was not registered.
    // Not installed: the caller logs that its filters were not registered.
    void* (*filter_format_register)(int32_t filter_kind, int32_t format, uint8_t in_plugin, int16_t icon_id,
                                    const char* name, hk_filter_entry_type entry, int16_t panel_id,
                                    int16_t second_panel_id, const FM_FILE_IDENTIFIER_TYPE* plugin_file);
    // Option panels of the filter-options dialog: set and read an item's value (radio
    // buttons, check boxes), set an item's text. Not installed: the option pages
    // answer "not handled" and change nothing.
    void (*panel_item_value_set)(void* panel, int16_t item, int32_t value);
    int32_t (*panel_item_value_get)(void* panel, int16_t item);
    void (*panel_item_str_set)(void* panel, int16_t item, const char* text);
    // The name of a window kind (out: 256 bytes). Not installed: empty.
    void (*window_kind_name_get)(int16_t window_kind, char* out);
    // Draws an icon record into a rectangle, unaligned and untransformed.
    // Not installed: nothing is drawn.
    void (*icon_draw)(void* icon, const gm_2d_rect_type* rect);
    // The application's name (out: 256 bytes). Not installed: the running program's name.
    void (*application_name_get)(char* out);
    // Whether the media framework runs (file previews are made with it). Not installed: no.
    uint8_t (*media_available)();
    // A preview of a view item: its drawing framed by its bounds, scaled to a thumbnail
    // of at most `max_size` pixels a side, as PNG bytes in a handle of the memory manager
    // that the caller disposes; null when it could not be made. Not installed: null.
    char** (*view_item_thumbnail_get)(void* view_item, int16_t max_size);

    // Skeletons: the entry of the program's colour map at an index (red, green, blue,
    // matte: four unsigned 16-bit values into `color`). Not installed: all four are 0.
    void (*color_map_get)(int16_t index, uint16_t* color);

    // Views: the drag layer. Whether the view (a view object) can receive the drag at
    // a point of its window; not installed: no, there is no drag to receive. Showing
    // and hiding the drag highlight around a rectangle of the current port; not
    // installed: nothing is drawn.
    uint8_t (*drag_view_acceptable)(void* drag, const gm_2d_point_type* point, void* view);
    void (*drag_hilite_show)(void* drag, const gm_2d_rect_type* rect);
    void (*drag_hilite_hide)(void* drag, const gm_2d_rect_type* rect);
    // Views: makes the view of dialog-template item `item` of a type whose class the
    // enclosure does not make itself (4 push button, 5 check box, 6 radio button,
    // 8 static text, 16 edit text) as a child of the enclosure (a view object);
    // whether one was made. Not installed: none is made, and the caller logs it.
    uint8_t (*template_item_create)(void* enclosure, int16_t type, int16_t item);
    // Views: the same for a push button of a given role (0 plain, 1 default: Return and
    // Enter, 2 cancel: Escape and Ctrl+period), as dialogs make their OK and Cancel
    // buttons. Not installed: none is made, and the caller logs it.
    uint8_t (*template_button_create)(void* enclosure, int16_t item, uint8_t kind);
    // Views: the scroll bar of one scroll axis of an item (an item object): made with
    // the bar's id and bounds for the axis record (a vic_scroll_info_type handle), given
    // a new value, and disposed with the item. Not installed: no bar is made (null), and
    // an item that asks for one reports it.
    void* (*scroll_bar_create)(void* item, int16_t bar_id, int16_t top, int16_t left, int16_t bottom, int16_t right,
                               void* info);
    void (*scroll_bar_value_set)(void* info, int32_t value);
    void (*scroll_bar_dispose)(void* bar);
    // Views: an item (an item object) whose vertical axis has a scroll bar scrolled by
    // (dh, dv) pixels: its drawn contents move and the uncovered part is drawn. Not
    // installed: the item is redrawn whole.
    void (*view_item_scroll)(void* item, int32_t dh, int32_t dv);

    // Skin meshes: the renderer's face set of a whole skin mesh (the mesh, its layer
    // directory or null, the scale, whether texture coordinates and normals are wanted),
    // its vertex array (one vertex per control point, moved in place by the skinning)
    // with the number of vertices, and its deletion. Not installed: no face set is made
    // (null), so skinned face sets are not available; the other two are never reached.
    ifs_indexed_face_set_class* (*skin_face_set_create)(DT_DATA_HEADER_TYPE_STRUCT** mesh,
                                                        DT_DATA_HEADER_TYPE_STRUCT** layers, float scale,
                                                        uint8_t texture_coordinates, uint8_t normals);
    COORD3* (*skin_face_set_vertices_get)(ifs_indexed_face_set_class* set, int32_t* count);
    void (*skin_face_set_delete)(ifs_indexed_face_set_class* set);

    // Views: the hit-point marker, a small figure made a new dancer of the document and
    // standing at the point (scene coordinates); the dancer, which the caller deletes
    // again once it is drawn, or null when it cannot be made. Not installed: no marker is
    // made (null), so views draw no hit point.
    DT_DATA_HEADER_TYPE_STRUCT** (*hit_point_figure_create)(int32_t document, const COORD3* point);
};

// The installed hooks; a null member means "not installed".
extern hk_hooks_type hk_hooks;

// Forgets every installed hook (tests).
void hk_hooks_reset();
