// The node-tree codec: the hand-made fixtures read into the tree they were built
// from, the writers round-trip, and damaged or hostile bytes are refused cleanly.
#include <cstring>
#include <filesystem>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>
#include <zlib.h>

#include "fbx.h"
#include "fbx_test_files.h"
#include "fuzz_fbx_scene.h"

namespace {

fbx::Document read_fixture(const std::string& name)
{
    fbx::Document document;
    fbx::Error error;
    EXPECT_TRUE(fbx::read_document_file(fbx_fixture(name), document, error)) << name << ": " << error.text;
    return document;
}

bool reads(const std::string& bytes, fbx::Error& error)
{
    fbx::Document document;
    bool ok = fbx::read_document(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), document, error);
    if (!ok) {
        EXPECT_TRUE(document.nodes.empty());
    }
    return ok;
}

// A 7.4 file of one top-level record "A" holding the given value bytes (type byte
// included), built by hand.
std::string file_with_value(const std::string& value, uint32_t count = 1)
{
    std::string out("Kaydara FBX Binary  \0\x1a\0", 23);
    uint32_t version = 7400;
    out.append(reinterpret_cast<const char*>(&version), 4);
    uint32_t end = uint32_t(out.size() + 13 + 1 + value.size());
    uint32_t length = uint32_t(value.size());
    out.append(reinterpret_cast<const char*>(&end), 4);
    out.append(reinterpret_cast<const char*>(&count), 4);
    out.append(reinterpret_cast<const char*>(&length), 4);
    out += '\1';
    out += 'A';
    out += value;
    out.append(13, '\0');
    return out;
}

std::string array_header(char type, uint32_t count, uint32_t encoding, uint32_t stored)
{
    std::string out(1, type);
    out.append(reinterpret_cast<const char*>(&count), 4);
    out.append(reinterpret_cast<const char*>(&encoding), 4);
    out.append(reinterpret_cast<const char*>(&stored), 4);
    return out;
}

std::string deflated(const std::string& raw, int level = Z_DEFAULT_COMPRESSION)
{
    uLongf length = compressBound(uLong(raw.size()));
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
              uLong(raw.size()), level);
    out.resize(length);
    return out;
}

} // namespace

TEST(FbxCodec, BinaryFixtureReadsIntoItsTree)
{
    fbx::Document document = read_fixture("scene_74.fbx");
    EXPECT_TRUE(document.binary);
    EXPECT_EQ(document.version, 7400);
    ASSERT_NE(document.child("Objects"), nullptr);
    const fbx::Node& hips = document.child("Objects")->children[0];
    EXPECT_EQ(hips.name, "Model");
    ASSERT_EQ(hips.values.size(), 3u);
    EXPECT_EQ(hips.values[0].type, 'L');
    EXPECT_EQ(hips.values[0].integer, 100);
    EXPECT_EQ(hips.values[1].bytes, std::string("Hips\0\1Model", 11));
    // The geometry's vertices are a compressed array; the polygon indices a raw one.
    const fbx::Node* geometry = nullptr;
    for (const fbx::Node& n : document.child("Objects")->children)
        if (n.name == "Geometry") geometry = &n;
    ASSERT_NE(geometry, nullptr);
    const fbx::Value& vertices = geometry->child("Vertices")->values[0];
    EXPECT_EQ(vertices.type, 'd');
    EXPECT_EQ(vertices.reals, (std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(geometry->child("PolygonVertexIndex")->values[0].integers, (std::vector<int64_t>{0, 1, 2, -4}));
}

TEST(FbxCodec, WideOffsetFileReadsToTheSameTree)
{
    fbx::Document narrow = read_fixture("scene_74.fbx");
    fbx::Document wide = read_fixture("scene_75.fbx");
    EXPECT_EQ(wide.version, 7500);
    wide.child("FBXHeaderExtension")->child("FBXVersion")->values[0].integer = 7400;
    EXPECT_TRUE(narrow.nodes == wide.nodes);
}

// A document's nodes live in memory the document owns: what is copied out of it, and
// a copy of it, must outlive it; a move takes the nodes along and leaves an empty
// document that can be filled again; a node from outside joins by a copy; clearing
// gives the memory back and the document reads again. Under the sanitizers a node left
// pointing into a document's memory after the document went is reported here.
TEST(FbxCodec, ATreeKeepsItsNodesThroughCopiesMovesAndClears)
{
    const fbx::Document read = read_fixture("scene_74.fbx");
    const std::string bytes = fbx::write_binary(read);
    fbx::Node objects;
    fbx::Document copy;
    {
        fbx::Document source = read_fixture("scene_74.fbx");
        objects = *source.child("Objects");
        copy = source;
    }
    ASSERT_TRUE(read.child("Objects"));
    EXPECT_TRUE(objects == *read.child("Objects"));
    EXPECT_EQ(fbx::write_binary(copy), bytes);

    fbx::Document moved(std::move(copy));
    EXPECT_TRUE(copy.nodes.empty());
    copy.nodes.emplace_back("Extra").values.push_back(fbx::Value::of_int(1));
    EXPECT_EQ(copy.nodes.size(), 1u);
    EXPECT_EQ(fbx::write_binary(moved), bytes);
    // The moved-from document, cleared, reads a file again.
    copy.clear();
    EXPECT_TRUE(copy.nodes.empty());
    fbx::Error again;
    ASSERT_TRUE(fbx::read_document(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), copy, again))
        << again.text;
    EXPECT_EQ(fbx::write_binary(copy), bytes);

    fbx::Document assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(moved.nodes.empty());
    assigned.nodes.push_back(objects);
    objects.children.clear();
    ASSERT_FALSE(assigned.nodes.back().children.empty());
    EXPECT_TRUE(assigned.nodes.back() == *read.child("Objects"));

    assigned.clear();
    EXPECT_TRUE(assigned.nodes.empty());
    EXPECT_EQ(assigned.version, 7400);
    fbx::Error error;
    ASSERT_TRUE(fbx::read_document(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), assigned, error))
        << error.text;
    EXPECT_EQ(fbx::write_binary(assigned), bytes);
}

