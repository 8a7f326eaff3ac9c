// Records whose elements are a text: property names and version messages.
#include <climits>
#include <cstring>

#include "dt_data_internal.h"
#include "em_error_mgr.h"
#include "st_strings.h"

namespace {

// The bytes of the element array, or null for a record that is not valid.
const char* dt_element_bytes(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t* length)
{
    *length = 0;
    if (!dt_data_hndl_validate_f(record, nullptr)) return nullptr;
    *length = (*record)->size - (*record)->fixed_size;
    return dt_bytes(record) + (*record)->fixed_size;
}

} // namespace

int32_t dt_element_text_length(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    int32_t available;
    const char* text = dt_element_bytes(record, &available);
    if (!text) return 0;
    const void* end = std::memchr(text, 0, size_t(available));
    return end ? int32_t(static_cast<const char*>(end) - text) : available;
}

void dt_element_text_copy(DT_DATA_HEADER_TYPE_STRUCT** record, char* out, int32_t size)
{
    if (!out || size <= 0) return;
    int32_t available;
    const char* text = dt_element_bytes(record, &available);
    int32_t length = text ? dt_element_text_length(record) : 0;
    if (length > size - 1) length = st_utf8_prefix_length(text, size - 1);
    if (length > 0) std::memcpy(out, text, size_t(length));
    out[length] = 0;
}

bool dt_element_text_set(DT_DATA_HEADER_TYPE_STRUCT** record, const char* text)
{
    if (dt_live(record)->element_size != 1) {
        dt_parameter_error();
        return false;
    }
    if (em_error_occurred_f()) return false;
    size_t length = text ? std::strlen(text) : 0;
    if (length >= size_t(INT32_MAX)) {
        dt_parameter_error();
        return false;
    }
    // Resize first: the old text stays whole when there is no room for the new one.
    if (dt_data_element_count_set_e(record, int32_t(length) + 1)) return false;
    char* elements = dt_data_element_index_ptr_get_f(record, 0);
    if (length > 0) std::memcpy(elements, text, length);
    elements[length] = 0;
    return true;
}
