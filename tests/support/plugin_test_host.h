// The part of the program a plug-in test runs against: documents, figures, dances, the
// filter registry, and a plug-ins folder of the test's own. Shared by the BVH and FBX
// plug-in tests and benchmarks, which compile this file in beside their own host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "dc_documents.h"

// One file put into the test's plug-ins folder: where it was built, and its name there.
struct plugin_test_file {
    const char* source;
    const char* name;
};

// Starts the host with its data under `root` and the figures read from `figures_dir`;
// false when a part of it could not start.
bool plugin_test_host_start(const std::string& root, const char* figures_dir);
// Copies the files into `root`/plug-ins and registers that folder's filters, as the
// program does with its own plug-ins folder; false on an error.
bool plugin_test_host_plugins_install(const std::string& root, std::initializer_list<plugin_test_file> files);
// What a test main and the per-test reset give a test program, for a program with a
// main of its own (a fuzz target): headless Qt, the user's folders under `home`, the
// program's resource files opened from `resource_dir`, the memory manager. False when
// the resource files could not be opened.
bool plugin_test_host_program_prepare(const std::string& home, const char* resource_dir);
// Puts a plug-in into `root`/plug-ins under its name there and keeps its code loaded for
// the rest of the run, before anything else loads it; a later install of that file into
// the same place keeps the copy. A fuzz target's coverage counters live in that code, so
// it must be loaded before the fuzzer starts and never unloaded, however often the
// registry loads and unloads the plug-in. False when it cannot be copied or loaded.
bool plugin_test_host_plugin_pin(const std::string& root, const plugin_test_file& file);
// Closes every open document and clears the error stack.
void plugin_test_host_documents_dispose();
// Which document ids are open, from one pass over the document table (asking for each id
// in turn searches the whole table every time).
std::array<bool, DC_DOCUMENT_COUNT> plugin_test_host_open_documents();
// Closes what is open in `after` and was not in `before`: what one import opened. Closing
// one document may close others, never open one.
void plugin_test_host_documents_dispose_new(const std::array<bool, DC_DOCUMENT_COUNT>& before,
                                            const std::array<bool, DC_DOCUMENT_COUNT>& after);
// Replaces the file's contents with the bytes; false when they could not all be written.
bool plugin_test_host_bytes_write(const std::string& path, const uint8_t* data, size_t size);
// Replaces the contents of the open file with the bytes: written over in place, then cut
// to their length, which costs less than emptying the file and filling it again (a fuzz
// target writes every input to the one file its import reads). False when it could not.
bool plugin_test_host_bytes_put(int fd, const uint8_t* data, size_t size);
// Closes the documents and takes back what the start set.
void plugin_test_host_stop();
