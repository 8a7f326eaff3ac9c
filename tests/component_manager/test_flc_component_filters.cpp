// Component filters with the test container registered: their formats join the format
// table, each selector is translated into the interface call it stands for (or answered
// without a call), and the registry's all-filters call still keeps a registered
// filter's success when no component takes the call.
#include <gtest/gtest.h>

#include "container_fixture.h"
#include "flc_component_filters.h"
#include "flt_filters.h"
#include "tv_test_container.h"

namespace {

using namespace container_test;

// Turns a small number into a pointer-sized argument that can be recognised in the container's
// log: word(11) comes out as 11. It points at nothing, so it only suits parameters that are passed
// on without being read through.
void* word(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

// Tests start with the container registered, the component filters hooked into the filter registry
// and an empty log. What a test reads from events() is therefore the result of its own calls.
class ComponentFilters : public ContainerTest {
protected:
    void SetUp() override
    {
        // The base goes first because it makes the plug-ins folder and sets plugins_, which the
        // copy needs. The copy must in turn be in place before registration looks for containers.
        ContainerTest::SetUp();
        copy(TV_TEST_CONTAINER, plugins_ + "/tv_test_container.so");
        ASSERT_EQ(kca_components_register_e(), 4);
        flc_component_filters_install();
        // Drops whatever registration logged, which would otherwise be counted with the first call
        // of a test.
        events_clear();
    }

    void TearDown() override
    {
        // The hooks and the registry are global, so they are cleared here to keep one test's
        // filters out of the next.
        flt_hooks = {};
        flt_test_reset();
        ContainerTest::TearDown();
    }
};

// One call of the dispatch and what must come of it. The selector is either a small message number
// or a four-character code, and both travel in the same integer.
struct dispatch_case {
    const char* what;
    int32_t kind, format, selector;
    int32_t answer;
    const char* call;   // the line the component wrote, null when it was not called
};

TEST_F(ComponentFilters, EachSelectorIsTranslatedOrAnsweredWithoutACall)
{
    constexpr int32_t in = TV_TEST_CONTAINER_IMPORT_FORMAT, out = TV_TEST_CONTAINER_EXPORT_FORMAT;
    constexpr int32_t in_kind = TV_TEST_CONTAINER_IMPORT_KIND, out_kind = TV_TEST_CONTAINER_EXPORT_KIND;
    // The log lines show which arguments reach the component: import_do gets the first three words
    // (11 12 4), dialog_initialize the first and third (11 4), and dialog_cleanup the third alone.
    // The format query answers the format itself. The last two rows answer 1 because no component
    // matches: one asks for kind 2, the other pairs the export kind with the import format.
    const dispatch_case cases[] = {
        {"import panel built", in_kind, in, 1, 21, "Test Import dialog_initialize 11 4"},
        {"import panel gone", in_kind, in, 2, 22, "Test Import dialog_cleanup 4"},
        {"import message 3", in_kind, in, 3, 0, nullptr},
        {"import item hit", in_kind, in, 4, 24, "Test Import dialog_item_hit 4 6"},
        {"import sizes", in_kind, in, 5, 25, "Test Import dimensions_visable"},
        {"import message 6", in_kind, in, 6, 5, nullptr},
        {"import message 7", in_kind, in, 7, 0, nullptr},
        {"import format", in_kind, in, int32_t(fourcc("FFFG")), in, nullptr},
        {"file import of its kind", in_kind, in, int32_t(fourcc("IMPF")), 0, "Test Import import_do 11 12 4"},
        {"motion import, another kind", in_kind, in, int32_t(fourcc("IMPM")), 5, nullptr},
        {"animation import, another kind", in_kind, in, int32_t(fourcc("IMPA")), 5, nullptr},
        {"image import, another kind", in_kind, in, int32_t(fourcc("IMPI")), 5, nullptr},
        {"import, unknown selector", in_kind, in, int32_t(fourcc("XXXX")), 5, nullptr},
        {"export panel built", out_kind, out, 1, 21, "Test Export dialog_initialize 11 4"},
        {"export panel gone", out_kind, out, 2, 22, "Test Export dialog_cleanup 4"},
        {"export message 3", out_kind, out, 3, 5, nullptr},
        {"export item hit", out_kind, out, 4, 24, "Test Export dialog_item_hit 4 6"},
        {"export sizes shown", out_kind, out, 5, 1, nullptr},
        {"export writes", out_kind, out, 6, 0, "Test Export export_do 11 12 4"},
        {"export in-betweens shown", out_kind, out, 7, 0, nullptr},
        {"export format", out_kind, out, int32_t(fourcc("FFFG")), out, nullptr},
        {"export, unknown selector", out_kind, out, int32_t(fourcc("IMPF")), 5, nullptr},
        {"no component of that kind", 2, in, int32_t(fourcc("IMPF")), 1, nullptr},
        {"no component of that format", out_kind, in, 6, 1, nullptr},
    };
    // Unlike the words, this is a real address that is read through: the item hit lines end in 6,
    // the value stored here.
    int16_t item = 6;
    for (const dispatch_case& each : cases) {
        SCOPED_TRACE(each.what);
        // The log grows across calls, so without this a row would also count the lines of the rows
        // before it.
        events_clear();
        EXPECT_EQ(flc_load_and_call_component_filters(each.kind, each.format, each.selector, word(11), word(12),
                                                      word(4), &item, nullptr, nullptr, nullptr, nullptr),
                  each.answer);
        const std::vector<std::string> seen = events();
        EXPECT_EQ(count_of(seen, each.call ? each.call : ""), each.call ? 1u : 0u);
        // Takes the container's own loading and unloading lines away, so that what remains is
        // component calls. With the three housekeeping lines and one call, 4 - 3 = 1. This catches
        // an extra call that the check for the expected line alone would miss.
        const size_t calls = seen.size() - count_of(seen, "initialize") - count_of(seen, "resources 0") -
                             count_of(seen, "unloaded");
        EXPECT_EQ(calls, each.call ? 1u : 0u);
        // Every interface is given back before the call returns: the container is closed.
        ASSERT_FALSE(seen.empty());
        // Rows that call no component must end this way too, so an empty log fails for them as
        // well.
        EXPECT_EQ(seen.back(), "unloaded");
    }
}

// One extension is asked for in lower case and the other in upper case, and both must lead to the
// format of their component.
TEST_F(ComponentFilters, TheirFormatsJoinTheFormatTableWithTheirExtensions)
{
    flc_filter_component_filters_register_e();
    EXPECT_EQ(ffr_file_extension_format_get_f("tci"), TV_TEST_CONTAINER_IMPORT_FORMAT);
    EXPECT_EQ(ffr_file_extension_format_get_f("TCO"), TV_TEST_CONTAINER_EXPORT_FORMAT);
    char name[256] = "";
    ffr_file_format_name_get_f(TV_TEST_CONTAINER_EXPORT_FORMAT, name, sizeof name);
    EXPECT_STREQ(name, "Test Export");
    // Not filters of the registry: the dispatch finds them.
    EXPECT_EQ(flt_filter_count_get_f(TV_TEST_CONTAINER_IMPORT_KIND), 0);
    EXPECT_EQ(events().back(), "unloaded");
}

// The registry takes a plain function, which can't carry state of its own, so the test sets the
// filter's answer here before each call.
int32_t registered_answer = 0;

int32_t registered_filter(int32_t, void*, void*, void*, void*, void*, void*, void*, void*)
{
    return registered_answer;
}

TEST_F(ComponentFilters, TheAllFiltersCallKeepsARegisteredSuccessWhenNoComponentTakesIt)
{
    // No component has this kind, so after the registered filter the dispatch has nothing to call.
    constexpr int32_t kKind = 2;
    flt_filter_format_register_e(kKind, int32_t(fourcc("BLTN")), 0, 0, "built in", registered_filter, 0, 0, nullptr);
    struct all_case {
        int32_t registered;
        int32_t answer;
    };
    // A registered 0 is a success and stays 0 although no component follows. A registered 3
    // doesn't come back as 3: the call ends with 1, the answer the dispatch gives when it finds no
    // component.
    for (const all_case& each : {all_case{0, 0}, all_case{3, 1}}) {
        registered_answer = each.registered;
        EXPECT_EQ(flt_filter_load_and_call_all_filters_f(kKind, 6, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                         nullptr, nullptr, nullptr, 0),
                  each.answer);
    }
    // A component of the kind and format takes the call after the registered filters.
    events_clear();
    flt_filter_format_register_e(TV_TEST_CONTAINER_EXPORT_KIND, TV_TEST_CONTAINER_EXPORT_FORMAT, 0, 0, "failing",
                                 registered_filter, 0, 0, nullptr);
    // The registered filter now fails with 3, yet the call must answer 0: the component's success
    // replaces the failure. The logged 1 2 3 shows that the caller's words reach the component
    // unchanged.
    registered_answer = 3;
    EXPECT_EQ(flt_filter_load_and_call_all_filters_f(TV_TEST_CONTAINER_EXPORT_KIND, 6, word(1), word(2), word(3),
                                                     nullptr, nullptr, nullptr, nullptr, nullptr, 0),
              0);
    EXPECT_EQ(count_of(events(), "Test Export export_do 1 2 3"), 1u);
}

} // namespace
