// Loading, binding and unloading plug-in libraries. The code itself is opened by the
// libraries layer, which accepts nothing outside the plug-ins folder; this module keeps
// the opening sequence, the library record and the library's resources.
#include "lib_library.h"

#include <algorithm>
#include <string>

#include "em_error_mgr.h"
#include "fm_files.h"
#include "lib_host_functions.h"
#include "mm_memory_mgr.h"
#include "pl_libraries.h"
#include "pl_resources.h"
#include "rm_resource_file.h"
#include "st_strings.h"
#include "vr_version.h"

namespace {

constexpr int32_t kPathSize = 4096;
constexpr int16_t kOldestSystemWithBundles = 0x104F;  // a recorded version at or below it is too old
constexpr uint32_t kTypeSharedLibrary = fourcc("shlb");

LIB_LIBRARY_TYPE* record_of(void* library)
{
    return static_cast<LIB_LIBRARY_TYPE*>(library);
}

pl::library* code_of(void* code)
{
    return static_cast<pl::library*>(code);
}

// Plug-ins of every kind export their entry as "main_long".
const char* exported_name(const char* name)
{
    return st_str_equal_f(name, "main") ? "main_long" : name;
}

// A plain file is a shared library when its name says so (".so", or ".DLL" as older
// plug-ins are named) or when its Finder type is 'shlb'. Asking costs no error.
bool file_is_shared_library(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (fme_file_extension_equal_identifier_f(file, "so") || fme_file_extension_equal_identifier_f(file, "DLL"))
        return true;
    em_error_count_guard quiet;
    int32_t type = 0, creator = 0;
    fm_file_type_and_creator_get_e(file, &type, &creator);
    return uint32_t(type) == kTypeSharedLibrary;
}

// A failure of binding: the platform's code and, when it gave one, its own text.
struct bind_failure {
    int32_t code = 0;
    std::string name;
    bool posted = false;   // already on the error stack
};

// Posts a binding failure in class 0. With the platform's text the message of that
// record and the text are joined into one message, followed by the code again; the
// records that were pending before stay as they are.
void bind_failure_report(const bind_failure& failure)
{
    int16_t before = em_error_count_get_f();
    em_error_report(failure.code, EM_CLASS_PLATFORM);
    if (failure.name.empty()) return;
    int16_t after = em_error_count_get_f();
    char message[sizeof em_error_stack[0].message];
    st_str_copy_f(message, after > 0 ? em_error_stack[after - 1].message : "", int16_t(sizeof message));
    em_error_count_set(std::min(before, int16_t(after - 1)));
    em_error_report_with_string("%s - %s", message, failure.name.c_str());
    em_error_report(failure.code, EM_CLASS_PLATFORM);
}

// The item's path, when the item lies in the plug-ins folder; otherwise the refusal.
bool place_get(const FM_FILE_IDENTIFIER_TYPE* file, std::string& path, bind_failure& failure)
{
    char buffer[kPathSize];
    if (!fm_file_identifier_path_get_f(file, buffer, kPathSize)) return false;
    pl::library_status status = pl::library_place_check(buffer);
    if (!status.ok()) {
        failure.code = status.code;
        failure.name = std::string(file->file_name) + ": " + status.text;
        return false;
    }
    path = buffer;
    return true;
}

bool resources_open(const FM_FILE_IDENTIFIER_TYPE* object, LIB_LIBRARY_TYPE* record)
{
    int16_t module = lib_resources_beside_open_f(object);
    if (module < 0) return false;
    record->resource_module = module;
    return true;
}

void resources_close(LIB_LIBRARY_TYPE* record)
{
    if (record->resource_module > 0) pl::res_file_close(record->resource_module);
    record->resource_module = 0;
}

// Opens the code of a shared object; null with the failure filled in.
pl::library* code_open(const std::string& path, bind_failure& failure)
{
    pl::library_status status;
    pl::library* code = pl::library_open(path, status);
    if (!code) {
        failure.code = status.code;
        failure.name = status.text;
    }
    return code;
}

void bind_file(const std::string& path, LIB_LIBRARY_TYPE* record, bind_failure& failure)
{
    pl::library* code = code_open(path, failure);
    if (!code) return;
    record->connection = code;
    record->entry = pl::library_symbol(code, exported_name("main"));
}

// The executable of a folder: the one shared library directly inside it.
bool folder_executable_get(const FM_FILE_IDENTIFIER_TYPE* folder, FM_FILE_IDENTIFIER_TYPE* executable)
{
    em_error_count_guard quiet;
    DIR_DIRECTORY_IDENTIFIER_TYPE inside;
    if (!dir_file_to_directory_identifier_f(folder, &inside)) return false;
    int32_t search = 0;
    int found = 0;
    FM_FILE_IDENTIFIER_TYPE item;
    while (dir_file_next_get_f(&inside, &search, nullptr, &item)) {
        if (dir_directory_file_identifier_f(&item) || !file_is_shared_library(&item)) continue;
        if (++found == 1) *executable = item;
    }
    dir_directory_search_ref_dispose(search);
    return found == 1;
}

void bind_folder(const FM_FILE_IDENTIFIER_TYPE* folder, LIB_LIBRARY_TYPE* record, bind_failure& failure)
{
    FM_FILE_IDENTIFIER_TYPE executable;
    if (!folder_executable_get(folder, &executable)) {
        em_log_printf("no executable in %s", folder->file_name);
        failure.code = LIB_ERROR_NO_EXECUTABLE;
        return;
    }
    std::string path;
    if (!place_get(&executable, path, failure)) return;
    pl::library* code = code_open(path, failure);
    if (!code) return;
    record->bundle = code;
    // An unreadable resource file is posted by the resource layer; the load then fails.
    if (!resources_open(&executable, record)) failure.posted = true;
}

int32_t main_call(void* library, int32_t selector, intptr_t w1 = 0, intptr_t w2 = 0)
{
    auto main = reinterpret_cast<lib_main_function_type>(lib_library_function_ptr_get_f(library, "main"));
    if (!main) return 0;
    return main(selector, w1, w2, 0, 0, 0, 0, 0, 0);
}

void record_release(LIB_LIBRARY_TYPE* record)
{
    resources_close(record);
    pl::library_close(code_of(record->bundle));
    pl::library_close(code_of(record->connection));
    mm_pointer_dispose(reinterpret_cast<char*>(record));
}

} // namespace

