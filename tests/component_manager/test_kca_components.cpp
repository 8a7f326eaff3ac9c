// The component contract and the component manager: versions, agents made from a
// container, lookups by type, index, id and name, and giving interfaces back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kca_component_manager.h"

namespace {

// A component of a container kept in memory: answers 'base', 'cmpt' and its type.
class fake_component final : public kca_component_intf {
public:
    // The identity is fixed here and the reference count starts at 0, so a test can expect it back
    // at 0 once all interfaces are returned.
    fake_component(kca_intf_type_type type, int32_t id, const char* name) : type_(type), id_(id), name_(name) {}
    bool interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out) override
    {
        if (type == INTF_ID_BASE || type == INTF_ID_COMPONENT || type == type_) {
            // A granted interface carries a reference that the caller must give back. A refusal
            // adds none and clears the caller's pointer.
            ++references;
            *out = this;
            return true;
        }
        *out = nullptr;
        return false;
    }
    int32_t reference_add_f() override { return ++references; }
    // Reaching 0 destroys nothing: the container's list, or the test's own stack, owns the object,
    // so its count can still be read afterwards.
    int32_t reference_release_f() override { return --references; }
    const kca_intf_type_type* type_get_f() override { return &type_; }
    int32_t id_get_f() override { return id_; }
    bool name_get(char* buffer) override
    {
        std::strcpy(buffer, name_.c_str());
        // An empty name is still copied, but reported as no name.
        return !name_.empty();
    }
    // Derived from the id so that components can be told apart by icon: id 12 gives 912.
    int32_t icon_id_get_f() override { return 900 + id_; }
    const kca_version_class* version_get_f() override { return &version_; }
    bool is_error_f() override { return false; }
    int32_t error_get_f() override { return 0; }
    char* error_string_get_f(char* buffer) override { return buffer; }

    int32_t references = 0;

private:
    kca_intf_type_type type_;
    int32_t id_;
    std::string name_;
    kca_version_class version_{2, 5, "fake"};
};

// A container whose load count the test can watch.
class fake_container final : public kca_component_container_intf {
public:
    bool interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out) override
    {
        *out = type == INTF_ID_BASE || type == INTF_ID_CONTAINER ? this : nullptr;
        // The pointer is set first and then decides the count, so a refused request leaves the
        // count alone.
        if (*out) ++references;
        return *out != nullptr;
    }
    int32_t reference_add_f() override { return ++references; }
    int32_t reference_release_f() override { return --references; }
    const kca_container_id_type* container_id_get_f() override { return nullptr; }
    bool container_initialize_f() override { return true; }
    bool container_terminate_f() override { return true; }
    int32_t container_unload_f() override
    {
        // Never goes below 0. After two loads, the first call leaves 1 and counts no unload; the
        // second leaves 0 and counts one.
        if (loads > 0) --loads;
        if (loads == 0) ++unloads;
        return loads;
    }
    bool container_load_f() override
    {
        // A refused load leaves the count as it was, so there is nothing to give back.
        if (refuse_load) return false;
        ++loads;
        return true;
    }
    bool container_loaded_get_f() override { return loads > 0; }
    int32_t container_resource_module_get_f() override { return 12; }
    void container_resource_module_set_f(int32_t) override {}
    uint32_t num_components_get_f() override { return uint32_t(components.size()); }
    kca_component_intf* component_get_f(uint32_t index) override
    {
        // An index past the end gives null. The pointer is lent without adding a reference, since
        // the list below keeps ownership.
        return index < components.size() ? components[index].get() : nullptr;
    }

    std::vector<std::unique_ptr<fake_component>> components;
    int32_t references = 0;
    // loads is the number held at the moment, while unloads only grows, so tests compare it with
    // an earlier reading.
    int32_t loads = 0;
    int32_t unloads = 0;
    bool refuse_load = false;
};

