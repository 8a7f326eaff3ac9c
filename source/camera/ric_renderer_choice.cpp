// Renderer choice: lookups by name, by the document's choice and by default, the stored
// names and configurations, and the renderer commands.
#include "ric_renderer_choice.h"

#include <cstring>
#include <set>

#include "acw_animation_camera_window.h"
#include "amv_animation_view.h"
#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "kca_component_manager.h"
#include "mn_menus.h"
#include "rgl_renderer_factory.h"
#include "rst_render_settings.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "wt_wait.h"


namespace {

// Finds a renderer for a document and keeps the choice by name, in the document's settings and in
// the preferences document. Lookups ask the component manager for an agent, take the renderer
// interface from it and let the agent go; when there is no matching component they fall back to
// the built-in renderer. Both sorts go back through one release function, which tells them apart
// by the set of built-in renderers. The menu commands build the Renderers submenu once, mark the
// current choice in it, and turn a picked item's text back into a stored name. The remembered
// default, the submenu id and the first-time flag are shared by the whole file.
int32_t s_default_index = -1;
int16_t s_renderer_submenu_id = 0;
// Stays true until the submenu has been filled and attached, so an attempt that ended early is
// made again.
bool s_first_time = true;
// Built-in renderers handed out and not yet released: they have no agent, so releasing
// one frees it here rather than leaving it (and its drawing context) behind.
std::set<llri_low_level_renderer_intf*>& built_in_renderers()
{
    static std::set<llri_low_level_renderer_intf*> renderers;
    return renderers;
}

kca_component_manager_class* manager() { return kca_component_manager_get_f(); }

void copy_name(char* dst, const char* src)
{
    std::strncpy(dst, src, RIC_NAME_SIZE - 1);
    // strncpy writes no terminator when the source fills the space: a name of 300 characters is
    // cut to 255 and ended here. The destination must hold RIC_NAME_SIZE bytes.
    dst[RIC_NAME_SIZE - 1] = 0;
}

int32_t preferences_document() { return dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_PREFERENCES); }

// The document's 'RSTn' name record; -1 stands for the preferences document.
RST_RENDER_SETTINGS_NAME_TYPE* name_record(int32_t document)
{
    // With no preferences document the number stays negative and the next test answers null. The
    // settings and the name record are added when absent, so even a plain lookup can add records
    // to the document.
    if (document == RIC_PREFERENCES_DOCUMENT) document = preferences_document();
    if (document < 0) return nullptr;
    rst_render_settings_hndl_type dir = rst_render_settings_dir_get_or_add_f(document, RST_SETTINGS_ID_VIEWS);
    DT_DATA_HEADER_TYPE_STRUCT** record = rst_render_name_get_or_add_f(dir);
    return record ? reinterpret_cast<RST_RENDER_SETTINGS_NAME_TYPE*>(*record) : nullptr;
}

// The agent's name, empty when it has none.
void agent_name(kca_component_agent_class* agent, char* out)
{
    // Emptied first, so a null agent or one that writes nothing leaves an empty string; the last
    // byte is set afterwards to bound whatever was written.
    out[0] = 0;
    if (agent) agent->name_get_f(out);
    out[RIC_NAME_SIZE - 1] = 0;
}

bool is_dance_document(int32_t document) { return document >= 0 && dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_DANCE; }

// The -1 for no window is the same value as RIC_PREFERENCES_DOCUMENT, so a caller that needs a
// real document must test for a negative number before using it.
int32_t window_document(vwc_view_window_class* window) { return window ? window->document_id_get_f() : -1; }

} // namespace

llri_low_level_renderer_intf* ric_renderer_built_in_f(const char*)
{
    llri_low_level_renderer_intf* renderer = rgl_renderer_opengl_create_f();
    // Being in the set is what marks a renderer as built-in when it is released; one left out
    // would be sent to the component manager instead.
    if (renderer) built_in_renderers().insert(renderer);
    return renderer;
}

