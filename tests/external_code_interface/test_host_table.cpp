// The program's table of host functions: every name it offers is one of the published
// names, once, under the function of that very name; names whose functions are not built
// yet are left out, so plug-ins get the missing-name default for them.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "anm_animation_api.h"
#include "de_dance_edit.h"
#include "efo_export_file_options.h"
#include "em_error_mgr.h"
#include "fdc_filter_dialog.h"
#include "flt_filters.h"
#include "job_jobs.h"
#include "ief_image_file_write.h"
#include "kfd_key_frame_data.h"
#include "lib_host_functions.h"
#include "lib_library.h"
#include "mm_memory_mgr.h"
#include "pdm_dialog_items.h"
#include "stw_status_window.h"
#include "um_matrix.h"
#include "vr_version.h"

namespace {

std::set<std::string> published_names()
{
    std::set<std::string> names;
    std::ifstream in(TV_TEST_HOST_NAMES);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.insert(line);
    return names;
}

ect_function_type fn(auto function)
{
    return reinterpret_cast<ect_function_type>(function);
}

const ect_function_type kMissing = fn(&exf_export_function_null_default_f);

} // namespace

TEST(HostTable, OffersOnlyPublishedNamesEachOnceAndEndsWithTheSentinel)
{
    const std::set<std::string> published = published_names();
    ASSERT_EQ(published.size(), 1398u);   // the published list as kept in the test data
    std::set<std::string> seen;
    const ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* last = nullptr;
    for (const ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* e = ect_callback_function_table; e; e = e->next) {
        last = e;
        if (!e->next) break;
        EXPECT_TRUE(published.count(e->name)) << e->name;
        EXPECT_TRUE(seen.insert(e->name).second) << "offered twice: " << e->name;
        EXPECT_NE(e->function, nullptr) << e->name;
        EXPECT_EQ(e->reserved, 0) << e->name;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->name, "");
    EXPECT_EQ(last->function, nullptr);
    EXPECT_EQ(ect_last_entry_ptr, ect_callback_function_table);
    // Every built name a plug-in of this program needs first is there.
    for (const char* name : {"em_error_occurred_f", "mm_pointer_create_clear_f", "mm_pointer_dispose",
                             "flt_filter_format_register_external_e", "ffr_file_format_add_f",
                             "fmi_file_identifier_name_get_f", "fdt_filter_data_get_f", "lib_resource_module_get_f",
                             "st_string_get_from_resource_module_f"})
        EXPECT_TRUE(seen.count(name)) << name;
}

TEST(HostTable, EachNameLeadsToTheFunctionOfThatName)
{
    struct row {
        const char* name;
        ect_function_type expected;
    } rows[] = {
        {"em_error_occurred_f", fn(&em_error_occurred_f)},
        // Spelled as plug-ins ask for it.
        {"mm_handle_lock_permenent", fn(&mm_handle_lock_permenent)},
        {"mm_handle_lock_permanent", kMissing},
        // The C library's names lead to the program's own functions.
        {"bcopy", fn(&tv::bcopy)},
        {"bzero", fn(&tv::bzero)},
        {"rindex", fn(&tv::rindex)},
        {"um_xform", fn(static_cast<void (*)(UN_COORD3*, int32_t, UN_COORD3*)>(&um_xform))},
        {"fdt_filter_data_add_f", fn(&fdt_filter_data_add_f)},
        {"flt_filter_format_register_external_e", fn(&flt_filter_format_register_external_e)},
        {"kfd_key_frame_short_set_f", fn(&kfd_key_frame_short_set_f)},
        {"de_dance_edit_undo", fn(&de_dance_edit_undo)},
        {"stw_status_mode_set", fn(&stw_status_mode_set)},
        {"lib_system_function_ptr_get_f", fn(&lib_system_function_ptr_get_f)},
        {"anm_animation_create_f", fn(&anm_animation_create_f)},
        {"efo_export_file_options_file_get_f", fn(&efo_export_file_options_file_get_f)},
        // The option panels' item functions and the options dialog of one filter.
        {"pdm_item_hide", fn(&pdm_item_hide)},
        {"pdm_item_float_get_f", fn(&pdm_item_float_get_f)},
        {"pdm_item_string_append", fn(&pdm_item_string_append)},
        {"fdg_filter_dialog_do_f", fn(&fdg_filter_dialog_do_f)},
        // Pixmaps written through the image-export filters.
        {"ief_image_file_write_f", fn(&ief_image_file_write_f)},
        // Names whose functions later work builds: the missing-name default until then.
        {"cm_command_view_item_execute", kMissing},
        {"job_job_create_f", fn(&job_job_create_f)},
        // Not a published name.
        {"stw_stop_on_user_events", kMissing},
    };
    for (const row& r : rows)
        EXPECT_EQ(exf_export_function_ptr_get_f(ect_callback_function_table, r.name, nullptr), r.expected) << r.name;
}
