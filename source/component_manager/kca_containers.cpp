// Container files: their identity, loading their libraries, the host's wrapper of one
// container, registering their components, and the scan of the folders beside the
// program.
#include "kca_containers.h"

#include <cstring>
#include <new>
#include <string>

#include "em_error_mgr.h"
#include "lib_library.h"
#include "pl_libraries.h"
#include "pl_resources.h"
#include "st_strings.h"
#include "vr_version.h"

// Finds shared objects in the plug-ins and renderers folders and turns the components in them into
// agents held by the manager. The scan passes a file's identity to components_add_by_container_f,
// which wraps the file, loads it, makes one agent per index and drops its load again. Two counts
// are kept apart: the wrapper's own references decide how long the wrapper lives, while the
// references on the library's container object count the loads and decide when the library closes.
// The container object belongs to the library, so nothing obtained from it may be used after the
// close. The hooks start zeroed, so Alt counts as not held until a function is installed.
kca_hooks_type kca_hooks {};

// ---- identity ----

kca_container_id_type::kca_container_id_type()
{
    fmi_file_identifier_null_set(&file);
}

kca_container_id_type::kca_container_id_type(const FSSpec& spec)
{
    fsm_FSSpec_to_file_identifier(&spec, &file);
}

kca_container_id_type::kca_container_id_type(const FM_FILE_IDENTIFIER_TYPE& identifier) : file(identifier) {}

kca_container_id_type::kca_container_id_type(const char* path)
{
    fmi_file_identifier_null_set(&file);
    // A null pointer is treated like the empty path: the identifier stays null.
    if (!path || !path[0]) return;
    em_error_count_guard quiet;
    // A failed conversion may have written part of the identifier, so it is set back to null and
    // the id equals k_container_id_null.
    if (!fm_file_identifier_path_set_f(&file, path)) fmi_file_identifier_null_set(&file);
}

void kca_container_id_type::file_identifier_get(FM_FILE_IDENTIFIER_TYPE* out) const
{
    if (out) *out = file;
}

const char* kca_container_id_type::container_name_get_f() const
{
    // One buffer serves the ids in common, so two names in the same log call would both show the
    // later one; copy the text to keep it.
    static char name[KCA_NAME_SIZE];
    st_str_copy_f(name, file.file_name, KCA_NAME_SIZE);
    return name;
}

bool kca_container_id_type::operator==(const kca_container_id_type& other) const
{
    // Volume and folder are compared before the name, and the name byte by byte, so names that
    // differ only in case are different containers.
    return file.volume_ref_num == other.file.volume_ref_num && file.directory_id == other.file.directory_id &&
           std::strcmp(file.file_name, other.file.file_name) == 0;
}

const kca_container_id_type k_container_id_null("");

// ---- libraries ----

struct kca_library_type {
    // Above 0 the module was opened and must be closed with the record; 0 means there was nothing
    // to open. A negative answer makes the load fail, so it does not reach a caller.
    int16_t resource_module;
    pl::library* connection;
};

// Finds the path, opens the resources, then opens the code. Each failure undoes the steps before
// it, so the caller gets either a complete record, to be given to kca_library_unload_f, or null.
kca_library_type* kca_library_load_f(const kca_container_id_type& id)
{
    if (id == k_container_id_null) return nullptr;
    char path[4096];
    {
        em_error_count_guard quiet;
        if (!fm_file_identifier_path_get_f(&id.file, path, int32_t(sizeof path))) return nullptr;
    }
    auto* library = new (std::nothrow) kca_library_type{0, nullptr};
    if (!library) return nullptr;
    // The current resource file stays what it was; a container's resources are found
    // through its module.
    const int16_t current = pl::res_current_get();
    {
        em_error_count_guard quiet;
        library->resource_module = lib_resources_beside_open_f(&id.file);
    }
    // Restored before the result is looked at, so that the failing path leaves the current
    // resource file unchanged too.
    pl::res_current_set(current);
    if (library->resource_module < 0) {
        em_log_printf("the resources of the container %s cannot be read", id.file.file_name);
        delete library;
        return nullptr;
    }
    pl::library_status status;
    library->connection = pl::library_open(path, status);
    if (!library->connection) {
        em_log_printf("the container %s cannot be loaded: %s", id.file.file_name, status.text.c_str());
        // The resources were opened first, so they have to be closed here when the code does not
        // follow.
        if (library->resource_module > 0) pl::res_file_close(library->resource_module);
        delete library;
        return nullptr;
    }
    return library;
}

