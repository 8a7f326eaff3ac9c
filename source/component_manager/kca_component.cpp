// The ready-made component.
#include "kca_component.h"

#include <cstring>

namespace {

// Clears the whole field and copies at most 255 characters, so the name is terminated even when
// cut. A null name becomes an empty one.
void name_copy(char* to, const char* from)
{
    std::memset(to, 0, KCA_NAME_SIZE);
    if (from) std::strncpy(to, from, KCA_NAME_SIZE - 1);
}

} // namespace

kca_component_class::kca_component_class(int32_t id, const char* name, const kca_intf_type_type& type,
                                         const kca_version_class& version, int32_t icon_id,
                                         kca_component_container_intf* container)
    : id_(id), icon_id_(icon_id), type_(type), version_(new kca_version_class(version)), container_(container)
{
    name_copy(name_, name);
}

// Frees only the version copy made by the constructor; container references are given back in
// reference_release_f.
kca_component_class::~kca_component_class()
{
    delete version_;
}

bool kca_component_class::interface_answer(kca_base_intf* answer, kca_base_intf** out)
{
    // The container stays with every interface handed out; a refusal gives it back.
    if (container_) container_->reference_add_f();
    if (!answer) {
        if (container_) container_->reference_release_f();
        *out = nullptr;
        return false;
    }
    // The count starts at 0, so the first interface handed out brings it to 1 and its release
    // deletes the component.
    reference_add_f();
    *out = answer;
    return true;
}

bool kca_component_class::interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out)
{
    const bool own = type == INTF_ID_BASE || type == INTF_ID_COMPONENT;
    return interface_answer(own ? this : nullptr, out);
}

int32_t kca_component_class::reference_add_f() { return ++reference_count_; }

int32_t kca_component_class::reference_release_f()
{
    if (container_) container_->reference_release_f();
    // Kept in a local because the member is gone once the object deletes itself.
    const int32_t count = --reference_count_;
    if (count <= 0) delete this;
    return count;
}

const kca_intf_type_type* kca_component_class::type_get_f() { return &type_; }
int32_t kca_component_class::id_get_f() { return id_; }

bool kca_component_class::name_get(char* buffer)
{
    // Copies the full 256 bytes whatever the name's length, so the buffer must be that large.
    std::memcpy(buffer, name_, KCA_NAME_SIZE);
    return name_[0] != 0;
}

int32_t kca_component_class::icon_id_get_f() { return icon_id_; }
const kca_version_class* kca_component_class::version_get_f() { return version_; }