// Registers every component of the container as the container registration does.
void register_all(kca_component_manager_class& manager, fake_container& container)
{
    for (uint32_t j = 0; j < container.num_components_get_f(); ++j) {
        auto* agent = new kca_component_agent_class;
        // The agent is held by this function while it is set up and added. Releasing it before
        // component_add_f would drop the count to zero with the list not yet holding it. After the
        // release below, the list is the only holder.
        agent->reference_add_f();
        ASSERT_TRUE(agent->initialize_f(&container, j, manager.host_version_get_f()));
        manager.component_add_f(agent);
        agent->reference_release_f();
    }
}

// Two renderers stand on either side of an output filter, so a lookup by type has to skip an entry
// and a position within a type differs from the position in the list.
class Components : public testing::Test {
protected:
    void SetUp() override
    {
        container.components.push_back(std::make_unique<fake_component>(INTF_ID_RENDERER, 10, "Ray Tracer"));
        container.components.push_back(std::make_unique<fake_component>(INTF_ID_OUTPUT_FILTER, 11, "Movie"));
        container.components.push_back(std::make_unique<fake_component>(INTF_ID_RENDERER, 12, "Cartoon"));
        register_all(manager, container);
    }

    // Declared before the manager and so destroyed after it: the agents in the manager's list
    // refer to this container and must not outlive it.
    fake_container container;
    kca_component_manager_class manager{new kca_version_class(3, 0)};
};

} // namespace

TEST(KcaVersion, EqualityCountsMajorMinorAndTextOnly)
{
    struct row {
        kca_version_class a;
        kca_version_class b;
        bool equal;
    };
    // Revision and build don't count: the first row differs in both, yet is equal because the text
    // left out defaults to a single space, the same as the one given.
    const row rows[] = {
        {kca_version_class(3, 1), kca_version_class(3, 1, 2, 7, " "), true},
        {kca_version_class(3, 1, "x"), kca_version_class(3, 1, 9, 9, "x"), true},
        {kca_version_class(3, 1), kca_version_class(3, 2), false},
        {kca_version_class(3, 1, "a"), kca_version_class(3, 1, "b"), false},
        {kca_version_class(1, 0), kca_version_class(0, 256), true},   // both 256
        {kca_version_class(0, 0), k_null_version, true},
    };
    for (const row& r : rows) EXPECT_EQ(r.a == r.b, r.equal) << r.a.version() << " " << r.b.version();
    // The major number counts 256 times: 3 * 256 + 1 = 769. This is also why 1.0 and 0.256 are the
    // same version above.
    EXPECT_EQ(kca_version_class(3, 1).version(), 769u);
    EXPECT_STREQ(kca_version_class(3, 1).info_get(), " ");
    // Compares the text alone; the numbers 1.1 and 7.7 play no part.
    EXPECT_TRUE(kca_version_class(1, 1, "t").is_info_equal_f(kca_version_class(7, 7, "t")));
    const kca_version_class copy(kca_version_class(4, 2, 1, 3, "info"));
    EXPECT_EQ(copy.revision, 1);
    EXPECT_EQ(copy.build, 3);
}

TEST_F(Components, AgentsCopyTheComponentsIdentityAndLeaveTheContainerUnloaded)
{
    EXPECT_EQ(manager.num_components_get_f(), 3u);
    // Registration has to load the container to read its components, and by now each of those
    // loads has been given back.
    EXPECT_EQ(container.loads, 0);
    kca_component_agent_class* agent = manager.get_by_id_f(12);
    ASSERT_NE(agent, nullptr);
    char name[256];
    // The name is answered while the container is unloaded, so it comes from the agent's own copy.
    EXPECT_STREQ(agent->name_get_f(name), "Cartoon");
    EXPECT_EQ(agent->icon_id_get_f(), 912);
    EXPECT_EQ(*agent->version_get_f(), kca_version_class(2, 5, "fake"));
    EXPECT_TRUE(agent->is_valid_f());
    EXPECT_EQ(agent->resource_module_get_f(), 12);
    // The lookup handed out a reference that has to be returned. A nonzero answer means that
    // others still hold the agent.
    EXPECT_TRUE(manager.component_release_f(agent)) << "the list still holds it";
    EXPECT_EQ(manager.get_by_id_f(99), nullptr);
}

