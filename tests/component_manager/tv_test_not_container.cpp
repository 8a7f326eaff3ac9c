// A shared object that is no component container: it exports nothing the host asks for.
extern "C" __attribute__((visibility("default"))) int tv_test_not_container_value()
{
    return 7;
}
