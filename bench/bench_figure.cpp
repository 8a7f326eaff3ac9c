/*
 * Runs the start-up steps once, inside a static initialiser, and gives later callers the stored
 * answer, so a failed start is not tried again. Fetching the figure comes last, after the set-up
 * calls.
 */
#include "bench_figure.h"

#include <stdlib.h>

#include "dc_documents.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "fr_fraction.h"
#include "hms_human_skeleton.h"
#include "mm_memory_mgr.h"
#include "rm_resources.h"
#include "sdc_skeleton_document.h"
#include "sk_skeleton.h"
#include "um_matrix.h"

bool bench_reference_figure_ready()
{
    static bool ready = [] {
        // The final 0 leaves a variable that is already set untouched.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("TERVALY_RESOURCE_DIR", TV_BENCH_RESOURCE_DIR, 0);
        setenv("TERVALY_FIGURES_DIR", TV_BENCH_FIGURES_DIR, 0);
        mm_memory_mgr_initialize();
        if (rm_program_resource_files_open_e()) return false;
        fr_fraction_math_init_e();
        um_initialize();
        dc_initialize();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        sk_skeleton_types_register();
        sdc_skeleton_document_kind_install();
        return hms_human_skeleton_get_f() != nullptr;
    }();
    return ready;
}
