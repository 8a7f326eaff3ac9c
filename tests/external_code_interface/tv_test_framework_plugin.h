// What the test plug-ins built on the framework and the test program share: the test's
// own selectors, the note function the test offers by name, and the binding report.
#pragma once

#include <cstdint>

// The test program adds a host function of this name; the plug-ins look it up late
// and tell it what happens to them: (what, value).
constexpr const char* kTestNoteName = "tv_test_framework_note";
typedef void (*test_note_type)(int32_t what, intptr_t value);
enum : int32_t {
    TEST_NOTE_OBJECT_MADE = 1,      // value: the selector the object first received
    TEST_NOTE_OBJECT_GONE = 2,
    TEST_NOTE_REGISTER = 3,         // value: the object's format
};

// Selectors of the test plug-ins.
constexpr int32_t kTestSelectorBindingReport = int32_t(0x54424E44);  // 'TBND': w1 a test_binding_report*
constexpr int32_t kTestSelectorOptions = int32_t(0x544F5054);        // 'TOPT': w1 a directory, w2 receives the record
constexpr int32_t kTestSelectorThrow = int32_t(0x5448524F);          // 'THRO': the plug-in throws
constexpr int32_t kTestSelectorAnimation = int32_t(0x54414E4D);      // 'TANM': w1 a file, w2 a test_animation_report*
// 'TSKL': w1 a skeleton list; the plug-in builds a two-joint skeleton with a box on its
// root through the bound host functions only and adds it to the list.
constexpr int32_t kTestSelectorSkeleton = int32_t(0x54534B4C);
// 'TDUO': w1 a file, w2 a test_duet_report*; the plug-in makes a dance of two figures,
// keys and notes them, saves it natively, reopens it from the file and reads it back
// (or, asked so, only opens the file and disposes it once).
constexpr int32_t kTestSelectorDuet = int32_t(0x5444554F);

// The import formats of the test plug-in: index 0 and 1 of its objects.
constexpr int32_t kTestFormatA = int32_t(0x54564641);  // 'TVFA', files "*.tvfa"
constexpr int32_t kTestFormatB = int32_t(0x54564642);  // 'TVFB', files "*.tvfb"

struct test_binding_report {
    // Before 'CBIN' (seen while the plug-in was opened).
    uint8_t late_lookup_null_before;
    uint8_t bound_pointer_null_before;
    // After 'CBIN'.
    intptr_t em_error_occurred;           // the pointer bound for em_error_occurred_f
    intptr_t mm_handle_lock_permenent;    // the pointer bound for mm_handle_lock_permenent
    intptr_t bcopy;                       // the pointer bound for bcopy
    intptr_t pending;                     // the pointer bound for cm_command_view_item_execute (not built yet)
    intptr_t marker;                      // ecb_external_callback_null_function_ptr
    uint8_t em_implemented;
    uint8_t pending_implemented;
    uint8_t dialog_do_answer_zero;        // dialog_do_f without the host's dialog answered 0
    uint8_t rebinding_same;               // a second binding gave every pointer the same value
    intptr_t job_pointer;                 // a name of a family this plug-in does not bind
    intptr_t resource_module;             // the module the library object worked out
};

// What the plug-in did with a dance through the bound animation functions alone: made
// one at 24 frames a second, saved it natively to the file, disposed it, opened the
// file again and read it, then tried a format no filter writes.
struct test_animation_report {
    intptr_t created;
    int32_t saved;
    intptr_t reopened;
    float reopened_rate;
    int32_t reopened_figures;
    int32_t unknown_format_answer;
    uint8_t unknown_format_error;
};

// What the plug-in read back from the two-figure dance it made, saved, disposed and
// opened again, all through the bound functions. Per figure (in dance order): its
// name, joint count, the X position keyed at frames 0 and 10, the turn keyed at frame
// 10, the orientation (w, x, y, z) keyed on joint 1 at frame 5 and the note at frame 3.
struct test_duet_figure {
    char name[32];
    int16_t joints;
    float x0;
    float x10;
    float turn10;
    float orientation5[4];
    int32_t note_found;
    char note[32];
    int32_t note_value;
};
struct test_duet_report {
    // Asked: with 1 the plug-in only opens the file, notes the animation and its figure
    // count and disposes it once (the file is already open as the host's document).
    uint8_t share_only;
    int32_t built;          // 1 when both figures were made, keyed and noted
    int32_t saved;
    intptr_t reopened;
    int32_t figures;
    float rate;
    test_duet_figure figure[2];
};
