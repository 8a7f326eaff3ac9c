// The main of every test executable: headless Qt, the user's folders in a private
// temporary folder, and a clean program state before each test.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "lsan_suppressions.h"
#include "qt_vector_level.h"
#include "tv_test_support.h"

namespace {

class ProgramStateReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { tv_test_reset_program_state(); }
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string home = tv_test_temp_dir();
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    std::string runtime = home + "/runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("TERVALY_RESOURCE_DIR", TV_TEST_RESOURCE_DIR, 1);
    // No shader cache for Mesa, before any OpenGL is made: the cache folder above is new
    // for every test program, so the cache never answers and its writer thread only
    // writes. It can still be at work in the exit handlers when the leak checker stops
    // the process's threads to scan them, the likeliest cause of the rare crash of the
    // checker's tracer at exit. Tests only: the program keeps the user's cache.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);

    // CI runs the exactness tests again with the vector steps capped, so that every level
    // below the processor's is checked against the plain steps.
    const char* cap = getenv("TV_VECTOR_LEVEL_CAP");
    if (cap && *cap) {
        const int level = qt_vector_level_parse(cap);
        if (level < 0) {
            fprintf(stderr, "TV_VECTOR_LEVEL_CAP must be plain, avx2 or avx512, not '%s'\n", cap);
            return 2;
        }
        qt_vector_level_cap(level);
    }

    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ProgramStateReset);
    return RUN_ALL_TESTS();
}

// Under AddressSanitizer an allocation that fails returns null, as the program expects
// of the system allocator, instead of ending the run.
//
// The leak checker does not follow the results of __tls_get_addr: the sanitizer runtime
// of this compiler guesses each dynamic TLS block's bounds from the address it returns,
// and for one of the modules Mesa loads it guessed a range starting near address zero,
// which crashed the checker's tracer at exit ("Tracer caught signal 11: addr=0xbf8").
// Nothing is lost by it: glibc allocates dynamic TLS blocks with malloc and keeps them
// in each thread's DTV, which the checker reaches from the static TLS it scans anyway.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:intercept_tls_get_addr=0";
}

// The suppressions of third-party libraries' process-long state, in the main every test
// program links, so that no program that loads them goes without.
extern "C" const char* __lsan_default_suppressions()
{
    return tv_lsan_third_party_suppressions();
}
