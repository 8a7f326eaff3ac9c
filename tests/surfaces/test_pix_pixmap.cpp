// Pixmaps: sizing, filling from platform bytes, the variables, the copies to powers of
// two and through a transform, the big-endian disk image, and damaged stored pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dt_image.h"
#include "em_error_mgr.h"
#include "jat_joint_attributes.h"
#include "mm_memory_mgr.h"
#include "pix_pixmap.h"
#include "tv_test_support.h"

namespace {

// Resets the program state and registers the record types, but holds no object of its own: the
// tests create their pixmaps and dispose of them.
class Pixmap : public testing::Test {
protected:
    void SetUp() override
    {
        tv_test_reset_program_state();
        pix_pixmap_types_register();
        jat_joint_attributes_types_register();
    }

    // A pixmap whose pixel (x, y) holds 0x00000000 + y * 256 + x.
    static pix_pixmap_hndl numbered(int32_t width, int32_t height)
    {
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns one. The value names its source pixel, so a copy shows where it read: 515
        // is 2 * 256 + 3, row 2, column 3. This is unambiguous up to a width of 256.
        pix_pixmap_hndl pixmap = pix_pixmap_create_f();
        EXPECT_NE(pixmap, nullptr);
        EXPECT_TRUE(pix_pixmap_set(pixmap, width, height, 32, 0));
        pix_pixel_component_type* pixels = pix_pixmap_image_lock_f(pixmap);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) pixels[y * width + x] = y * 256 + x;
        pix_pixmap_image_unlock(pixmap);
        return pixmap;
    }

    // Steps by row_bytes, not by width, so it reads the right row even where rows are longer than
    // the picture. The value is copied out before the image is unlocked.
    static int32_t pixel(pix_pixmap_hndl pixmap, int32_t x, int32_t y)
    {
        pix_pixel_component_type* pixels = pix_pixmap_image_lock_f(pixmap);
        const int32_t value = pixels[y * ((*pixmap)->row_bytes / 4) + x];
        pix_pixmap_image_unlock(pixmap);
        return value;
    }
};

TEST_F(Pixmap, PowerOfTwoNotBelowTheValue)
{
    // Exact powers stay as they are, the value just above one jumps to the next (65 gives 128),
    // and zero stays zero.
    const struct {
        int32_t value, expected;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {65, 128}, {127, 128}, {640, 1024}, {480, 512}};
    for (const auto& c : cases) EXPECT_EQ(greater_or_equal_power_of_two_f(c.value), c.expected) << c.value;
}

TEST_F(Pixmap, CreationValuesAndSizing)
{
    pix_pixmap_hndl pixmap = pix_pixmap_create_f();
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ((*pixmap)->data_header.kind, int32_t(fourcc("PIXM")));
    EXPECT_EQ((*pixmap)->width, 0);
    EXPECT_EQ((*pixmap)->pix_size, 32);
    EXPECT_EQ(pix_pixmap_image_size_get_f(pixmap), 0);
    // At 32 bits a row of 3 pixels takes 12 bytes and 5 rows take 60. The 7 passed last does not
    // end up in pix_type, which stays 0.
    ASSERT_TRUE(pix_pixmap_set(pixmap, 3, 5, 32, 7));
    EXPECT_EQ((*pixmap)->row_bytes, 12);
    EXPECT_EQ((*pixmap)->pix_type, 0);
    EXPECT_EQ(pix_pixmap_image_size_get_f(pixmap), 60);
    EXPECT_TRUE(pix_pixmap_image_valid_f(pixmap));
    // Sizes no record can hold are refused and leave the fields as they were.
    EXPECT_FALSE(pix_pixmap_set(pixmap, 70000, 70000, 32, 0));
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    EXPECT_FALSE(pix_pixmap_set(pixmap, -1, 4, 32, 0));
    em_error_reset();
    EXPECT_EQ((*pixmap)->width, 3);
    pix_pixmap_dispose(pixmap);
}

