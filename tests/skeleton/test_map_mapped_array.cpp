// Mapped arrays: modes, indexes, the data array, the disk image and damaged records.
#include "pob_parts_test_util.h"

namespace {

// The kind given to every mapped array here. The cast is needed because record kinds are passed as
// int32_t.
constexpr int32_t kMaterialMap = int32_t(fourcc("MATM"));

// Each test keeps its array in `map`, which is disposed when the test ends. A record that a test
// does not put into `map` must be disposed by the test itself.
class MappedArrayTest : public PartsTest {
protected:
    // FailedCreationLeavesNothingBehind works on a local instead, so `map` is still null when this
    // runs after it.
    void TearDown() override { dt_data_dispose(map); }
    DT_DATA_DIRECTORY_TYPE_STRUCT** map = nullptr;
};

TEST_F(MappedArrayTest, NewArrayHoldsInfoAndAnEmptyIndexArray)
{
    map = map_mapped_array_hnld_create_f(kMaterialMap, MAP_MAPPING_MODE_BY_POLYGON, MAP_REFERENCE_MODE_INDEX);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(map), kMaterialMap);
    ASSERT_EQ(dt_data_element_count_get_f(map), 2);
    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_element_hndl_get_f(map, 0);
    EXPECT_EQ(dt_data_kind_get_f(info), MAP_DATA_KIND_MAPPED_ARRAY_INFO);
    // The mode fields follow the 44 bytes that plain records here have as their fixed part: 44
    // plus 16 bytes of fields gives 60.
    EXPECT_EQ((*info)->fixed_size, 60);
    EXPECT_EQ(dt_data_element_count_get_f(info), 0);
    MAP_MAPPED_ARRAY_INFO_TYPE fields;
    // The handle is typed as a bare record header, so the whole record is copied into the info
    // type to reach its fields. The unary plus below hands EXPECT_EQ a plain value instead of a
    // reference to the field.
    std::memcpy(&fields, *info, sizeof fields);
    EXPECT_EQ(+fields.mapping_mode, 3);
    EXPECT_EQ(+fields.reference_mode, 1);
    EXPECT_EQ(+fields.data_array_kind, 0);
    EXPECT_EQ(+fields.unused_1, 0);
    DT_DATA_HEADER_TYPE_STRUCT** indexes = dt_data_element_hndl_get_f(map, 1);
    EXPECT_EQ(dt_data_kind_get_f(indexes), MAP_DATA_KIND_INDEX_ARRAY);
    EXPECT_EQ(dt_data_id_get_f(indexes), 0);
    // The getter must return the very child at position 1, not a copy, since appends and locks go
    // through it.
    EXPECT_EQ(map_mapped_array_index_array_get_f(map), indexes);
    EXPECT_EQ(map_mapped_array_index_count_get_f(map), 0);
    EXPECT_EQ(map_mapped_array_data_count_get_f(map), 0);
    EXPECT_EQ(map_mapped_array_data_array_get_f(map), nullptr);
    EXPECT_EQ(map_mapped_array_mapping_mode_get_f(map), MAP_MAPPING_MODE_BY_POLYGON);
    EXPECT_EQ(map_mapped_array_reference_mode_get_f(map), MAP_REFERENCE_MODE_INDEX);
}

