// Shared set-up of the walk tests that walk a dancer of the reference figure the build
// generates: the figure and document kinds, the figures folder, a clean gait model.
#pragma once

#include <cstdlib>
#include <string>

#include "dnd_dance_document.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "gtc_gaitor.h"
#include "sdc_skeleton_document.h"

// Makes the reference figure reachable, with the user's folders under `root`.
inline void walk_reference_figure_use(const std::string& root)
{
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    sdc_skeleton_document_kind_install();
    dnd_dance_document_kind_install();
    setenv("TERVALY_FIGURES_DIR", TV_TEST_FIGURES_DIR, 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    gtm_test_reset();
    gtm::gtm_phases_reset();
}

inline void walk_reference_figure_done()
{
    gtm_test_reset();
    gtm::gtm_phases_reset();
    unsetenv("TERVALY_FIGURES_DIR");
    unsetenv("XDG_DATA_HOME");
}
