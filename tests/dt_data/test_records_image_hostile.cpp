// Images from outside are not trusted: truncated, oversized, negative, non-dividing,
// deeply nested, self-containing and unknown images are each refused with a clear
// error, without a crash, a leak or a partial tree; the corpus of the fuzz target is
// replayed here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dt_data.h"
#include "dt_shared.h"
#include "em_error_mgr.h"
#include "fuzz_record_image.h"
#include "image_test_util.h"
#include "records_test_util.h"

namespace {

std::string last_message()
{
    char text[256] = "";
    em_error_message_get(text, sizeof text);
    return text;
}

// Reads the bytes as a document body; the tree must be refused with an error holding
// `words`, and nothing may be left allocated.
void expect_refused(const std::vector<char>& bytes, const std::string& words)
{
    em_error_reset();
    int64_t live = live_bytes();
    DT_DATA_HEADER_TYPE_STRUCT** tree = tree_of(bytes);
    if (tree && !dtr_data_reference_restore_from_storage_f(tree, 1)) {
        dt_data_dispose(tree);
        tree = nullptr;
    }
    EXPECT_EQ(tree, nullptr);
    if (tree) dt_data_dispose(tree);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_NE(last_message().find(words), std::string::npos) << last_message();
    EXPECT_EQ(live_bytes(), live);
    em_error_reset();
}

// A chain of `depth` + 1 nested directories.
DT_DATA_HEADER_TYPE_STRUCT** chain(int depth)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(0);
    DT_DATA_DIRECTORY_TYPE_STRUCT** at = root;
    for (int i = 0; i < depth; ++i) at = dt_data_element_add_without_template_f(at, -1, 1, 84, 4, 2);
    return root;
}

// One directory image (full header) of `count` zero slots.
std::vector<char> directory_image(uint32_t kind, uint32_t count)
{
    std::vector<char> bytes(72 + 4 * size_t(count), 0);
    put_big32(bytes, 0, uint32_t(bytes.size()));
    put_big16(bytes, 4, 1);
    put_big16(bytes, 6, 72);
    put_big16(bytes, 8, 1);
    put_big16(bytes, 10, 0xfffe);
    put_big32(bytes, 12, kind);
    put_big32(bytes, 20, 72);
    put_big32(bytes, 24, 4);
    put_big32(bytes, 28, count);
    return bytes;
}

std::vector<char> stub_image(uint32_t index, const std::vector<char>& stored)
{
    std::vector<char> bytes(80, 0);
    put_big32(bytes, 0, 80);
    put_big16(bytes, 4, 1);
    put_big16(bytes, 6, 72);
    put_big16(bytes, 8, 1);
    put_big32(bytes, 12, fourcc("DTRS"));
    put_big32(bytes, 20, 80);
    put_big32(bytes, 32, index);
    // The stored record's header: its size (in memory), kind and count.
    put_big32(bytes, 36 + 12, uint32_t(stored.size() + 12));
    std::copy(stored.begin() + 12, stored.begin() + 16, bytes.begin() + 36 + 24);
    std::copy(stored.begin() + 28, stored.begin() + 32, bytes.begin() + 36 + 40);
    return bytes;
}

void append(std::vector<char>& to, const std::vector<char>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

} // namespace

TEST(HostileImages, EveryTruncationIsRefused)
{
    std::vector<char> bytes = hex_fixture("dir_two_children.hex");
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        expect_refused(std::vector<char>(bytes.begin(), bytes.begin() + long(length)), "");
    }
}

