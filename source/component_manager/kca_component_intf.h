// The component contract shared by the program and every component container: interface
// ids, the version record, and the reference-counted abstract interfaces 'base' and
// 'cmpt' (and the container's, which the host's agents call). Their operations are
// virtual and keep this order; components built apart from the program implement the
// same tables, so an operation is never inserted, removed or moved. No interface has a
// destructor: an object goes away only through its own reference_release_f.
#pragma once

#include <cstdint>

#include "tv_types.h"

// An interface id: one four-char code; ids are equal when their codes are.
struct kca_intf_type_type {
    uint32_t code;
    bool operator==(const kca_intf_type_type& other) const { return code == other.code; }
    bool operator!=(const kca_intf_type_type& other) const { return code != other.code; }
};

constexpr kca_intf_type_type INTF_ID_BASE{fourcc("base")};
constexpr kca_intf_type_type INTF_ID_COMPONENT{fourcc("cmpt")};
constexpr kca_intf_type_type INTF_ID_CONTAINER{fourcc("cont")};
constexpr kca_intf_type_type INTF_ID_NULL{fourcc("null")};
constexpr kca_intf_type_type INTF_ID_RENDERER{fourcc("rndr")};
constexpr kca_intf_type_type INTF_ID_INPUT_FILTER{fourcc("inpf")};
constexpr kca_intf_type_type INTF_ID_OUTPUT_FILTER{fourcc("otpf")};

constexpr int32_t KCA_VERSION_INFO_SIZE = 256;
constexpr int32_t KCA_NAME_SIZE = 256;

// Four 16-bit numbers and an info text. Two versions are equal when major x 256 +
// minor and the texts are; revision and build do not count.
class kca_version_class {
public:
    kca_version_class(uint16_t major, uint16_t minor, uint16_t revision, uint16_t build, const char* info);
    kca_version_class(const kca_version_class& other);
    kca_version_class(uint16_t major, uint16_t minor, const char* info);
    kca_version_class(uint16_t major, uint16_t minor);
    kca_version_class& operator=(const kca_version_class& other);

    uint32_t version() const { return uint32_t(major) * 256u + minor; }
    bool operator==(const kca_version_class& other) const;
    bool operator!=(const kca_version_class& other) const { return !(*this == other); }
    // Whether the info texts are equal (their first 256 characters).
    bool is_info_equal_f(const kca_version_class& other) const;
    const char* info_get() const { return info; }

    uint16_t major;
    uint16_t minor;
    uint16_t revision;
    uint16_t build;

private:
    char info[KCA_VERSION_INFO_SIZE];
};

// The text of a version made from major and minor alone.
extern const char* const k_null_version_info;
// (0, 0, " ").
extern const kca_version_class k_null_version;

// Every object answers these.
class kca_base_intf {
public:
    // When the object offers the interface: stores it in out with one reference added
    // and answers true; otherwise stores null and answers false.
    virtual bool interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out) = 0;
    // The new reference count.
    virtual int32_t reference_add_f() = 0;
    // The new reference count; at 0 the object has destroyed itself.
    virtual int32_t reference_release_f() = 0;

protected:
    ~kca_base_intf() = default;
};

// A component: its type (the main interface it offers), its id, unique among all
// containers' components, its name, icon and version, and its error state.
class kca_component_intf : public kca_base_intf {
public:
    virtual const kca_intf_type_type* type_get_f() = 0;
    virtual int32_t id_get_f() = 0;
    // Copies the name (up to 256 characters); true when it is not empty.
    virtual bool name_get(char* buffer) = 0;
    // The icon resource id, -1 for none.
    virtual int32_t icon_id_get_f() = 0;
    virtual const kca_version_class* version_get_f() = 0;
    virtual bool is_error_f() = 0;
    virtual int32_t error_get_f() = 0;
    // The message of the error state (up to 256 characters) in buffer; the buffer.
    virtual char* error_string_get_f(char* buffer) = 0;

protected:
    ~kca_component_intf() = default;
};

// Where a container lives; its contents belong to the container loading.
struct kca_container_id_type;

// A container of components, as the host's agents use it.
class kca_component_container_intf : public kca_base_intf {
public:
    virtual const kca_container_id_type* container_id_get_f() = 0;
    virtual bool container_initialize_f() = 0;
    virtual bool container_terminate_f() = 0;
    // Counted unloading and loading; unload answers what the last holder's release did.
    virtual int32_t container_unload_f() = 0;
    virtual bool container_load_f() = 0;
    virtual bool container_loaded_get_f() = 0;
    virtual int32_t container_resource_module_get_f() = 0;
    virtual void container_resource_module_set_f(int32_t module) = 0;
    virtual uint32_t num_components_get_f() = 0;
    // The component at the index (from 0), or null.
    virtual kca_component_intf* component_get_f(uint32_t index) = 0;

protected:
    ~kca_component_container_intf() = default;
};
