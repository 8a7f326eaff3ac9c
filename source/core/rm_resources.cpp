#include "rm_resources.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#include <algorithm>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "pl_resources.h"
#include "pl_user_folders.h"
#include "tv_types.h"

int16_t rm_resourse_module_english = -1;

namespace {
// Modules opened for reading only: never written back.
std::vector<int16_t> g_read_only_modules;
} // namespace

void rm_resource_module_read_only_mark(int16_t module)
{
    g_read_only_modules.push_back(module);
}

namespace {

constexpr int16_t kRmWritePermissionError = -61;

// Whether `path` lies inside `folder` once both are resolved (links and "..").
bool rm_path_inside(const std::string& path, const std::string& folder)
{
    std::error_code error;
    std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    if (error) return false;
    std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    if (error || root.empty()) return false;
    std::string file_text = file.string();
    std::string root_text = root.string();
    if (root_text.back() != '/') root_text += '/';
    return file_text.compare(0, root_text.size(), root_text) == 0;
}

// What the program writes lives in the user's own folders, never beside the program
// or in its installed data.
bool rm_module_writable_f(int16_t module)
{
    std::string path = pl::res_file_path(module);
    if (path.empty()) return false;
    if (std::find(g_read_only_modules.begin(), g_read_only_modules.end(), module) !=
        g_read_only_modules.end())
        return false;
    return rm_path_inside(path, pl::user_config_dir()) || rm_path_inside(path, pl::user_state_dir());
}

// Writes the module's file back; on failure posts the file error and returns false.
bool rm_module_write(int16_t module)
{
    std::string message;
    int16_t error = pl::res_file_write(module, &message);
    if (error == pl::RES_OK) return true;
    em_log_printf("resource file not written: %s", message.c_str());
    em_error_report(error, EM_CLASS_PLATFORM);
    return false;
}

bool rm_type_is_text(uint32_t type)
{
    return type == fourcc("STR ") || type == fourcc("STR#");
}

} // namespace

char** rm_get_resource_f(uint32_t type, int16_t id)
{
    const pl::res_entry* entry = pl::res_find(type, id);
    if (!entry) {
        if (!rm_type_is_text(type)) em_error_report(pl::RES_NOT_FOUND, EM_CLASS_PLATFORM);
        return nullptr;
    }
    char** handle = mm_handle_from_ptr_f(entry->data.data(), int32_t(entry->data.size()));
    if (!handle) return nullptr;
    mm_handle_resource_mark(handle, true);
    return handle;
}

void rm_resource_delete(uint32_t type, int16_t id)
{
    int16_t module = pl::res_file_of(type, id);
    if (module < 0) return;
    // Only the current module's resources can be removed; one found in a module opened
    // before it stays where it is (the platform's "removal failed", which callers that
    // delete before they add expect), and nothing is posted.
    if (module != pl::res_current_get()) return;
    if (!rm_module_writable_f(module)) {
        em_error_report(kRmWritePermissionError, EM_CLASS_PLATFORM);
        return;
    }
    // Kept until the file is written, so that a failed write leaves the module as it was.
    pl::res_entry kept = *pl::res_find(type, id);
    if (pl::res_remove(module, type, id) != pl::RES_OK) return;
    if (!rm_module_write(module))
        pl::res_add(module, kept.type, kept.id, kept.name, kept.data.data(), kept.data.size());
}

bool rm_resource_add_e(char** handle, uint32_t type, int16_t id, const char* name)
{
    int16_t module = pl::res_current_get();
    if (!handle || !mm_handle_valid_f(handle) || module < 0) {
        em_error_report(pl::RES_ADD_FAILED, EM_CLASS_PLATFORM);
        return em_error_occurred_f();
    }
    if (!rm_module_writable_f(module)) {
        em_error_report(kRmWritePermissionError, EM_CLASS_PLATFORM);
        return em_error_occurred_f();
    }
    int16_t error = pl::res_add(module, type, id, name ? name : "", *handle,
                                size_t(mm_handle_size_get_f(handle)));
    if (error != pl::RES_OK) {
        em_error_report(error, EM_CLASS_PLATFORM);
        return em_error_occurred_f();
    }
    if (!rm_module_write(module)) pl::res_remove(module, type, id);
    return em_error_occurred_f();
}

void rm_resource_module_current_set(int32_t module)
{
    if (module >= INT16_MIN && module <= INT16_MAX) pl::res_current_set(int16_t(module));
}

int16_t rm_resource_module_current_get_f()
{
    return pl::res_current_get();
}

void rm_resource_module_english_set(int32_t module)
{
    rm_resourse_module_english = int16_t(module);
}

int16_t rm_resource_module_english_get_f()
{
    return rm_resourse_module_english;
}

void rm_test_reset()
{
    rm_resourse_module_english = -1;
    g_read_only_modules.clear();
}

bool rm_program_resource_files_open_e()
{
    // Every resource file beside the program, in name order; the build-time check keeps
    // their ids apart, so the order does not change what a look-up finds.
    std::error_code error;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(pl::resource_dir(), error)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path().string());
    }
    if (error || files.empty()) {
        em_error_report(pl::RES_FILE_NOT_FOUND, EM_CLASS_PLATFORM);
        return true;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        int16_t code = 0;
        std::string message;
        int16_t reference = pl::res_file_open(file, &code, &message);
        if (reference < 0) {
            em_error_report(code, EM_CLASS_PLATFORM);
            em_log_printf("%s", message.c_str());
        } else {
            pl::res_file_mark_program(reference);
        }
    }
    return em_error_occurred_f();
}
