// Component containers: shared objects exporting "kca_container_ptr_get_f", found in the
// plug-ins and renderers folders beside the program. The host wraps each container file
// in an external container, which loads the library while an interface of one of its
// components is in use and during registration, and counts its loads through the
// library's own container object.
#pragma once

#include <cstdint>

#include "fm_files.h"
#include "kca_component_manager.h"

// The identity of a container file: its folder and its whole name. Names on this system
// run to 255 bytes, so the name is kept whole rather than cut to 63 characters.
struct kca_container_id_type {
    kca_container_id_type();
    explicit kca_container_id_type(const FSSpec& spec);
    explicit kca_container_id_type(const FM_FILE_IDENTIFIER_TYPE& file);
    // From a file-system path; the empty path gives the null id.
    explicit kca_container_id_type(const char* path);

    void file_identifier_get(FM_FILE_IDENTIFIER_TYPE* out) const;
    // The name as a C string in a buffer that the next call reuses.
    const char* container_name_get_f() const;
    bool operator==(const kca_container_id_type& other) const;
    bool operator!=(const kca_container_id_type& other) const { return !(*this == other); }

    FM_FILE_IDENTIFIER_TYPE file;
};

// The id made from the empty path; a container of that id is never loaded.
extern const kca_container_id_type k_container_id_null;

// One loaded container file: its resources (0 when it brings none) and its code.
struct kca_library_type;

// Loads the container file: its resources (the resource file of its name beside it,
// when there is one) and its code, which must lie in the plug-ins or renderers folder.
// Null, with the reason in the start-up log, when either cannot be opened.
kca_library_type* kca_library_load_f(const kca_container_id_type& id);
// Closes the resources and the code; true when the code was closed, false for null.
bool kca_library_unload_f(kca_library_type* library);
// The address of an exported symbol, or null.
void* kca_library_function_ptr_get_f(kca_library_type* library, const char* name);
// The resource file reference, 0 for a null record.
int32_t kca_resource_module_get_f(kca_library_type* library);
// The host version: the program's four version numbers and its info text (new, the
// caller's); null when the version cannot be read.
kca_version_class* kca_library_version_get_f();

// The host's wrapper of one container file.
class kca_external_container_class final : public kca_component_container_intf {
public:
    explicit kca_external_container_class(const kca_container_id_type& id);

    // 'base' and 'cont' with itself.
    bool interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out) override;
    int32_t reference_add_f() override;
    // At 0 a loaded container is terminated and unloaded, then the wrapper goes.
    int32_t reference_release_f() override;
    const kca_container_id_type* container_id_get_f() override;
    bool container_initialize_f() override;
    bool container_terminate_f() override;
    // Releases one load; the last one closes the library. False when not loaded or
    // when the library cannot be closed.
    int32_t container_unload_f() override;
    // Loads the library when needed (its container initialised and given its
    // resources), then counts one load; false when it cannot be loaded.
    bool container_load_f() override;
    bool container_loaded_get_f() override;
    int32_t container_resource_module_get_f() override;
    void container_resource_module_set_f(int32_t module) override;
    uint32_t num_components_get_f() override;
    kca_component_intf* component_get_f(uint32_t index) override;

private:
    ~kca_external_container_class() = default;
    void library_close();

    kca_component_container_intf* container_ = nullptr;
    kca_container_id_type id_;
    int32_t reference_count_ = 0;
    kca_library_type* library_ = nullptr;
};

// The steps of the scan that need what lies above: whether the user holds Alt (the scan
// of a folder stops). Not installed: never held.
struct kca_hooks_type {
    bool (*option_key_down)();
};
extern kca_hooks_type kca_hooks;

// Registers the components of every container file in the plug-ins folder and then in
// the renderers folder; the number of components the manager holds.
int32_t kca_components_register_e();
// Releases every registered component (program exit).
void kca_components_unload();
