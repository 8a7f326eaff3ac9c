// The project's assertion: for states that would corrupt memory if the code went on
// (a dead or foreign handle given to an accessor). It stays on in every build, logs
// the failure and aborts. Failures that the design defines go on the error stack instead.
#pragma once

[[noreturn]] void tv_assert_fail(const char* condition, const char* file, int line, const char* message);

#define TV_ASSERT(condition, message)                                      \
    do {                                                                   \
        if (!(condition)) tv_assert_fail(#condition, __FILE__, __LINE__, (message)); \
    } while (0)
