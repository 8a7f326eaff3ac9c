/*
 * Builds up and takes down the program state that plug-in tests need, all of it global to the
 * process: environment variables, the document table, the filter registry and the error stack. A
 * run starts the host, installs plug-ins into a folder under the same root, opens and disposes
 * documents, and ends with the stop. Failures of calls that return nothing are picked up by asking
 * the error stack at the end of a step. The set of pinned paths links pinning to later installs
 * and outlives a stop.
 */
#include "plugin_test_host.h"

#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <set>

#include "dc_documents.h"
#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "dnd_dance_document.h"
#include "efo_export_file_options.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "fr_fraction.h"
#include "ky_fast_interp.h"
#include "mdh_model_file_hooks.h"
#include "mm_memory_mgr.h"
#include "pl_libraries.h"
#include "rm_resources.h"
#include "sdc_skeleton_document.h"
#include "sk_skeleton.h"
#include "um_matrix.h"

namespace fs = std::filesystem;

bool plugin_test_host_start(const std::string& root, const char* figures_dir)
{
    // The resets go ahead of the registrations below, so that a second start in one process does
    // not build on what the first one registered.
    dc_test_reset();
    kyf_test_reset();
    dn_hooks_reset();
    dn_dance_types_register();
    if (fr_fraction_math_init_e()) return false;
    um_initialize();
    dc_initialize();
    const std::string data = root + "/data";
    // This is the throwing form: a folder that cannot be made raises an exception instead of a
    // false return.
    fs::create_directories(data);
    // Both variables are set before the path and file-kind set-up, so whatever that reads from the
    // environment is already the test's. setenv copies its strings, so the local `data` may go
    // away.
    setenv("TERVALY_FIGURES_DIR", figures_dir, 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    sk_skeleton_types_register();
    sdc_skeleton_document_kind_install();
    dnd_dance_document_kind_install();
    efo_export_file_options_types_register();
    flt_test_reset();
    mdh_model_file_hooks_install();
    // One question covers the calls above that give no checked answer. An error still on the stack
    // from before the start would also count.
    return !em_error_occurred_f();
}

bool plugin_test_host_program_prepare(const std::string& home, const char* resource_dir)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Overwrite is 0 only here, so a run that names its own EGL platform keeps it, while the other
    // variables are forced.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const char* folder : {"config", "state", "cache", "data", "runtime"}) {
        std::error_code failed;
        // A failure here is not reported by itself, but a missing runtime folder still raises from
        // the permissions call below.
        fs::create_directories(home + "/" + folder, failed);
    }
    // XDG wants the runtime folder open to its owner alone; replace sets exactly that, whatever
    // the umask left.
    fs::permissions(home + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    setenv("TERVALY_RESOURCE_DIR", resource_dir, 1);
    if (rm_program_resource_files_open_e()) return false;
    mm_memory_mgr_initialize();
    // Cleared last, so the caller begins with an empty error stack.
    em_error_reset();
    return true;
}

namespace {
// The plug-ins kept loaded, by their place in a plug-ins folder.
std::set<std::string>& pinned_plugins()
{
    // Keys are compared as plain text, so a root must be spelled the same way in the pin and the
    // install: "/tmp/a" and "/tmp/a/" give different keys for one file.
    static std::set<std::string> paths;
    return paths;
}
} // namespace

bool plugin_test_host_plugins_install(const std::string& root, std::initializer_list<plugin_test_file> files)
{
    const std::string folder = root + "/plug-ins";
    fs::create_directories(folder);
    for (const plugin_test_file& file : files) {
        // Code that is loaded is never written over.
        const std::string path = folder + "/" + file.name;
        // A pinned name is skipped even when `source` differs. For the others a missing source
        // raises an exception rather than returning false.
        if (!pinned_plugins().count(path)) fs::copy_file(file.source, path, fs::copy_options::overwrite_existing);
    }
    pl::plugins_dir_set_for_tests(folder);
    // The registry takes a directory identifier, so the path is turned into a file identifier
    // first and then into a directory one.
    FM_FILE_IDENTIFIER_TYPE folder_file {};
    DIR_DIRECTORY_IDENTIFIER_TYPE directory;
    if (!fm_file_identifier_from_path_f(&folder_file, folder.c_str()) ||
        !dir_file_to_directory_identifier_f(&folder_file, &directory))
        return false;
    flt_directory_filter_files_register(&directory);
    return !em_error_occurred_f();
}

