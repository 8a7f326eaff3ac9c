#include "sr_scrap.h"

#include <cstring>
#include <string>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "pl_text_edit.h"

namespace {
// The clipboard could not be written.
constexpr int32_t kSrScrapPutFailed = -102;
}

bool sr_scrap_available_f(int32_t flavor)
{
    return pl::clipboard_has(uint32_t(flavor));
}

void sr_scrap_zero()
{
    pl::clipboard_clear();
}

void sr_scrap_put_e(char** handle, int32_t flavor)
{
    if (!handle) return;
    const int32_t size = mm_handle_size_get_f(handle);
    if (!pl::clipboard_put(uint32_t(flavor), *handle, size_t(size > 0 ? size : 0)))
        em_error_report(kSrScrapPutFailed, 0);
}

char** sr_scrap_get_f(int32_t flavor)
{
    std::string bytes;
    if (!pl::clipboard_get(uint32_t(flavor), &bytes)) return nullptr;
    char** handle = mm_handle_create_f(int32_t(bytes.size()));
    if (!handle) return nullptr;
    if (!bytes.empty()) std::memcpy(*handle, bytes.data(), bytes.size());
    return handle;
}