TEST_F(Components, LookupsByTypeAndIndexFollowRegistrationOrder)
{
    EXPECT_EQ(manager.num_components_of_type_f(INTF_ID_RENDERER), 2u);
    EXPECT_EQ(manager.num_components_of_type_f(INTF_ID_OUTPUT_FILTER), 1u);
    EXPECT_EQ(manager.num_components_of_type_f(INTF_ID_INPUT_FILTER), 0u);
    // The index counts only components of the type: index 1 is the second renderer, id 12, not the
    // filter with id 11 that was registered second.
    kca_component_agent_class* second = manager.get_by_type_and_index_f(INTF_ID_RENDERER, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->id_get_f(), 12);
    manager.component_release_f(second);
    EXPECT_EQ(manager.get_by_type_and_index_f(INTF_ID_RENDERER, 2), nullptr);
    // A negative index is answered with null, like one past the end.
    EXPECT_EQ(manager.get_by_type_and_index_f(INTF_ID_RENDERER, -1), nullptr);
}

TEST_F(Components, NamesCompareExactlyAndCaseSensitively)
{
    struct row {
        kca_intf_type_type type;
        const char* name;
        int32_t id;   // 0: none
    };
    const row rows[] = {
        {INTF_ID_RENDERER, "Cartoon", 12},
        {INTF_ID_RENDERER, "cartoon", 0},
        {INTF_ID_RENDERER, "Cartoon ", 0},
        {INTF_ID_RENDERER, "Movie", 0},   // another type's
        {INTF_ID_OUTPUT_FILTER, "Movie", 11},
    };
    for (const row& r : rows) {
        kca_component_agent_class* agent = manager.get_by_type_and_name_f(r.type, r.name);
        // A lookup that finds nothing gives null, which is turned into 0 to compare with the row;
        // no component of the fixture has that id. Only a found agent carries a reference to
        // return.
        EXPECT_EQ(agent ? agent->id_get_f() : 0, r.id) << r.name;
        if (agent) manager.component_release_f(agent);
    }
    // This lookup takes no type, yet it still minds the case: the registered name is "Movie".
    EXPECT_EQ(manager.get_by_name_f("movie"), nullptr);
}

TEST_F(Components, NeighboursEndAtEitherEnd)
{
    kca_component_agent_class* first = manager.first_component_get_f();
    kca_component_agent_class* last = manager.last_component_get_f();
    ASSERT_TRUE(first && last);
    EXPECT_EQ(manager.prev_component_get_f(first), nullptr);
    EXPECT_EQ(manager.next_component_get_f(last), nullptr);
    kca_component_agent_class* middle = manager.next_component_get_f(first);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->id_get_f(), 11);
    // An agent that was never added to the list has no neighbours, so the answer is null instead
    // of the first or last entry.
    kca_component_agent_class stranger;
    EXPECT_EQ(manager.next_component_get_f(&stranger), nullptr);
    // The first, last and next lookups each handed out a reference; the lookups that gave null
    // left nothing to return.
    for (auto* agent : {first, last, middle}) manager.component_release_f(agent);
}

TEST_F(Components, GivingTheLastInterfaceBackUnloadsTheContainerAndANewRequestLoadsIt)
{
    kca_component_agent_class* agent = manager.get_by_type_and_index_f(INTF_ID_RENDERER, 0);
    ASSERT_NE(agent, nullptr);
    kca_base_intf* renderer = nullptr;
    ASSERT_TRUE(agent->interface_ptr_get_f(INTF_ID_RENDERER, &renderer));
    EXPECT_EQ(container.loads, 1);
    // Registration has already loaded and unloaded the container, so the count isn't 0 here and
    // only the difference tells.
    const int32_t unloads = container.unloads;
    // The manager is given the component's interface, not the agent, and has to find the agent
    // that stands for it. Returning the only interface gives 0 and lets the container unload.
    EXPECT_EQ(manager.component_release_f(static_cast<kca_component_intf*>(renderer)), 0);
    EXPECT_EQ(container.loads, 0);
    EXPECT_EQ(container.unloads, unloads + 1);
    EXPECT_EQ(container.components[0]->references, 0);

    ASSERT_TRUE(agent->interface_ptr_get_f(INTF_ID_RENDERER, &renderer));
    EXPECT_EQ(container.loads, 1);
    // The other way back, through the agent itself, also clears the caller's pointer so that it
    // can't be used again.
    EXPECT_EQ(agent->interface_ptr_release_f(&renderer), 0);
    EXPECT_EQ(renderer, nullptr);
    // An interface the component does not offer: refused, nothing held.
    EXPECT_FALSE(agent->interface_ptr_get_f(INTF_ID_INPUT_FILTER, &renderer));
    EXPECT_EQ(renderer, nullptr);
    // The refused request may have loaded the container to ask the component, and no load may
    // remain from it.
    EXPECT_EQ(container.loads, 0);
    EXPECT_TRUE(manager.component_release_f(agent)) << "the list still holds the agent";
}

