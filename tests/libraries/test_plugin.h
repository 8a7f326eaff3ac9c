// What the test plug-in saw of its host, read by the tests through the plug-in's own
// exported function while it is loaded.
#pragma once

#include <cstdint>

constexpr int kTestPluginCallsMax = 16;

struct test_plugin_call {
    int32_t selector;
    intptr_t words[8];
};

struct test_plugin_state {
    int call_count;
    test_plugin_call calls[kTestPluginCallsMax];
    // Found through the host's lookup when 'CBIN' came.
    bool unknown_name_gave_fallback;
    bool resource_module_function_found;
    // Read at 'LIBR': through the host function, and straight from the record.
    int16_t module_from_host;
    int16_t module_in_record;
};

// Exported by the plug-in as "tv_test_plugin_state".
typedef const test_plugin_state* (*test_plugin_state_function)();

// An image recorder's selectors, which the plug-in answers 0; at the first it stores
// its state's address through word 3 as its recorder reference.
constexpr int32_t kTestRecorderOpen = int32_t(uint32_t('I') << 24 | uint32_t('R') << 16 | uint32_t('C') << 8 | 'I');
constexpr int32_t kTestRecorderFrame = int32_t(uint32_t('I') << 24 | uint32_t('R') << 16 | uint32_t('C') << 8 | 'R');
constexpr int32_t kTestRecorderClose = int32_t(uint32_t('I') << 24 | uint32_t('R') << 16 | uint32_t('C') << 8 | 'C');

// The host function a test offers under this name; the plug-in reports each selector
// to it once it is bound, so that a test sees 'LIBD' after the code is gone.
constexpr const char* kTestNoteFunctionName = "tv_test_selector_note";
typedef void (*test_note_function)(int32_t selector, intptr_t w1, intptr_t w2);
