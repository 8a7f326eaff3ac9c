// Typed per-key data: values by frame, the result codes, undo, the checks that protect
// arrays of another layout, damaged heads and key arrays, the byte-order tables and the
// host functions.
#include <cstring>

#include "dn_test_dance.h"
#include "dts_swap.h"
#include "kfd_key_frame_data.h"
#include "lib_host_functions.h"

using namespace dn_test;

namespace {

// Exercises typed values stored per key frame in arrays that hang off a dancer and are found by a
// four-character kind. A setter makes the array on first use and records the value type and count
// in its head; later reads and writes must match that head or get a result code back. The fixture
// supplies a new two-joint dancer, so the kind used here has no array until a test makes one.
// Other tests build arrays with chosen heads by hand, to check that writing, byte-order tables and
// validation turn damaged ones away.
constexpr int32_t kTest = int32_t(fourcc("TEST"));

class KeyFrameData : public DanceTest {
protected:
    // The base class goes first here and last in TearDown, so the dancer lives entirely inside the
    // base fixture's set-up.
    void SetUp() override
    {
        DanceTest::SetUp();
        dancer = lone_dancer(2);
        ASSERT_NE(dancer, nullptr);
    }
    void TearDown() override
    {
        dt_data_dispose(dancer);
        DanceTest::TearDown();
    }
    DT_DATA_HEADER_TYPE_STRUCT** dancer = nullptr;
};

// A typed array added by hand with a head as given (possibly damaged).
DT_DATA_HEADER_TYPE_STRUCT** typed_array(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                         int32_t element_size, int32_t signature, int32_t type,
                                         int32_t count)
{
    // Going around the typed setters lets the element size and the head disagree, which a setter
    // would not produce.
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_element_add_without_template_f(
        dancer, -1, kind, 104, element_size, DT_ELEMENT_KIND_ORDERED_UNDOABLE);
    EXPECT_NE(array, nullptr);
    auto* head = reinterpret_cast<KFD_KEY_FRAME_DATA_HEADER_TYPE_STRUCT*>(*array);
    head->header_info = {20, signature, 1, type, count};
    return array;
}

} // namespace

TEST_F(KeyFrameData, FloatKeysByFrameAndResultCodes)
{
    // The arguments after the kind are the frame, the undo stamp and the value; the getters take
    // the frame and then a fallback.
    EXPECT_EQ(kfd_key_frame_float_set_f(dancer, kTest, 10, 1, 2.5f), KFD_RESULT_DONE);
    DT_DATA_HEADER_TYPE_STRUCT** array = keys_of(dancer, kTest);
    ASSERT_NE(array, nullptr);
    // 16 bytes of element header plus one 4-byte float.
    EXPECT_EQ(dt_data_element_size_get_f(array), 20);
    EXPECT_EQ(kfd_key_frame_float_get_f(dancer, kTest, 10, -1.0f), 2.5f);
    EXPECT_EQ(kfd_key_frame_float_get_f(dancer, kTest, 11, -1.0f), -1.0f);
    int32_t out = 0;
    EXPECT_EQ(kfd_key_frame_data_get_f(dancer, kTest, 10, &out, DTV_TYPE_LONG, 1), KFD_RESULT_OTHER_TYPE);
    // The typed getter hides the result code: a key exists at frame 10, but it is a float, so the
    // fallback 77 comes back.
    EXPECT_EQ(kfd_key_frame_long_get_f(dancer, kTest, 10, 77), 77);
    float two[2];
    EXPECT_EQ(kfd_key_frame_data_get_f(dancer, kTest, 10, two, DTV_TYPE_FLOAT, 2), KFD_RESULT_OTHER_COUNT);
    EXPECT_EQ(kfd_key_frame_data_get_f(dancer, int32_t(fourcc("NONE")), 10, two, DTV_TYPE_FLOAT, 1),
              KFD_RESULT_NO_ARRAY);
    // Type and count match the array here, which leaves the absent key at frame 12 as the only
    // reason to fail.
    EXPECT_EQ(kfd_key_frame_data_get_f(dancer, kTest, 12, two, DTV_TYPE_FLOAT, 1), KFD_RESULT_NO_KEY);
}

