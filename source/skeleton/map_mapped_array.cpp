// Mapped arrays: creation, the two modes, the index array and the data array. Children
// are taken by position and kind and used only when they have the shape they should, so
// a mapped array read from a damaged file gives "no such child" rather than stray reads.
#include "map_mapped_array.h"

#include <cstring>

#include "dtd_dictionary.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

namespace {

// Builds and reads a directory whose children are an info record with two mode words, an array of
// 32-bit indexes and, once it has been set, a data array. Creation appends the first two in that
// order, which is what lets the data array go in behind them. Each call looks its child up again,
// so no pointer is kept between calls except the one given out by the index lock. Reading a mode
// that is not there gives 0, while writing one reports a parameter error.
constexpr int32_t kMapInfoSize = int32_t(sizeof(MAP_MAPPED_ARRAY_INFO_TYPE));
constexpr int32_t kMapIndexSize = int32_t(sizeof(int32_t));

// The rows have to keep the order and widths of MAP_MAPPED_ARRAY_INFO_TYPE, because the code above
// the dictionary reaches the same fields through offsetof.
const dtd_field_entry_type map_info_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, long_dtd_type, "map_mapping_mode_type", "mapping_mode", nullptr},
    {1, long_dtd_type, "map_reference_mode_type", "reference_mode", nullptr},
    {1, long_dtd_type, "long", "data_array_kind", nullptr},
    {1, long_dtd_type, "long", "unused_1", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};

void map_parameter_error()
{
    em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
}

// The info record at position 0, when it is one and holds the modes.
char* map_info(DT_DATA_DIRECTORY_TYPE_STRUCT** map)
{
    if (!dt_data_is_directory_f(map)) return nullptr;
    // The directory test has to come first, as looking up a child makes sense only in a directory.
    // Both sizes are then checked, so an info record cut short is refused before a field offset is
    // applied to it.
    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_element_hndl_get_f(map, MAP_POSITION_INFO);
    if (!info || (*info)->kind != MAP_DATA_KIND_MAPPED_ARRAY_INFO ||
        (*info)->fixed_size < kMapInfoSize || (*info)->size < kMapInfoSize)
        return nullptr;
    return reinterpret_cast<char*>(*info);
}

int32_t map_info_field_get(DT_DATA_DIRECTORY_TYPE_STRUCT** map, size_t offset)
{
    // A missing info record gives 0, which the caller cannot tell from a stored 0. The copy
    // through memcpy needs no particular alignment of the field.
    int32_t value = 0;
    if (char* info = map_info(map)) std::memcpy(&value, info + offset, sizeof value);
    return value;
}

void map_info_field_set(DT_DATA_DIRECTORY_TYPE_STRUCT** map, size_t offset, int32_t value)
{
    char* info = map_info(map);
    if (!info) {
        map_parameter_error();
        return;
    }
    std::memcpy(info + offset, &value, sizeof value);
}

} // namespace

void map_mapped_array_types_register()
{
    dtd_type_table_register("MAP_MAPPED_ARRAY_INFO_TYPE", map_info_dtd_table);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** map_mapped_array_hnld_create_f(int32_t kind,
                                                              map_mapping_mode_type mapping,
                                                              map_reference_mode_type reference)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** map = dt_data_directory_create_f(kind);
    if (!map) return nullptr;
    // The -1 appends, so the info record lands at position 0, where map_info looks for it. If it
    // cannot be added, the index array is not tried.
    bool made = dt_data_element_add_without_template_f(map, -1, MAP_DATA_KIND_MAPPED_ARRAY_INFO,
                                                       kMapInfoSize, 0, DT_ELEMENT_KIND_NULL) &&
                dt_data_element_add_without_template_f(map, -1, MAP_DATA_KIND_INDEX_ARRAY,
                                                       DT_DATA_SMALL_HEADER_SIZE, kMapIndexSize,
                                                       DT_ELEMENT_KIND_GENERIC);
    if (!made) {
        dt_data_dispose(map);
        return nullptr;
    }
    // The modes can be written only now, since map_info_field_set needs the info record to be in
    // place.
    map_info_field_set(map, offsetof(MAP_MAPPED_ARRAY_INFO_TYPE, mapping_mode), mapping);
    map_info_field_set(map, offsetof(MAP_MAPPED_ARRAY_INFO_TYPE, reference_mode), reference);
    return map;
}