namespace {

// Every part of two values alike, whatever their type says.
void expect_same_parts(const fbx::Value& got, const fbx::Value& want, const std::string& what)
{
    EXPECT_EQ(got.type, want.type) << what;
    EXPECT_EQ(got.integer, want.integer) << what;
    EXPECT_EQ(std::memcmp(&got.real, &want.real, sizeof got.real), 0) << what;
    EXPECT_EQ(got.bytes, want.bytes) << what;
    EXPECT_EQ(got.integers, want.integers) << what;
    EXPECT_EQ(got.reals, want.reals) << what;
}

} // namespace

// A copy or a move holds every part its source held, and nothing of what the value it
// was assigned over held before: a number assigned over a text or an array leaves no
// text or array behind.
TEST(FbxCodec, AValueCopiedOrMovedOverAnotherHoldsJustWhatItsSourceHeld)
{
    fbx::Value mixed = fbx::Value::of_int(7);
    mixed.bytes = "a text beside the number, longer than a short one";
    mixed.reals = {-0.0, 2.5};
    const fbx::Value values[] = {
        fbx::Value::of_int(-3),
        fbx::Value::of_double(-0.0),
        fbx::Value::of_string("short"),
        fbx::Value::of_string("a name long enough to live on the heap"),
        fbx::Value::of_raw(std::string("\0\1raw", 5)),
        fbx::Value::of_doubles({1.0, -2.0, 3.5}),
        fbx::Value::of_longs({INT64_MIN, 0, INT64_MAX}),
        fbx::Value::of_ints({}),
        mixed,
        fbx::Value(),
    };
    for (size_t i = 0; i < std::size(values); ++i) {
        const fbx::Value& source = values[i];
        const std::string from = "value " + std::to_string(i);
        {
            fbx::Value copy(source);
            expect_same_parts(copy, source, from + " copied");
            fbx::Value taken(std::move(copy));
            expect_same_parts(taken, source, from + " moved");
            EXPECT_TRUE(copy.bytes.empty() && copy.integers.empty() && copy.reals.empty()) << from << " moved from";
        }
        for (size_t j = 0; j < std::size(values); ++j) {
            const std::string over = from + " over value " + std::to_string(j);
            fbx::Value copied = values[j];
            copied = source;
            expect_same_parts(copied, source, over + ", copied");
            fbx::Value moved = values[j];
            fbx::Value spent = source;
            moved = std::move(spent);
            expect_same_parts(moved, source, over + ", moved");
        }
        // Into a document's list, whose values keep their parts in its store, and copied
        // back out to the heap: what was copied out outlives the document's memory.
        std::vector<fbx::Value> out;
        {
            fbx::Document document;
            fbx::ValueList& list = document.nodes.emplace_back("Values").values;
            fbx::Value spent = source;
            list.push_back(source);
            list.push_back(std::move(spent));
            list.emplace_back(values[(i + 1) % std::size(values)]) = source;
            fbx::Value heap = values[(i + 3) % std::size(values)];
            list.emplace_back(std::move(heap)) = fbx::Value(source);
            for (const fbx::Value& v : list) expect_same_parts(v, source, from + " in a document");
            out.assign(list.begin(), list.end());
            out.push_back(fbx::Value(list[0]));
            document.clear();
        }
        for (const fbx::Value& v : out) expect_same_parts(v, source, from + " out of a document");
    }
}