TEST_F(KeyFrameData, ElementSizesFollowTypeAndCount)
{
    struct Case {
        int32_t type, count, size;
    };
    // The size is 16 plus the payload, rounded up to an even number: 3 chars make 19, stored as
    // 20, and one boolean makes 17, stored as 18. The unknown type 9 adds no payload and leaves
    // 16.
    const Case cases[] = {{DTV_TYPE_CHAR, 3, 20}, {DTV_TYPE_CHAR, 4, 20}, {DTV_TYPE_BOOLEAN, 1, 18},
                          {DTV_TYPE_SHORT, 3, 22}, {DTV_TYPE_DOUBLE, 2, 32}, {9, 1, 16}};
    for (const Case& c : cases) EXPECT_EQ(kfd_element_size_get_f(c.type, c.count), c.size);
    const char three[3] = {'a', 'b', 'c'};
    ASSERT_EQ(kfd_key_frame_data_set_f(dancer, kTest, 4, three, DTV_TYPE_CHAR, 3, 1), KFD_RESULT_DONE);
    EXPECT_EQ(dt_data_element_size_get_f(keys_of(dancer, kTest)), 20);
    char back[3] = {};
    // Three chars share a 20-byte element with a padding byte, so the count has to come from the
    // head and not from the element size.
    EXPECT_EQ(kfd_key_frame_data_get_f(dancer, kTest, 4, back, DTV_TYPE_CHAR, 3), KFD_RESULT_DONE);
    EXPECT_EQ(std::memcmp(back, three, 3), 0);
}

TEST_F(KeyFrameData, UndoOfAStampRestoresTheOldValue)
{
    ASSERT_EQ(kfd_key_frame_double_set_f(dancer, kTest, 10, 5, 1.25), KFD_RESULT_DONE);
    ASSERT_EQ(kfd_key_frame_double_set_f(dancer, kTest, 10, 6, 8.5), KFD_RESULT_DONE);
    EXPECT_EQ(kfd_key_frame_double_get_f(dancer, kTest, 10, 0.0), 8.5);
    dt_data_undo(keys_of(dancer, kTest), 6);
    EXPECT_EQ(kfd_key_frame_double_get_f(dancer, kTest, 10, 0.0), 1.25);
    // Undoing the same stamp a second time acts as a redo: the first undo swaps 8.5 for 1.25 and
    // this one swaps it back.
    dt_data_undo(keys_of(dancer, kTest), 6);
    EXPECT_EQ(kfd_key_frame_double_get_f(dancer, kTest, 10, 0.0), 8.5);
}

TEST_F(KeyFrameData, ExistingDataSetNeedsAKeyAndWithoutUndoMakesOne)
{
    const int16_t value = 7;
    // With no array of this kind yet, the call answers that the key is missing, where the plain
    // getter would answer that the array is.
    EXPECT_EQ(kfd_key_frame_existing_data_set_f(dancer, kTest, 3, &value, DTV_TYPE_SHORT, 1),
              KFD_RESULT_NO_KEY);
    EXPECT_EQ(dt_data_element_count_get_f(keys_of(dancer, kTest)), 0);
    EXPECT_EQ(kfd_key_frame_data_set_without_undo_f(dancer, kTest, 3, &value, DTV_TYPE_SHORT, 1),
              KFD_RESULT_DONE);
    const int16_t other = -9;
    EXPECT_EQ(kfd_key_frame_existing_data_set_f(dancer, kTest, 3, &other, DTV_TYPE_SHORT, 1),
              KFD_RESULT_DONE);
    EXPECT_EQ(kfd_key_frame_short_get_f(dancer, kTest, 3, 0), -9);
    // Frames below 0 are no frames (id -1 marks an invalid element): nothing is written.
    for (int32_t frame : {-1, -7, KY_FRAME_AFTER_ALL})
        EXPECT_EQ(kfd_key_frame_data_set_without_undo_f(dancer, kTest, frame, &value, DTV_TYPE_SHORT, 1),
                  KFD_RESULT_FAILED)
            << frame;
    EXPECT_EQ(dt_data_element_count_get_f(keys_of(dancer, kTest)), 1);
}

