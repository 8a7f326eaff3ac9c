// Agents, their list and the component manager.
#include "kca_component_manager.h"

#include <algorithm>
#include <cstring>

#include "st_strings.h"
#include "vr_version.h"

// ---- agent ----

kca_component_agent_class::kca_component_agent_class()
{
    // Until initialize_f fills it in, the name is a single space, not an empty string.
    std::memset(name_, 0, sizeof name_);
    name_[0] = ' ';
}

kca_component_agent_class::~kca_component_agent_class() = default;

int32_t kca_component_agent_class::reference_add_f() { return ++reference_count_; }

// At 0 the agent lets go of its component interface first and its container after it, since the
// component lives in the container. The count is returned from a local because the agent no longer
// exists by then.
int32_t kca_component_agent_class::reference_release_f()
{
    const int32_t count = --reference_count_;
    if (count > 0) return count;
    if (component_intf_) component_intf_->reference_release_f();
    component_intf_ = nullptr;
    if (container_) container_->reference_release_f();
    container_ = nullptr;
    base_intf_ = nullptr;
    delete version_;
    version_ = nullptr;
    delete this;
    return count;
}

const kca_intf_type_type* kca_component_agent_class::type_get_f() { return &type_; }
int32_t kca_component_agent_class::id_get_f() { return id_; }

bool kca_component_agent_class::name_get(char* buffer)
{
    st_str_copy_f(buffer, name_, KCA_NAME_SIZE);
    return buffer[0] != 0;
}

// Same copy as name_get, but answers the buffer so that the lookups can use it directly inside a
// comparison.
char* kca_component_agent_class::name_get_f(char* buffer)
{
    st_str_copy_f(buffer, name_, KCA_NAME_SIZE);
    return buffer;
}

int32_t kca_component_agent_class::icon_id_get_f() { return icon_id_; }

const kca_version_class* kca_component_agent_class::version_get_f()
{
    // Before initialize_f succeeds there is no version record; the shared null version spares
    // callers a null check.
    return version_ ? version_ : &k_null_version;
}

// The agent keeps no error state: these answers are constant, and error_string_get_f leaves the
// buffer as it was.
bool kca_component_agent_class::is_error_f() { return false; }
int32_t kca_component_agent_class::error_get_f() { return 0; }
char* kca_component_agent_class::error_string_get_f(char* buffer) { return buffer; }

int32_t kca_component_agent_class::resource_module_get_f()
{
    return container_ ? container_->container_resource_module_get_f() : 0;
}

bool kca_component_agent_class::is_valid_f() { return type_ != INTF_ID_NULL; }

// Loads the container just long enough to copy the component's identity, so type, id, name, icon
// and version can be queried later without loading it. Call it once on a new agent. On failure
// container_ stays set with its reference, which goes back when the agent's own count reaches 0.
bool kca_component_agent_class::initialize_f(kca_component_container_intf* container, uint32_t index,
                                             kca_version_class* host_version)
{
    (void)host_version;
    if (!container) return false;
    container_ = container;
    container_->reference_add_f();
    index_ = index;
    if (!container_->container_load_f()) return false;
    kca_component_intf* component = container_->component_get_f(index);
    kca_base_intf* answer = nullptr;
    if (!component || !component->interface_ptr_get_f(INTF_ID_COMPONENT, &answer) || !answer) {
        // The load taken above is given back, so a refused component leaves the
        // container free to unload.
        container_->container_unload_f();
        return false;
    }
    auto* identity = static_cast<kca_component_intf*>(answer);
    delete version_;
    // Deep copies are needed here, because the version and type pointers belong to the component
    // and may not outlast the unload below.
    version_ = new kca_version_class(*identity->version_get_f());
    type_ = *identity->type_get_f();
    icon_id_ = identity->icon_id_get_f();
    id_ = identity->id_get_f();
    char name[KCA_NAME_SIZE] = {};
    identity->name_get(name);
    st_str_copy_f(name_, name, KCA_NAME_SIZE);
    // The interface must be released while the container is still loaded; after the unload its
    // code may be gone.
    identity->reference_release_f();
    container_->container_unload_f();
    return true;
}