TEST_F(MappedArrayTest, ModesAreStoredAndReadBack)
{
    map = map_mapped_array_hnld_create_f(kMaterialMap, MAP_MAPPING_MODE_NONE, MAP_REFERENCE_MODE_DIRECT);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map_mapped_array_index_count_get_f(map), 0);
    // Each pass overwrites the mode before it. The loop ends on ALL_SAME, which the last check
    // uses to show that setting the reference mode leaves the mapping mode alone.
    for (map_mapping_mode_type mode : {MAP_MAPPING_MODE_BY_CONTROL_POINT, MAP_MAPPING_MODE_BY_POLYGON_VERTEX,
                                       MAP_MAPPING_MODE_BY_EDGE, MAP_MAPPING_MODE_ALL_SAME}) {
        map_mapped_array_mapping_mode_set(map, mode);
        EXPECT_EQ(map_mapped_array_mapping_mode_get_f(map), mode);
    }
    map_mapped_array_reference_mode_set(map, MAP_REFERENCE_MODE_INDEX);
    EXPECT_EQ(map_mapped_array_reference_mode_get_f(map), MAP_REFERENCE_MODE_INDEX);
    EXPECT_EQ(map_mapped_array_mapping_mode_get_f(map), MAP_MAPPING_MODE_ALL_SAME);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(MappedArrayTest, AppendedIndexesReadInOrderThroughTheLock)
{
    map = map_mapped_array_hnld_create_f(kMaterialMap, MAP_MAPPING_MODE_BY_POLYGON, MAP_REFERENCE_MODE_INDEX);
    ASSERT_NE(map, nullptr);
    // The repeated 0 is deliberate: indexes are kept one by one and not merged, so three appends
    // give a count of 3.
    for (int32_t index : {0, 0, 1}) EXPECT_TRUE(map_mapped_array_index_append_f(map, index));
    EXPECT_EQ(map_mapped_array_index_count_get_f(map), 3);
    // The pointer is used only between lock and unlock. The two checks on the handle show that the
    // lock is held on the index array itself and is given back.
    const int32_t* indexes = map_mapped_array_index_lock_f(map);
    ASSERT_NE(indexes, nullptr);
    EXPECT_EQ(indexes[0], 0);
    EXPECT_EQ(indexes[1], 0);
    EXPECT_EQ(indexes[2], 1);
    EXPECT_TRUE(mm_handle_locked_f(dt_data_mm_hndl(map_mapped_array_index_array_get_f(map))));
    map_mapped_array_index_unlock_f(map);
    EXPECT_FALSE(mm_handle_locked_f(dt_data_mm_hndl(map_mapped_array_index_array_get_f(map))));
}

TEST_F(MappedArrayTest, DataArraySitsAtPositionTwoAndASecondPushesTheFirstAside)
{
    map = map_mapped_array_hnld_create_f(kMaterialMap, MAP_MAPPING_MODE_BY_POLYGON, MAP_REFERENCE_MODE_INDEX);
    ASSERT_NE(map, nullptr);
    // A data array with a 44-byte fixed part and 8-byte elements. Its four elements are counted
    // and never read, so they need no values.
    DT_DATA_HEADER_TYPE_STRUCT** first = dt_data_create_without_template_f(int32_t(fourcc("ATTR")), 44, 8, 1);
    ASSERT_FALSE(dt_data_element_count_set_e(first, 4));
    // On success the array becomes a child of the map and goes with it, so the test does not
    // dispose it.
    EXPECT_TRUE(map_mapped_array_data_array_set_f(map, first));
    EXPECT_EQ(map_mapped_array_data_array_get_f(map), first);
    EXPECT_EQ(map_mapped_array_data_count_get_f(map), 4);

    // The second array stays empty, so a data count of 0 instead of 4 shows which array is being
    // counted.
    DT_DATA_HEADER_TYPE_STRUCT** second = dt_data_create_without_template_f(int32_t(fourcc("ATTR")), 44, 8, 1);
    EXPECT_TRUE(map_mapped_array_data_array_set_f(map, second));
    EXPECT_EQ(map_mapped_array_data_array_get_f(map), second);
    EXPECT_EQ(map_mapped_array_data_count_get_f(map), 0);
    // The new array is inserted at position 2, which moves the first to 3. It is not replaced: it
    // remains a child and is disposed with the map.
    EXPECT_EQ(dt_data_element_hndl_get_f(map, 3), first);
}

TEST_F(MappedArrayTest, FailedCreationLeavesNothingBehind)
{
    int64_t live = parts_live_bytes();
    int failures = 0;
    // Each pass arms the allocation failure with another n. Once n is beyond what creation
    // allocates, the array is made in full, so both outcomes are accepted, but not a half-built
    // array.
    for (int32_t n = 1; n <= 8; ++n) {
        em_error_reset();
        mm_test_fail_after(n);
        DT_DATA_DIRECTORY_TYPE_STRUCT** made =
            map_mapped_array_hnld_create_f(kMaterialMap, MAP_MAPPING_MODE_BY_POLYGON, MAP_REFERENCE_MODE_INDEX);
        // Disarmed before the checks, so that the failure cannot hit anything but the creation.
        mm_test_fail_after(0);
        if (made) {
            EXPECT_EQ(dt_data_element_count_get_f(made), 2);
            dt_data_dispose(made);
        } else {
            ++failures;
            EXPECT_TRUE(em_error_occurred_f()) << n;
        }
        // Reached by both branches: a made array has been disposed by now, and a failed one must
        // have released its parts itself.
        EXPECT_EQ(parts_live_bytes(), live) << n;
    }
    // Without this the test would also pass if no allocation had ever failed.
    EXPECT_GT(failures, 0);
}

