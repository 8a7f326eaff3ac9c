// The device-independent pixmap record.
#include "dip_device_independent_pxmp.h"

#include "mm_memory_mgr.h"

// Builds, measures and frees a small descriptor taken from the memory manager, whose fields are
// stored exactly as given, without checks. A null answer from the create call means that the
// allocation failed, and the size and dispose calls both accept that null.
DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* dip_device_independent_pixmap_create_f(int32_t width, int32_t height,
                                                                            int32_t row_bytes, int32_t pixel_size,
                                                                            char format, char mark_1, char mark_2,
                                                                            void* pixels)
{
    auto* record = reinterpret_cast<DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE*>(
        mm_pointer_create_clear_f(int32_t(sizeof(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE))));
    if (!record) return nullptr;
    record->width = width;
    record->height = height;
    record->row_bytes = row_bytes;
    record->pixel_size = pixel_size;
    record->format = format;
    record->mark_1 = mark_1;
    record->mark_2 = mark_2;
    record->pixels = pixels;
    return record;
}

int32_t dip_device_independent_pixmap_size_get_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* record)
{
    if (!record || record->height <= 0 || record->row_bytes <= 0) return 0;
    // The product is taken in 64 bits because it can overflow 32: 65536 rows of 65536 bytes make
    // 4294967296, which is then cut to 2147483647.
    const int64_t size = int64_t(record->height) * int64_t(record->row_bytes);
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

void dip_device_independent_pixmap_dispose(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* record)
{
    if (record) mm_pointer_dispose(reinterpret_cast<char*>(record));
}
