// The host side of the FBX import tests: the program's state as far as an import needs
// it (dances, figure documents, the figure files, the filter registry), the plug-in
// scanned from a plug-ins folder of the test's own, one import of a file through 'IMPA'
// as the open command sends it, and the messages the import showed while it went on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fm_files.h"

// Sets everything up under the folder with the plug-in and its resource file copied
// into <root>/plug-ins (and the BVH import beside it when asked, where the build gave its
// place). False when a plug-in did not register.
bool fbx_import_host_start(const std::string& root, bool with_bvh = false);
void fbx_import_host_stop();
// Imports the file as the registry calls the filter of that format ('FBX0' for binary,
// 'FBX1' for text): the filter's answer, the document word.
int32_t fbx_import_file(const std::string& path, int32_t format, int32_t* document, bool figures = true,
                        bool animation = true);
// The same import of the file the identifier names (the error stack cleared first).
int32_t fbx_import_file_at(const FM_FILE_IDENTIFIER_TYPE& file, int32_t format, int32_t* document, bool figures = true,
                           bool animation = true);
// Imports a BVH file through the BVH import plug-in ('BVHF'): the filter's answer.
int32_t fbx_import_bvh_file(const std::string& path, int32_t* document);
// Messages shown to the user during the imports since the last call (refused meshes).
std::vector<std::string> fbx_import_shown_messages();
// Disposes every open document and clears the error stack.
void fbx_import_documents_dispose();
// True when a dance document is open.
bool fbx_import_dance_open();
