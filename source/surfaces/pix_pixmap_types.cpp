// The field tables of the pixmap records: five longs, and the image's long pixels
// (stored big-endian, so a word 0xAARRGGBB is the bytes A, R, G, B on disk).
#include <iterator>

#include "dtd_dictionary.h"
#include "jat_joint_attributes.h"
#include "pix_pixmap.h"

namespace {

constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

const dtd_field_entry_type PIX_PIXMAP_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, long_dtd_type, "long", "width", nullptr},
    {1, long_dtd_type, "long", "height", nullptr},
    {1, long_dtd_type, "long", "row_bytes", nullptr},
    {1, long_dtd_type, "long", "pix_size", nullptr},
    {1, long_dtd_type, "long", "pix_type", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, hndl_dtd_type, "hndl", "data_hndl_array", nullptr},
    end_entry,
};

const dtd_field_entry_type PIX_PIXMAP_IMAGE_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, long_dtd_type, "pix_pixel_component_type", "the_image", nullptr},
    end_entry,
};

const dtd_type_table_entry pix_type_tables[] = {
    {"PIX_PIXMAP_TYPE", PIX_PIXMAP_dtd_table},
    {"PIX_PIXMAP_IMAGE_TYPE", PIX_PIXMAP_IMAGE_dtd_table},
};

} // namespace

void pix_pixmap_types_register()
{
    dtd_type_tables_register(pix_type_tables, int32_t(std::size(pix_type_tables)));
}

void pix_surfaces_install()
{
    pix_pixmap_types_register();
    jat_joint_attributes_types_register();
}