// Each thread keeps its deflate stream and inflater from one file to the next: a file
// written or read after others, or on another thread, is the same as one done alone.
TEST(FbxCodec, FilesWrittenAndReadOneAfterAnotherOrOnAnotherThreadAreTheSame)
{
    const fbx::Document first = read_fixture("scene_74.fbx");
    const fbx::Document second = read_fixture("fuzz_fbx/dancer_skinned.fbx");
    const std::string first_bytes = fbx::write_binary(first);
    const std::string second_bytes = fbx::write_binary(second);
    ASSERT_NE(first_bytes, second_bytes);
    EXPECT_EQ(fbx::write_binary(first), first_bytes);
    EXPECT_EQ(fbx::write_binary(second), second_bytes);
    std::string other_thread_bytes;
    bool other_thread_read = false;
    std::thread([&] {
        other_thread_bytes = fbx::write_binary(second);
        fbx::Document back;
        fbx::Error error;
        other_thread_read = fbx::read_document(reinterpret_cast<const uint8_t*>(first_bytes.data()),
                                               first_bytes.size(), back, error) &&
                            back.nodes == first.nodes;
    }).join();
    EXPECT_EQ(other_thread_bytes, second_bytes);
    EXPECT_TRUE(other_thread_read);
    for (const std::string* bytes : {&second_bytes, &first_bytes, &second_bytes}) {
        fbx::Document back;
        fbx::Error error;
        ASSERT_TRUE(fbx::read_document(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), back, error))
            << error.text;
        EXPECT_TRUE(back.nodes == (bytes == &first_bytes ? first.nodes : second.nodes));
    }
}

TEST(FbxCodec, WritersRoundTrip)
{
    const fbx::Document original = read_fixture("scene_74.fbx");
    for (int32_t version : {7400, 7500}) {
        for (bool compress : {true, false}) {
            fbx::Document source = original;
            source.version = version;
            const std::string bytes = fbx::write_binary(source, compress);
            fbx::Document back;
            fbx::Error error;
            ASSERT_TRUE(fbx::read_document(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), back, error))
                << version << ": " << error.text;
            EXPECT_EQ(back.version, version);
            EXPECT_TRUE(back.nodes == original.nodes) << version << " compress " << compress;
        }
    }
    // ASCII: the text written from a tree read back writes the same text again.
    const std::string text = fbx::write_ascii(original);
    fbx::Document back;
    fbx::Error error;
    ASSERT_TRUE(fbx::read_document(reinterpret_cast<const uint8_t*>(text.data()), text.size(), back, error))
        << error.text;
    EXPECT_FALSE(back.binary);
    EXPECT_EQ(back.version, 7400);
    EXPECT_EQ(fbx::write_ascii(back), text);
    // Object names take the ASCII form.
    EXPECT_NE(text.find("\"Model::Hips\""), std::string::npos);
}