// A successful call leaves three holds besides the interface's own reference: one on the agent,
// one on the container and one load. interface_ptr_release_f gives back all of them, so each
// success needs one such call.
bool kca_component_agent_class::interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out)
{
    *out = nullptr;
    if (!container_) return false;
    reference_add_f();
    container_->reference_add_f();
    if (container_->container_load_f()) {
        kca_component_intf* component = container_->component_get_f(index_);
        // Returns with the holds in place; the lines below undo them for a failure.
        if (component && component->interface_ptr_get_f(type, out) && *out) return true;
        *out = nullptr;
        container_->container_unload_f();
    }
    // Reached when loading failed or the interface was refused. The load is undone above only if
    // it had succeeded.
    container_->reference_release_f();
    reference_release_f();
    return false;
}

// Counterpart of interface_ptr_get_f, also clearing the caller's pointer. With a null pointer it
// still gives back the load and the references, so it must not be called without a matching get.
int32_t kca_component_agent_class::interface_ptr_release_f(kca_base_intf** interface_ptr)
{
    if (interface_ptr && *interface_ptr) {
        (*interface_ptr)->reference_release_f();
        *interface_ptr = nullptr;
    }
    if (!container_) return 0;
    // The order matters: interface first, then the load, then the container, and the agent last
    // because that release may delete this object.
    const int32_t answer = container_->container_unload_f();
    container_->reference_release_f();
    reference_release_f();
    return answer;
}

kca_base_intf* kca_component_agent_class::base_intf_ptr_get_f()
{
    if (base_intf_) {
        base_intf_->reference_add_f();
        return base_intf_;
    }
    // On this path the interface comes with the holds of interface_ptr_get_f and goes back through
    // interface_ptr_release_f. A failure answers null.
    kca_base_intf* answer = nullptr;
    interface_ptr_get_f(INTF_ID_BASE, &answer);
    return answer;
}

kca_component_intf* kca_component_agent_class::component_intf_ptr_get_f()
{
    if (component_intf_) {
        component_intf_->reference_add_f();
        return component_intf_;
    }
    kca_base_intf* answer = nullptr;
    interface_ptr_get_f(INTF_ID_COMPONENT, &answer);
    // The downcast holds because INTF_ID_COMPONENT was the interface asked for; null stays null.
    return static_cast<kca_component_intf*>(answer);
}

// ---- list ----

namespace {

// Adds the reference a lookup passes to its caller, who must release the agent afterwards. Null
// passes through.
kca_component_agent_class* held(kca_component_agent_class* agent)
{
    if (agent) agent->reference_add_f();
    return agent;
}

} // namespace

kca_component_list_class::~kca_component_list_class()
{
    // The list is emptied before the releases start, so code run by a release cannot find an agent
    // that is about to go.
    std::vector<kca_component_agent_class*> agents;
    agents.swap(agents_);
    for (kca_component_agent_class* agent : agents) agent->reference_release_f();
}

uint32_t kca_component_list_class::num_components_get_f() const { return uint32_t(agents_.size()); }

kca_component_agent_class* kca_component_list_class::get_by_index_f(uint32_t index)
{
    return index < agents_.size() ? held(agents_[index]) : nullptr;
}

kca_component_agent_class* kca_component_list_class::get_by_id_f(int32_t id)
{
    // If ids repeat, the agent added first wins.
    for (kca_component_agent_class* agent : agents_)
        if (agent->id_get_f() == id) return held(agent);
    return nullptr;
}

kca_component_agent_class* kca_component_list_class::get_by_name_f(const char* name)
{
    // Exact strcmp match on a copy of each name; the name argument must not be null.
    char own[KCA_NAME_SIZE];
    for (kca_component_agent_class* agent : agents_)
        if (std::strcmp(agent->name_get_f(own), name) == 0) return held(agent);
    return nullptr;
}

kca_component_agent_class* kca_component_list_class::first_component_get_f()
{
    return agents_.empty() ? nullptr : held(agents_.front());
}

kca_component_agent_class* kca_component_list_class::last_component_get_f()
{
    return agents_.empty() ? nullptr : held(agents_.back());
}

// Finds the agent by pointer and answers its successor with a new reference; the reference on the
// argument stays with the caller. In a list A, B, next of A is B, and next of B or of an agent not
// listed is null.
kca_component_agent_class* kca_component_list_class::next_component_get_f(kca_component_agent_class* agent)
{
    auto at = std::find(agents_.begin(), agents_.end(), agent);
    if (at == agents_.end() || at + 1 == agents_.end()) return nullptr;
    return held(*(at + 1));
}

kca_component_agent_class* kca_component_list_class::prev_component_get_f(kca_component_agent_class* agent)
{
    auto at = std::find(agents_.begin(), agents_.end(), agent);
    if (at == agents_.end() || at == agents_.begin()) return nullptr;
    return held(*(at - 1));
}