void map_mapped_array_mapping_mode_set(DT_DATA_DIRECTORY_TYPE_STRUCT** map,
                                       map_mapping_mode_type mode)
{
    map_info_field_set(map, offsetof(MAP_MAPPED_ARRAY_INFO_TYPE, mapping_mode), mode);
}

map_mapping_mode_type map_mapped_array_mapping_mode_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map)
{
    return map_mapping_mode_type(
        map_info_field_get(map, offsetof(MAP_MAPPED_ARRAY_INFO_TYPE, mapping_mode)));
}

void map_mapped_array_reference_mode_set(DT_DATA_DIRECTORY_TYPE_STRUCT** map,
                                         map_reference_mode_type mode)
{
    map_info_field_set(map, offsetof(MAP_MAPPED_ARRAY_INFO_TYPE, reference_mode), mode);
}

map_reference_mode_type map_mapped_array_reference_mode_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map)
{
    return map_reference_mode_type(
        map_info_field_get(map, offsetof(MAP_MAPPED_ARRAY_INFO_TYPE, reference_mode)));
}

DT_DATA_HEADER_TYPE_STRUCT** map_mapped_array_index_array_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map)
{
    // The index array is found by its kind, not by its position. The size check below is what
    // allows the elements to be treated as int32_t by the lock and append calls.
    DT_DATA_HEADER_TYPE_STRUCT** indexes = dt_data_field_hndl_get_f(map, MAP_DATA_KIND_INDEX_ARRAY);
    if (!indexes || (*indexes)->element_size != kMapIndexSize ||
        (*indexes)->element_kind != DT_ELEMENT_KIND_GENERIC)
        return nullptr;
    return indexes;
}

int32_t map_mapped_array_index_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map)
{
    return dt_data_element_count_get_f(map_mapped_array_index_array_get_f(map));
}

bool map_mapped_array_index_append_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map, int32_t index)
{
    DT_DATA_HEADER_TYPE_STRUCT** indexes = map_mapped_array_index_array_get_f(map);
    if (!indexes) return false;
    // The insert returns nonzero on an error, so the result is turned round to make true mean
    // success. Append before locking the array, not while a locked pointer is in use.
    return !dt_data_elements_insert_e(indexes, &index, -1, 1);
}

int32_t* map_mapped_array_index_lock_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map)
{
    DT_DATA_HEADER_TYPE_STRUCT** indexes = map_mapped_array_index_array_get_f(map);
    if (!indexes) return nullptr;
    // The lock is taken before the address is read, so the pointer belongs to the locked block.
    // Each non-null result needs one map_mapped_array_index_unlock_f; after a null nothing is
    // locked.
    dt_data_lock(indexes);
    return reinterpret_cast<int32_t*>(dt_data_element_index_ptr_get_f(indexes, 0));
}

void map_mapped_array_index_unlock_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map)
{
    // The array is looked up again, so the map must still hold the same index array that was
    // locked. Without one this does nothing, which matches a lock that returned null.
    if (DT_DATA_HEADER_TYPE_STRUCT** indexes = map_mapped_array_index_array_get_f(map))
        dt_data_unlock(indexes);
}

bool map_mapped_array_data_array_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map,
                                       DT_DATA_HEADER_TYPE_STRUCT** data)
{
    // Position 2 exists only after the info record and the index array.
    if (!dt_data_is_directory_f(map) || !data || (*map)->element_count < MAP_POSITION_DATA_ARRAY) {
        map_parameter_error();
        return false;
    }
    // Reached with at least the two standard children present: a count of 2 passes, a count of 1
    // is refused above.
    return !dt_data_element_hndl_insert_e(map, data, MAP_POSITION_DATA_ARRAY);
}

DT_DATA_HEADER_TYPE_STRUCT** map_mapped_array_data_array_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map)
{
    if (!dt_data_is_directory_f(map)) return nullptr;
    // The child is returned as found. Unlike the index array, its kind and element size are not
    // checked, so the caller has to know or test what it holds.
    return dt_data_element_hndl_get_f(map, MAP_POSITION_DATA_ARRAY);
}

// This counts data elements only; appending an index changes the index count and leaves this one
// alone.
int32_t map_mapped_array_data_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map)
{
    return dt_data_element_count_get_f(map_mapped_array_data_array_get_f(map));
}