bool kca_library_unload_f(kca_library_type* library)
{
    if (!library) return false;
    if (library->resource_module > 0) pl::res_file_close(library->resource_module);
    // Noted now because the record is deleted before the answer is given.
    const bool closed = library->connection != nullptr;
    pl::library_close(library->connection);
    delete library;
    return closed;
}

void* kca_library_function_ptr_get_f(kca_library_type* library, const char* name)
{
    return library ? pl::library_symbol(library->connection, name) : nullptr;
}

int32_t kca_resource_module_get_f(kca_library_type* library)
{
    return library ? library->resource_module : 0;
}

kca_version_class* kca_library_version_get_f()
{
    VR_VERSION_TYPE_STRUCT program {};
    // Null stands both for an unreadable version and for failed memory. The four numbers are cut
    // to 16 bits, the width of the version record, and the info is k_null_version_info.
    if (!vr_version_get_f(&program)) return nullptr;
    return new (std::nothrow) kca_version_class(uint16_t(program.major), uint16_t(program.minor),
                                                uint16_t(program.revision), uint16_t(program.build),
                                                k_null_version_info);
}

// ---- the wrapper of one container file ----

kca_external_container_class::kca_external_container_class(const kca_container_id_type& id) : id_(id) {}

// Handing out the wrapper adds a reference that the receiver must release. For any other type the
// result is set to null, so no old pointer stays in it.
bool kca_external_container_class::interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out)
{
    if (type == INTF_ID_BASE || type == INTF_ID_CONTAINER) {
        reference_add_f();
        *out = this;
        return true;
    }
    *out = nullptr;
    return false;
}

// The count starts at 0, so whoever creates a wrapper must add the first reference before passing
// it on.
int32_t kca_external_container_class::reference_add_f() { return ++reference_count_; }

int32_t kca_external_container_class::reference_release_f()
{
    const int32_t count = --reference_count_;
    if (count > 0) return count;
    if (container_) {
        // Termination runs code of the library and must come before the close. This path closes
        // the library whatever number of loads its container still counts.
        container_terminate_f();
        library_close();
    }
    delete this;
    return count;
}

// Also used when a load fails halfway, with the library open but no container yet. Clearing both
// pointers lets the next load start from the beginning.
void kca_external_container_class::library_close()
{
    kca_library_unload_f(library_);
    library_ = nullptr;
    container_ = nullptr;
}

const kca_container_id_type* kca_external_container_class::container_id_get_f() { return &id_; }

bool kca_external_container_class::container_initialize_f()
{
    return container_ && container_->container_initialize_f();
}

bool kca_external_container_class::container_terminate_f()
{
    return container_ && container_->container_terminate_f();
}

int32_t kca_external_container_class::container_unload_f()
{
    if (!container_) return false;
    // Gives back one load. With two loads the first call leaves 1 and the library stays open; the
    // second reaches 0 and goes on to close it.
    if (container_->reference_release_f() != 0) return true;
    kca_library_type* library = library_;
    // Both members are cleared before the close, so the wrapper already counts as not loaded when
    // the code goes.
    library_ = nullptr;
    container_ = nullptr;
    return kca_library_unload_f(library);
}

// The library is opened and initialised by the first load only; later calls just add to the count.
// Every call that answers true needs one container_unload_f.
bool kca_external_container_class::container_load_f()
{
    if (!container_) {
        if (id_ == k_container_id_null) return false;
        library_ = kca_library_load_f(id_);
        if (!library_) return false;
        typedef kca_component_container_intf* (*container_get_type)();
        auto get = reinterpret_cast<container_get_type>(kca_library_function_ptr_get_f(library_, LIB_CONTAINER_SYMBOL));
        // A library without the exported symbol gives no function, and so ends in the same refusal
        // as one whose function answers null.
        container_ = get ? get() : nullptr;
        if (!container_) {
            em_log_printf("%s is no component container", id_.file.file_name);
            library_close();
            return false;
        }
        // Initialisation comes before the resource module is handed over, so a container cannot
        // rely on its module while it initialises.
        if (!container_initialize_f()) {
            em_log_printf("the container %s did not initialise", id_.file.file_name);
            library_close();
            return false;
        }
        container_->container_resource_module_set_f(kca_resource_module_get_f(library_));
    }
    container_->reference_add_f();
    return true;
}

bool kca_external_container_class::container_loaded_get_f() { return container_ != nullptr; }