int32_t ric_release_chosen_renderer(llri_low_level_renderer_intf* renderer)
{
    if (!renderer) return 0;
    auto& built_in = built_in_renderers();
    // erase answers 1 only for a member, so the test and the removal are one step and the pointer
    // is out of the set before the object goes.
    if (built_in.erase(renderer)) {
        // Its count is 0: one hold taken and dropped frees it.
        renderer->reference_add_f();
        renderer->reference_release_f();
        return 0;
    }
    kca_component_manager_class* m = manager();
    return m ? m->component_release_f(static_cast<kca_component_intf*>(renderer)) : 0;
}

// On success the caller owns one reference to the interface, apart from its hold on the agent; the
// agent stays the caller's to release. Both failures are reported, but a null agent is answered
// silently.
llri_low_level_renderer_intf* ric_renderer_interface_get_f(kca_component_agent_class* agent)
{
    if (!agent) return nullptr;
    kca_base_intf* found = nullptr;
    if (agent->interface_ptr_get_f(INTF_ID_RENDERER, &found) && found) {
        auto* renderer = static_cast<llri_low_level_renderer_intf*>(found);
        if (renderer->is_error_f()) {
            char text[RIC_NAME_SIZE] = {0};
            // The text has to be read before the interface is released, since the renderer may not
            // outlive that.
            renderer->error_string_get_f(text);
            text[RIC_NAME_SIZE - 1] = 0;
            em_error_report_with_string("%s", text);
            agent->interface_ptr_release_f(&found);
            return nullptr;
        }
        return renderer;
    }
    char name[RIC_NAME_SIZE];
    agent_name(agent, name);
    em_error_report_with_string("Error retrieving renderer component %s", name);
    return nullptr;
}

// The built-in renderer stands in when there is no manager, no name or no component so named. A
// component that is found but in error gives null, not the built-in one.
llri_low_level_renderer_intf* ric_get_renderer_by_name_f(const char* name)
{
    kca_component_manager_class* m = manager();
    kca_component_agent_class* agent = m && name ? m->get_by_type_and_name_f(INTF_ID_RENDERER, name) : nullptr;
    if (!agent) return ric_renderer_built_in_f(name);
    llri_low_level_renderer_intf* renderer = ric_renderer_interface_get_f(agent);
    // The interface keeps its own reference, so the agent can go here whether or not a renderer
    // was had.
    m->component_release_f(agent);
    return renderer;
}

// Follows the stored name, with the same fallbacks as the lookup by name. For a real document the
// agent's own name is written back, which also renews the preferences choice.
llri_low_level_renderer_intf* ric_get_chosen_renderer_f(int32_t document)
{
    kca_component_manager_class* m = manager();
    char name[RIC_NAME_SIZE] = {0};
    if (!m || !ric_current_renderer_name_get_f(document, name)) return ric_renderer_built_in_f(name);
    kca_component_agent_class* agent = m->get_by_type_and_name_f(INTF_ID_RENDERER, name);
    if (!agent) return ric_renderer_built_in_f(name);
    llri_low_level_renderer_intf* renderer = ric_renderer_interface_get_f(agent);
    char own[RIC_NAME_SIZE];
    agent_name(agent, own);
    ric_current_renderer_name_set_f(document, own);
    m->component_release_f(agent);
    return renderer;
}

namespace {

// The renderer of component `i` when it works (and, with `only_default`, says it is the
// default); the document's choice is named after it. Null, with nothing held, otherwise.
llri_low_level_renderer_intf* component_renderer_take(kca_component_manager_class* m, int32_t i, bool only_default,
                                                      int32_t document, char* name)
{
    kca_component_agent_class* agent = m->get_by_type_and_index_f(INTF_ID_RENDERER, i);
    if (!agent) return nullptr;
    kca_base_intf* found = nullptr;
    // Each way out of this function lets the agent go; the interface is kept only on the path that
    // returns it.
    if (agent->is_valid_f() && agent->interface_ptr_get_f(INTF_ID_RENDERER, &found) && found) {
        auto* renderer = static_cast<llri_low_level_renderer_intf*>(found);
        int16_t value = 0;
        // With only_default the renderer must both know the parameter and set it to 1; one that
        // does not handle the id is passed over.
        if (!renderer->is_error_f() &&
            (!only_default || (renderer->parameter_get_f(LLRI_PARAMETER_DEFAULT, &value) && value == 1))) {
            // The name is copied while the agent is still held, then stored before the agent is
            // released.
            agent_name(agent, name);
            ric_current_renderer_name_set_f(document, name);
            m->component_release_f(agent);
            return renderer;
        }
        agent->interface_ptr_release_f(&found);
    }
    m->component_release_f(agent);
    return nullptr;
}

} // namespace

