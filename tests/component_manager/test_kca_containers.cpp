// Component containers as real shared objects in folders of the test's own: the scan of
// the plug-ins and renderers folders, what it passes over, and loading a container only
// while one of its components' interfaces is in use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "kca_containers.h"
#include "lib_library.h"
#include "pl_libraries.h"
#include "tv_test_container.h"
#include "tv_test_support.h"
#include "container_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace container_test;

// The container is opened once to read its component list and then closed. Every later question is
// answered by an agent, the manager's own record of a component, so the library stays closed while
// names, ids and icons are looked up.
TEST_F(ContainerTest, TheScanRegistersEveryComponentAndLeavesTheContainerUnloaded)
{
    copy(TV_TEST_CONTAINER, plugins_ + "/tv_test_container.so");
    // Four is the length of the container's list: two renderers, one export filter and one import
    // filter, as the counts by type below confirm.
    EXPECT_EQ(kca_components_register_e(), 4);
    kca_component_manager_class* manager = kca_component_manager_get_f();
    EXPECT_EQ(manager->num_components_of_type_f(INTF_ID_RENDERER), 2u);
    EXPECT_EQ(manager->num_components_of_type_f(INTF_ID_OUTPUT_FILTER), 1u);
    EXPECT_EQ(manager->num_components_of_type_f(INTF_ID_INPUT_FILTER), 1u);
    // The index counts from 0 within one type, so two renderers have indexes 0 and 1, and 2 is the
    // first that gives null.
    EXPECT_EQ(manager->get_by_type_and_index_f(INTF_ID_RENDERER, 2), nullptr);

    kca_component_agent_class* second = manager->get_by_type_and_index_f(INTF_ID_RENDERER, 1);
    ASSERT_NE(second, nullptr);
    char name[KCA_NAME_SIZE];
    EXPECT_STREQ(second->name_get_f(name), "Cartoon");
    EXPECT_EQ(second->id_get_f(), TV_TEST_CONTAINER_FIRST_ID + 1);
    EXPECT_EQ(second->icon_id_get_f(), 701);
    // The container builds its version from 1 and 2, and the packed form holds them one byte each:
    // 0x01, then 0x02.
    EXPECT_EQ(second->version_get_f()->version(), 0x0102u);
    manager->component_release_f(second);

    struct name_case {
        kca_intf_type_type type;
        const char* name;
        bool found;
    };
    // A name has to match in case and within the type asked for, so "ray tracer" finds nothing,
    // and neither does "Test Import" when a renderer is wanted.
    const name_case names[] = {
        {INTF_ID_RENDERER, "Ray Tracer", true}, {INTF_ID_RENDERER, "ray tracer", false},
        {INTF_ID_RENDERER, "Cartoon", true},    {INTF_ID_RENDERER, "CARTOON", false},
        {INTF_ID_INPUT_FILTER, "Test Import", true}, {INTF_ID_RENDERER, "Test Import", false},
    };
    for (const name_case& each : names) {
        kca_component_agent_class* agent = manager->get_by_type_and_name_f(each.type, each.name);
        EXPECT_EQ(agent != nullptr, each.found) << each.name;
        // Three of the six cases leave the agent null, so the release has to accept null.
        manager->component_release_f(agent);
    }
    // Loaded once for the registration, given its resources (it has none), and closed.
    const std::vector<std::string> seen = events();
    EXPECT_EQ(count_of(seen, "initialize"), 1u);
    EXPECT_EQ(count_of(seen, "resources 0"), 1u);
    ASSERT_FALSE(seen.empty());
    // This line is written by a static destructor inside the library, so finding it last shows
    // that the library was closed and that no lookup opened it again.
    EXPECT_EQ(seen.back(), "unloaded");

    kca_components_unload();
    EXPECT_EQ(manager->num_components_get_f(), 0u);
}

// Each interface handed out holds a reference on the container. The last one given back takes that
// count to 0, the container frees its components, and the host closes the library. The agents
// belong to the host and outlive this.
TEST_F(ContainerTest, GivingTheLastInterfaceBackUnloadsTheContainerAndANewRequestReloadsIt)
{
    copy(TV_TEST_CONTAINER, renderers_ + "/tv_test_container.so");
    ASSERT_EQ(kca_components_register_e(), 4);
    kca_component_manager_class* manager = kca_component_manager_get_f();
    kca_component_agent_class* first = manager->get_by_type_and_index_f(INTF_ID_RENDERER, 0);
    kca_component_agent_class* second = manager->get_by_type_and_index_f(INTF_ID_RENDERER, 1);
    ASSERT_TRUE(first && second);
    // Registration has already loaded and closed the container once, so its events are dropped
    // here to leave only those that the interfaces cause.
    events_clear();

    kca_base_intf* one = nullptr;
    kca_base_intf* two = nullptr;
    ASSERT_TRUE(first->interface_ptr_get_f(INTF_ID_RENDERER, &one));
    ASSERT_TRUE(second->interface_ptr_get_f(INTF_ID_RENDERER, &two));
    EXPECT_EQ(static_cast<kca_component_intf*>(one)->id_get_f(), TV_TEST_CONTAINER_FIRST_ID);
    // Two interfaces were requested but there is a single initialize: the second request found the
    // container already loaded.
    EXPECT_EQ(events(), (std::vector<std::string>{"initialize", "resources 0"}));

    // One interface still in use keeps the library loaded.
    manager->component_release_f(static_cast<kca_component_intf*>(one));
    EXPECT_EQ(count_of(events(), "unloaded"), 0u);
    manager->component_release_f(static_cast<kca_component_intf*>(two));
    EXPECT_EQ(events().back(), "unloaded");

    // From here on, one and two point to objects of a closed library. The next request fills one
    // again before it is used.
    events_clear();
    ASSERT_TRUE(first->interface_ptr_get_f(INTF_ID_RENDERER, &one));
    EXPECT_EQ(events(), (std::vector<std::string>{"initialize", "resources 0"}));
    // This gives the interface back through the agent instead of the manager, and it has to close
    // the library just the same.
    EXPECT_EQ(first->interface_ptr_release_f(&one), 1);
    EXPECT_EQ(events().back(), "unloaded");
    manager->component_release_f(first);
    manager->component_release_f(second);
}

