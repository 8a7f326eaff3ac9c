/*
 * Writes a failed check to stderr first and then to the error log, and aborts, so control never
 * returns to the caller.
 */
#include "tv_assert.h"

#include <cstdio>
#include <cstdlib>

#include "em_error_mgr.h"

void tv_assert_fail(const char* condition, const char* file, int line, const char* message)
{
    std::fprintf(stderr, "tervaly: internal check failed: %s (%s) at %s:%d\n", message, condition,
                 file, line);
    em_log_printf("Internal check failed: %s (%s) at %s:%d", message, condition, file, line);
    std::abort();
}