TEST_F(MappedArrayTest, DiskImageIsBigEndianAndReadsBack)
{
    map = map_mapped_array_hnld_create_f(kMaterialMap, MAP_MAPPING_MODE_BY_POLYGON_VERTEX,
                                         MAP_REFERENCE_MODE_INDEX);
    ASSERT_NE(map, nullptr);
    // The four bytes of 0x01020304 all differ, so a wrong byte order would show: swapped, it would
    // read 0x04030201.
    for (int32_t index : {7, 0x01020304}) ASSERT_TRUE(map_mapped_array_index_append_f(map, index));

    std::vector<char> info_image = parts_image_of(dt_data_element_hndl_get_f(map, 0));
    // The image leaves out the first PARTS_IMAGE_OFFSET bytes of the record, so each record offset
    // below is reduced by that amount.
    ASSERT_EQ(info_image.size(), 60 - PARTS_IMAGE_OFFSET);
    EXPECT_EQ(parts_big32(info_image, 44 - PARTS_IMAGE_OFFSET), 2u);
    EXPECT_EQ(parts_big32(info_image, 48 - PARTS_IMAGE_OFFSET), 1u);
    std::vector<char> index_image = parts_image_of(map_mapped_array_index_array_get_f(map));
    // The indexes start after the 44-byte fixed part: index 0 is at 44 and index 1, the one
    // checked, at 48.
    EXPECT_EQ(parts_big32(index_image, 48 - PARTS_IMAGE_OFFSET), 0x01020304u);

    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = parts_round_trip(map);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(copy), kMaterialMap);
    EXPECT_EQ(map_mapped_array_mapping_mode_get_f(copy), MAP_MAPPING_MODE_BY_POLYGON_VERTEX);
    EXPECT_EQ(map_mapped_array_reference_mode_get_f(copy), MAP_REFERENCE_MODE_INDEX);
    ASSERT_EQ(map_mapped_array_index_count_get_f(copy), 2);
    const int32_t* indexes = map_mapped_array_index_lock_f(copy);
    EXPECT_EQ(indexes[0], 7);
    EXPECT_EQ(indexes[1], 0x01020304);
    map_mapped_array_index_unlock_f(copy);
    dt_data_dispose(copy);
}

TEST_F(MappedArrayTest, DamagedChildrenReadAsMissing)
{
    // A directory of the kind whose info record is too short and whose index array has
    // elements of the wrong size.
    map = dt_data_directory_create_f(kMaterialMap);
    ASSERT_NE(dt_data_element_add_without_template_f(map, -1, MAP_DATA_KIND_MAPPED_ARRAY_INFO, 44, 0, 0), nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** indexes =
        dt_data_element_add_without_template_f(map, -1, MAP_DATA_KIND_INDEX_ARRAY, 44, 2, 1);
    ASSERT_NE(indexes, nullptr);
    ASSERT_FALSE(dt_data_element_count_set_e(indexes, 3));
    EXPECT_EQ(map_mapped_array_mapping_mode_get_f(map), MAP_MAPPING_MODE_NONE);
    // The setter returns nothing, so the error is the only sign that the mode was not stored. It
    // is cleared afterwards to keep the later checks apart.
    map_mapped_array_mapping_mode_set(map, MAP_MAPPING_MODE_BY_POLYGON);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    EXPECT_EQ(map_mapped_array_index_array_get_f(map), nullptr);
    EXPECT_EQ(map_mapped_array_index_count_get_f(map), 0);
    EXPECT_FALSE(map_mapped_array_index_append_f(map, 1));
    EXPECT_EQ(map_mapped_array_index_lock_f(map), nullptr);
    // Unlocking after a refused lock must do no harm, so callers may pair the two without looking
    // at the result.
    map_mapped_array_index_unlock_f(map);
    // The refused append left the three wrongly sized elements as they were.
    EXPECT_EQ(dt_data_element_count_get_f(indexes), 3);

    // Without the first two children there is no position 2: the caller keeps the data.
    DT_DATA_DIRECTORY_TYPE_STRUCT** bare = dt_data_directory_create_f(kMaterialMap);
    DT_DATA_HEADER_TYPE_STRUCT** data = dt_data_create_without_template_f(int32_t(fourcc("ATTR")), 44, 8, 1);
    EXPECT_FALSE(map_mapped_array_data_array_set_f(bare, data));
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(dt_data_element_count_get_f(bare), 0);
    // The refused call kept no hold on the data: its one reference is still the caller's, who
    // disposes it.
    EXPECT_EQ(dt_data_reference_count_get_f(data), 1);
    dt_data_dispose(data);
    dt_data_dispose(bare);
}

} // namespace
