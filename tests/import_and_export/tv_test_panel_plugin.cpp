// A bare test plug-in with an option panel: it answers the loader's selectors and logs
// every panel message it gets (1 built, 4 item hit with the item's number, 2 going
// away) to the file named by TV_TEST_PANEL_LOG, so that a test sees them across loads.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void log_line(const char* text)
{
    const char* path = std::getenv("TV_TEST_PANEL_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", text);
        std::fclose(f);
    }
}

// Whether the file identifier the host handed over is all zero bytes.
bool all_zero(const void* file)
{
    if (!file) return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(file);
    for (int i = 0; i < 264; ++i)
        if (bytes[i]) return false;
    return true;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t main_long(int32_t selector, intptr_t, intptr_t w2,
                                                                    intptr_t, intptr_t w4, intptr_t w5, intptr_t,
                                                                    intptr_t, intptr_t)
{
    char line[64];
    switch (selector) {
    case 1:
        std::snprintf(line, sizeof line, "1%s", all_zero(reinterpret_cast<const void*>(w5)) ? " no file" : "");
        log_line(w2 ? line : "1 without panel");
        return 0;
    case 2:
        log_line("2");
        return 0;
    case 4:
        std::snprintf(line, sizeof line, "4 %d", w4 ? int(*reinterpret_cast<const int16_t*>(w4)) : -1);
        log_line(line);
        return 0;
    default:
        return 0;
    }
}
