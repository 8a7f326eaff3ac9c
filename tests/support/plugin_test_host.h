// The part of the program a plug-in test runs against: documents, figures, dances, the
// filter registry, and a plug-ins folder of the test's own. Shared by the BVH and FBX
// plug-in tests and benchmarks, which compile this file in beside their own host.
#pragma once

#include <initializer_list>
#include <string>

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
// Closes every open document and clears the error stack.
void plugin_test_host_documents_dispose();
// Closes the documents and takes back what the start set.
void plugin_test_host_stop();