TEST_F(KeyFrameData, SettersRefuseAnArrayOfAnotherLayout)
{
    // The notes hold 256-byte texts, not 'KFDH' values: writing a double into them would
    // copy the caller's 8 bytes as a 256-byte payload.
    EXPECT_EQ(kfd_key_frame_double_set_f(dancer, DT_DATA_KIND_DANCER_NOTES, 1, 2, 3.0),
              KFD_RESULT_OTHER_TYPE);
    // The refusal must come before any element is added, or an empty note would be left at frame
    // 1.
    EXPECT_EQ(dt_data_element_count_get_f(keys_of(dancer, DT_DATA_KIND_DANCER_NOTES)), 0);
    ASSERT_EQ(kfd_key_frame_float_set_f(dancer, kTest, 1, 1, 1.0f), KFD_RESULT_DONE);
    const float two[2] = {1.0f, 2.0f};
    EXPECT_EQ(kfd_key_frame_data_set_f(dancer, kTest, 1, two, DTV_TYPE_FLOAT, 2, 3), KFD_RESULT_OTHER_COUNT);
    EXPECT_EQ(kfd_key_frame_long_set_f(dancer, kTest, 1, 3, 4), KFD_RESULT_OTHER_TYPE);
    // Both refused writes aimed at this same key with newer stamps, so the old value shows that
    // neither touched it.
    EXPECT_EQ(kfd_key_frame_float_get_f(dancer, kTest, 1, 0.0f), 1.0f);
    // A head that claims more values than its elements hold is refused before copying.
    typed_array(dancer, int32_t(fourcc("BIG ")), 20, KFD_SIGNATURE, DTV_TYPE_DOUBLE, 4);
    const double four[4] = {};
    // The request agrees with the head on type and count, so only the size check can stop it: four
    // doubles need 16 + 32 = 48 bytes and the elements have 20.
    EXPECT_EQ(kfd_key_frame_data_set_f(dancer, int32_t(fourcc("BIG ")), 1, four, DTV_TYPE_DOUBLE, 4, 3),
              KFD_RESULT_FAILED);
    EXPECT_EQ(dt_data_element_count_get_f(keys_of(dancer, int32_t(fourcc("BIG ")))), 0);
}

TEST_F(KeyFrameData, ByteOrderTablesOnlyForSoundHeads)
{
    // Two longs fill the element exactly, 16 + 2 x 4 = 24; the cases below start from this head
    // and spoil one field each.
    DT_DATA_HEADER_TYPE_STRUCT** sound = typed_array(dancer, kTest, 24, KFD_SIGNATURE, DTV_TYPE_LONG, 2);
    EXPECT_NE(kfd_key_frame_data_write_declaration_table_create_f(sound), nullptr);
    struct Case {
        const char* what;
        int32_t element_size, signature, type, count;
    };
    // Three longs would need 28 bytes, past the 24 of the element, while the zero and negative
    // counts would pass a check that only looked for an upper limit.
    const Case refused[] = {
        {"signature", 24, int32_t(fourcc("KFDX")), DTV_TYPE_LONG, 2},
        {"type 6", 24, KFD_SIGNATURE, 6, 2},
        {"type -1", 24, KFD_SIGNATURE, -1, 2},
        {"count past the element", 24, KFD_SIGNATURE, DTV_TYPE_LONG, 3},
        {"count 0", 24, KFD_SIGNATURE, DTV_TYPE_LONG, 0},
        {"negative count", 24, KFD_SIGNATURE, DTV_TYPE_LONG, -5},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        DT_DATA_HEADER_TYPE_STRUCT** array =
            typed_array(dancer, int32_t(fourcc("BAD ")), c.element_size, c.signature, c.type, c.count);
        EXPECT_EQ(kfd_key_frame_data_write_declaration_table_create_f(array), nullptr);
        // The same record still in file order.
        DT_DATA_HEADER_TYPE_STRUCT** image = dt_data_duplicate_f(array);
        // A duplicate is swapped so that the array still attached to the dancer stays in memory
        // order and can be deleted normally below.
        ASSERT_TRUE(dtb_data_byte_swap_write(image));
        EXPECT_EQ(kfd_key_frame_data_read_declaration_table_create_f(image), nullptr);
        // The image has to be back in memory order before its element kind is negated and it is
        // disposed of.
        ASSERT_TRUE(dtb_data_byte_swap_read(image));
        (*image)->element_kind = int16_t(-(*image)->element_kind);
        dt_data_dispose(image);
        // Removing the array keeps a single one of this kind on the dancer for the next case.
        dt_data_element_data_hndl_delete(dancer, array);
    }
}