// A file can come out longer than the room the writer makes for its tree ahead: arrays
// of noise deflate to more bytes than they hold, and each is stored deflated all the same.
// Hundreds of them, long names and texts, in both offset widths, write whole and read
// back as the tree they came from.
TEST(FbxCodec, FilesLongerThanTheirTreesRawBytesWriteWhole)
{
    uint64_t seed = 0x9e3779b97f4a7c15ull;
    auto noise = [&seed]() {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return int64_t(seed >> 1);
    };
    fbx::Document document;
    fbx::Node& top = document.nodes.emplace_back("Noise");
    for (int i = 0; i < 300; ++i) {
        fbx::Node& n = top.add(std::string(size_t(1 + i % 255), char('a' + i % 26)));
        std::vector<int64_t> longs(size_t(16 + i % 40));
        for (int64_t& x : longs) x = noise();
        std::vector<double> reals(size_t(16 + i % 23));
        for (double& x : reals) x = double(noise()) / 3.0;
        n.values = {fbx::Value::of_longs(longs), fbx::Value::of_doubles(reals),
                    fbx::Value::of_string(std::string(size_t(i), char('A' + i % 26)))};
    }
    for (int32_t version : {7400, 7500}) {
        document.version = version;
        for (bool compress : {true, false}) {
            const std::string bytes = fbx::write_binary(document, compress);
            fbx::Document back;
            fbx::Error error;
            ASSERT_TRUE(fbx::read_document(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), back, error))
                << version << " compress " << compress << ": " << error.text;
            EXPECT_TRUE(back.nodes == document.nodes) << version << " compress " << compress;
            EXPECT_EQ(fbx::write_binary(back, compress), bytes) << version << " compress " << compress;
        }
    }
}

// Text takes more room than the tree for some values: a string of quotes (each written
// "&quot;"), the longest reals and integers, an object name, deep records indented by
// tabs. Each such file writes whole, reads back to the same strings and numbers, and
// writes the same text again.
TEST(FbxCodec, TextFilesOfTheLongestValuesWriteWhole)
{
    const std::vector<double> reals = {-1.2345678901234567e-308, -1.7976931348623157e308, -0.0,
                                       -1234567890123456.0,    4.9406564584124654e-324, -9.87654321e-7};
    const std::vector<int64_t> longs = {INT64_MIN, INT64_MAX, -1, 0, -999999999999999999};
    struct Case {
        const char* what;
        fbx::Value value;
        int depth;
    };
    const std::string quotes(300, '"');
    const Case cases[] = {
        {"a string of quotes", fbx::Value::of_string(quotes), 0},
        {"an object name of quotes", fbx::Value::of_string(quotes + std::string("\0\1", 2) + quotes), 3},
        {"long reals", fbx::Value::of_doubles(std::vector<double>(reals.begin(), reals.end())), 0},
        {"many long reals", fbx::Value::of_doubles([&] {
             std::vector<double> many;
             for (int i = 0; i < 900; ++i) many.push_back(reals[size_t(i) % reals.size()]);
             return many;
         }()), 40},
        {"long integers", fbx::Value::of_longs(longs), 60},
        {"a long scalar", fbx::Value::of_long(INT64_MIN), 60},
        {"a long real", fbx::Value::of_double(-1.2345678901234567e-308), 60},
        {"a whole real", fbx::Value::of_double(-1234567890123456.0), 1},
    };
    for (const Case& c : cases) {
        fbx::Document document;
        fbx::Node* at = &document.nodes.emplace_back("Top");
        for (int i = 0; i < c.depth; ++i) at = &at->add("Level");
        fbx::Node& leaf = at->add(std::string(200, 'n'));
        for (int i = 0; i < 8; ++i) leaf.values.push_back(c.value);
        const std::string text = fbx::write_ascii(document);
        fbx::Document back;
        fbx::Error error;
        ASSERT_TRUE(fbx::read_document(reinterpret_cast<const uint8_t*>(text.data()), text.size(), back, error))
            << c.what << ": " << error.text;
        const fbx::Node* read = &back.nodes.at(0);
        for (int i = 0; i < c.depth; ++i) read = &read->children.at(0);
        ASSERT_EQ(read->children.size(), 1u) << c.what;
        read = &read->children[0];
        EXPECT_EQ(read->name, std::string(200, 'n')) << c.what;
        ASSERT_EQ(read->values.size(), 8u) << c.what;
        for (const fbx::Value& v : read->values) {
            if (c.value.is_string()) {
                const std::string& want = c.value.bytes;
                const size_t mark = want.find(std::string("\0\1", 2));
                EXPECT_EQ(v.bytes, mark == std::string::npos ? want : want.substr(mark + 2) + "::" + want.substr(0, mark))
                    << c.what;
            } else if (c.value.is_array()) {
                EXPECT_EQ(v.array_size(), c.value.array_size()) << c.what;
                for (size_t i = 0; i < v.array_size() && i < c.value.array_size(); ++i) {
                    const double got = v.type == 'd' ? v.reals[i] : double(v.integers[i]);
                    const double want = c.value.type == 'd' ? c.value.reals[i] : double(c.value.integers[i]);
                    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << c.what << " at " << i;
                    if (c.value.type == 'l') {
                        EXPECT_EQ(v.integers.at(i), c.value.integers[i]) << c.what;
                    }
                }
            } else {
                EXPECT_EQ(v.as_double(), c.value.as_double()) << c.what;
                EXPECT_EQ(v.as_long(), c.value.as_long()) << c.what;
            }
        }
        EXPECT_EQ(fbx::write_ascii(back), text) << c.what;
    }
}