int32_t kca_external_container_class::container_resource_module_get_f()
{
    return kca_resource_module_get_f(library_);
}

void kca_external_container_class::container_resource_module_set_f(int32_t module)
{
    if (container_) container_->container_resource_module_set_f(module);
}

uint32_t kca_external_container_class::num_components_get_f()
{
    // Without a load there are 0 components, so a loop over them must run while a load is held.
    return container_ ? container_->num_components_get_f() : 0;
}

kca_component_intf* kca_external_container_class::component_get_f(uint32_t index)
{
    return container_ ? container_->component_get_f(index) : nullptr;
}

// ---- registration ----

int32_t kca_component_manager_class::components_add_by_container_f(const kca_container_id_type& id)
{
    if (id == k_container_id_null) return 0;
    auto* container = new (std::nothrow) kca_external_container_class(id);
    if (!container) return 0;
    container->reference_add_f();
    // This load is held across the whole loop, so that the loads made while agents initialise only
    // raise the count and do not open the library again each time.
    if (!container->container_load_f()) {
        container->reference_release_f();
        return 0;
    }
    for (uint32_t j = 0; j < container->num_components_get_f(); ++j) {
        auto* agent = new (std::nothrow) kca_component_agent_class;
        if (!agent) break;
        // A new agent has no references; this one is the loop's own. If initialising fails,
        // releasing it deletes the agent, and the loop goes on with the next index.
        agent->reference_add_f();
        if (!agent->initialize_f(container, j, host_version_get_f())) {
            em_log_printf("Error loading component %i in container %s", int(j), id.container_name_get_f());
            agent->reference_release_f();
            continue;
        }
        if (!component_add_f(agent)) {
            em_log_printf("Error registering component %i in container %s", int(j), id.container_name_get_f());
            agent->reference_release_f();
            container->reference_release_f();
            continue;
        }
        // The list added its own reference, so the count goes from 2 back to 1 and the agent now
        // belongs to the list.
        agent->reference_release_f();
    }
    if (!container->container_unload_f()) return 0;
    // Agents that took the container keep it alive with their own references; if none did, the
    // wrapper is deleted here.
    container->reference_release_f();
    return 1;
}

// ---- the folder scan ----

namespace {

constexpr int32_t kFormatSharedLibrary = int32_t(fourcc("shlb"));

void folder_scan(const std::string& path)
{
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    {
        // A program without the folder has no containers there; that is no error.
        em_error_count_guard quiet;
        FM_FILE_IDENTIFIER_TYPE folder_file;
        if (!fm_file_identifier_path_set_f(&folder_file, path.c_str())) return;
        if (!dir_file_to_directory_identifier_f(&folder_file, &folder)) return;
    }
    em_log_printf("components in %s", path.c_str());
    int32_t search = 0;
    FM_FILE_IDENTIFIER_TYPE file {};
    // Alt is tested before each file is fetched, so a container being registered is finished
    // before the scan stops.
    while (!(kca_hooks.option_key_down && kca_hooks.option_key_down()) &&
           dir_file_next_get_f(&folder, &search, nullptr, &file)) {
        em_error_count_guard quiet;
        if (dir_directory_file_identifier_f(&file)) continue;
        // A link is followed; the library layer opens what it leads to only when that
        // lies in the plug-ins or renderers folder.
        if (fm_file_is_alias_get_f(&file) && !fm_alias_file_resolve_f(&file)) continue;
        // Tested again because a link that was followed may lead to a folder.
        if (dir_directory_file_identifier_f(&file)) continue;
        // A shared object's first bytes make it a program to the file layer: its
        // extension tells it apart.
        if (ffr_file_format_get_f(&file) != kFormatSharedLibrary && !fme_file_extension_equal_identifier_f(&file, "so"))
            continue;
        // The answer is not used: a file that cannot be registered does not stop the scan of the
        // others.
        kca_component_manager_get_f()->components_add_by_container_f(kca_container_id_type(file));
    }
    dir_directory_search_ref_dispose(search);
}

} // namespace

int32_t kca_components_register_e()
{
    // The manager keeps registration order, so components from the plug-ins folder come before
    // those from the renderers folder in lookups by type and index. The answer is the manager's
    // total, including agents registered before this call.
    folder_scan(pl::plugins_dir());
    folder_scan(pl::renderers_dir());
    return int32_t(kca_component_manager_get_f()->num_components_get_f());
}

void kca_components_unload()
{
    kca_component_manager_get_f()->unload_all_components_f();
}