TEST(HostileImages, DamagedHeadersAreRefused)
{
    struct Case {
        const char* what;
        size_t at;
        int width;
        uint32_t value;
        const char* words;
    };
    // Offsets in dir_two_children.hex: the directory at 0, the version record at 80.
    const Case cases[] = {
        {"a size beyond the data", 0, 4, 0x7ffffff0, "does not fit"},
        {"a size beyond memory", 0, 4, 0xfffffff0, "damaged"},
        {"a size below the small header", 0, 4, 31, "damaged"},
        {"a size that disagrees with the layout", 80, 4, 42, "damaged"},
        {"a negative element count", 80 + 28, 4, 0xffffffff, "damaged"},
        {"a count in the billions", 80 + 28, 4, 1000000000, "damaged"},
        {"an element size that does not divide", 80 + 24, 4, 2, "damaged"},
        {"a negative element size", 80 + 24, 4, 0xffffffff, "damaged"},
        {"a fixed size beyond the record", 80 + 20, 4, 200, "damaged"},
        {"a fixed size inside the small header", 80 + 20, 4, 20, "damaged"},
        {"a header size of neither form", 80 + 6, 2, 50, "damaged"},
        {"an unknown element kind", 80 + 10, 2, 5, "element kind 5"},
        {"an unknown negative element kind", 80 + 10, 2, 0xfffc, "element kind -4"},
        {"directory slots that are not 4 bytes", 80 + 10, 2, 0xfffe, "damaged"},
        {"the reserved kind of disposed records", 80 + 12, 4, fourcc("DEAD"), "DEAD"},
        {"more children than the data holds", 28, 4, 2000, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> bytes = hex_fixture("dir_two_children.hex");
        if (c.width == 4)
            put_big32(bytes, c.at, c.value);
        else
            put_big16(bytes, c.at, uint16_t(c.value));
        expect_refused(bytes, c.words);
    }
}

TEST(HostileImages, ADirectoryClaimingMoreChildrenThanTheDataCanHold)
{
    std::vector<char> bytes = directory_image(0, 100000);
    expect_refused(bytes, "claims 100000 records");
}

TEST(HostileImages, NestingDeeperThanATreeMayBeIsRefusedByWriterAndReader)
{
    DT_DATA_HEADER_TYPE_STRUCT** deepest = chain(DT_DATA_IMAGE_MAX_DEPTH);
    std::vector<char> bytes = image_of(deepest);
    ASSERT_FALSE(bytes.empty());
    DT_DATA_HEADER_TYPE_STRUCT** read = tree_of(bytes);
    EXPECT_NE(read, nullptr);
    dt_data_dispose(read);
    dt_data_dispose(deepest);

    DT_DATA_HEADER_TYPE_STRUCT** too_deep = chain(DT_DATA_IMAGE_MAX_DEPTH + 1);
    char** handle = mm_handle_create_f(0);
    EXPECT_TRUE(dt_data_handle_write_e(too_deep, handle));
    EXPECT_EQ(mm_handle_size_get_f(handle), 0);
    em_error_reset();
    mm_handle_dispose(handle);
    dt_data_dispose(too_deep);

    // The same chain made by hand: each directory holds the next.
    std::vector<char> image;
    for (int i = 0; i <= DT_DATA_IMAGE_MAX_DEPTH + 1; ++i)
        append(image, directory_image(1, i <= DT_DATA_IMAGE_MAX_DEPTH ? 1 : 0));
    expect_refused(image, "nested more than 1000");
}

TEST(HostileImages, ASharedRecordThatWouldContainItselfIsRefused)
{
    // root: a stub for store slot 0, then the store, whose record holds a stub for
    // slot 0 again.
    std::vector<char> stored = directory_image(fourcc("LOOP"), 1);
    std::vector<char> stub = stub_image(0, stored);
    std::vector<char> image = directory_image(0, 2);
    append(image, stub);
    append(image, directory_image(fourcc("DTRD"), 1));
    append(image, stored);
    append(image, stub);
    expect_refused(image, "contain itself");
}

TEST(HostileImages, SharingCannotNestATreeDeeperThanATreeMayBe)
{
    // Store records 0..n-1, each a chain of 600 directories whose last one holds a
    // stub for the next record: every record is shallow, but put back in place they
    // would nest far beyond the limit.
    const int kRecords = 3, kChain = 600;
    std::vector<std::vector<char>> records(kRecords);
    for (int r = kRecords - 1; r >= 0; --r) {
        std::vector<char> bytes;
        for (int i = 0; i < kChain; ++i) append(bytes, directory_image(fourcc("LINK"), 1));
        if (r + 1 < kRecords)
            append(bytes, stub_image(uint32_t(r + 1), std::vector<char>(records[size_t(r + 1)].begin(),
                                                                       records[size_t(r + 1)].begin() + 72 + 4)));
        else
            append(bytes, directory_image(fourcc("LAST"), 0));
        records[size_t(r)] = bytes;
    }
    std::vector<char> image = directory_image(0, 2);
    append(image, stub_image(0, std::vector<char>(records[0].begin(), records[0].begin() + 76)));
    append(image, directory_image(fourcc("DTRD"), kRecords));
    for (const auto& record : records) append(image, record);
    expect_refused(image, "nested more than 1000");
}

TEST(HostileImages, StubsThatNameNothingStayStubs)
{
    std::vector<char> stored = directory_image(fourcc("REAL"), 0);
    std::vector<char> image = directory_image(0, 3);
    append(image, stub_image(7, stored));    // no such slot
    std::vector<char> short_stub = directory_image(fourcc("DTRS"), 0);  // not a whole stub
    append(image, short_stub);
    append(image, directory_image(fourcc("DTRD"), 1));
    append(image, stored);
    int64_t live = live_bytes();
    DT_DATA_HEADER_TYPE_STRUCT** tree = tree_of(image);
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(dtr_data_reference_restore_from_storage_f(tree, 1));
    ASSERT_EQ(dt_data_element_count_get_f(tree), 2);
    EXPECT_EQ(dt_data_kind_get_f(dt_data_element_hndl_get_f(tree, 0)), DT_DATA_KIND_REFERENCE_STUB);
    EXPECT_EQ(dt_data_kind_get_f(dt_data_element_hndl_get_f(tree, 1)), DT_DATA_KIND_REFERENCE_STUB);
    dt_data_dispose(tree);
    EXPECT_EQ(live_bytes(), live);
}

TEST(HostileImages, HandleOffsetsOutsideTheHandleAreRefused)
{
    char** handle = mm_handle_from_ptr_f("abcd", 4);
    for (int32_t offset : {-1, 5}) {
        int32_t at = offset;
        EXPECT_EQ(dt_data_handle_read_f(handle, &at), nullptr);
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_EQ(at, offset);
        em_error_reset();
    }
    int32_t at = 4;
    EXPECT_EQ(dt_data_handle_read_f(handle, &at), nullptr);  // nothing left: end of file
    int32_t code = 0;
    int16_t error_class = 0, level = 0;
    ASSERT_TRUE(em_error_get(&code, &error_class, &level));
    EXPECT_EQ(code, -39);  // end of file, as the file reader reports it
    EXPECT_EQ(error_class, EM_CLASS_PLATFORM);
    em_error_reset();
    mm_handle_dispose(handle);
}

TEST(HostileImages, TheFuzzCorpusReplays)
{
    namespace fs = std::filesystem;
    const fs::path corpus = tv_test_source_dir() + "/dt_data/data/fuzz";
    int replayed = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        fuzz_record_image_one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}
