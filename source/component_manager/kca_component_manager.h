// The host's registry of components: one agent (host-side proxy) per component of a
// container, so that the container need only be loaded while one of its interfaces is
// in use; the ordered list of agents; and the manager, which finds agents by type,
// index, id and name and gives back what its callers obtained.
//
// Users of components: get an agent by type and index or name (a reference is added);
// ask it for the interface of that type; use it; give it back with
// component_release_f(interface); drop the agent with component_release_f(agent).
#pragma once

#include <cstdint>
#include <vector>

#include "kca_component_intf.h"

class kca_component_agent_class : public kca_component_intf {
public:
    kca_component_agent_class();

    // ---- the component interface ----
    // Loads the container when needed and asks the component for the interface; while
    // it is held, the agent, the container and the load each keep one count.
    bool interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out) override;
    int32_t reference_add_f() override;
    // At 0: releases the cached interfaces and the container, and deletes the agent.
    int32_t reference_release_f() override;
    const kca_intf_type_type* type_get_f() override;
    int32_t id_get_f() override;
    bool name_get(char* buffer) override;
    int32_t icon_id_get_f() override;
    const kca_version_class* version_get_f() override;
    // An agent is never in error itself.
    bool is_error_f() override;
    int32_t error_get_f() override;
    char* error_string_get_f(char* buffer) override;

    virtual ~kca_component_agent_class();
    // Copies the name; returns the buffer.
    virtual char* name_get_f(char* buffer);
    // The container's resource module (0 without a container).
    virtual int32_t resource_module_get_f();

    // Takes the identity of the component at the index of the container (kept with one
    // reference); the container is loaded only for the time it takes. False when it
    // cannot be loaded, has no component there, or the component refuses 'cmpt'.
    bool initialize_f(kca_component_container_intf* container, uint32_t index,
                      kca_version_class* host_version);
    // Gives back an interface obtained through interface_ptr_get_f: releases it,
    // unloads the container once, releases it once and drops the agent's own count.
    // Answers the container's unload answer.
    int32_t interface_ptr_release_f(kca_base_intf** interface_ptr);
    // The component's base or component interface, with a reference added; null when
    // the container cannot give it.
    kca_base_intf* base_intf_ptr_get_f();
    kca_component_intf* component_intf_ptr_get_f();
    // Whether the agent holds a component (its type is not 'null').
    bool is_valid_f();

private:
    int32_t reference_count_ = 0;
    int32_t id_ = 0;
    int32_t icon_id_ = -1;
    uint32_t index_ = 0;
    kca_base_intf* base_intf_ = nullptr;
    kca_component_intf* component_intf_ = nullptr;
    kca_component_container_intf* container_ = nullptr;
    kca_version_class* version_ = nullptr;
    kca_intf_type_type type_ = INTF_ID_NULL;
    char name_[KCA_NAME_SIZE];
};

// An ordered array of agents. Getters add a reference to what they return.
class kca_component_list_class {
public:
    kca_component_list_class() = default;
    kca_component_list_class(const kca_component_list_class&) = delete;
    kca_component_list_class& operator=(const kca_component_list_class&) = delete;
    virtual ~kca_component_list_class();

    uint32_t num_components_get_f() const;
    kca_component_agent_class* get_by_index_f(uint32_t index);
    kca_component_agent_class* get_by_id_f(int32_t id);
    // Exact, case-sensitive comparison.
    kca_component_agent_class* get_by_name_f(const char* name);
    kca_component_agent_class* first_component_get_f();
    kca_component_agent_class* last_component_get_f();
    // The neighbour; null at either end or when the agent is not in the list.
    kca_component_agent_class* next_component_get_f(kca_component_agent_class* agent);
    kca_component_agent_class* prev_component_get_f(kca_component_agent_class* agent);
    // Appends and adds a reference; true.
    bool component_add_f(kca_component_agent_class* agent);
    // Releases the agent once and removes it; true when it was there.
    bool component_remove_f(kca_component_agent_class* agent);

protected:
    std::vector<kca_component_agent_class*> agents_;
};

class kca_component_manager_class : public kca_component_list_class {
public:
    // Takes ownership of the host version.
    explicit kca_component_manager_class(kca_version_class* host_version);
    ~kca_component_manager_class() override;

    uint32_t num_components_of_type_f(const kca_intf_type_type& type);
    // The index-th agent (from 0, in registration order) of the type; null when fewer.
    kca_component_agent_class* get_by_type_and_index_f(const kca_intf_type_type& type, int32_t index);
    // The first agent of the type with exactly that name; null if none.
    kca_component_agent_class* get_by_type_and_name_f(const kca_intf_type_type& type, const char* name);
    // Drops a getter's reference; true while the agent is still referenced.
    bool component_release_f(kca_component_agent_class* agent);
    // Gives back an interface obtained through an agent, found by the component's id;
    // answers the container's unload answer, 1 when no agent has that id.
    int32_t component_release_f(kca_component_intf* component);
    // Registers every component of the container file, one agent each, in index order;
    // 1 when the container could be loaded and let go again, else 0.
    int32_t components_add_by_container_f(const kca_container_id_type& id);
    // Releases every agent once and empties the list; 1.
    int32_t unload_all_components_f();
    kca_version_class* host_version_get_f() { return host_version_; }

private:
    kca_version_class* host_version_;
};

// The program's one manager (made on first use, holding no agent until containers
// register theirs).
kca_component_manager_class* kca_component_manager_get_f();
// Clean state for tests: releases every agent of the program's manager.
void kca_component_manager_test_reset();