TEST_F(Components, AContainerThatCannotLoadGivesNoInterface)
{
    kca_component_agent_class* agent = manager.get_by_id_f(10);
    ASSERT_NE(agent, nullptr);
    // Set only now because registration in SetUp needs the container to load. The lookup above
    // works on the agent alone.
    container.refuse_load = true;
    kca_base_intf* answer = nullptr;
    EXPECT_FALSE(agent->interface_ptr_get_f(INTF_ID_RENDERER, &answer));
    EXPECT_EQ(answer, nullptr);
    manager.component_release_f(agent);
    // A component no agent stands for.
    fake_component loose(INTF_ID_RENDERER, 77, "Loose");
    // With no agent to be found for it, the answer is 1, where a completed release gave 0 in the
    // test before.
    EXPECT_EQ(manager.component_release_f(static_cast<kca_component_intf*>(&loose)), 1);
}

TEST_F(Components, AgentsLetGoOfTheContainerWhenTheListIsEmptied)
{
    // One reference for each of the three agents. Since register_all left the list as their only
    // holder, emptying it must end them and bring the count to 0.
    EXPECT_EQ(container.references, 3);
    EXPECT_EQ(manager.unload_all_components_f(), 1);
    EXPECT_EQ(manager.num_components_get_f(), 0u);
    EXPECT_EQ(container.references, 0);
}

// Uses the program's shared manager, not one of its own as the fixture does, so a renderer left
// registered by an earlier test in the same process would make it fail.
TEST(ComponentManager, TheProgramsManagerHoldsNoRendererUntilAContainerRegistersOne)
{
    kca_component_manager_class* manager = kca_component_manager_get_f();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->num_components_of_type_f(INTF_ID_RENDERER), 0u);
    EXPECT_EQ(manager->get_by_type_and_index_f(INTF_ID_RENDERER, 0), nullptr);
    EXPECT_EQ(manager->get_by_type_and_name_f(INTF_ID_RENDERER, "OpenGL Renderer"), nullptr);
}

TEST(ComponentAgent, AnIndexWithoutAComponentGivesTheLoadBack)
{
    fake_container container;
    container.components.push_back(std::make_unique<fake_component>(INTF_ID_RENDERER, 1, "Only"));
    auto* agent = new kca_component_agent_class;
    agent->reference_add_f();
    // The container has one component, so index 5 yields null after the container was loaded. The
    // failed set-up must undo that load itself, because the caller gets no interface to return.
    EXPECT_FALSE(agent->initialize_f(&container, 5, nullptr));
    EXPECT_EQ(container.loads, 0) << "the container is free to unload";
    EXPECT_FALSE(agent->is_valid_f());
    container.refuse_load = true;
    auto* refused = new kca_component_agent_class;
    refused->reference_add_f();
    // Index 0 exists, so here it is the refused load that makes the set-up fail.
    EXPECT_FALSE(refused->initialize_f(&container, 0, nullptr));
    // An answer of 0 shows that the test held the only reference, and the container's count below
    // shows that neither failed agent kept hold of it.
    EXPECT_EQ(agent->reference_release_f(), 0);
    EXPECT_EQ(refused->reference_release_f(), 0);
    EXPECT_EQ(container.references, 0);
}
