// Requests from the desktop reach the handlers installed for them: the program's own
// handler once start-up installed it, none before.
#include <string>
#include <vector>

#include "aeh_apple_events.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "shell_fixture.h"

namespace {

using AppleEvents = ShellTest;

// What recording_handler saw during its last call. The handler is passed as a plain function with
// no object of its own, so it leaves its findings in g_seen for the test to read after the
// dispatch.
struct seen_request {
    uint32_t event_class = 0;
    uint32_t event_id = 0;
    std::vector<std::string> files;
    intptr_t reference = 0;
    bool current = false;
    bool interaction = false;
};
seen_request g_seen;

int16_t recording_handler(uint32_t event_class, uint32_t event_id, const char* const* files, int32_t count,
                          intptr_t reference)
{
    g_seen.event_class = event_class;
    g_seen.event_id = event_id;
    // Copies each path into a string, so the comparison after the dispatch does not depend on the
    // caller's array.
    g_seen.files.assign(files, files + count);
    g_seen.reference = reference;
    // Asked from inside the handler because the answer changes: the test expects true here and
    // false again once aeh_apple_event_do has returned.
    g_seen.current = aeh_apple_event_current_f();
    g_seen.interaction = aeh_apple_event_interation_allowed_f();
    return 0;
}

// Answers with a result that differs from both 0 and AEH_STATUS_EVENT_NOT_HANDLED, so the return
// value of the dispatch tells which handler ran.
int16_t refusing_handler(uint32_t, uint32_t, const char* const*, int32_t, intptr_t) { return -128; }

// The next high-level event the layer queued.
pl::Event next_request()
{
    pl::Event e;
    // The bounded number of waits makes a request that never arrives a test failure instead of an
    // endless loop. The caller then goes on with a default event.
    for (int i = 0; i < 20; ++i)
        if (pl::wait_next_event(pl::mask_high_level, &e, 1, nullptr)) return e;
    ADD_FAILURE() << "no request arrived";
    return e;
}

// The launch request of `tervaly --print a b` (absolute paths stay as given).
pl::Event print_request()
{
    // Writable arrays, since argv takes char* and not string literals. The count of 4 leaves out
    // the closing nullptr.
    char a0[] = "tervaly", a1[] = "--print", a2[] = "/abs/one.ova", a3[] = "/abs/two.ova";
    char* argv[] = {a0, a1, a2, a3, nullptr};
    std::string message;
    EXPECT_EQ(pl::open_requests_start(4, argv, &message), pl::LaunchResult::first_instance) << message;
    pl::Event e = next_request();
    // Each start is paired with a stop, as one test calls this twice and expects first_instance
    // both times.
    pl::open_requests_stop();
    return e;
}

TEST_F(AppleEvents, TheDesktopsCloseRequestQuitsOnlyOnceTheProgramsHandlerIsInstalled)
{
    en_mac_apple_events = 1;
    pl::test_close_workspace();
    EXPECT_EQ(aeh_apple_event_do(next_request()), AEH_STATUS_EVENT_NOT_HANDLED);
    EXPECT_FALSE(en_exited_f());

    ASSERT_TRUE(aeh_apple_event_initailize_e());
    pl::test_close_workspace();
    EXPECT_EQ(aeh_apple_event_do(next_request()), 0);
    EXPECT_TRUE(en_exited_f());
}

TEST_F(AppleEvents, WithoutRequestsNothingIsInstalledOrHandled)
{
    en_mac_apple_events = 0;
    EXPECT_TRUE(aeh_apple_event_initailize_e());
    // Switched back on before the dispatch, so the unhandled result comes from the handler that
    // was not installed and not from the flag being off.
    en_mac_apple_events = 1;
    pl::test_close_workspace();
    EXPECT_EQ(aeh_apple_event_do(next_request()), AEH_STATUS_EVENT_NOT_HANDLED);
    EXPECT_FALSE(en_exited_f());
}

TEST_F(AppleEvents, TheMostExactHandlerTakesTheRequestWithItsFilesAndReference)
{
    en_mac_apple_events = 1;
    ASSERT_TRUE(aeh_event_handler_install_e(AEH_ANY, AEH_ANY, refusing_handler, 1, 0));
    ASSERT_TRUE(aeh_event_handler_install_e(AEH_CLASS_CORE_EVENTS, pl::request_print_documents, recording_handler,
                                            42, 0));
    // Clears earlier findings, so the checks below can only pass on what this dispatch records.
    g_seen = {};
    EXPECT_EQ(aeh_apple_event_do(print_request()), 0);
    EXPECT_EQ(g_seen.event_class, AEH_CLASS_CORE_EVENTS);
    EXPECT_EQ(g_seen.event_id, pl::request_print_documents);
    EXPECT_EQ(g_seen.files, (std::vector<std::string>{"/abs/one.ova", "/abs/two.ova"}));
    EXPECT_EQ(g_seen.reference, 42);
    EXPECT_TRUE(g_seen.current);
    EXPECT_TRUE(g_seen.interaction);
    EXPECT_FALSE(aeh_apple_event_current_f());

    // Installed again for the same pair, the handler is replaced; other ids fall to '****'.
    ASSERT_TRUE(aeh_event_handler_install_e(AEH_CLASS_CORE_EVENTS, pl::request_print_documents, refusing_handler,
                                            0, 0));
    EXPECT_EQ(aeh_apple_event_do(print_request()), -128);
    pl::test_close_workspace();
    // No handler was installed for the close request's own pair, so the catch-all answers with
    // -128. The program's handler is not installed in this test, hence no exit.
    EXPECT_EQ(aeh_apple_event_do(next_request()), -128);
    EXPECT_FALSE(en_exited_f());
}

TEST_F(AppleEvents, AMissingHandlerIsRefusedWithTheMemoryError)
{
    EXPECT_FALSE(aeh_event_handler_install_e(AEH_CLASS_CORE_EVENTS, pl::request_quit, nullptr, 0, 0));
    int32_t code = 0;
    // Starts at -1 so that a class left unwritten is not taken for a reported one.
    int16_t error_class = -1, level = 0;
    ASSERT_TRUE(em_error_first_get(&code, &error_class, &level));
    EXPECT_EQ(code, -108);
    EXPECT_EQ(error_class, EM_CLASS_PLATFORM);
}

TEST_F(AppleEvents, TheUserMayBeAskedOutsideARequestAsTheEnvironmentAllows)
{
    EXPECT_TRUE(aeh_apple_event_interation_allowed_f());
    EXPECT_TRUE(en_interaction_with_user_allowed_f());
    en_interaction_with_user_flag_set(0);
    EXPECT_FALSE(en_interaction_with_user_allowed_f());
    // Puts the permission back, as the flag is set outside this test's own variables.
    en_interaction_with_user_flag_set(1);
}

} // namespace
