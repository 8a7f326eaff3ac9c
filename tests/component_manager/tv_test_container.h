// What the test container holds, shared by the container and the tests.
#pragma once

#include <cstdint>

#include "tv_types.h"

// The components' ids follow one another from here, in index order.
constexpr int32_t TV_TEST_CONTAINER_FIRST_ID = 5100;
constexpr int32_t TV_TEST_CONTAINER_EXPORT_FORMAT = int32_t(fourcc("TCXO"));
constexpr int32_t TV_TEST_CONTAINER_EXPORT_KIND = 1;
constexpr int32_t TV_TEST_CONTAINER_IMPORT_FORMAT = int32_t(fourcc("TCXI"));
constexpr int32_t TV_TEST_CONTAINER_IMPORT_KIND = 3;