// Tries the remembered component, then a search, and stores the name of the component it settles
// on. When components are installed but none works the answer is null; the built-in renderer is
// used only when there is no manager or no component.
llri_low_level_renderer_intf* ric_default_renderer_get_f(int32_t document)
{
    kca_component_manager_class* m = manager();
    if (!m) {
        llri_low_level_renderer_intf* renderer = ric_renderer_built_in_f(nullptr);
        char name[RIC_NAME_SIZE] = {0};
        renderer->name_get(name);
        ric_current_renderer_name_set_f(document, name);
        return renderer;
    }
    char name[RIC_NAME_SIZE];
    // A remembered component that now fails does not end the search: the pass for a self-declared
    // default is skipped and the first working component is taken.
    if (s_default_index >= 0) {
        kca_component_agent_class* agent = m->get_by_type_and_index_f(INTF_ID_RENDERER, s_default_index);
        llri_low_level_renderer_intf* renderer = ric_renderer_interface_get_f(agent);
        agent_name(agent, name);
        if (agent) m->component_release_f(agent);
        if (renderer) {
            ric_current_renderer_name_set_f(document, name);
            return renderer;
        }
    }
    const int32_t count = int32_t(m->num_components_of_type_f(INTF_ID_RENDERER));
    if (count == 0) return ric_renderer_built_in_f(nullptr);
    // First the renderer that calls itself the default (remembered for next time), then
    // the first that works.
    if (s_default_index < 0) {
        for (int32_t i = 0; i < count; ++i) {
            if (llri_low_level_renderer_intf* renderer = component_renderer_take(m, i, true, document, name)) {
                // With three components of which index 1 calls itself the default, 1 is kept and
                // later calls go straight to it. If none does, the value stays -1 and the next
                // call searches again.
                s_default_index = i;
                return renderer;
            }
        }
    }
    for (int32_t i = 0; i < count; ++i)
        if (llri_low_level_renderer_intf* renderer = component_renderer_take(m, i, false, document, name))
            return renderer;
    return nullptr;
}

// The document's own name wins, and an empty one falls back to the preferences. On false dst is
// left as it was, so callers clear it beforehand.
bool ric_current_renderer_name_get_f(int32_t document, char* dst)
{
    if (document == RIC_PREFERENCES_DOCUMENT) {
        // Resolved here as well as in name_record, so that the comparison with the preferences
        // document below sees its real number and does not look up the same record twice.
        document = preferences_document();
        if (document < 0) return false;
    }
    RST_RENDER_SETTINGS_NAME_TYPE* record = name_record(document);
    if (!record) return false;
    if (record->name[0]) {
        copy_name(dst, record->name);
        return true;
    }
    const int32_t preferences = preferences_document();
    if (preferences < 0 || preferences == document) return false;
    RST_RENDER_SETTINGS_NAME_TYPE* fallback = name_record(preferences);
    if (!fallback || !fallback->name[0]) return false;
    copy_name(dst, fallback->name);
    return true;
}

