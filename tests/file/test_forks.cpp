// Resource forks from the old platform: the containers that carry them (sidecar,
// AppleSingle, AppleDouble, MacBinary), what the catalogue reports of them, and the
// reader of a fork's classic layout on sound and damaged forks.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "pl_files.h"
#include "resource_fork_builder.h"
#include "tv_test_support.h"

namespace {

using tv_test::bytes;
using tv_test::code;

class ForksTest : public ::testing::Test {
protected:
    // The canonical path has its symbolic links resolved, so the paths built from it are plain
    // ones.
    void SetUp() override { dir_ = std::filesystem::canonical(tv_test_temp_dir()).string(); }
    void TearDown() override
    {
        // With an error code argument remove_all reports failure there and does not throw, so a
        // failed cleanup does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // An existing file of the same name is replaced. The stream is a temporary that closes at the
    // end of its statement, so the content is written out before the path is handed back.
    std::string write(const std::string& name, const bytes& content) const
    {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                    std::streamsize(content.size()));
        return path;
    }
    std::string dir_;
};

// The two SWIV resources have ids 3 and 2 in that order, which tells map order from id order. The
// STR resource has neither data nor a name.
const std::vector<tv_test::fork_resource> kResources = {
    {code("SWIV"), 3, {1, 2, 3}, "Body"},
    {code("STR "), 128, {}, ""},
    {code("SWIV"), 2, {9, 8, 7, 6, 5}, ""},
};

TEST_F(ForksTest, EveryContainerGivesTypeCreatorAndTheFork)
{
    const bytes fork = tv_test::resource_fork_build(kResources);
    const bytes data_fork = {'d', 'a', 't', 'a'};
    const uint32_t type = code("SMDL"), creator = code("SWVL");
    struct {
        const char* label;
        const char* name;
        bytes content;
        const char* sidecar;   // the sidecar's content is the AppleDouble header when given
    } cases[] = {
        {"sidecar", "Robot", data_fork, "._Robot"},
        {"AppleSingle", "Robot.as", tv_test::apple_container_build(true, type, creator, fork, data_fork), nullptr},
        {"AppleDouble", "Robot.ad", tv_test::apple_container_build(false, type, creator, fork), nullptr},
        {"MacBinary", "Robot.bin", tv_test::macbinary_build("Robot", type, creator, fork, data_fork), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = write(c.name, c.content);
        if (c.sidecar) write(c.sidecar, tv_test::apple_container_build(false, type, creator, fork));

        pl::catalog_info info;
        ASSERT_TRUE(pl::catalog_info_get(path, info).ok());
        EXPECT_EQ(info.type, type);
        EXPECT_EQ(info.creator, creator);
        EXPECT_EQ(info.resource_length, int64_t(fork.size()));
        // The data length is that of the whole file on disk, container headers included, and not
        // that of the data fork inside it.
        EXPECT_EQ(info.data_length, int64_t(c.content.size()));

        std::vector<uint8_t> read;
        ASSERT_TRUE(pl::resource_fork_read(path, read).ok());
        EXPECT_EQ(read, fork);

        pl::resource_map map;
        pl::file_status status = pl::resource_map_read(path, map);
        ASSERT_TRUE(status.ok()) << status.text;
        ASSERT_EQ(map.count(code("SWIV")), 2);
        EXPECT_EQ(map.count(code("STR ")), 1);
        EXPECT_EQ(map.count(code("PICT")), 0);
        // Indexes count from 1 within a type and follow the order of the map, so id 3 comes before
        // id 2.
        const pl::resource_entry* first = map.indexed(code("SWIV"), 1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->id, 3);
        EXPECT_EQ(first->name, "Body");
        EXPECT_EQ(bytes(map.data(*first), map.data(*first) + first->length), bytes({1, 2, 3}));
        const pl::resource_entry* second = map.indexed(code("SWIV"), 2);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->id, 2);
        EXPECT_EQ(second->name, "");
        EXPECT_EQ(bytes(map.data(*second), map.data(*second) + second->length), bytes({9, 8, 7, 6, 5}));
        // One past the count and zero both give null, so a caller can loop from 1 until null.
        EXPECT_EQ(map.indexed(code("SWIV"), 3), nullptr);
        EXPECT_EQ(map.indexed(code("SWIV"), 0), nullptr);
        ASSERT_NE(map.find(code("STR "), 128), nullptr);
        // A resource without data is still found: length 0 is different from the null that a
        // missing resource gives.
        EXPECT_EQ(map.find(code("STR "), 128)->length, 0u);
        // The id is matched within its type, and 128 belongs to STR alone.
        EXPECT_EQ(map.find(code("SWIV"), 128), nullptr);
    }
}

TEST_F(ForksTest, FilesWithoutAContainerHaveNoFork)
{
    // A MacBinary-like header whose checksum does not match, and a file of zeros, are
    // the program's own kind of data, not archives.
    bytes almost = tv_test::macbinary_build("Robot", code("SMDL"), code("SWVL"), tv_test::resource_fork_build(kResources));
    // Byte 124 is the high byte of the header's checksum. An exclusive or with a nonzero value
    // always changes it, so the header can no longer match.
    almost[124] ^= 0x55;
    struct {
        const char* name;
        bytes content;
    } cases[] = {
        {"plain.txt", {'h', 'e', 'l', 'l', 'o'}},
        {"zeros", bytes(4096, 0)},
        {"almost.bin", almost},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = write(c.name, c.content);
        pl::catalog_info info;
        ASSERT_TRUE(pl::catalog_info_get(path, info).ok());
        EXPECT_EQ(info.type, 0u);
        EXPECT_EQ(info.resource_length, 0);
        std::vector<uint8_t> fork;
        // A file without a fork has its own code, apart from the one for a damaged fork, while the
        // catalogue call above still succeeds with zeros.
        EXPECT_EQ(pl::resource_fork_read(path, fork).code, pl::FILE_ERROR_NO_RESOURCE_FORK);
        pl::resource_map map;
        EXPECT_EQ(pl::resource_map_read(path, map).code, pl::FILE_ERROR_NO_RESOURCE_FORK);
    }
    // A sidecar of a sidecar is not looked for, and a folder has none.
    write("._Robot", tv_test::apple_container_build(false, code("SMDL"), code("SWVL"), {}));
    write("._._Robot", tv_test::apple_container_build(false, code("SMDL"), code("SWVL"), {}));
    pl::fork_container container;
    // The file ._Robot is read as an AppleDouble container in its own right, although ._._Robot
    // lies beside it.
    ASSERT_TRUE(pl::fork_container_get(dir_ + "/._Robot", container).ok());
    EXPECT_EQ(container.kind, pl::fork_container::APPLE_DOUBLE);
    // The same record is used again, so the call must overwrite the kind left from the file
    // before.
    ASSERT_TRUE(pl::fork_container_get(dir_, container).ok());
    EXPECT_EQ(container.kind, pl::fork_container::NONE);
}

TEST_F(ForksTest, TheTypeTheProgramSetWinsOverTheContainers)
{
    std::string path = write("Robot", {'x'});
    write("._Robot", tv_test::apple_container_build(false, code("SMDL"), code("SWVL"), tv_test::resource_fork_build(kResources)));
    // The file now has two sources for its type: SMDL in the sidecar and TEXT set here. The checks
    // below want the one set here.
    ASSERT_TRUE(pl::finder_info_set(path, code("TEXT"), code("ttxt"), 0).ok());
    pl::catalog_info info;
    ASSERT_TRUE(pl::catalog_info_get(path, info).ok());
    if (info.type == 0) GTEST_SKIP() << "this file system keeps no extended attributes";
    EXPECT_EQ(info.type, code("TEXT"));
    EXPECT_EQ(info.creator, code("ttxt"));
}

TEST_F(ForksTest, AContainerWhoseEntriesLeaveItIsDamaged)
{
    bytes fork = tv_test::resource_fork_build(kResources);
    bytes single = tv_test::apple_container_build(true, code("SMDL"), code("SWVL"), fork);
    bytes long_fork = single;
    // The header has 26 bytes and its entries 12 each: id, offset, length. The second entry starts
    // at 26 + 12 = 38, so its offset is at 42 and its length at 46. A single byte too many must be
    // enough for a refusal.
    tv_test::put32(long_fork, 46, uint32_t(fork.size() + 1));   // the fork's length
    bytes far_fork = single;
    // The fork is longer than 256 bytes, so this offset plus its length passes the 32-bit limit
    // and would wrap to a small number. The bounds check must hold in spite of that.
    tv_test::put32(far_fork, 42, 0xFFFFFF00u);                    // the fork's offset
    bytes many_entries = single;
    // The entry count is at byte 24. 65,535 entries of 12 bytes would need 786,420 bytes, far more
    // than this file has.
    tv_test::put16(many_entries, 24, 0xFFFF);
    for (const bytes& content : {long_fork, far_fork, many_entries}) {
        std::string path = write("Broken", content);
        std::vector<uint8_t> read;
        pl::file_status status = pl::resource_fork_read(path, read);
        EXPECT_EQ(status.code, pl::FILE_ERROR_RESOURCE_MAP);
        EXPECT_FALSE(status.text.empty());
        EXPECT_TRUE(read.empty());
        pl::catalog_info info;
        // A damaged container must not make the file itself unreadable to the catalogue; it is
        // reported with a fork length of 0.
        EXPECT_TRUE(pl::catalog_info_get(path, info).ok());
        EXPECT_EQ(info.resource_length, 0);
    }
}

// Offsets of the parts of a fork made by the builder from kResources.
size_t map_start(const bytes& fork)
{
    // The map offset is the big-endian number in bytes 4 to 7, so the fork must have at least 8
    // bytes. Bytes 0, 0, 1, 26 give 256 + 26 = 282. The casts come before the shifts so that a
    // high byte does not overflow an int.
    return (size_t(fork[4]) << 24) | (size_t(fork[5]) << 16) | (size_t(fork[6]) << 8) | fork[7];
}

TEST_F(ForksTest, DamagedMapsAreRefusedWithTheirReason)
{
    const bytes fork = tv_test::resource_fork_build(kResources);
    const size_t map = map_start(fork);
    const size_t type_list = map + 28;
    // The type list opens with a 2-byte count and goes on with 8 bytes for each type. kResources
    // has two types, so the first reference is 2 + 16 = 18 bytes into the list.
    const size_t first_reference = type_list + 2 + 8 * 2;
    struct {
        const char* label;
        // This is an offset from the start of the fork. In the header, 4 holds the map offset, 8
        // the data length and 12 the map length; 256 is where the first resource's length stands.
        size_t at;
        int width;
        // Counts are stored less one, so 0x7FFF claims 32,768 types, or 262,144 bytes of entries.
        // The value 0xFF replaces the top byte of a 3-byte data offset, which makes the offset at
        // least 16,711,680.
        uint32_t value;
    } cases[] = {
        {"data length past the end", 8, 4, 0x7FFFFFFF},
        {"map offset past the end", 4, 4, uint32_t(fork.size())},
        {"map shorter than its fixed part", 12, 4, 20},
        {"type list outside the map", map + 24, 2, 0xFFF0},
        {"more types than the map holds", type_list, 2, 0x7FFF},
        {"more references than the map holds", type_list + 2 + 4, 2, 0x0FFF},
        {"reference list outside the map", type_list + 2 + 6, 2, 0xFFF0},
        {"data offset past the data", first_reference + 5, 1, 0xFF},
        {"name outside the map", first_reference + 2, 2, 0xFFF0},
        {"resource length past the data", 256, 4, 0x7FFFFFF0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh copy for each case keeps the damage to one field, so the refusal can be tied to
        // its label.
        bytes broken = fork;
        if (c.width == 4) tv_test::put32(broken, c.at, c.value);
        else if (c.width == 2) tv_test::put16(broken, c.at, c.value);
        else broken[c.at] = uint8_t(c.value);
        pl::resource_map parsed;
        pl::file_status status = pl::resource_map_parse(broken, parsed);
        EXPECT_EQ(status.code, pl::FILE_ERROR_RESOURCE_MAP);
        EXPECT_FALSE(status.text.empty());
        // A refusal must not leave the entries that were read before the damage was met.
        EXPECT_TRUE(parsed.entries.empty());
    }
}

// A fork of one empty resource whose map lists `types` types, every one pointing at the
// same list of `references` references to that resource.
bytes shared_reference_fork(uint32_t types, uint32_t references)
{
    // The map is 28 fixed bytes, a 2-byte type count, 8 bytes for each type and 12 for each
    // reference. One type with 40 references takes 28 + 2 + 8 + 480 = 518. The total must stay
    // below 65,536, as it is also stored in a 16-bit field.
    const uint32_t map_length = 28 + 2 + 8 * types + 12 * references;
    // The zero fill does part of the work: the 4 data bytes are the length of the empty resource,
    // and the data offset of each reference stays 0 and points at it.
    bytes fork(16 + 4 + map_length, 0);
    tv_test::put32(fork, 0, 16);
    tv_test::put32(fork, 4, 20);
    tv_test::put32(fork, 8, 4);
    tv_test::put32(fork, 12, map_length);
    const size_t map = 20;
    tv_test::put16(fork, map + 24, 28);
    // The name list is placed at the very end of the map and is empty, since no resource here has
    // a name.
    tv_test::put16(fork, map + 26, map_length);
    // Both counts are stored less one, so types and references must be at least 1.
    tv_test::put16(fork, map + 28, types - 1);
    const uint32_t list = 2 + 8 * types;   // from the type list
    for (uint32_t t = 0; t < types; ++t) {
        const size_t entry = map + 30 + 8 * t;
        // Adding the index gives each type a different code, so no two entries repeat a type.
        tv_test::put32(fork, entry, code("SWIV") + t);
        tv_test::put16(fork, entry + 4, references - 1);
        tv_test::put16(fork, entry + 6, list);
    }
    for (uint32_t r = 0; r < references; ++r) {
        // The list offset counts from the type list, which is 28 bytes into the map. For one type
        // it is 10, so the references begin at 20 + 28 + 10 = 58 in the fork.
        const size_t reference = map + 28 + list + 12 * r;
        tv_test::put16(fork, reference, r);
        // The name offset 0xFFFF marks a resource without a name.
        tv_test::put16(fork, reference + 2, 0xFFFF);
    }
    return fork;
}

// Type entries that share one reference list would make a small map name types x
// references resources: a map naming more references than it has room for is damaged.
TEST_F(ForksTest, TypesSharingOneReferenceListAreRefused)
{
    pl::resource_map parsed;
    // This is the largest honest claim: one type naming 40 references in a map with room for
    // exactly 40. It shows that the limit does not refuse a full map.
    ASSERT_TRUE(pl::resource_map_parse(shared_reference_fork(1, 40), parsed).ok());
    EXPECT_EQ(parsed.entries.size(), 40u);
    // 2,000 types of 2,000 references: four million entries from a 48 KB map.
    const pl::file_status status = pl::resource_map_parse(shared_reference_fork(2000, 2000), parsed);
    EXPECT_EQ(status.code, pl::FILE_ERROR_RESOURCE_MAP);
    // Other kinds of damage share the same code, so the text is what shows that this limit caused
    // the refusal.
    EXPECT_NE(status.text.find("more resources than it holds"), std::string::npos) << status.text;
    // The record still held 40 entries from the parse above, so the refused one must clear them.
    EXPECT_TRUE(parsed.entries.empty());
}

TEST_F(ForksTest, EveryTruncationOfAForkIsRefusedOrReadWhole)
{
    const bytes fork = tv_test::resource_fork_build(kResources);
    // The lengths run from 0 to one byte short of the whole fork, so the empty input and a cut at
    // any byte are both tried.
    for (size_t length = 0; length < fork.size(); ++length) {
        pl::resource_map parsed;
        pl::file_status status = pl::resource_map_parse(bytes(fork.begin(), fork.begin() + ptrdiff_t(length)), parsed);
        EXPECT_EQ(status.code, pl::FILE_ERROR_RESOURCE_MAP) << length;
    }
    pl::resource_map parsed;
    ASSERT_TRUE(pl::resource_map_parse(fork, parsed).ok());
    EXPECT_EQ(parsed.entries.size(), kResources.size());
    // A fork with no resources at all is sound and empty.
    ASSERT_TRUE(pl::resource_map_parse(tv_test::resource_fork_build({}), parsed).ok());
    // The record held three entries from the whole fork, so a successful parse must replace the
    // old content and not add to it.
    EXPECT_TRUE(parsed.entries.empty());
}

} // namespace