// The first source byte becomes the highest of the word: 80 10 20 30 reads as 0x80102030. With the
// last argument 1 the top byte is cleared, giving 0x00102030; with 0 it is kept.
TEST_F(Pixmap, FillingTurnsPlatformBytesIntoWordsAndClearsAlpha)
{
    pix_pixmap_hndl pixmap = pix_pixmap_create_f();
    ASSERT_TRUE(pix_pixmap_set(pixmap, 2, 2, 32, 0));
    // Rows of 12 bytes of which the picture uses 8: the extra bytes must be skipped.
    const uint8_t row[12] = {0x80, 0x10, 0x20, 0x30, 0x80, 0x10, 0x20, 0x30, 0xEE, 0xEE, 0xEE, 0xEE};
    uint8_t source[24];
    std::memcpy(source, row, 12);
    std::memcpy(source + 12, row, 12);
    ASSERT_TRUE(pix_pixmap_image_data_set_f(pixmap, source, 12, 1));
    // Pixel (0, 1) is the one that proves the row step: if rows were read as packed, it would take
    // bytes 8 to 11, the 0xEE filler.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(uint32_t(pixel(pixmap, x, y)), 0x00102030u);
    ASSERT_TRUE(pix_pixmap_image_data_set_f(pixmap, source, 12, 0));
    EXPECT_EQ(uint32_t(pixel(pixmap, 1, 1)), 0x80102030u);
    // A source whose rows are shorter than the picture's would be read past its end.
    EXPECT_FALSE(pix_pixmap_image_data_set_f(pixmap, source, 4, 0));
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    pix_pixmap_dispose(pixmap);
}

// Sets just the two end values, to different numbers, so a mix-up between the frame range and the
// animation range, or between start and end, would show.
TEST_F(Pixmap, VariablesReadTheirDefaultsUntilSet)
{
    pix_pixmap_hndl pixmap = pix_pixmap_create_f();
    EXPECT_EQ(pix_pixmap_frame_start_get_f(pixmap), 0);
    EXPECT_EQ(pix_pixmap_frame_end_get_f(pixmap), 9999999);
    EXPECT_EQ(pix_pixmap_animation_frame_start_get_f(pixmap), 0);
    EXPECT_EQ(pix_pixmap_animation_frame_end_get_f(pixmap), 9999999);
    pix_pixmap_frame_end_set_e(pixmap, 120);
    pix_pixmap_animation_frame_end_set_e(pixmap, 240);
    EXPECT_EQ(pix_pixmap_frame_end_get_f(pixmap), 120);
    EXPECT_EQ(pix_pixmap_frame_start_get_f(pixmap), 0);
    EXPECT_EQ(pix_pixmap_animation_frame_end_get_f(pixmap), 240);
    EXPECT_EQ(pix_pixmap_animation_frame_start_get_f(pixmap), 0);
    pix_pixmap_references_to_change_count_set_e(pixmap, 2);
    // The call returns the count as it was before the decrement, so 2 comes back first. At zero it
    // stays there and does not go negative.
    const int32_t expected[] = {2, 1, 0, 0};
    for (int32_t value : expected) EXPECT_EQ(pix_pixmap_references_to_change_decrement_f(pixmap), value);
    pix_pixmap_dispose(pixmap);
}

// A 3 by 5 source grows to 4 by 8. Row 4 of the copy lies at 4 * 0.625 = 2.5 and takes source row
// 2; column 3 lies at 3 * 0.75 = 2.25 and takes column 2.
TEST_F(Pixmap, PowerOfTwoCopyTakesNearestRowsAndColumns)
{
    pix_pixmap_hndl source = numbered(3, 5);
    pix_pixmap_hndl copy = pix_pixmap_duplicate_greater_or_equal_power_of_2_f(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ((*copy)->width, 4);
    EXPECT_EQ((*copy)->height, 8);
    // Steps of 5/8 down and 3/4 across, accumulated and truncated.
    const int32_t rows[8] = {0, 0, 1, 1, 2, 3, 3, 4};
    const int32_t columns[4] = {0, 0, 1, 2};
    for (int32_t j = 0; j < 8; ++j)
        for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(pixel(copy, k, j), rows[j] * 256 + columns[k]) << j << "," << k;
    pix_pixmap_dispose(copy);
    pix_pixmap_dispose(source);

    // A source that already has such a size must still yield a record of its own with identical
    // pixels, since the caller disposes of both.
    source = numbered(64, 32);
    copy = pix_pixmap_duplicate_greater_or_equal_power_of_2_f(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    ASSERT_EQ(pix_pixmap_image_size_get_f(copy), 64 * 32 * 4);
    EXPECT_EQ(0, std::memcmp(pix_pixmap_image_lock_f(copy), pix_pixmap_image_lock_f(source), 64 * 32 * 4));
    pix_pixmap_dispose(copy);
    pix_pixmap_dispose(source);
}

TEST_F(Pixmap, TransformWrapsIntoTheSource)
{
    pix_pixmap_hndl source = numbered(4, 2);
    // A shift by one to the right: destination x takes source x - 1, and x 0 the last column.
    const float shift[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}};
    pix_pixmap_hndl copy = pix_pixmap_duplicate_and_transform_f(source, shift, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(pixel(copy, 0, 0), 3);
    EXPECT_EQ(pixel(copy, 1, 0), 0);
    EXPECT_EQ(pixel(copy, 0, 1), 256 + 3);
    EXPECT_FALSE(em_error_occurred_f());
    pix_pixmap_dispose(copy);
    // Pixels of another size are refused with the operation's message.
    (*source)->pix_size = 16;
    EXPECT_EQ(pix_pixmap_duplicate_and_transform_f(source, shift, 0), nullptr);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    pix_pixmap_dispose(source);
}

// Writes a one-pixel pixmap to its disk form and looks for the bytes 11 22 33 44 in that order,
// then reads it back and expects the value unchanged. The round trip alone would also pass if both
// directions left the bytes in host order.
TEST_F(Pixmap, WordsAreBigEndianOnDisk)
{
    pix_pixmap_hndl pixmap = pix_pixmap_create_f();
    ASSERT_TRUE(pix_pixmap_set(pixmap, 1, 1, 32, 0));
    *pix_pixmap_image_lock_f(pixmap) = int32_t(0x11223344);
    pix_pixmap_image_unlock(pixmap);
    char** image = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(pixmap), image));
    const int32_t size = mm_handle_size_get_f(image);
    const uint8_t word[4] = {0x11, 0x22, 0x33, 0x44};
    bool found = false;
    // Searches the whole image, so the test does not depend on where the pixels lie in it. The
    // bound keeps the four compared bytes inside, and an image shorter than four bytes is simply
    // not searched.
    for (int32_t i = 0; i + 4 <= size; ++i)
        if (std::memcmp(*image + i, word, 4) == 0) found = true;
    EXPECT_TRUE(found);
    int32_t offset = 0;
    auto back = reinterpret_cast<pix_pixmap_hndl>(dt_data_handle_read_f(image, &offset));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ((*back)->width, 1);
    EXPECT_EQ(uint32_t(*pix_pixmap_image_lock_f(back)), 0x11223344u);
    pix_pixmap_image_unlock(back);
    pix_pixmap_dispose(back);
    pix_pixmap_dispose(pixmap);
    mm_handle_dispose(image);
}