// Writes the name twice, to the document and to the preferences, so the last choice made anywhere
// becomes the fallback. The -1 form is refused; a preferences record that cannot be had does not
// make the call fail.
bool ric_current_renderer_name_set_f(int32_t document, const char* name)
{
    if (document == RIC_PREFERENCES_DOCUMENT || !name) return false;
    RST_RENDER_SETTINGS_NAME_TYPE* record = name_record(document);
    if (!record) return false;
    copy_name(record->name, name);
    const int32_t preferences = preferences_document();
    if (preferences >= 0 && preferences != document) {
        if (RST_RENDER_SETTINGS_NAME_TYPE* other = name_record(preferences)) copy_name(other->name, name);
    }
    return true;
}

// Stores the renderer's configuration bytes in the document under the renderer's id, so several
// renderers can each keep a record there.
bool ric_save_render_settings_f(int32_t document, llri_low_level_renderer_intf* renderer)
{
    if (!renderer) return false;
    rst_render_settings_hndl_type dir = rst_render_settings_dir_get_or_add_f(document, RST_SETTINGS_ID_VIEWS);
    if (!dir) return false;
    const int32_t size = renderer->get_configuration_data_size_f();
    // A renderer with nothing to configure counts as saved, and no record is made for it.
    if (size == 0) return true;
    const int32_t id = renderer->id_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_element_hndl_find_f(dir, RST_DATA_KIND_CONFIGURATION, id);
    if (!record) {
        record = dt_data_element_add_without_template_f(dir, -1, RST_DATA_KIND_CONFIGURATION,
                                                        RIC_CONFIGURATION_HEADER_SIZE, 1, DT_ELEMENT_KIND_NULL);
        if (!record) return true;
    }
    dt_data_id_set(record, id);
    // Elements are one byte each, so the count is the byte size: 40 bytes of configuration make 40
    // elements behind the fixed header.
    dt_data_element_count_set_e(record, size);
    if (em_error_occurred_f()) return true;
    // Locked while the renderer writes through a raw pointer into the record; the pointer is not
    // used after the unlock.
    dt_data_lock(record);
    const bool ok = renderer->get_configuration_data_f(
        reinterpret_cast<uint8_t*>(dt_data_element_index_ptr_get_f(record, 0)), size);
    dt_data_unlock(record);
    return ok;
}

// ---- the windows the commands act on ----

namespace {

// The front visible window of the kind (-1: any kind), null for none.
vwc_view_window_class* front_window_get(int16_t kind)
{
    // Each index found is handed back as the place to go on from, until a negative one ends the
    // walk; hidden windows are stepped over.
    for (int32_t index = vw_view_window_find_f(-1, kind, -2, 1); index >= 0;
         index = vw_view_window_find_f(-1, kind, index, 1)) {
        if (vw_view_window_visable_get_f(index)) return vw_view_window_obj_get_f(index);
    }
    return nullptr;
}

// The view window of a window index, null for none.
vwc_view_window_class* window_get(int32_t window) { return window >= 0 ? vw_view_window_obj_get_f(window) : nullptr; }

// The animation view of a camera window, null for none or another kind of window.
amv_animation_view_class* window_view_get(vwc_view_window_class* window)
{
    // dynamic_cast gives null for a null window too, so callers may pass the result of a failed
    // window lookup.
    auto* camera = dynamic_cast<acw_animation_camera_window_class*>(window);
    return camera ? camera->animation_view_get_f() : nullptr;
}

}   // namespace

// ---- commands ----

bool ric_swap_renderers_f(vwc_view_window_class* window, const char* name)
{
    const int32_t document = window_document(window);
    amv_animation_view_class* view =
        window_view_get(window);
    // The negative test keeps a window without a document from being taken for the preferences
    // document.
    if (!window || document < 0 || !view || !name) return false;
    char current[RIC_NAME_SIZE] = {0};
    // Picking the current renderer again succeeds without stopping the animation or marking the
    // document changed. The name may come from the preferences when the document has none of its
    // own.
    if (ric_current_renderer_name_get_f(document, current) && std::strncmp(current, name, RIC_NAME_SIZE) == 0) {
        cm_commands_enable_handle();
        return true;
    }
    // The animation is stopped before the choice changes, so it is not running while the settings
    // are replaced.
    view->animate_stop();
    if (!ric_current_renderer_name_set_f(document, name)) return false;
    // Handed over after the name is stored, so the directory the view receives already holds the
    // new choice.
    view->render_settings_hndl_set(rst_render_settings_dir_get_or_add_f(document, RST_SETTINGS_ID_VIEWS));
    window->touch(nullptr);
    dc_document_window_titles_update_f(document);
    dc_document_changed_set(document);
    cm_commands_enable_handle();
    return true;
}

