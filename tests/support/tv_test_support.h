// Helpers shared by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Brings the program's globals back to a clean state: empty error stack, fresh
// memory manager with its reserve, no hooks, the core resource file open.
void tv_test_reset_program_state();

// A fresh private folder for one test's files.
std::string tv_test_temp_dir();

// The folder of the tests' sources (fixtures lie in <module>/data).
std::string tv_test_source_dir();

// The paths of the regular files in the folder, sorted (a fuzz corpus, say).
std::vector<std::string> tv_test_folder_files(const std::string& folder);

// A 24-bit BMP written byte by byte: rows stored bottom row first, each pixel blue, green,
// red, each row padded to four bytes. `rgb` holds 0xRRGGBB pixels, top row first.
std::string tv_test_bmp_bytes(int32_t width, int32_t height, const std::vector<uint32_t>& rgb);