// Stored pictures whose fields overstate their pixels: the texture loses its picture
// with a message, the rest of the texture stays, and no copy reads past the image.
TEST_F(Pixmap, DamagedStoredPicturesAreDropped)
{
    // The real image is 2 by 2, 16 bytes. The first case claims 4 rows of 16, so 64 bytes. In the
    // second, 0x40000000 * 4 is 2 to the power 32, which wraps to 0 in 32 bits and would match its
    // row_bytes of 0. The third claims 12 bytes for a row that needs 8.
    const struct {
        const char* name;
        int32_t width, height, row_bytes;
    } cases[] = {
        {"short image", 4, 4, 16},
        {"huge width", 0x40000000, 1, 0},
        {"wrong row bytes", 2, 2, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jat_joint_attrib_group_array_hndl_type group = jat_attrib_group_create_f();
        jot_joint_texture_hndl texture = jot_joint_texture_create_f();
        ASSERT_TRUE(jat_attrib_group_add_texture_f(group, texture));
        pix_pixmap_hndl pixmap = numbered(2, 2);
        // The pixmap is now held by the texture, so the field changes below damage the stored
        // picture, and the test does not dispose of the pixmap itself.
        ASSERT_TRUE(jot_joint_texture_set_pixmap(texture, pixmap));
        (*texture)->rotation = 1.5f;
        (*pixmap)->width = c.width;
        (*pixmap)->height = c.height;
        (*pixmap)->row_bytes = c.row_bytes;
        // The validity check and both copies have to come before the texture is fetched from the
        // group, because that fetch drops the picture; `pixmap` is not used afterwards.
        EXPECT_FALSE(pix_pixmap_image_valid_f(pixmap));
        EXPECT_EQ(pix_pixmap_duplicate_greater_or_equal_power_of_2_f(pixmap), nullptr);
        em_error_reset();
        const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        EXPECT_EQ(pix_pixmap_duplicate_and_transform_f(pixmap, identity, 1), nullptr);
        // Clears the copies' errors, so that the one expected after the fetch can only come from
        // the fetch.
        em_error_reset();
        jot_joint_texture_hndl read = jot_joint_texture_get_f(group);
        ASSERT_EQ(read, texture);
        EXPECT_TRUE(em_error_occurred_f());
        em_error_reset();
        EXPECT_EQ(pix_pixmap_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(texture)), nullptr);
        // The rotation set before the damage shows that just the picture was dropped and the rest
        // of the texture was kept.
        EXPECT_EQ((*texture)->rotation, 1.5f);
        // The texture belongs to the group by now and goes with it.
        dt_data_dispose(group);
    }
}

} // namespace