bool plugin_test_host_plugin_pin(const std::string& root, const plugin_test_file& file)
{
    const std::string folder = root + "/plug-ins";
    const std::string path = folder + "/" + file.name;
    std::error_code failed;
    fs::create_directories(folder, failed);
    // A path pinned before skips the copy and goes straight to dlopen, which then only adds a
    // reference.
    if (!pinned_plugins().count(path) &&
        !fs::copy_file(file.source, path, fs::copy_options::overwrite_existing, failed))
        return false;
    // The loader knows a shared object by its file, so the registry's later loads and
    // unloads of the same file only count references to this one.
    if (!::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) return false;
    // Recorded only once the load has worked; after a failed dlopen a later install may still
    // write over the file. The handle is dropped on purpose of staying loaded: nothing calls
    // dlclose on it.
    pinned_plugins().insert(path);
    return true;
}

void plugin_test_host_documents_dispose()
{
    // One id is disposed repeatedly because several table entries may carry it. An answer of 0 or
    // less ends the loop for that id, so a document that will not close cannot hang the run.
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
        while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 0) > 0) {
        }
    em_error_reset();
}

std::array<bool, DC_DOCUMENT_COUNT> plugin_test_host_open_documents()
{
    // The first entry that carries an id answers for it, as the table's own look-up does.
    std::array<bool, DC_DOCUMENT_COUNT> seen {};
    // Kept apart from `seen`: if the first entry with id 3 has no document and a later one has, id
    // 3 is reported closed.
    std::array<bool, DC_DOCUMENT_COUNT> open {};
    for (const DC_DOCUMENT_ENTRY_TYPE& entry : dc_document_directory) {
        const int32_t id = entry.document_id;
        // The range test must come before the array look-up, since the id is used as an index.
        if (id < 0 || id >= DC_DOCUMENT_COUNT || seen[size_t(id)]) continue;
        seen[size_t(id)] = true;
        open[size_t(id)] = entry.document != nullptr;
    }
    return open;
}

void plugin_test_host_documents_dispose_new(const std::array<bool, DC_DOCUMENT_COUNT>& before,
                                            const std::array<bool, DC_DOCUMENT_COUNT>& after)
{
    // With 5 open before and 5 and 7 after, only 7 is disposed. The arrays are tested first, so
    // the table is searched only for new ids, and it is asked again each time because an earlier
    // disposal may have closed this one too.
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
        while (after[size_t(id)] && !before[size_t(id)] && dc_document_hndl_get_f(id) &&
               dc_document_dispose_f(id, 0) > 0) {
        }
}

bool plugin_test_host_bytes_write(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    // write may take fewer bytes than asked: if it takes 4 of 10, the next round offers the 6 from
    // data + 4.
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    // close stands first so that it runs even after a short write.
    return ::close(fd) == 0 && done == size;
}

bool plugin_test_host_bytes_put(int fd, const uint8_t* data, size_t size)
{
    // pwrite takes its own offset, so the descriptor's position neither matters nor moves.
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, off_t(done));
        if (n <= 0) return false;
        done += size_t(n);
    }
    // Cuts off the tail of a longer earlier input: 40 bytes over a file of 100 leave 40. With size
    // 0 the loop is skipped and the file becomes empty. The descriptor stays open for the caller.
    return ::ftruncate(fd, off_t(size)) == 0;
}

void plugin_test_host_stop()
{
    // Documents go first, while the filter registry and the document table are still set up.
    plugin_test_host_documents_dispose();
    pl::plugins_dir_set_for_tests("");
    flt_test_reset();
    dc_test_reset();
    em_error_reset();
    // The variables are removed, not put back to earlier values, so one set by the program prepare
    // is gone after this.
    unsetenv("TERVALY_FIGURES_DIR");
    unsetenv("XDG_DATA_HOME");
    kyf_linear_interp_cache_reset();
}
