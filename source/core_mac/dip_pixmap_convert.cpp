// Conversions between device-independent pixmaps and the drawing layer's pixel maps.
#include "dip_device_independent_pxmp.h"

#include "mm_memory_mgr.h"

namespace {

// Translates in both directions between the record and a pixel map, passing the pixel pointer
// along and leaving the pixels where they are. Going to a record, the format code is derived from
// the map's pixel type, component size and depth. Going to a map, the code starts from a copy of
// the current port's map and overwrites geometry, depth and format fields, so a current port must
// exist.
char format_of(const pl::PixMap& map)
{
    if (map.pixel_type == pl::pixel_type_direct) {
        if (map.component_size == 8) {
            if (map.pixel_size == 24) return DIP_FORMAT_24;
            if (map.pixel_size == 32) return DIP_FORMAT_32_ARGB;
            return DIP_FORMAT_32_RGB;
        }
        if (map.component_size == 5) return DIP_FORMAT_16_555;
        return DIP_FORMAT_32_RGB;
    }
    switch (map.pixel_size) {
    case 8: return DIP_FORMAT_INDEXED_8;
    case 4: return DIP_FORMAT_INDEXED_4;
    case 2: return DIP_FORMAT_INDEXED_2;
    case 1: return DIP_FORMAT_INDEXED_1;
    default: return DIP_FORMAT_32_RGB;
    }
}

// Sets together the four fields that describe a direct colour layout, so that none keeps the value
// copied from the port's map. The depth is not among them: the caller takes it from the record.
void direct(pl::PixMap& map, int16_t component_size, int16_t count, uint32_t pixel_format)
{
    map.pixel_type = pl::pixel_type_direct;
    map.component_size = component_size;
    map.component_count = count;
    map.pixel_format = pixel_format;
}

} // namespace

DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* dip_mac_pixmap_hndl_to_dip_f(pl::PixMap** pixel_map)
{
    if (!pixel_map || !*pixel_map) return nullptr;
    const pl::PixMap& map = **pixel_map;
    return dip_device_independent_pixmap_create_f(map.bounds.right - map.bounds.left, map.bounds.bottom - map.bounds.top,
                                                  int32_t(uint16_t(map.row_bytes) & 0x7FFF), map.pixel_size,
                                                  format_of(map), 0, 0, map.base_address);
}

pl::PixMap** dip_dip_to_mac_pixmap_hndl_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* record)
{
    if (!record) return nullptr;
    char** handle = mm_handle_create_clear_f(int32_t(sizeof(pl::PixMap)));
    if (!handle) return nullptr;
    auto** result = reinterpret_cast<pl::PixMap**>(handle);
    // The remaining fields come from the current port's pixel map.
    pl::PixMap map = pl::port_pixmap(pl::current_port());
    map.base_address = static_cast<uint8_t*>(record->pixels);
    // Fifteen bits are left for the length beside the flag, so a row must stay below 32768 bytes.
    map.row_bytes = int16_t(uint16_t(record->row_bytes & 0x7FFF) | uint16_t(pl::row_bytes_flag));
    // The bottom edge comes before the right one here, hence height before width; the origin is 0,
    // 0 whatever bounds the port's map had.
    map.bounds = pl::Rect{0, 0, int16_t(record->height), int16_t(record->width)};
    map.pixel_size = int16_t(record->pixel_size);
    switch (record->format) {
    case DIP_FORMAT_32_RGB: direct(map, 8, 3, pl::pixel_format_bgra); break;
    case DIP_FORMAT_32_ARGB: direct(map, 8, 4, pl::pixel_format_bgra); break;
    case DIP_FORMAT_16_555: direct(map, 5, 3, pl::pixel_format_16be555); break;
    case DIP_FORMAT_16_565:
    case DIP_FORMAT_16_565_B: direct(map, 5, 3, pl::pixel_format_l565); break;
    case DIP_FORMAT_24: direct(map, 8, 3, pl::pixel_format_24bg); break;
    case DIP_FORMAT_INDEXED_1:
    case DIP_FORMAT_INDEXED_2:
    case DIP_FORMAT_INDEXED_4:
    case DIP_FORMAT_INDEXED_8:
        // Indexed maps name their depth as their format, as the old indexed formats do.
        map.pixel_type = pl::pixel_type_indexed;
        map.component_size = int16_t(record->pixel_size);
        map.component_count = 1;
        map.pixel_format = uint32_t(record->pixel_size);
        break;
    // An unknown code is not refused: pixel type and component fields stay those of the current
    // port.
    default:
        map.pixel_format = 0;
        break;
    }
    **result = map;
    return result;
}
