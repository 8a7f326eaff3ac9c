/*
 * Produces the inputs of the batch conversion tests, as BVH text, native dances and plain files,
 * and reads back what a batch left on disk. The fixture starts the host on a temporary folder and
 * keeps that folder's path in root_, below which the tests build their trees. The host has to be
 * running before a dance can be written, because the motion text is read back through the
 * program's own file reading. Paths reach the program as file identifiers, and errors come back as
 * the text of its error stack.
 */
#include "batch_test_tree.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "amf_animation_file.h"
#include "bvh_test_host.h"
#include "dc_documents.h"
#include "em_error_mgr.h"
#include "stw_status_window.h"
#include "tv_test_support.h"

namespace fs = std::filesystem;

// Indentation equals the joint's index, so the hierarchy is a chain: a joint's block stays open
// while the next one is written inside it, and the closing braces follow in reverse order.
std::string batch_bvh_text(int frames, const std::vector<std::string>& joints)
{
    std::ostringstream t;
    t << "HIERARCHY\n";
    for (size_t i = 0; i < joints.size(); ++i) {
        const std::string indent(i, '\t');
        t << indent << (i == 0 ? "ROOT " : "JOINT ") << joints[i] << "\n" << indent << "{\n";
        t << indent << "\tOFFSET 0 " << (i == 0 ? 0 : 10) << " 0\n";
        t << indent << (i == 0 ? "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                               : "\tCHANNELS 3 Zrotation Xrotation Yrotation\n");
    }
    const std::string inner(joints.size(), '\t');
    t << inner << "End Site\n" << inner << "{\n" << inner << "\tOFFSET 0 5 0\n" << inner << "}\n";
    for (size_t i = joints.size(); i-- > 0;) t << std::string(i, '\t') << "}\n";
    t << "MOTION\nFrames: " << frames << "\nFrame Time: 0.033333\n";
    for (int f = 0; f < frames; ++f) {
        // The values follow the CHANNELS lines: three root positions, then three rotations per
        // joint. Frame 3 of two joints gives "3 0 0 0 0 15 0 0 15".
        t << f << " 0 0";
        for (size_t j = 0; j < joints.size(); ++j) t << " 0 0 " << (f * 5) % 90;
        t << "\n";
    }
    return t.str();
}

std::string batch_bvh_broken_text()
{
    return "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n\tCHANNELS 6 Xposition";
}

void BatchHost::SetUp()
{
    root_ = tv_test_temp_dir();
    ASSERT_TRUE(bvh_test_host_start(root_)) << message();
}

void BatchHost::TearDown()
{
    stw_status_mode_reset();
    bvh_test_host_stop();
}

FM_FILE_IDENTIFIER_TYPE BatchHost::file_at(const std::string& path)
{
    FM_FILE_IDENTIFIER_TYPE file{};
    EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str())) << path;
    return file;
}

std::string BatchHost::read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BatchHost::write_file(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string BatchHost::message()
{
    char text[512] = "";
    em_error_message_get(text, sizeof text);
    return text;
}

void BatchHost::native_dance_write(const std::string& path, const std::string& bvh)
{
    // The motion lies beside the target while it is read and is removed at the end, so a batch
    // over this folder does not find it as one more source. A failed ASSERT returns from this
    // helper alone, not from the calling test.
    const std::string motion = path + ".source.bvh";
    write(motion, bvh);
    const FM_FILE_IDENTIFIER_TYPE source = file_at(motion);
    const int32_t dance = amf_animation_file_read_using_filter_extended_f(&source, 1, 1, 1, nullptr);
    ASSERT_GE(dance, 0) << message();
    write(path, "");
    const FM_FILE_IDENTIFIER_TYPE target = file_at(path);
    dc_document_save_as_file_e(dance, &target);
    ASSERT_FALSE(em_error_occurred_f()) << message();
    dc_document_dispose(dance);
    fs::remove(motion);
}

std::vector<std::string> BatchHost::files_below(const std::string& folder)
{
    std::vector<std::string> found;
    // The iterator's order is unspecified, hence the sort before callers compare the list.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && !it->is_symlink()) found.push_back(fs::relative(it->path(), folder).string());
    std::sort(found.begin(), found.end());
    return found;
}
