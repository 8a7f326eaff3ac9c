// The readers' memory budget: small hostile files whose counts and sizes would ask for
// gigabytes are refused with a reason before the memory is taken, and real files that
// compress well still read.
#include <gtest/gtest.h>
#include <zlib.h>

#include "fbx.h"
#include "fbx_hostile_files.h"
#include "fbx_memory_peak.h"
#include "fbx_test_files.h"

namespace {

// What a refused read may hold above the file's own bytes.
constexpr size_t kCeilingAboveFile = size_t(16) << 20;

TEST(FbxBudget, TheTestsZeroStreamInflatesToItsZeros)
{
    const std::string stream = fbx_zeros_zlib(3);
    std::string out(size_t(3) << 20, '\x01');
    uLongf length = uLongf(out.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                         reinterpret_cast<const Bytef*>(stream.data()), uLong(stream.size())),
              Z_OK);
    EXPECT_EQ(length, out.size());
    EXPECT_EQ(out, std::string(out.size(), '\0'));
}

TEST(FbxBudget, HostileFilesAreRefusedWithinAMemoryCeiling)
{
    {
        // The measure sees what a read takes: a real file's tree is more than its bytes.
        fbx::Document document;
        fbx::Error error;
        fbx_memory_peak_reset();
        ASSERT_TRUE(fbx::read_document_file(fbx_fixture("scene_74.fbx"), document, error)) << error.text;
        EXPECT_GT(fbx_memory_peak_growth(), fbx_file_bytes(fbx_fixture("scene_74.fbx")).size());
    }
    const std::string path = tv_test_temp_dir() + "/hostile.fbx";
    for (const FbxHostileFile& file : fbx_hostile_files()) {
        size_t size = 0;
        {
            const std::string bytes = file.make();
            size = bytes.size();
            fbx_file_put(path, bytes);
        }
        fbx::Document document;
        fbx::Error error;
        fbx_memory_peak_reset();
        EXPECT_FALSE(fbx::read_document_file(path, document, error)) << file.what;
        const size_t growth = fbx_memory_peak_growth();
        EXPECT_NE(error.text.find(file.reason), std::string::npos) << file.what << ": " << error.text;
        EXPECT_TRUE(document.nodes.empty()) << file.what;
        EXPECT_LE(growth, size + kCeilingAboveFile) << file.what << ": " << size << " bytes of file";
    }
}

// A mesh's material indices all 0 and a constant curve: arrays that deflate about as
// well as anything can, and files a real scene has.
TEST(FbxBudget, ArraysThatCompressAsWellAsDeflateCanStillRead)
{
    fbx::Document document;
    fbx::Node& objects = document.nodes.emplace_back("Objects");
    objects.add("Materials").values.push_back(fbx::Value::of_ints(std::vector<int64_t>(1000000, 0)));
    objects.add("KeyValueFloat").values.push_back(fbx::Value::of_floats(std::vector<double>(200000, 1.5)));
    objects.add("Flags").values.push_back(fbx::Value::of_longs(std::vector<int64_t>(300000, 7)));
    for (const bool binary : {true, false}) {
        const std::string bytes = binary ? fbx::write_binary(document) : fbx::write_ascii(document);
        fbx::Document back;
        fbx::Error error;
        ASSERT_TRUE(fbx::read_document(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), back, error))
            << error.text;
        const fbx::Node* read = back.child("Objects");
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->child("Materials")->values.at(0).array_size(), 1000000u);
        EXPECT_EQ(read->child("KeyValueFloat")->values.at(0).reals.back(), 1.5);
        EXPECT_EQ(read->child("Flags")->values.at(0).integers.back(), 7);
    }
}

// One long string in a text file is held once, in the tree: no passing copy of it
// doubles what the read takes.
TEST(FbxBudget, ALongTextStringIsHeldOnce)
{
    const size_t length = size_t(48) << 20;
    std::string text = "; FBX 7.4.0 project file\nComment: \"";
    text.append(length, 'x');
    text += "\"\n";
    fbx::Document document;
    fbx::Error error;
    fbx_memory_peak_reset();
    ASSERT_TRUE(fbx::read_document(reinterpret_cast<const uint8_t*>(text.data()), text.size(), document, error))
        << error.text;
    EXPECT_LE(fbx_memory_peak_growth(), length + kCeilingAboveFile);
    ASSERT_NE(document.child("Comment"), nullptr);
    EXPECT_EQ(document.child("Comment")->values.at(0).bytes.size(), length);
}

// A refused text file says where: the reader's line.
TEST(FbxBudget, AnArrayCountBeyondTheTextIsRefusedAtItsLine)
{
    const std::string text = "; FBX 7.4.0 project file\nA: *3 {\n\ta: 1,2\n}\nB: *9 {\n\ta: 1\n}\n";
    fbx::Document document;
    fbx::Error error;
    EXPECT_FALSE(fbx::read_document(reinterpret_cast<const uint8_t*>(text.data()), text.size(), document, error));
    EXPECT_NE(error.text.find("an array's count does not match its values"), std::string::npos) << error.text;
}

// Lines of many arrays, of whole numbers and of reals, one after another: the reader
// gathers each line's arrays and hands them to the line's node, and whatever memory it
// took for them goes with the document, on every line and whatever the arrays turn into.
TEST(FbxBudget, ArraysGatheredLineByLineLeaveNothingBehind)
{
    std::string text = "; FBX 7.4.0 project file\n";
    for (int line = 0; line < 40; ++line) {
        text += "A: ";
        for (int array = 0; array < 12; ++array) {
            if (array) text += ", ";
            const bool real = (line + array) % 3 == 0;
            text += "*11 {\n a: ";
            for (int i = 0; i < 11; ++i) text += (i ? "," : "") + std::to_string(i * line) + (real && i == 5 ? ".5" : "");
            text += "\n}";
        }
        text += "\n";
    }
    fbx_memory_peak_reset();
    {
        fbx::Document document;
        fbx::Error error;
        ASSERT_TRUE(fbx::read_document(reinterpret_cast<const uint8_t*>(text.data()), text.size(), document, error))
            << error.text;
        ASSERT_EQ(document.nodes.size(), 40u);
        const fbx::Value& last = document.nodes.back().values.at(11);
        EXPECT_EQ(last.array_size(), 11u);
        EXPECT_EQ(last.integers.size() + last.reals.size(), 11u);
    }
    EXPECT_EQ(fbx_memory_held_growth(), 0u);
}

} // namespace