TEST(FbxCodec, AsciiFixturesRead)
{
    fbx::Document seven = read_fixture("scene_74_ascii.fbx");
    EXPECT_EQ(seven.version, 7400);
    const fbx::Node* objects = seven.child("Objects");
    ASSERT_NE(objects, nullptr);
    // "*12 { a: … }" spread over two lines is one array of twelve.
    const fbx::Node& geometry = objects->children[4 + 1];
    ASSERT_EQ(geometry.name, "Geometry");
    EXPECT_EQ(geometry.child("Vertices")->values[0].array_size(), 12u);
    // Times beyond 32 bits make a 64-bit array.
    const fbx::Node& curve = objects->children.back();
    EXPECT_EQ(curve.child("KeyTime")->values[0].type, 'l');
    EXPECT_EQ(curve.child("KeyTime")->values[0].integers[2], 46186158000);

    fbx::Document six = read_fixture("scene_61_ascii.fbx");
    EXPECT_EQ(six.version, 6100);
    // 6.x lists wrap after a comma and go on on the next line.
    const fbx::Node& body = six.child("Objects")->children[2];
    EXPECT_EQ(body.child("Vertices")->values.size(), 12u);
    // A bare letter is a character value.
    const fbx::Node* take = six.child("Takes")->child("Take");
    ASSERT_NE(take, nullptr);
}