bool kca_component_list_class::component_add_f(kca_component_agent_class* agent)
{
    if (!agent) return false;
    // Duplicates are not checked: an agent added twice has two entries and two references, and
    // component_remove_f takes out one of each.
    agents_.push_back(held(agent));
    return true;
}

bool kca_component_list_class::component_remove_f(kca_component_agent_class* agent)
{
    auto at = std::find(agents_.begin(), agents_.end(), agent);
    if (at == agents_.end()) return false;
    // The entry goes before the reference, since that release may delete the agent.
    agents_.erase(at);
    agent->reference_release_f();
    return true;
}

// ---- manager ----

kca_component_manager_class::kca_component_manager_class(kca_version_class* host_version)
    : host_version_(host_version)
{
}

// The manager owns the host version it was given and deletes it here.
kca_component_manager_class::~kca_component_manager_class()
{
    unload_all_components_f();
    delete host_version_;
}

uint32_t kca_component_manager_class::num_components_of_type_f(const kca_intf_type_type& type)
{
    uint32_t count = 0;
    for (kca_component_agent_class* agent : agents_)
        if (*agent->type_get_f() == type) ++count;
    return count;
}

// The index counts matching agents only, because index-- runs just when the type matches. With
// types rndr, inpf, rndr and index 1, the first lowers it to 0, the second is skipped and the
// third is answered.
kca_component_agent_class* kca_component_manager_class::get_by_type_and_index_f(const kca_intf_type_type& type,
                                                                               int32_t index)
{
    if (index < 0) return nullptr;
    for (kca_component_agent_class* agent : agents_)
        if (*agent->type_get_f() == type && index-- == 0) return held(agent);
    return nullptr;
}

kca_component_agent_class* kca_component_manager_class::get_by_type_and_name_f(const kca_intf_type_type& type,
                                                                              const char* name)
{
    char own[KCA_NAME_SIZE];
    // Names are compared by st_str_equal_f here, unlike the strcmp in get_by_name_f.
    for (kca_component_agent_class* agent : agents_)
        if (*agent->type_get_f() == type && st_str_equal_f(agent->name_get_f(own), name)) return held(agent);
    return nullptr;
}

// True while someone still holds the agent; false for null or when this was the last reference.
bool kca_component_manager_class::component_release_f(kca_component_agent_class* agent)
{
    return agent && agent->reference_release_f() > 0;
}

// Finds the agent through the component's id, since the holds taken with the interface are the
// agent's to give back. A null component or an unlisted id answers 1 and releases nothing.
int32_t kca_component_manager_class::component_release_f(kca_component_intf* component)
{
    if (!component) return 1;
    kca_component_agent_class* agent = get_by_id_f(component->id_get_f());
    if (!agent) return 1;
    // Only this local copy is set to null; the caller's own pointer must not be used afterwards.
    kca_base_intf* interface_ptr = component;
    const int32_t answer = agent->interface_ptr_release_f(&interface_ptr);
    // Gives back the reference get_by_id_f added, which kept the agent alive through the call
    // above. From a count of 2, one for the list and one for the interface, it goes to 3, then 2,
    // then 1.
    agent->reference_release_f();
    return answer;
}

// Drops the list's references only: an agent held elsewhere lives on until its holder releases it.
int32_t kca_component_manager_class::unload_all_components_f()
{
    std::vector<kca_component_agent_class*> agents;
    agents.swap(agents_);
    for (kca_component_agent_class* agent : agents) agent->reference_release_f();
    return 1;
}

namespace {

kca_component_manager_class* s_manager = nullptr;

} // namespace

// Creates the single manager on first use, with the program's version numbers cut to 16 bits, and
// answers the same object afterwards.
kca_component_manager_class* kca_component_manager_get_f()
{
    if (!s_manager) {
        VR_VERSION_TYPE_STRUCT program{};
        vr_version_get_f(&program);
        s_manager = new kca_component_manager_class(
            new kca_version_class(uint16_t(program.major), uint16_t(program.minor), uint16_t(program.revision),
                                  uint16_t(program.build), k_null_version_info));
    }
    return s_manager;
}

// Empties the list but keeps the manager, so pointers to it stay valid and components can be added
// again.
void kca_component_manager_test_reset()
{
    if (s_manager) s_manager->unload_all_components_f();
}
