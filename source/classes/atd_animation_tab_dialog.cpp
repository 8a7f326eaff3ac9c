#include "atd_animation_tab_dialog.h"

#include "pl_window.h"
#include "pl_window_cycle.h"
#include "swh_switcher_hooks.h"
#include "vw_view_window.h"
#include "wdm_window_menu.h"

int32_t next_to_front = -1;

namespace {

constexpr int32_t kTab = 9;
constexpr int32_t kShift = 0x200;
constexpr int32_t kOption = 0x800;
constexpr int32_t kControl = 0x1000;
constexpr int16_t kLayerModal = 1;
constexpr int16_t kLayerDocument = 32000;

// The document window behind `after` (-2: the front-most), visible or not; -1 when none.
int32_t document_window_after(int32_t after)
{
    return vw_view_window_find_layer_f(-1, -1, after, 1, kLayerDocument);
}

}  // namespace

void adt_window_tab()
{
    const int32_t front = document_window_after(-2);
    if (front == -1) return;
    if (next_to_front == -1) next_to_front = document_window_after(front);
    if (next_to_front == -1) return;
    const int32_t behind = document_window_after(next_to_front);
    vw_view_window_select(next_to_front);
    vw_view_window_send_behind(front, behind);
    next_to_front = behind;
    // Until Control is released the held Ctrl is the cycle's key.
    pl::window_cycle_set(true);
}

void adt_window_tab_reset_check()
{
    if (!pl::window_cycle_get() && next_to_front == -1) return;
    if (pl::key_modifiers() & pl::mod_control) return;
    next_to_front = -1;
    pl::window_cycle_set(false);
}

uint8_t atd_animation_tab_dialog_handle_f(int32_t character, int32_t modifiers)
{
    if (character != kTab) return 0;
    if (vw_view_window_find_layer_f(-1, -1, -2, 1, kLayerModal) != -1) return 0;
    if (modifiers & (kOption | kShift)) {
        // The next document in front-to-back order comes forward with its windows.
        const int32_t front = vw_view_window_find_first_document_window_only_f(-1, -1, -2, 1, kLayerDocument, 0);
        if (front == -1) return 1;
        const int32_t front_document = vw_view_window_document_id_get_f(front);
        int32_t next = front;
        do {
            next = vw_view_window_find_first_document_window_only_f(-1, -1, next, 1, kLayerDocument, 0);
        } while (next != -1 && front_document != -1 && vw_view_window_document_id_get_f(next) == front_document);
        if (next == -1) return 1;
        const int32_t document = vw_view_window_document_id_get_f(next);
        if (document != -1) wdm_document_select(document);
        else vw_view_window_select(next);
        return 1;
    }
    if (modifiers & kControl) {
        adt_window_tab();
        return 1;
    }
    return 0;
}

void atd_animation_tab_dialog_install()
{
    swh_hooks.key_handle = atd_animation_tab_dialog_handle_f;
    swh_hooks.reset_check = adt_window_tab_reset_check;
}
