// Palettes over the stage's test state: the stage, the dance commands, the figure
// editor, the menus and the palette kind installed, pop-up menus answered by script.
#pragma once

#include "ct_command_tables.h"
#include "dnc_dance_commands.h"
#include "few_figure_editor_window.h"
#include "mn_menus.h"
#include "palette_fixture.h"
#include "pl_presenters.h"
#include "stage_fixture.h"

class PaletteStageTest : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        if (HasFatalFailure()) return;
        mni_menus_initialize();
        preferences_create();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        dnd_dance_document_kind_install();
        dnc_dance_commands_install();
        few_figure_editor_install();
        sn_stance_palette_install();
        pl::presenters_use_script();
    }
    void TearDown() override
    {
        palette_test_state_dispose();
        ct_command_tables_reset();
        StageTest::TearDown();
    }

    static std::string error_text() { return palette_test_error_text(); }
};