// Compares the current name with each component's and checks the item that matches; when no name
// is stored the marks are just cleared.
void ric_mark_chosen_renderer(int32_t document, int16_t menu)
{
    kca_component_manager_class* m = manager();
    if (!m) return;
    int32_t lookup = document;
    if (is_dance_document(document)) {
        vwc_view_window_class* camera =
            front_window_get(RIC_CAMERA_WINDOW_KIND);
        if (camera && camera->active_get_f()) {
            amv_animation_view_class* view =
                window_view_get(camera);
            if (!view || !view->renderer_get_f()) return;
            // A choice stored for a document is copied to the preferences too, so for an active
            // camera window the last choice made is the one marked.
            lookup = RIC_PREFERENCES_DOCUMENT;
        } else {
            vwc_view_window_class* front =
                front_window_get(-1);
            // With no visible window this is -1, which the name lookup reads as the preferences
            // document.
            lookup = window_document(front);
        }
    }
    char name[RIC_NAME_SIZE] = {0};
    if (!ric_current_renderer_name_get_f(lookup, name)) {
        mn_menu_items_unmark_f(menu);
        return;
    }
    const int32_t count = int32_t(m->num_components_of_type_f(INTF_ID_RENDERER));
    if (count == 0) return;
    // Cleared before the search, so at most one item ends up checked and none when the stored name
    // belongs to no installed component.
    mn_menu_items_unmark_f(menu);
    for (int32_t i = 0; i < count; ++i) {
        kca_component_agent_class* agent = m->get_by_type_and_index_f(INTF_ID_RENDERER, i);
        char own[RIC_NAME_SIZE];
        agent_name(agent, own);
        if (agent) m->component_release_f(agent);
        if (std::strncmp(own, name, RIC_NAME_SIZE) == 0) {
            // Menu items count from 1 and components from 0, so component 2 checks item 3.
            mn_item_check(menu, int16_t(i + 1), 1);
            return;
        }
    }
}

// Builds the submenu on the first call that gets through and afterwards only answers 1.
uint8_t ric_command_function_renderer_choose(int16_t, intptr_t, int32_t target, char mode)
{
    if (target == -1 || mode > 1) return 0;
    if (!s_first_time) return 1;
    // A submenu left from an attempt that stopped early is used again; those stops come before the
    // first item is added, so no item appears twice.
    if (!s_renderer_submenu_id) {
        s_renderer_submenu_id = mn_menu_create("Renderers");
        if (!s_renderer_submenu_id) {
            // Failing to make the menu is not passed on as an error, and the next call tries
            // again.
            em_error_reset();
            return 1;
        }
    }
    kca_component_manager_class* m = manager();
    if (!m) return 0;
    const int32_t count = int32_t(m->num_components_of_type_f(INTF_ID_RENDERER));
    if (count > 0) {
        for (int32_t i = 0; i < count; ++i) {
            kca_component_agent_class* agent = m->get_by_type_and_index_f(INTF_ID_RENDERER, i);
            if (!agent) continue;
            char name[RIC_NAME_SIZE] = {0};
            // The agent is released right after its name is copied, since only the text is needed
            // for the menu.
            const bool named = agent->name_get_f(name) && name[0];
            m->component_release_f(agent);
            if (named) mn_item_append(s_renderer_submenu_id, name);
        }
    } else {
        // Made only to learn its name, and released as soon as that is copied.
        llri_low_level_renderer_intf* built_in = ric_renderer_built_in_f(nullptr);
        if (!built_in) return 0;
        char name[RIC_NAME_SIZE] = {0};
        built_in->name_get(name);
        ric_release_chosen_renderer(built_in);
        mn_item_append(s_renderer_submenu_id, name);
    }
    mn_menu_insert(s_renderer_submenu_id, -1);
    cm_command_submenu_set(RIC_COMMAND_RENDERERS, s_renderer_submenu_id);
    // Items of the submenu go to their own handler, which gets the item number rather than a
    // command.
    cm_menu_command_function_set(s_renderer_submenu_id, ric_menu_command_renderer_choose_f);
    s_first_time = false;
    vwc_view_window_class* front = front_window_get(-1);
    const int32_t document = window_document(front);
    if (is_dance_document(document)) ric_mark_chosen_renderer(document, s_renderer_submenu_id);
    return 1;
}

