// Choosing renderers: with no renderer component the built-in one everywhere, names kept
// in the document and mirrored into the preferences, configurations stored once per
// renderer, and the Renderers submenu.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_test_dance.h"
#include "kca_component_manager.h"
#include "mn_menus.h"
#include "rgl_renderer_opengl.h"
#include "ric_renderer_choice.h"
#include "rst_render_settings.h"

using namespace dn_test;

namespace {

class RendererChoice : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        rst_render_settings_types_register();
        kca_component_manager_test_reset();
        ric_test_reset();
        em_error_reset();
    }
    void TearDown() override
    {
        ric_test_reset();
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        em_error_reset();
        DanceTest::TearDown();
    }
    // A preferences document with an empty record tree.
    int32_t preferences()
    {
        const int32_t id = dc_document_allocate_f(DC_DOCUMENT_KIND_PREFERENCES);
        EXPECT_GE(id, 0);
        DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(int32_t(fourcc("PREF")));
        dc_document_data_hndl_set(id, dt_data_mm_hndl(root));
        return id;
    }
    static std::string name_of(int32_t document)
    {
        char name[RIC_NAME_SIZE] = {0};
        if (!ric_current_renderer_name_get_f(document, name)) return "<none>";
        return name;
    }
};

} // namespace

TEST_F(RendererChoice, WithoutComponentsEveryLookupGivesTheBuiltInRenderer)
{
    const int32_t doc = new_dance();
    for (llri_low_level_renderer_intf* r :
         {ric_get_chosen_renderer_f(doc), ric_get_renderer_by_name_f("Some Renderer"), ric_default_renderer_get_f(doc)}) {
        ASSERT_NE(r, nullptr);
        EXPECT_NE(dynamic_cast<rgl_renderer_opengl_class*>(r), nullptr);
        char name[RIC_NAME_SIZE] = {0};
        r->current_renderer_name_get_f(name);
        EXPECT_STRNE(name, "");
        // Released, a built-in renderer is freed (the leak checker would see it otherwise).
        EXPECT_EQ(ric_release_chosen_renderer(r), 0);
    }
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(ric_release_chosen_renderer(nullptr), 0);
}

TEST_F(RendererChoice, ADocumentWithoutAChoiceReportsThePreferencesOne)
{
    const int32_t doc = new_dance();
    EXPECT_EQ(name_of(doc), "<none>") << "no preferences document open";
    EXPECT_EQ(name_of(RIC_PREFERENCES_DOCUMENT), "<none>");
    const int32_t prefs = preferences();
    EXPECT_EQ(name_of(RIC_PREFERENCES_DOCUMENT), "<none>") << "the preferences have no choice either";
    EXPECT_FALSE(ric_current_renderer_name_set_f(RIC_PREFERENCES_DOCUMENT, "X"));
    // Storing a dance's choice stores it in the preferences as well.
    ASSERT_TRUE(ric_current_renderer_name_set_f(doc, "Fast Renderer"));
    EXPECT_EQ(name_of(doc), "Fast Renderer");
    EXPECT_EQ(name_of(prefs), "Fast Renderer");
    EXPECT_EQ(name_of(RIC_PREFERENCES_DOCUMENT), "Fast Renderer");
    // A second dance without a choice of its own inherits it.
    const int32_t other = new_dance();
    EXPECT_EQ(name_of(other), "Fast Renderer");
    // The default renderer, when none is installed, stores nothing.
    llri_low_level_renderer_intf* r = ric_default_renderer_get_f(other);
    ric_release_chosen_renderer(r);
    auto* stored = reinterpret_cast<RST_RENDER_SETTINGS_NAME_TYPE*>(
        *rst_render_name_get_f(rst_render_settings_dir_get_or_add_f(other, RST_SETTINGS_ID_VIEWS)));
    EXPECT_STREQ(stored->name, "");
    // A long name is cut to fit, terminated.
    const std::string long_name(400, 'n');
    ASSERT_TRUE(ric_current_renderer_name_set_f(doc, long_name.c_str()));
    EXPECT_EQ(name_of(doc), std::string(RIC_NAME_SIZE - 1, 'n'));
}

TEST_F(RendererChoice, AConfigurationIsStoredOncePerRenderer)
{
    const int32_t doc = new_dance();
    llri_low_level_renderer_intf* r = ric_renderer_built_in_f(nullptr);
    const int32_t size = r->get_configuration_data_size_f();
    ASSERT_GT(size, 0);
    ASSERT_TRUE(ric_save_render_settings_f(doc, r));
    ASSERT_TRUE(ric_save_render_settings_f(doc, r));
    DT_DATA_DIRECTORY_TYPE_STRUCT** dir = rst_render_settings_dir_get_or_add_f(doc, RST_SETTINGS_ID_VIEWS);
    int configurations = 0;
    for (int32_t i = 0; i < (*dir)->element_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(dir, i);
        if (!child || (*child)->kind != RST_DATA_KIND_CONFIGURATION) continue;
        ++configurations;
        EXPECT_EQ((*child)->id, r->id_get_f());
        EXPECT_EQ((*child)->element_count, size);
    }
    EXPECT_EQ(configurations, 1);
    ric_release_chosen_renderer(r);
}

TEST_F(RendererChoice, TheRenderersSubmenuHoldsTheBuiltInRendererOnce)
{
    mn_test_reset();
    EXPECT_EQ(ric_command_function_renderer_choose(RIC_COMMAND_RENDERERS, 0, -1, 0), 0) << "no target";
    EXPECT_EQ(ric_command_function_renderer_choose(RIC_COMMAND_RENDERERS, 0, 0, 2), 0) << "no such mode";
    EXPECT_EQ(ric_command_function_renderer_choose(RIC_COMMAND_RENDERERS, 0, 0, 0), 1);
    const int16_t menu = ric_renderer_submenu_id_get_f();
    ASSERT_NE(menu, 0);
    EXPECT_EQ(mn_menu_item_count_get_f(menu), 1);
    char text[256] = {0};
    mn_item_string_get(menu, 1, text);
    llri_low_level_renderer_intf* r = ric_renderer_built_in_f(nullptr);
    char name[RIC_NAME_SIZE] = {0};
    r->name_get(name);
    ric_release_chosen_renderer(r);
    EXPECT_STREQ(text, name);
    // Later queries do not build it again.
    EXPECT_EQ(ric_command_function_renderer_choose(RIC_COMMAND_RENDERERS, 0, 0, 0), 1);
    EXPECT_EQ(mn_menu_item_count_get_f(menu), 1);
    // Without a camera window or a dance window in front, choosing does nothing.
    EXPECT_EQ(ric_menu_command_renderer_choose_f(menu, 1, 1), 0);
    EXPECT_EQ(ric_menu_command_renderer_choose_f(menu, 1, 0), 1);
    EXPECT_EQ(ric_menu_command_renderer_choose_f(menu, 1, 2), 0);
    // The configure command needs a window with a renderer that has a dialog.
    EXPECT_EQ(ric_command_function_renderer_configure(RIC_COMMAND_CONFIGURE, 0, -1, 0), 0);
    EXPECT_EQ(ric_command_function_renderer_configure(RIC_COMMAND_CONFIGURE, 0, 3, 0), 0);
}