void* lib_library_load_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file) return nullptr;
    bool folder = dir_directory_file_identifier_f(file);
    if (folder ? file->file_name[0] == '(' : !file_is_shared_library(file)) return nullptr;

    bind_failure failure;
    std::string path;
    if (!place_get(file, path, failure)) {
        if (failure.code != 0) bind_failure_report(failure);
        return nullptr;
    }
    if (folder && en_mac_system_version <= kOldestSystemWithBundles) {
        em_error_report_with_string("Mac OS 10.5 or greater required");
        return nullptr;
    }
    auto* record = reinterpret_cast<LIB_LIBRARY_TYPE*>(mm_pointer_create_clear_f(int32_t(sizeof(LIB_LIBRARY_TYPE))));
    if (!record) return nullptr;
    // Memory that runs out while the library is bound throws through here: the record
    // and what it opened go, and a library whose main has started is told it is left.
    bool started = false;
    try {
        if (!folder && !resources_open(file, record)) {
            record_release(record);
            return nullptr;
        }
        em_log_printf("%s", file->file_name);
        if (folder)
            bind_folder(file, record, failure);
        else
            bind_file(path, record, failure);
        if (failure.code != 0 || failure.posted) {
            if (!failure.posted) bind_failure_report(failure);
            record_release(record);
            return nullptr;
        }

        if (!lib_library_function_ptr_get_f(record, "main")) {
            // A component container is no plug-in: it is passed over here and found by
            // the scan of components.
            if (!folder && pl::library_symbol(code_of(record->connection), LIB_CONTAINER_SYMBOL)) {
                em_log_printf("%s is a component container", file->file_name);
                record_release(record);
                return nullptr;
            }
            em_error_report_with_string("Function not found: main");
            lib_library_unload(record);
            return nullptr;
        }
        main_call(record, LIB_SELECTOR_LIBS);
        started = true;
        lib_library_callbacks_init(record);
        lib_library_library_reference_set(record);
        return record;
    } catch (...) {
        if (started)
            lib_library_unload(record);
        else
            record_release(record);
        throw;
    }
}

int16_t lib_resources_beside_open_f(const FM_FILE_IDENTIFIER_TYPE* object)
{
    FM_FILE_IDENTIFIER_TYPE resources = *object;
    char base[sizeof resources.file_name];
    fme_file_extension_remove(object->file_name, base, int16_t(sizeof base));
    fme_file_extension_add(resources.file_name, int16_t(sizeof resources.file_name), base, "json");
    if (!fm_file_exists_f(&resources)) return 0;
    int16_t module = rm_resource_file_open_f(&resources, RM_OPEN_READ_ONLY);
    return module < 0 ? int16_t(-1) : module;
}

void* lib_library_function_ptr_get_f(void* library, const char* name)
{
    LIB_LIBRARY_TYPE* record = record_of(library);
    if (!record || !name) return nullptr;
    if (record->bundle) {
        void* function = pl::library_symbol(code_of(record->bundle), exported_name(name));
        if (!function) em_error_report_with_string("Function not found: %s", name);
        return function;
    }
    return pl::library_symbol(code_of(record->connection), exported_name(name));
}

void lib_library_unload(void* library)
{
    LIB_LIBRARY_TYPE* record = record_of(library);
    if (!record) return;
    main_call(record, LIB_SELECTOR_LIBD);
    record_release(record);
}

int16_t lib_resource_module_get_f(void* library)
{
    LIB_LIBRARY_TYPE* record = record_of(library);
    return record ? record->resource_module : 0;
}

void* lib_system_function_ptr_get_f(const char* name)
{
    return pl::system_function_get(name);
}

int32_t lib_library_callbacks_init(void* library)
{
    return main_call(library, LIB_SELECTOR_CBIN, reinterpret_cast<intptr_t>(&exf_export_function_ptr_get_f),
                     reinterpret_cast<intptr_t>(ect_callback_function_table));
}

int32_t lib_library_library_reference_set(void* library)
{
    return main_call(library, LIB_SELECTOR_LIBR, reinterpret_cast<intptr_t>(library));
}