TEST(FbxCodec, DetectsFormatsByTheirFirstBytes)
{
    struct Case {
        std::string bytes;
        fbx::FileFormat format;
    } cases[] = {
        {std::string("Kaydara FBX Binary  \0\x1a\0", 23), fbx::FileFormat::binary},
        {"; FBX 7.4.0 project file\n", fbx::FileFormat::ascii},
        {"\xef\xbb\xbf\n\nFBXHeaderExtension:  {\n", fbx::FileFormat::ascii},
        {"Kaydara FBX Binary", fbx::FileFormat::unknown},
        {"glTF", fbx::FileFormat::unknown},
        {"", fbx::FileFormat::unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fbx::detect_format(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.format)
            << c.bytes;
}

TEST(FbxCodec, EveryTruncationIsRefused)
{
    for (const char* name : {"scene_74.fbx", "scene_75.fbx", "scene_61.fbx"}) {
        const std::string bytes = fbx_file_bytes(fbx_fixture(name));
        // The footer is not needed; everything up to the closing record is.
        const size_t closing = bytes.size() - 140 - (std::string(name) == "scene_75.fbx" ? 25 : 13);
        for (size_t size = 0; size < closing; ++size) {
            fbx::Error error;
            EXPECT_FALSE(reads(bytes.substr(0, size), error)) << name << " cut at " << size;
            EXPECT_TRUE(error.failed());
        }
    }
    const std::string text = fbx_file_bytes(fbx_fixture("scene_74_ascii.fbx"));
    // Text has no closing mark: a cut between top-level blocks leaves a whole file,
    // so the cuts fall inside the objects' block.
    const size_t objects_end = text.find("\n}\n\n; the links");
    for (size_t size = text.find("Objects:  {") + 11; size <= objects_end; size += 7) {
        fbx::Error error;
        EXPECT_FALSE(reads(text.substr(0, size), error)) << "ASCII cut at " << size;
    }
}

TEST(FbxCodec, HostileBinaryValuesAreRefused)
{
    std::string doubles(10 * 8, '\0');
    const std::string nine = deflated(doubles.substr(0, 72));
    const std::string ten = deflated(doubles);
    const std::string bomb = deflated(std::string(1 << 20, '\0'));
    struct Case {
        const char* what;
        std::string value;
        uint32_t count;
    } cases[] = {
        {"raw array shorter than its count", array_header('d', 10, 0, 72) + doubles.substr(0, 72), 1},
        {"inflates to less than declared", array_header('d', 10, 1, uint32_t(nine.size())) + nine, 1},
        {"inflates to more than declared", array_header('d', 9, 1, uint32_t(ten.size())) + ten, 1},
        {"declares far more than deflate can hold", array_header('d', 200000000, 1, uint32_t(bomb.size())) + bomb, 1},
        {"unknown array encoding", array_header('i', 1, 7, 4) + std::string(4, '\0'), 1},
        {"compressed bytes past the record", array_header('i', 1, 1, 400) + std::string(4, '\0'), 1},
        {"string longer than the record", std::string("S\xff\xff\0\0abc", 8), 1},
        {"unknown value type", std::string("Q\0\0\0\0", 5), 1},
        {"more values than bytes", std::string("I\0\0\0\0", 5), 9},
        {"scalar cut short", std::string("D\0\0\0", 4), 1},
    };
    for (const Case& c : cases) {
        fbx::Error error;
        EXPECT_FALSE(reads(file_with_value(c.value, c.count), error)) << c.what;
        EXPECT_EQ(error.id, fbx::error_corrupt) << c.what;
    }
    // The same frame with a sound value reads, so the cases above fail for their fault.
    fbx::Error error;
    EXPECT_TRUE(reads(file_with_value(array_header('d', 10, 1, uint32_t(ten.size())) + ten), error)) << error.text;
}

// A compressed array stored again as the same bytes is copied rather than inflated
// again; every array still reads as its own bytes say: the same bytes as another type,
// other bytes of the same length, and a copy that declares another count or whose check
// is broken are refused as before.
TEST(FbxCodec, CompressedArraysStoredAgainReadAsTheirOwnBytes)
{
    auto bytes_of = [](const std::vector<int64_t>& v) {
        return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof v[0]);
    };
    std::vector<int64_t> first(50), second(50);
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = int64_t(i) * 1539538600;
        second[i] = int64_t(i) * 1539538600 + 7;
    }
    const std::string a = deflated(bytes_of(first));
    // Stored without compression, equal lengths hold different arrays.
    const std::string plain_a = deflated(bytes_of(first), 0), plain_b = deflated(bytes_of(second), 0);
    ASSERT_EQ(plain_a.size(), plain_b.size());
    auto array = [](char type, uint32_t count, const std::string& stored) {
        return array_header(type, count, 1, uint32_t(stored.size())) + stored;
    };
    const std::string values = array('l', 50, a) + array('l', 50, a) + array('d', 50, a) + array('l', 50, plain_a) +
                               array('l', 50, plain_b) + array('l', 50, a);
    fbx::Document document;
    fbx::Error error;
    const std::string file = file_with_value(values, 6);
    ASSERT_TRUE(fbx::read_document(reinterpret_cast<const uint8_t*>(file.data()), file.size(), document, error))
        << error.text;
    const fbx::ValueList& read = document.nodes.at(0).values;
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(read[0].integers, first);
    EXPECT_EQ(read[1].integers, first);
    ASSERT_EQ(read[2].reals.size(), first.size());
    EXPECT_EQ(std::memcmp(read[2].reals.data(), first.data(), first.size() * sizeof first[0]), 0);
    EXPECT_EQ(read[3].integers, first);
    EXPECT_EQ(read[4].integers, second);
    EXPECT_EQ(read[5].integers, first);

    std::string broken = a;
    broken.back() = char(broken.back() ^ 1);
    for (const std::string& again : {array('l', 49, a), array('l', 50, broken)}) {
        EXPECT_FALSE(reads(file_with_value(array('l', 50, a) + again, 2), error));
        EXPECT_EQ(error.id, fbx::error_corrupt);
    }
}

