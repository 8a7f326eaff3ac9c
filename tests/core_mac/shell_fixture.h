// The shell's test fixture: a clean shell, documents and window layer, and a scripted
// view-window registry whose windows are real platform windows (so that clicks find
// them) described by a small table the test fills.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cm_command_mgr.h"
#include "pl_window.h"

struct FakeWindow {
    int32_t index = -1;
    int16_t kind = 0;
    int16_t layer = 32000;
    int32_t document = -1;
    bool visible = true;
    bool active = true;
    int32_t selection = 0;
    bool takes_keys = false;
    bool wants_idle = false;
    int32_t platform = 0;
};

struct CommandCall {
    int16_t command;
    intptr_t parameter;
    int32_t target;
    char mode;
    std::string function;
};

class ShellTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a window in front of the others; its index.
    int32_t window_add(FakeWindow window, pl::Rect content = {100, 100, 300, 400});
    void window_remove(int32_t index);
    FakeWindow* window(int32_t index);

    // Installs a recording function under a command function's name; it answers
    // `enabled` in mode 0 and `done` in mode 1.
    void function_install(const char* name, uint8_t enabled = 1, uint8_t done = 1);

    // The calls of one command in one mode, in order.
    std::vector<CommandCall> calls_of(int16_t command, char mode) const;
    int count_of(int16_t command, char mode) const;

    // Posts an event and runs one pass of the loop.
    void pass(const pl::Event& event);
    pl::Event key_event(uint8_t key_code, uint8_t character, uint16_t modifiers) const;

public:
    std::vector<FakeWindow> windows_;  // front to back
    std::vector<CommandCall> calls_;
    std::vector<std::string> log_;     // what the registry was asked to do
    struct Answer {
        std::string name;
        uint8_t enabled;
        uint8_t done;
    };
    std::vector<Answer> answers_;
    int16_t mouse_down_result_ = 0;
    int32_t remove_on_move_ = -1;  // a window that goes away on the first move
};

extern ShellTest* g_shell_test;