// Works by the item's text, which must equal the component's name. Mode 0 answers whether the item
// is available and may renew the mark; mode 1 carries out the choice.
uint8_t ric_menu_command_renderer_choose_f(int16_t menu, int16_t item, char mode)
{
    if (mode > 1) return 0;
    char name[RIC_NAME_SIZE] = {0};
    mn_item_string_get(menu, item, name);
    vwc_view_window_class* camera =
        front_window_get(RIC_CAMERA_WINDOW_KIND);
    if (camera && camera->active_get_f()) {
        const int32_t document = window_document(camera);
        if (mode == 1) {
            if (!is_dance_document(document)) return 0;
            if (ric_swap_renderers_f(camera, name)) return ric_current_renderer_name_set_f(document, name) ? 1 : 0;
            return 1;
        }
        if (is_dance_document(document)) ric_mark_chosen_renderer(document, menu);
        return 1;
    }
    if (mode == 0) return 1;
    vwc_view_window_class* front = front_window_get(-1);
    const int32_t document = window_document(front);
    // Without an active camera window there is no view to switch, so the choice is stored first
    // and the window command run after it, where the new name can already be read.
    if (is_dance_document(document) && ric_current_renderer_name_set_f(document, name)) {
        // A new camera window on the choice; without the camera window's command
        // nothing is found to run.
        cm_command_execute(RIC_COMMAND_CAMERA_WINDOW);
        return 1;
    }
    return 0;
}

uint8_t ric_command_function_renderer_configure(int16_t, intptr_t, int32_t window, char mode)
{
    if (window == -1 || mode > 1) return 0;
    vwc_view_window_class* view_window = window_get(window);
    if (!view_window) return 0;
    amv_animation_view_class* view =
        window_view_get(view_window);
    llri_low_level_renderer_intf* renderer = view ? view->renderer_get_f() : nullptr;
    // Answers 0 in both modes when the window has no view, the view no renderer, or the renderer
    // no dialog of its own.
    if (!renderer || !renderer->has_modal_configure_f()) return 0;
    if (mode == 0) return 1;
    // The wait state is ended before the dialog opens, as the dialog waits for the user.
    wt_wait_off();
    const int32_t document = window_document(view_window);
    // The configuration is saved only when the dialog answers true; otherwise the stored bytes
    // stay as they were.
    if (document >= 0 && renderer->modal_configure_f(view_window))
        return ric_save_render_settings_f(document, renderer) ? 1 : 0;
    return 0;
}

void ric_commands_install()
{
    // The strings are the keys the command tables know these functions by, so they have to be kept
    // in step with the tables.
    ct_command_function_install_f("ric_command_function_renderer_choose", ric_command_function_renderer_choose);
    ct_command_function_install_f("ric_command_function_renderer_configure", ric_command_function_renderer_configure);
}

int16_t ric_renderer_submenu_id_get_f() { return s_renderer_submenu_id; }

void ric_test_reset()
{
    s_default_index = -1;
    // The menu is disposed of before its id is cleared; with the flag set again the next choose
    // command builds a new one. Built-in renderers still handed out are not touched.
    if (s_renderer_submenu_id) mn_menu_dispose(s_renderer_submenu_id);
    s_renderer_submenu_id = 0;
    s_first_time = true;
}