TEST(FbxCodec, HostileStructureIsRefused)
{
    // Records nested deeper than the limit, each opening the next.
    fbx::Document deep;
    deep.version = 7400;
    fbx::Node* at = &deep.nodes.emplace_back("N");
    for (int i = 0; i < fbx::max_depth + 5; ++i) at = &at->add("N");
    at->values.push_back(fbx::Value::of_int(1));
    fbx::Error error;
    EXPECT_FALSE(reads(fbx::write_binary(deep), error));
    EXPECT_NE(error.text.find("deeper"), std::string::npos) << error.text;

    error.clear();
    EXPECT_FALSE(reads("; FBX 7.4.0 project file\n" + std::string(5000, '\n') + "A: {" + std::string(10000, ' '), error));

    std::string nested = "; FBX 7.4.0 project file\n";
    for (int i = 0; i < 2000; ++i) nested += "A: {\n";
    error.clear();
    EXPECT_FALSE(reads(nested, error));
    EXPECT_NE(error.text.find("deeper"), std::string::npos) << error.text;

    // A record whose end lies before its own header ends.
    std::string backwards = file_with_value(std::string("I\0\0\0\0", 5));
    uint32_t bad_end = 10;
    std::memcpy(&backwards[27], &bad_end, 4);
    error.clear();
    EXPECT_FALSE(reads(backwards, error));
}

TEST(FbxCodec, VersionsOutsideTheReadRangeAreNamed)
{
    struct Case {
        int32_t version;
        int32_t id;
    } cases[] = {{5800, fbx::error_version_too_old}, {8100, fbx::error_version_too_new}};
    for (const Case& c : cases) {
        std::string bytes = file_with_value(std::string("I\0\0\0\0", 5));
        std::memcpy(&bytes[23], &c.version, 4);
        fbx::Error error;
        EXPECT_FALSE(reads(bytes, error));
        EXPECT_EQ(error.id, c.id) << c.version;
        const std::string text = "; FBX " + std::to_string(c.version / 1000) + "." +
                                 std::to_string(c.version / 100 % 10) + ".0 project file\nA: 1\n";
        error.clear();
        EXPECT_FALSE(reads(text, error));
        EXPECT_EQ(error.id, c.id) << text;
    }
    // A text file's opening may say any numbers; those past what a version holds are
    // refused as out of range too.
    struct Opening {
        const char* version;
        int32_t id;
    } openings[] = {{"6.1666666666", fbx::error_version_too_new},
                    {"2147484.0", fbx::error_version_too_new},
                    {"-2147484.0", fbx::error_version_too_old},
                    {"2147483.6", fbx::error_version_too_new}};
    for (const Opening& o : openings) {
        fbx::Error error;
        EXPECT_FALSE(reads(std::string("; FBX ") + o.version + ".0 project file\nA: 1\n", error)) << o.version;
        EXPECT_EQ(error.id, o.id) << o.version << ": " << error.text;
    }
}

TEST(FbxCodec, MalformedAsciiIsRefusedWithItsLine)
{
    const char* cases[] = {
        "; FBX 7.4.0 project file\nA: \"open string\n",
        "; FBX 7.4.0 project file\nA: *3 {\n a: 1,2\n}\n",
        "; FBX 7.4.0 project file\nA: *2 {\n a: 1,\"x\"\n}\n",
        "; FBX 7.4.0 project file\nA: 1 {\n",
        "; FBX 7.4.0 project file\n}\n",
        "; FBX 7.4.0 project file\nA 3\n",
        "; FBX 7.4.0 project file\nA: 1.2.3e\n",
        "A: 1\n",  // no version anywhere
    };
    for (const char* text : cases) {
        fbx::Error error;
        EXPECT_FALSE(reads(text, error)) << text;
        EXPECT_TRUE(error.failed()) << text;
    }
    fbx::Error error;
    EXPECT_FALSE(reads("; FBX 7.4.0 project file\n\nA: 1\nB: \"x\n", error));
    EXPECT_NE(error.text.find("line 4"), std::string::npos) << error.text;
    // A record name as long as a binary file holds reads; a longer one, which a binary
    // save would have to cut, is refused.
    for (size_t length : {size_t(1), size_t(255), size_t(256), size_t(5000)}) {
        fbx::Error named;
        const bool read = reads("; FBX 7.4.0 project file\nA: 1\n" + std::string(length, 'N') + ": 2\n", named);
        EXPECT_EQ(read, length <= 255) << length << ": " << named.text;
        if (!read) {
            EXPECT_NE(named.text.find("a record name is longer than 255 bytes (line 3)"), std::string::npos);
        }
    }
}

