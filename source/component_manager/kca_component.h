// The ready-made component: identity fields and reference counting shared with the
// container it lives in. Each interface it hands out holds the container as well; the
// error state is the derived class's.
#pragma once

#include <cstdint>

#include "kca_component_intf.h"

class kca_component_class : public kca_component_intf {
public:
    kca_component_class(int32_t id, const char* name, const kca_intf_type_type& type,
                        const kca_version_class& version, int32_t icon_id,
                        kca_component_container_intf* container);

    // 'base' and 'cmpt' with itself; each answer adds a reference to the container too.
    bool interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out) override;
    // Counts the component only.
    int32_t reference_add_f() override;
    // Releases one container reference and one own; at 0 the component is deleted.
    int32_t reference_release_f() override;
    const kca_intf_type_type* type_get_f() override;
    int32_t id_get_f() override;
    bool name_get(char* buffer) override;
    int32_t icon_id_get_f() override;
    const kca_version_class* version_get_f() override;

    virtual ~kca_component_class();

protected:
    // Answers the interfaces of the component's own type; a derived class widens it.
    bool interface_answer(kca_base_intf* answer, kca_base_intf** out);

private:
    int32_t id_;
    int32_t icon_id_;
    int32_t reference_count_ = 0;
    kca_intf_type_type type_;
    char name_[KCA_NAME_SIZE];
    kca_version_class* version_;
    kca_component_container_intf* container_;
};