// Each case lays out the two folders, runs a complete scan and compares the number of components
// registered. Passing a file over must not add to the error stack; the reason goes to the start-up
// log instead.
TEST_F(ContainerTest, TheScanPassesOverWhatIsNoContainerOfItsFolders)
{
    // This copy lies outside both scanned folders and stays in place through all the cases.
    const std::string outside = root_ + "/elsewhere/tv_test_container.so";
    copy(TV_TEST_CONTAINER, outside);
    struct scan_case {
        const char* what;
        std::function<void(ContainerTest&)> arrange;
        int32_t components;
    };
    const scan_case cases[] = {
        {"a shared object without the symbol",
         [](ContainerTest& t) { copy(TV_TEST_NOT_CONTAINER, t.plugins_ + "/tv_test_not_container.so"); }, 0},
        {"a container in a folder inside the renderers folder",
         [](ContainerTest& t) { copy(TV_TEST_CONTAINER, t.renderers_ + "/inner/tv_test_container.so"); }, 0},
        {"a link to a container outside the program's folders",
         [&](ContainerTest& t) { fs::create_symlink(outside, t.plugins_ + "/linked.so"); }, 0},
        {"a file that is no shared object",
         [](ContainerTest& t) { std::ofstream(t.renderers_ + "/notes.txt") << "renderers"; }, 0},
        {"a link in the renderers folder to a container in the plug-ins folder",
         [](ContainerTest& t) {
             // The file is found twice, directly and through the link, and gives its 4 components
             // each time, hence 8. A link is accepted when its target lies in one of the program's
             // folders.
             copy(TV_TEST_CONTAINER, t.plugins_ + "/tv_test_container.so");
             fs::create_symlink(t.plugins_ + "/tv_test_container.so", t.renderers_ + "/linked.so");
         },
         8},
    };
    for (const scan_case& each : cases) {
        SCOPED_TRACE(each.what);
        // A file left by the previous case would be scanned again and change the count. Removing a
        // folder deletes a link in it but not the link's target, so the outside container
        // survives.
        fs::remove_all(plugins_);
        fs::remove_all(renderers_);
        fs::create_directories(plugins_);
        fs::create_directories(renderers_);
        each.arrange(*this);
        const int16_t errors = em_error_count_get_f();
        EXPECT_EQ(kca_components_register_e(), each.components);
        EXPECT_EQ(em_error_count_get_f(), errors);
        // The registrations are dropped so that the next case starts with none.
        kca_components_unload();
    }
    // The log gathers the messages of all the cases, so it is read once after the last and
    // searched for parts of lines.
    const std::string log = [] {
        std::ifstream in(start_up_log());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    EXPECT_NE(log.find("tv_test_not_container.so is no component container"), std::string::npos);
    EXPECT_NE(log.find("cannot be loaded: not in the plug-ins folder"), std::string::npos);
}

// Both folders hold a good container, so a count of 0 can only come from the key.
TEST_F(ContainerTest, HoldingAltStopsTheScanOfBothFolders)
{
    copy(TV_TEST_CONTAINER, plugins_ + "/tv_test_container.so");
    copy(TV_TEST_CONTAINER, renderers_ + "/tv_test_container.so");
    kca_hooks.option_key_down = [] { return true; };
    EXPECT_EQ(kca_components_register_e(), 0);
    // A library that was opened and closed would have written "unloaded", so an empty list shows
    // that it was not even opened.
    EXPECT_TRUE(events().empty());
}

TEST_F(ContainerTest, ThePlugInLoaderPassesAContainerOverWithoutAnError)
{
    copy(TV_TEST_CONTAINER, plugins_ + "/tv_test_container.so");
    FM_FILE_IDENTIFIER_TYPE file;
    ASSERT_TRUE(fm_file_identifier_path_set_f(&file, (plugins_ + "/tv_test_container.so").c_str()));
    EXPECT_EQ(lib_library_load_f(&file), nullptr);
    // A null result alone could also mean a failed load; the empty error stack tells the two
    // apart.
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(ContainerTest, ContainerIdsCompareByFolderAndWholeName)
{
    copy(TV_TEST_CONTAINER, plugins_ + "/tv_test_container.so");
    const kca_container_id_type by_path((plugins_ + "/tv_test_container.so").c_str());
    FM_FILE_IDENTIFIER_TYPE file;
    by_path.file_identifier_get(&file);
    // The id is turned into a file identifier and back, and has to compare equal after the round
    // trip.
    EXPECT_TRUE(kca_container_id_type(file) == by_path);
    EXPECT_STREQ(by_path.container_name_get_f(), "tv_test_container.so");
    EXPECT_TRUE(kca_container_id_type("") == k_container_id_null);
    EXPECT_FALSE(by_path == k_container_id_null);
    // The same file name in another folder is another container. No file was copied there, so the
    // comparison works on the path alone.
    EXPECT_FALSE(kca_container_id_type((renderers_ + "/tv_test_container.so").c_str()) == by_path);
    EXPECT_EQ(kca_component_manager_get_f()->components_add_by_container_f(k_container_id_null), 0);
}

} // namespace