// The text reader takes names, words, numbers and blanks in runs of several bytes at a
// time: each must end at its own last byte however long it is, also where it ends the
// file, and bytes from 0x80 are name bytes, never blanks or digits.
TEST(FbxCodec, TextRunsEndAtTheirLastByteWhereverTheyLie)
{
    const std::string header = "; FBX 7.4.0 project file\n";
    auto read_text = [&](const std::string& body, fbx::Document& document) {
        fbx::Error error;
        const std::string text = header + body;
        const bool ok = fbx::read_ascii(reinterpret_cast<const uint8_t*>(text.data()), text.size(), document, error);
        EXPECT_TRUE(ok) << body << ": " << error.text;
        return ok && !document.nodes.empty();
    };
    for (size_t n = 1; n <= 20; ++n) {
        SCOPED_TRACE("run of " + std::to_string(n));
        std::string name, digits;
        for (size_t i = 0; i < n; ++i) {
            name += "Ab_|-.9\xc3"[i % 8];
            digits += char('1' + i % 9);
        }
        for (const std::string& after : {std::string(), std::string(" {\n}\n")}) {
            fbx::Document document;
            if (!read_text(name + ":" + after, document)) continue;
            EXPECT_EQ(document.nodes[0].name, name);
            EXPECT_TRUE(document.nodes[0].values.empty());
        }
        for (const std::string& after : {std::string(), std::string(",0\n")}) {
            fbx::Document document;
            if (!read_text("A: " + std::string(n + 1, 'w') + after, document)) continue;
            EXPECT_EQ(document.nodes[0].values.at(0).type, 'S');
            EXPECT_EQ(document.nodes[0].values.at(0).bytes, std::string(n + 1, 'w'));
        }
        for (const std::string& sign : {std::string(), std::string("-")}) {
            for (const std::string& after : {std::string(), std::string(",0\n")}) {
                fbx::Document document;
                const std::string number = sign + digits;
                fbx::Error error;
                const std::string text = header + "A: " + number + after;
                const bool ok =
                    fbx::read_ascii(reinterpret_cast<const uint8_t*>(text.data()), text.size(), document, error);
                if (n > 19) {
                    EXPECT_FALSE(ok) << number;
                    EXPECT_NE(error.text.find("a number is malformed"), std::string::npos) << error.text;
                    continue;
                }
                ASSERT_TRUE(ok) << number << ": " << error.text;
                const fbx::Value& v = document.nodes[0].values.at(0);
                const long long expected = std::stoll(number);
                EXPECT_EQ(v.integer, expected) << number;
                EXPECT_EQ(v.type, expected >= INT32_MIN && expected <= INT32_MAX ? 'I' : 'L') << number;
            }
        }
        for (const std::string& mark : {std::string(".5"), std::string("e1"), std::string("E-2")}) {
            fbx::Document document;
            const std::string number = digits + mark;
            if (!read_text("A: " + number, document)) continue;
            EXPECT_EQ(document.nodes[0].values.at(0).type, 'D') << number;
            EXPECT_EQ(document.nodes[0].values.at(0).real, std::stod(number)) << number;
        }
        fbx::Document blanks;
        if (read_text("A:" + std::string(n, '\t') + "7," + std::string(n, ' ') + "8" + std::string(n, '\r'), blanks)) {
            ASSERT_EQ(blanks.nodes[0].values.size(), 2u);
            EXPECT_EQ(blanks.nodes[0].values[1].integer, 8);
        }
    }
    // 0x89, 0xa0 and 0xb1 are a tab, a blank and a digit with the high bit set.
    fbx::Document high;
    if (read_text("A: \x89\xa0\xb1x, 1\xb1\n", high)) {
        ASSERT_EQ(high.nodes[0].values.size(), 3u);
        EXPECT_EQ(high.nodes[0].values[0].bytes, "\x89\xa0\xb1x");
        EXPECT_EQ(high.nodes[0].values[1].integer, 1);
        EXPECT_EQ(high.nodes[0].values[2].type, 'C');
        EXPECT_EQ(high.nodes[0].values[2].integer, 0xb1);
    }
}

TEST(FbxCodec, FuzzCorpusReplays)
{
    int replayed = 0;
    for (const std::string& folder : {std::string(TV_TEST_FBX_FUZZ_CORPUS), tv_test_source_dir() + "/fbx/data"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".fbx") continue;
            const std::string bytes = fbx_file_bytes(entry.path().string());
            SCOPED_TRACE(entry.path().filename().string());
            fuzz_fbx_scene_one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 5);
}
