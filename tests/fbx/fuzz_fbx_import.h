// The fuzz target of the FBX import, callable from a replay test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One input imported whole as the open command imports a file: written to a file under
// `root`, read through 'IMPA' of the FBX import plug-in, its answer checked against the
// document and the error it left (aborts on a broken rule), everything disposed again.
// The host (fbx_import_host_start) must have been started on `root`. Always 0.
int fuzz_fbx_import_one(const std::string& root, const uint8_t* data, size_t size);
