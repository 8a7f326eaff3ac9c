// The host side of the FBX export tests: the program's state as far as an export needs it
// (dances on the reference figure, the record kinds, the filter registry with the image
// writers), the fbx_export plug-in scanned from a plug-ins folder of the test's own, and
// one export of a dance through the output filter, as File > Export… runs it.
#pragma once

#include <cstdint>
#include <string>

#include "dt_data.h"
#include "fm_files.h"

constexpr int32_t FBX_TEST_FORMAT_BINARY = int32_t(fourcc("FBX0"));
constexpr int32_t FBX_TEST_FORMAT_ASCII = int32_t(fourcc("FBX0")) + 1;

// Sets everything up under the folder (which must exist), with the FBX import beside the
// export when asked. False when a plug-in did not register its formats.
bool fbx_export_test_host_start(const std::string& root, bool with_import = false);
void fbx_export_test_host_stop();
// Disposes every open document and clears the error stack.
void fbx_export_test_documents_dispose();

// A new export-options directory whose options record exports frames first to last in
// the format, holding the FBX options record of that format (empty: every option at
// its default). The caller disposes it.
DT_DATA_DIRECTORY_TYPE_STRUCT** fbx_export_test_options_create(int32_t format, int32_t first, int32_t last);
// The FBX options record of the format inside the directory.
DT_DATA_DIRECTORY_TYPE_STRUCT** fbx_export_test_fbx_options_get(DT_DATA_DIRECTORY_TYPE_STRUCT** options,
                                                                 int32_t format);
// Exports the dance into the path with the options: the filter's answer.
int32_t fbx_export_test_export(int32_t document, const std::string& path, DT_DATA_DIRECTORY_TYPE_STRUCT** options);
// Imports the file through the FBX import of the format ('FBX0' binary, 'FBX1' text), as
// the open command does: the filter's answer; the new document's word in `document`.
int32_t fbx_export_test_import(const std::string& path, int32_t format, int32_t* document);
// Imports a BVH file through the BVH import ('BVHF'; installed with the imports where the
// build gives its place): the filter's answer, the new document's word in `document`.
int32_t fbx_export_test_bvh_import(const std::string& path, int32_t* document);
// The text of the error on top of the stack, or "".
std::string fbx_export_test_error_text();
