/*
 * Runs the shell's event loop against a table of pretend windows and a set of recording command
 * functions. SetUp publishes the test through g_shell_test, resets the managers and points the
 * view-window hooks at lambdas that answer from windows_ or note the request in log_. A test adds
 * windows, installs command functions and passes events; the recorders append to calls_, which
 * calls_of filters. Hooks and recorders carry no state of their own, so they reach the test
 * through g_shell_test and must not run while it is null.
 */
#include "shell_fixture.h"

#include <algorithm>
#include <array>
#include <utility>

#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dc_resume.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "mn_menus.h"
#include "pf_preferences.h"
#include "pl_presenters.h"
#include "vwh_view_window_hooks.h"

ShellTest* g_shell_test = nullptr;

namespace {

constexpr int kSlots = 48;

// A recording command function per slot; slot N answers as the test's Nth answer.
template <int N>
uint8_t recorded(int16_t command, intptr_t parameter, int32_t target, char mode)
{
    const auto& answer = g_shell_test->answers_[N];
    g_shell_test->calls_.push_back({command, parameter, target, mode, answer.name});
    // The call is logged before the mode is looked at. Mode 0 answers enabled, mode 1 done, and a
    // higher mode gets 255 whatever the test set.
    if (mode > 1) return 255;
    return mode == 0 ? answer.enabled : answer.done;
}

// The pack expands to one function pointer per number, because a command function has no parameter
// that tells it which answer is its own.
template <int... N>
constexpr std::array<cm_command_function_type, sizeof...(N)> slots(std::integer_sequence<int, N...>)
{
    return {recorded<N>...};
}
const auto kRecorders = slots(std::make_integer_sequence<int, kSlots>{});

// Null for an index not in the table. The pointer goes into the windows_ vector, so adding or
// removing a window can make it invalid.
FakeWindow* find(int32_t index)
{
    for (auto& w : g_shell_test->windows_)
        if (w.index == index) return &w;
    return nullptr;
}

void registry_install()
{
    // The table runs front to back, so the first match is the front window. A kind or layer of -1
    // matches any.
    vwh_hooks.front_window_find = [](int16_t kind, int16_t layer, uint8_t visible_only) {
        for (const auto& w : g_shell_test->windows_) {
            if (visible_only && !w.visible) continue;
            if ((kind == -1 || w.kind == kind) && (layer == -1 || w.layer == layer)) return w.index;
        }
        return int32_t(-1);
    };
    vwh_hooks.document_front_window_find = [](int32_t document, int16_t layer) {
        for (const auto& w : g_shell_test->windows_)
            if (w.visible && w.document == document && (layer == -1 || w.layer == layer)) return w.index;
        return int32_t(-1);
    };
    vwh_hooks.exists = [](int32_t index) -> uint8_t { return find(index) != nullptr; };
    vwh_hooks.kind_get = [](int32_t index) -> int16_t { return find(index) ? find(index)->kind : -1; };
    vwh_hooks.layer_get = [](int32_t index) -> int16_t { return find(index) ? find(index)->layer : -1; };
    vwh_hooks.platform_window_get = [](int32_t index) { return find(index) ? find(index)->platform : 0; };
    vwh_hooks.active_get = [](int32_t index) -> uint8_t { return find(index) && find(index)->active; };
    vwh_hooks.selection_size_get = [](int32_t index) { return find(index) ? find(index)->selection : 0; };
    vwh_hooks.idle_count = [] {
        return int32_t(std::count_if(g_shell_test->windows_.begin(), g_shell_test->windows_.end(),
                                     [](const FakeWindow& w) { return w.visible && w.wants_idle; }));
    };
    vwh_hooks.idle = [] { g_shell_test->log_.push_back("idle"); };
    vwh_hooks.select = [](int32_t index) { g_shell_test->log_.push_back("select " + std::to_string(index)); };
    // vw_update_window_id is logged as it stands during the call, so a test can check its value at
    // the moment of drawing.
    vwh_hooks.draw = [](int32_t index, uint8_t) {
        g_shell_test->log_.push_back("draw " + std::to_string(index) + " update " + std::to_string(vw_update_window_id));
    };
    vwh_hooks.key = [](int32_t index, char character, char, int32_t, int32_t) -> uint8_t {
        // The cast makes characters above 127 log as positive numbers: byte 0xE9 reads 233, not
        // -23 as a signed char would.
        g_shell_test->log_.push_back("key " + std::to_string(index) + " " + std::to_string(uint8_t(character)));
        return find(index) && find(index)->takes_keys;
    };
    vwh_hooks.keyboard_child_clear = [](int32_t index) {
        g_shell_test->log_.push_back("focus lost " + std::to_string(index));
    };
    vwh_hooks.mouse_down = [](int32_t index, int16_t button, gm_2d_point_type p, int32_t, int32_t) {
        g_shell_test->log_.push_back("down " + std::to_string(index) + " b" + std::to_string(button) + " " +
                                     std::to_string(p.x) + "," + std::to_string(p.y));
        return g_shell_test->mouse_down_result_;
    };
    vwh_hooks.mouse_move = [](int32_t index, int16_t, gm_2d_point_type, int32_t, int32_t) {
        g_shell_test->log_.push_back("move " + std::to_string(index));
        // Drops the window from the table in the middle of the move. Its platform window stays,
        // but later lookups by this index find nothing.
        if (g_shell_test->remove_on_move_ == index) {
            auto& ws = g_shell_test->windows_;
            ws.erase(std::remove_if(ws.begin(), ws.end(), [&](const FakeWindow& w) { return w.index == index; }),
                     ws.end());
        }
    };
    vwh_hooks.mouse_up = [](int32_t index, int16_t, gm_2d_point_type, int32_t, int32_t) {
        g_shell_test->log_.push_back("up " + std::to_string(index));
    };
    vwh_hooks.mouse_wheel = [](int32_t index, gm_2d_point_type p, int32_t notches) {
        g_shell_test->log_.push_back("wheel " + std::to_string(index) + " " + std::to_string(notches) + " " +
                                     std::to_string(p.x) + "," + std::to_string(p.y));
    };
    // A document with two visible windows is listed twice, and windows without a document (-1) are
    // left out. Once max ids are written, further windows are ignored.
    dc_hooks.visible_window_documents_get = [](int16_t layer, int32_t* ids, int32_t max) {
        int32_t count = 0;
        for (const auto& w : g_shell_test->windows_)
            if (count < max && w.visible && w.document >= 0 && (layer == -1 || w.layer == layer))
                ids[count++] = w.document;
        return count;
    };
}

void shell_reset()
{
    pl::start(0, nullptr);
    pl::window_layer_reset();
    pl::presenters_use_script();
    cm_test_reset();
    ev_test_reset();
    en_test_reset();
    vwh_test_reset();
    mn_test_reset();
    dc_test_reset();
    rf_test_reset();
    pf_test_reset();
}

} // namespace

