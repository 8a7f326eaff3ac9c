#include "tv_test_support.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "em_error_mgr.h"
#include "hk_hooks.h"
#include "mm_memory_mgr.h"
#include "pl_clock.h"
#include "pl_resources.h"

void tv_test_reset_program_state()
{
    hk_hooks_reset();
    pl::clock_use_fake(false);
    em_test_reset();
    mm_test_reset();
    pl::res_reset();
    int16_t error = 0;
    std::string message;
    std::string core = std::string(TV_TEST_RESOURCE_DIR) + "/src_string_resources_core.json";
    if (pl::res_file_open(core, &error, &message) < 0)
        throw std::runtime_error("test set-up: " + message);
    mm_memory_mgr_initialize();
    em_error_reset();
}

std::string tv_test_temp_dir()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/tervaly-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::string tv_test_source_dir()
{
    return TV_TEST_SOURCE_DIR;
}
