// Small helpers of the FBX tests: the fixtures' folder and whole-file reads and writes.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "tv_test_support.h"

inline std::string fbx_fixture(const std::string& name)
{
    return tv_test_source_dir() + "/fbx/data/" + name;
}

inline std::string fbx_file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline void fbx_file_put(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