void ShellTest::SetUp()
{
    g_shell_test = this;
    shell_reset();
    dc_initialize();
    // Installed after shell_reset and dc_initialize, so neither can overwrite these hooks.
    registry_install();
    en_exit_hook = [] {};
}

void ShellTest::TearDown()
{
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
        while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 0) > 0) {
        }
    shell_reset();
    // Cleared last, because closing documents and resetting managers may still call hooks that
    // read through this pointer.
    g_shell_test = nullptr;
}

int32_t ShellTest::window_add(FakeWindow w, pl::Rect content)
{
    if (w.index < 0) w.index = int32_t(windows_.size()) + 1;
    w.platform = pl::window_create(content, "window " + std::to_string(w.index), w.visible, pl::WindowStyle{},
                                   w.index);
    pl::window_select(w.platform);
    pl::Event drained;
    // Takes out pending activate events, such as one from the select above, so the test's first
    // pass does not start with them.
    while (pl::event_get(pl::mask_activate, &drained)) {
    }
    windows_.insert(windows_.begin(), w);
    return w.index;
}

void ShellTest::window_remove(int32_t index)
{
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const FakeWindow& w) { return w.index == index; });
    if (it == windows_.end()) return;
    pl::window_dispose(it->platform);
    windows_.erase(it);
}

FakeWindow* ShellTest::window(int32_t index) { return find(index); }

void ShellTest::function_install(const char* name, uint8_t enabled, uint8_t done)
{
    ASSERT_LT(answers_.size(), size_t(kSlots));
    answers_.push_back({name, enabled, done});
    // The answer goes in first and its position picks the recorder: the first name gets
    // recorded<0>, the 48th recorded<47>, and a further one fails the assertion above.
    ASSERT_GT(ct_command_function_install_f(name, kRecorders[answers_.size() - 1]), 0) << name;
}

std::vector<CommandCall> ShellTest::calls_of(int16_t command, char mode) const
{
    std::vector<CommandCall> found;
    for (const auto& call : calls_)
        if (call.command == command && call.mode == mode) found.push_back(call);
    return found;
}

int ShellTest::count_of(int16_t command, char mode) const { return int(calls_of(command, mode).size()); }

void ShellTest::pass(const pl::Event& event)
{
    pl::post_event(event);
    ev_event_handle_e(0);
}

pl::Event ShellTest::key_event(uint8_t key_code, uint8_t character, uint16_t modifiers) const
{
    pl::Event e;
    e.what = pl::event_key_down;
    // The key code sits in bits 8 to 15 and the character in the low byte: code 0x24 with
    // character 0x0D gives 0x240D.
    e.message = uint32_t(key_code) << 8 | character;
    e.modifiers = modifiers;
    return e;
}
