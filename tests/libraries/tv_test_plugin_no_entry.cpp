// A shared object in the plug-ins folder that exports no entry.
#define TEST_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

TEST_PLUGIN_EXPORT int tv_test_plugin_without_entry()
{
    return 1;
}
