// What an import keeps for the session (the reference figure read once) changes nothing
// an import gives: imports of different files in turn, with every document closed
// between them or only the dance, each give the answer, the messages and the dance,
// byte for byte, of the same import made with nothing kept; and the reference figure
// stays what reading its file gives.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bvh_test_host.h"
#include "dc_documents.h"
#include "dt_data.h"
#include "dt_image.h"
#include "em_error_mgr.h"
#include "hms_human_skeleton.h"
#include "mm_memory_mgr.h"
#include "tv_test_support.h"

namespace {

struct outcome {
    int32_t answer = -99;
    std::string message;
    std::vector<std::string> shown;
    std::string dance;  // the dance's record image; empty without one
};

std::string image_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record) return {};
    char** bytes = mm_handle_create_f(0);
    if (!bytes) return {};
    std::string image;
    if (!dt_data_handle_write_e(record, bytes)) image.assign(*bytes, size_t(mm_handle_size_get_f(bytes)));
    mm_handle_dispose(bytes);
    return image;
}

std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class BvhSessionCaches : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = tv_test_temp_dir();
        ASSERT_TRUE(bvh_test_host_start(root_));
        for (const char* name : {"six_channel_walk.bvh", "cmu_style.bvh", "export_small.bvh"})
            motions_.push_back(file_bytes(std::string(TV_TEST_BVH_DATA) + "/" + name));
        for (const std::string& path : tv_test_folder_files(std::string(TV_TEST_BVH_DATA) + "/fuzz_bvh"))
            motions_.push_back(file_bytes(path));
        ASSERT_GT(motions_.size(), 10u);
    }
    void TearDown() override { bvh_test_host_stop(); }

    outcome import(const std::string& bytes)
    {
        outcome o;
        int32_t document = -99;
        o.answer = bvh_test_import(root_ + "/motion.bvh", bytes, &document);
        char text[512] = "";
        em_error_message_get(text, sizeof text);
        o.message = text;
        o.shown = bvh_test_shown_messages();
        em_error_reset();
        if (document >= 0) {
            o.dance = image_of(dt_data_hndl(dc_document_data_hndl_get_f(document)));
            EXPECT_FALSE(o.dance.empty());
            while (dc_document_hndl_get_f(document) && dc_document_dispose_f(document, 0) > 0) {
            }
        }
        em_error_reset();
        return o;
    }
    // The import as the first of a session: no plug-in loaded, no reference figure read.
    outcome import_with_nothing_kept(const std::string& bytes)
    {
        bvh_test_documents_dispose();
        hms_human_skeleton_kept_forget();
        return import(bytes);
    }

    std::string root_;
    std::vector<std::string> motions_;
};

void expect_same(const outcome& a, const outcome& b, const std::string& what)
{
    EXPECT_EQ(a.answer, b.answer) << what;
    EXPECT_EQ(a.message, b.message) << what;
    EXPECT_EQ(a.shown, b.shown) << what;
    EXPECT_EQ(a.dance.size(), b.dance.size()) << what;
    EXPECT_TRUE(a.dance == b.dance) << what << ": the dances differ";
}

} // namespace

TEST_F(BvhSessionCaches, ImportsInTurnGiveWhatAnImportWithNothingKeptGives)
{
    std::vector<outcome> alone;
    for (const std::string& bytes : motions_) alone.push_back(import_with_nothing_kept(bytes));
    size_t imported = 0;
    for (const outcome& o : alone) imported += o.answer == 0;
    ASSERT_GE(imported, 3u);
    const std::string reference = image_of(hms_human_skeleton_get_f());
    ASSERT_FALSE(reference.empty());

    for (bool close_all : {true, false}) {
        bvh_test_documents_dispose();
        // Twice through the files, the second time in reverse order.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t k = 0; k < motions_.size(); ++k) {
                const size_t i = pass == 0 ? k : motions_.size() - 1 - k;
                if (close_all) bvh_test_documents_dispose();
                const outcome kept = import(motions_[i]);
                expect_same(kept, alone[i],
                            std::string(close_all ? "all closed, " : "dance closed, ") + "file " + std::to_string(i));
            }
        EXPECT_TRUE(image_of(hms_human_skeleton_get_f()) == reference)
            << (close_all ? "all closed" : "dance closed") << ": the reference figure changed";
    }
}