TEST_F(KeyFrameData, DamagedKeyArraysAreDroppedAndReported)
{
    struct Case {
        const char* what;
        int32_t kind, fixed_size, element_size;
        bool typed;
        int32_t type, count;
    };
    // The untyped rows are wrong in payload size alone, after the 16-byte header: 12 bytes for a
    // location, 2 for a height, 4 for a turn and 5 for body angles. In the typed rows, type 7 is
    // unknown though the size is plausible, and two doubles need 32 bytes where the element has
    // 24.
    const Case cases[] = {
        {"locations larger than two floats", KY_DATA_KIND_LOCATIONS, 108, 28, false, 0, 0},
        {"heights of a short", KY_DATA_KIND_HEIGHTS, 108, 18, false, 0, 0},
        {"turns of a long", DT_DATA_KIND_KEY_TURNS, 84, 20, false, 0, 0},
        {"body angles of a part quaternion", DT_DATA_KIND_KEY_BODY_ANGLES, 84, 21, false, 0, 0},
        {"typed head of type 7", int32_t(fourcc("SNap")), 104, 24, true, 7, 1},
        {"typed head past its elements", int32_t(fourcc("SNap")), 104, 24, true, DTV_TYPE_DOUBLE, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DT_DATA_HEADER_TYPE_STRUCT** fresh = lone_dancer(2);
        // A new dancer may already have a good array of this kind; it is removed so that the
        // lookup after validation can only find the damaged one.
        if (DT_DATA_HEADER_TYPE_STRUCT** old = keys_of(fresh, c.kind)) dt_data_element_data_hndl_delete(fresh, old);
        DT_DATA_HEADER_TYPE_STRUCT** bad = dt_data_element_add_without_template_f(
            fresh, -1, c.kind, c.fixed_size, c.element_size, DT_ELEMENT_KIND_ORDERED_UNDOABLE);
        ASSERT_NE(bad, nullptr);
        if (c.typed)
            reinterpret_cast<KFD_KEY_FRAME_DATA_HEADER_TYPE_STRUCT*>(*bad)->header_info = {
                20, KFD_SIGNATURE, 1, c.type, c.count};
        // Counted after the damaged array is added, so exactly one child fewer is expected once
        // validation has dropped it.
        const int32_t children = dt_data_element_count_get_f(fresh);
        EXPECT_EQ(kfd_key_frame_arrays_validate_f(fresh), 1);
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_EQ(keys_of(fresh, c.kind), nullptr);
        EXPECT_EQ(dt_data_element_count_get_f(fresh), children - 1) << "nothing else was dropped";
        // The error stays pending until reset, and would otherwise satisfy the next case's check
        // and fail the final one.
        em_error_reset();
        dt_data_dispose(fresh);
    }
    // The untouched dancer is the control: its own arrays pass, with nothing dropped and no error
    // raised.
    EXPECT_EQ(kfd_key_frame_arrays_validate_f(dancer), 0);
    EXPECT_FALSE(em_error_occurred_f());
}

