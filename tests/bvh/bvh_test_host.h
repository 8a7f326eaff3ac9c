// The host side of the BVH import tests and of its fuzz target: the program's state as
// far as an import needs it (dances, figure documents, the reference figure, the filter
// registry), the plug-in scanned from a plug-ins folder of the test's own, and one
// import of a file through 'IMPA'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Sets everything up under the folder (which must exist) with the plug-in and its
// resource file copied into <root>/plug-ins (and the export plug-in with its own when
// asked). False when a plug-in did not register.
bool bvh_test_host_start(const std::string& root, bool with_export = false);
void bvh_test_host_stop();
// Writes the bytes to the path and imports it: the filter's answer, the document word.
int32_t bvh_test_import(const std::string& path, const std::string& bytes, int32_t* document);
// Messages shown to the user during the imports since the last call (motion cut short).
std::vector<std::string> bvh_test_shown_messages();
// Disposes every open document and clears the error stack.
void bvh_test_documents_dispose();

// One fuzz input: imported, its answer checked against the document it left, and
// every document it opened disposed again. The host must have been started.
int fuzz_bvh_import_one(const std::string& root, const uint8_t* data, size_t size);
