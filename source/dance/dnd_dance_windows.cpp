// The dance document's windows: their titles, and opening them when a dance is made or
// read.
#include <cstdio>
#include <cstring>

#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_hooks.h"
#include "dnd_dance_document.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "em_error_mgr.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"

namespace {

// Builds window titles and brings up a dance's windows, reaching the window code through hooks
// that may be unset and then fall back to defaults. A title joins the document name with a
// window-specific part, and gets a number once several windows of that kind exist. Opening
// confirms any version warning first, then tries the saved placements, and makes a single new
// window only if the document still has none. Title buffers passed between these functions must
// hold kTitleSize characters.
constexpr int32_t kTitleSize = 256;

void kind_name(int16_t kind, char* out)
{
    // Set first so that a missing hook yields an empty name; the last byte is set afterwards to
    // end the text whatever the hook wrote.
    out[0] = 0;
    if (dn_hooks.window_kind_name_get) dn_hooks.window_kind_name_get(kind, out);
    out[kTitleSize - 1] = 0;
}

// "%s:%s", or the recording format with the same two texts.
void two_part_title(int32_t window, const char* name, const char* second, char* title)
{
    char format[kTitleSize];
    // The recording format is used only if it can be fetched for two strings; otherwise even a
    // recording window gets the plain title.
    if (dn_hooks.window_recording_get && dn_hooks.window_recording_get(window) &&
        st_format_string_get_f(format, RSC_TEXT_DANCE_WINDOW_TITLE_RECORDING, "string,string")) {
        std::snprintf(title, kTitleSize, format, name, second);
        return;
    }
    std::snprintf(title, kTitleSize, "%s:%s", name, second);
}

int32_t document_window_count(int32_t document)
{
    // There is room for one entry only, which is enough because the caller just asks whether the
    // count is above 0.
    if (!dc_hooks.document_windows_get) return 0;
    int32_t indexes[1];
    int16_t kinds[1];
    return dc_hooks.document_windows_get(document, indexes, kinds, 1);
}

} // namespace

void dn_dance_window_title_get(int32_t document, int32_t window, int16_t window_kind, const char* document_name,
                               char* title)
{
    const char* name = document_name ? document_name : "";
    char kind[kTitleSize];
    kind_name(window_kind, kind);
    switch (window_kind) {
    case DND_WINDOW_FIGURE_EDITOR: {
        char dancer_name[kTitleSize] = "";
        DT_DATA_HEADER_TYPE_STRUCT** selection =
            dn_hooks.window_selection_get ? dn_hooks.window_selection_get(window) : nullptr;
        // No selection gives -1 and leaves the dancer name empty, so the title reads like
        // "Waltz::Editor" instead of "Waltz:Lead:Editor".
        const int32_t id = selection ? dn_dance_selection_dancer_id_get_f(selection, 0) : -1;
        if (id >= 0)
            if (DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_get_f(document, id))
                dr_dancer_name_get(dancer, dancer_name);
        std::snprintf(title, kTitleSize, "%s:%s:%s", name, dancer_name, kind);
        return;  // a figure editor never gets its number
    }
    case DND_WINDOW_STAGE:
    case DND_WINDOW_TIME_LINE:
    case 6: two_part_title(window, name, kind, title); break;
    case DND_WINDOW_CAMERA: {
        char renderer[kTitleSize] = "";
        // The renderer's name takes the place of the kind name only if the hook succeeds and the
        // name is not empty.
        const bool named = dn_hooks.window_renderer_name_get && dn_hooks.window_renderer_name_get(window, renderer) &&
                           renderer[0];
        renderer[kTitleSize - 1] = 0;
        two_part_title(window, name, named ? renderer : kind, title);
        break;
    }
    // Other kinds, the stance palette among them, show the document name alone.
    default: std::snprintf(title, kTitleSize, "%s", name); break;
    }
    const int16_t highest =
        dn_hooks.window_number_highest_get ? dn_hooks.window_number_highest_get(document, window_kind) : 0;
    // A lone window stays unnumbered. With a highest number of 2, the second stage reads like
    // "Waltz:Stage:2".
    if (highest >= 2) {
        const int16_t number = dn_hooks.window_number_get ? dn_hooks.window_number_get(window) : 0;
        // A second buffer is needed because snprintf must not read from the text it is writing.
        char numbered[kTitleSize];
        std::snprintf(numbered, kTitleSize, "%s:%hd", title, number);
        // Copies the full 256 bytes however short the text is, so the caller's buffer must really
        // be that large.
        std::memcpy(title, numbered, kTitleSize);
    }
}

uint8_t dn_dance_function_windows_open_f(int32_t document)
{
    char** data = dc_document_data_hndl_get_f(document);
    if (!data) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** root = dt_data_hndl(data);
    char warning[kTitleSize * 2] = "";
    if (dtvr_data_version_warning_get_f(root, warning)) {
        bool go_on = true;
        // Without a confirm hook the warning is only logged and opening goes on.
        if (dn_hooks.version_warning_confirm) go_on = dn_hooks.version_warning_confirm(warning);
        else em_log_printf("%s", warning);
        if (!go_on) {
            em_error_report(EM_ERROR_USER_CANCELLED, EM_CLASS_ERROR_MGR);
            return 0;
        }
    }
    DT_DATA_HEADER_TYPE_STRUCT** saved = dt_data_element_hndl_find_f(root, DT_DATA_KIND_WINDOW_SAVE_ARRAY, DND_WINDOW_SAVE_ID);
    if (!saved) saved = dt_data_element_hndl_find_f(root, DT_DATA_KIND_WINDOW_SAVE_ARRAY, 0);
    if (saved && dn_hooks.document_windows_open) {
        // The walk stops at the first window after which an error is pending, so it starts
        // from an empty stack: a failure reported before this dance opened (another file
        // of the same request) costs it none of its windows and stays for its own report.
        // What the walk itself reports is dropped.
        em_error_stack_aside earlier;
        dn_hooks.document_windows_open(saved, document);
    }
    // Counted after the walk, so saved placements that opened nothing still lead to a new window.
    if (document_window_count(document) > 0) return 1;
    const int16_t front = dn_hooks.front_document_window_kind_get ? dn_hooks.front_document_window_kind_get() : -1;
    // The new window follows the front one: a time line gives another time line, and anything
    // else, including no front window, gives a stage.
    const int16_t kind = front == DND_WINDOW_TIME_LINE ? DND_WINDOW_TIME_LINE : DND_WINDOW_STAGE;
    gm_2d_rect_type rect = {30, 80, 300, 500};
    char name[kTitleSize] = "";
    dc_document_name_get(document, name);
    const int32_t window = dn_hooks.window_create ? dn_hooks.window_create(kind, document, &rect, name) : -1;
    // A missing create hook counts as -1 and so as failure.
    return window >= 0 ? 1 : 0;
}
