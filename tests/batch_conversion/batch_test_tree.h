// What the batch conversion tests share: a host with the BVH import plug-in, motion
// texts, the files of a small tree, and file identifiers of paths.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fm_files.h"

// A BVH motion of a root and one child (or of the joints named, each the child of the one
// before), `frames` frames long.
std::string batch_bvh_text(int frames = 3, const std::vector<std::string>& joints = {"Hips", "Chest"});
// A BVH file whose hierarchy breaks off.
std::string batch_bvh_broken_text();

class BatchHost : public ::testing::Test {
public:
    // Writes the bytes (the folders made as needed); for code outside a test too (a
    // filter of the test).
    static void write_file(const std::string& path, const std::string& bytes);

protected:
    void SetUp() override;
    void TearDown() override;

    static FM_FILE_IDENTIFIER_TYPE file_at(const std::string& path);
    static std::string read(const std::string& path);
    static void write(const std::string& path, const std::string& bytes) { write_file(path, bytes); }
    // The first message on the error stack ("" when none).
    static std::string message();
    // A native dance made from the motion text, saved at the path.
    void native_dance_write(const std::string& path, const std::string& bvh);
    // The regular files below the folder (links not followed), relative, sorted.
    static std::vector<std::string> files_below(const std::string& folder);

    std::string root_;
};
