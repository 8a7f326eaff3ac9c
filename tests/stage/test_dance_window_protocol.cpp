// The dance window protocol on its own library: it reaches every window over a dance
// through the window's dance window class (windows of several kinds that note what they
// are asked), and windows that only follow a dance hear its changes as listeners.
#include <algorithm>
#include <string>
#include <vector>

#include "dwc_dance_window.h"
#include "dance_window_fixture.h"

namespace {

using calls_type = std::vector<std::string>;

// A dance window that answers with values of its own and notes every protocol
// operation it is asked, with the window's kind in front.
class noting_window_class : public dwc_dance_window_class {
public:
    // The log is borrowed, not owned: windows made by one fixture share its `calls_`, so their
    // entries stand in the order in which the windows were asked.
    explicit noting_window_class(calls_type* calls) : calls_(calls) {}

    // The added 1000 marks an answer that came through this override: a new window answers 1000,
    // and one set to frame 5 answers 1005. `frame_` itself is inherited.
    int32_t current_frame_get_f() override { return frame_ + 1000; }
    void current_frame_set(int32_t frame) override
    {
        note("frame " + std::to_string(frame));
        frame_ = frame;
    }
    // This and the next answer depend on the kind, so an answer from the wrong window shows: kind
    // 15 gives 55 frames and 35 as the last key frame.
    int32_t number_of_frames_get_f() override { return 40 + kind_get_f(); }
    int32_t last_key_frame_get_f() override { return 20 + kind_get_f(); }
    void number_of_frames_changed(int32_t count) override { note("frames " + std::to_string(count)); }
    void dancer_count_changed() override { note("dancers"); }
    void dancer_delete(int32_t id) override { note("delete " + std::to_string(id)); }
    DT_DATA_HEADER_TYPE_STRUCT** stage_floor_get_f() override { return floor_; }
    uint8_t display_with_attributes_get_f() override { return attributes_; }
    void display_with_attributes_set(uint8_t flag) override
    {
        note("attributes " + std::to_string(flag));
        attributes_ = flag;
    }
    DT_DATA_HEADER_TYPE_STRUCT** animate_data_get_f() override { return playing_; }
    int16_t body_type_get_f() override { return int16_t(kind_get_f() * 10); }
    void selection_show() override { note("show"); }
    void dance_selection_copy(DS_DANCE_SELECTION_TYPE_STRUCT** selection) override
    {
        note("copy " + std::to_string(dn_dance_selection_start_get_f(selection)));
    }
    void selection_synchronize(DS_DANCE_SELECTION_TYPE_STRUCT** selection, bool origin) override
    {
        // `origin` is true for the window in which the selection was changed; the word in the
        // entry lets a test tell that window from the followers.
        note(std::string(origin ? "origin " : "synchronize ") + std::to_string(dn_dance_selection_start_get_f(selection)));
    }
    void dance_update(bool given, DS_DANCE_SELECTION_TYPE_STRUCT**, DS_DANCE_SELECTION_TYPE_STRUCT**,
                      DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active) override
    {
        // The selections are ignored; the entry holds just the two facts the tests compare, as in
        // "4: update given active" for kind 4 with `given` set and an active array passed.
        note(std::string(given ? "update given" : "update") + (active ? " active" : ""));
    }
    void attributes_update(DS_DANCE_SELECTION_TYPE_STRUCT**) override { note("attributes update"); }
    bool animate_start_f(int16_t mode, DS_DANCE_SELECTION_TYPE_STRUCT**, bool whole_screen) override
    {
        note("play " + std::to_string(mode) + (whole_screen ? " whole" : ""));
        // Set before the answer is given, so a start refused through `starts_` leaves `playing_`
        // set as well. A test has to set `floor_` first, or a started playback looks like none.
        playing_ = floor_;
        return starts_;
    }
    void animate_stop() override
    {
        note("stop");
        playing_ = nullptr;
    }

    DT_DATA_HEADER_TYPE_STRUCT** floor_ = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** playing_ = nullptr;
    uint8_t attributes_ = 0;
    bool starts_ = true;

private:
    // The kind in front identifies the window in the shared log, so a test should not open two
    // windows of one kind if it must tell them apart.
    void note(const std::string& what) { calls_->push_back(std::to_string(kind_get_f()) + ": " + what); }
    calls_type* calls_;
};

// A follower of the dances that notes what it hears.
class noting_listener_class : public dw_dance_listener_intf {
public:
    explicit noting_listener_class(calls_type* heard, const char* name = "") : heard_(heard), name_(name) {}
    void frame_changed(int32_t document, int32_t window, int32_t frame) override
    {
        note("frame " + std::to_string(document) + " " + std::to_string(window) + " " + std::to_string(frame));
    }
    void selection_changed(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection) override
    {
        note("selection " + std::to_string(document) + " " + std::to_string(window) + " " +
             std::to_string(dn_dance_selection_start_get_f(selection)));
    }
    void dancers_changed(int32_t document) override { note("dancers " + std::to_string(document)); }
    void number_of_frames_changed(int32_t document, int32_t count) override
    {
        note("frames " + std::to_string(document) + " " + std::to_string(count));
    }
    // Taken off the listener list each time this one is told something; null for a listener that
    // leaves the list alone. Not owned.
    dw_dance_listener_intf* remove_when_told_ = nullptr;

private:
    void note(const std::string& what)
    {
        // Noted before the removal, so this listener's own entry is in the log whatever the
        // removal does to the list being walked.
        heard_->push_back(name_ + what);
        if (remove_when_told_) dw_dance_listener_remove(remove_when_told_);
    }
    calls_type* heard_;
    std::string name_;
};

// Two dances, a call log shared by the noting windows, and the selections the tests hand out.
// Tests open windows with `window()`, act through the protocol functions and compare
// `take_calls()` with the exact entries expected; `TearDown()` clears up whatever is still open.
class DanceWindowProtocol : public DanceWindowTest {
protected:
    void SetUp() override
    {
        DanceWindowTest::SetUp();
        // A fatal assertion in the base's `SetUp()` only returns from that function, so without
        // this check the set-up would go on over a half-made fixture.
        if (HasFatalFailure()) return;
        preferences_create();
        document_ = dn_test::dance_document_new(3);
        other_document_ = dn_test::dance_document_new(1);
    }
    void TearDown() override
    {
        // Windows go first, while the call log they point into and the selections they were given
        // still exist. A test may have disposed some of them already, and most indexes were not
        // used at all.
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        for (auto* s : owned_) dn_dance_selection_dispose(s);
        // Listeners are locals of the test body and gone by now; the list must not carry their
        // addresses into the next test.
        dw_dance_listeners_reset();
        DanceWindowTest::TearDown();
    }

    // A noting window of the kind over the document; its index.
    int32_t window(int16_t kind, int32_t document, noting_window_class** object = nullptr)
    {
        // Not deleted here: the window is known by its index from now on and goes through
        // `vw_view_window_dispose()`, in the test or in `TearDown()`. The pointer given out in
        // `object` is good only until then.
        auto* w = new noting_window_class(&calls_);
        gm_2d_rect_type rect{40, 40, 300, 400};
        const int32_t index = w->init_view_window(kind, document, &rect, 0, "Noting", 1, 1, 8, 32000);
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_NE(index, -1);
        if (object) *object = w;
        return index;
    }
    // A selection of the single frame `start` in row 0: 7 gives the range 7 to 8, and the log
    // shows the 7. The fixture keeps ownership, so callers must not dispose of it.
    DS_DANCE_SELECTION_TYPE_STRUCT** selection(int32_t start)
    {
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        EXPECT_FALSE(dn_dance_selection_insert_e(s, 0, start, start + 1));
        owned_.push_back(s);
        return s;
    }
    PF_PREFERENCES_TYPE* preferences()
    {
        // Looked up through the handle on each call, so that no pointer into the block is kept
        // while the block may move.
        return reinterpret_cast<PF_PREFERENCES_TYPE*>(*pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES));
    }
    calls_type take_calls()
    {
        calls_type out;
        // The swap empties the log, so each comparison sees only the calls made since the previous
        // one.
        out.swap(calls_);
        return out;
    }

    int32_t document_ = -1, other_document_ = -1;
    calls_type calls_;
    std::vector<DS_DANCE_SELECTION_TYPE_STRUCT**> owned_;
};

// The window kinds that take part, each as a class of its own; none of them has a
// message table, so only the class answers.
constexpr int16_t kKinds[] = {1, 2, 4, 5, 15};

TEST_F(DanceWindowProtocol, QueriesReachEachKindThroughItsClass)
{
    for (int16_t kind : kKinds) {
        noting_window_class* object = nullptr;
        const int32_t w = window(kind, document_, &object);
        DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(document_);
        object->floor_ = floor;
        // Set to 1 because 0 is the initial value: a query that missed the class and answered a
        // default would otherwise go unnoticed.
        object->attributes_ = 1;
        SCOPED_TRACE(kind);
        EXPECT_EQ(dw_dance_window_current_frame_get_f(w), 1000);
        EXPECT_EQ(dw_dance_window_number_of_frames_get_f(w), 40 + kind);
        EXPECT_EQ(dw_dance_window_last_key_frame_get_f(w), 20 + kind);
        EXPECT_EQ(dw_dance_window_stage_floor_get_f(w), floor);
        EXPECT_TRUE(dw_dance_window_display_with_attributes_get_f(w));
        EXPECT_EQ(dw_dance_window_body_type_get_f(w), kind * 10);
        EXPECT_EQ(dw_dance_window_animate_data_get_f(w), nullptr);
        dw_dance_window_display_with_attributes_set(w, false);
        dn_dance_window_selection_show(w);
        dn_dance_window_selection_set(w, selection(7));
        // Only operations that change or show something leave an entry; the queries above leave
        // none, so the three entries must be the whole log.
        EXPECT_EQ(take_calls(), (calls_type{std::to_string(kind) + ": attributes 0", std::to_string(kind) + ": show",
                                            std::to_string(kind) + ": copy 7"}));
        vw_view_window_dispose(w);
    }
    // What is no dance window answers none.
    EXPECT_EQ(dw_dance_window_current_frame_get_f(-1), 0);
    // An index without a dance window gives the neutral answer of each query: 0, null or false.
    EXPECT_EQ(dw_dance_window_stage_floor_get_f(69), nullptr);
    EXPECT_FALSE(dw_dance_window_animate_start_f(-1, 0, nullptr, false));
}

TEST_F(DanceWindowProtocol, FrameAndSelectionReachTheDancesOtherWindowsOnly)
{
    const int32_t a = window(2, document_), b = window(4, document_), c = window(15, document_);
    // A window over the other dance. It is there to stay silent: an entry starting with "1: "
    // would break the comparisons below.
    window(1, other_document_);
    dw_dance_window_current_frame_set_all(b, 9);
    calls_type frames = take_calls();
    // Fatal, since `frames[0]` is read next. Three entries also rule out a call to the other
    // dance's window.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], "4: frame 9");   // the window itself first, then the others
    // The order among the other windows is left open here, so their entries are counted instead of
    // compared by place.
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "2: frame 9"), 1);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "15: frame 9"), 1);

    // With -1 last, the dance's three windows are all told, and `c`, named as the origin, gets the
    // origin flag.
    dw_dance_windows_selection_synchonize(document_, c, selection(4), -1);
    EXPECT_EQ(take_calls(), (calls_type{"2: synchronize 4", "4: synchronize 4", "15: origin 4"}));
    // With 4 in place of -1 only the window of kind 4 is told; even the origin `c`, of kind 15, is
    // passed over.
    dw_dance_windows_selection_synchonize(document_, c, selection(5), 4);
    EXPECT_EQ(take_calls(), (calls_type{"4: synchronize 5"}));

    // Kept apart: only the window where the change was made moves.
    preferences()->dont_sychronize_windows = 1;
    // The single entry expected comes from this call. The selection call after it adds none, not
    // even an "origin 6" for `a`.
    dw_dance_window_current_frame_set_all(a, 3);
    dw_dance_windows_selection_synchonize(document_, a, selection(6), -1);
    EXPECT_EQ(take_calls(), (calls_type{"2: frame 3"}));
}

TEST_F(DanceWindowProtocol, ChangesOfTheDanceReachEachWindowThroughItsClass)
{
    const int32_t a = window(2, document_), b = window(4, document_);
    window(15, document_);
    window(1, other_document_);

    // The window passed in is told `given`; the dance's other windows get the same update without
    // it.
    dn_dance_windows_update(document_, a, nullptr, nullptr, -1);
    EXPECT_EQ(take_calls(), (calls_type{"2: update given", "4: update", "15: update"}));
    // Here the window passed in is the one left out, so `b` has no entry.
    dn_dance_windows_update_minimal_except_one(document_, b, nullptr, nullptr, -1, nullptr);
    EXPECT_EQ(take_calls(), (calls_type{"2: update", "15: update"}));
    // Only kind 4 is reached, and it receives an active array although both selections passed are
    // null.
    dn_dance_windows_update_minimal_data_kind(document_, b, nullptr, nullptr, 4, 33);
    EXPECT_EQ(take_calls(), (calls_type{"4: update given active"}));
    dw_dance_windows_update_attributes(document_, selection(0));
    EXPECT_EQ(take_calls(), (calls_type{"2: attributes update", "4: attributes update", "15: attributes update"}));
    dn_dancer_count_change_handle(document_);
    EXPECT_EQ(take_calls(), (calls_type{"2: dancers", "4: dancers", "15: dancers"}));
    ds_dancer_delete_from_window_selections(document_, 1);
    EXPECT_EQ(take_calls(), (calls_type{"2: delete 1", "4: delete 1", "15: delete 1"}));
    // One call both stores the new length, checked below, and tells the dance's windows about it.
    dn_dance_number_of_frames_set(document_, 12);
    EXPECT_EQ(take_calls(), (calls_type{"2: frames 12", "4: frames 12", "15: frames 12"}));
    EXPECT_EQ(dn_dance_number_of_frames_get_f(document_), 12);
}

TEST_F(DanceWindowProtocol, PlaybackStartsAndStopsThroughTheWindowsClass)
{
    noting_window_class* object = nullptr;
    const int32_t w = window(15, document_, &object);
    // `animate_start_f()` copies this into `playing_`, which is how the window counts as playing;
    // a null floor would make the searches below meaningless.
    object->floor_ = dn_dance_stage_floor_get_f(document_);
    ASSERT_NE(object->floor_, nullptr);
    EXPECT_TRUE(dw_dance_window_animate_start_f(w, 2, nullptr, true));
    EXPECT_EQ(dn_dance_animate_view_window_find_f(document_), w);
    EXPECT_EQ(dw_dance_window_animate_data_get_f(w), object->floor_);
    dw_dance_window_animate_stop(w);
    EXPECT_EQ(dn_dance_animate_view_window_find_f(document_), -1);
    EXPECT_EQ(take_calls(), (calls_type{"15: play 2 whole", "15: stop"}));

    // A start that posts an error stops the playback again and fails.
    EXPECT_TRUE(dw_dance_window_animate_start_f(w, 0, nullptr, false));
    // Drops the "15: play 0" of the successful start, so the last comparison covers only the two
    // failing ones.
    take_calls();
    object->starts_ = false;
    // A refusal by the window itself is passed on as false, and no stop follows it.
    EXPECT_FALSE(dw_dance_window_animate_start_f(w, 0, nullptr, false));
    // The error is already pending when the next start is made. The window answers true, yet the
    // start counts as failed and is followed by a stop: "15: play 1", then "15: stop".
    em_error_report(4, 3);
    object->starts_ = true;
    EXPECT_FALSE(dw_dance_window_animate_start_f(w, 1, nullptr, false));
    em_error_reset();
    EXPECT_EQ(take_calls(), (calls_type{"15: play 0", "15: play 1", "15: stop"}));
}

TEST_F(DanceWindowProtocol, ListenerHearsChangesInOrderUntilItUnregisters)
{
    calls_type heard;
    noting_listener_class first(&heard, "first "), second(&heard, "second ");
    dw_dance_listener_add(&first);
    dw_dance_listener_add(&second);
    dw_dance_listener_add(&first);   // once only
    const int32_t a = window(2, document_);
    const int32_t b = window(4, document_);

    // Listeners hear the frame the window reports after the change, not the number passed in: 5 is
    // heard as 1005.
    dw_dance_window_current_frame_set(a, 5);
    // Two windows are told of this selection, but each listener hears it once, with the origin `b`
    // as the window.
    dw_dance_windows_selection_synchonize(document_, b, selection(2), -1);
    dn_dancer_count_change_handle(document_);
    dn_dance_number_of_frames_set(document_, 30);
    const std::string d = std::to_string(document_), wa = std::to_string(a), wb = std::to_string(b);
    EXPECT_EQ(heard, (calls_type{
                         "first frame " + d + " " + wa + " 1005", "second frame " + d + " " + wa + " 1005",
                         "first selection " + d + " " + wb + " 2", "second selection " + d + " " + wb + " 2",
                         "first dancers " + d, "second dancers " + d,
                         "first frames " + d + " 30", "second frames " + d + " 30",
                     }));

    // The first one takes the second off while it is being told: the second hears no
    // more, not even of the change going on.
    heard.clear();
    first.remove_when_told_ = &second;
    // Listeners hear a deleted dancer as a change of the dancers, without its number.
    ds_dancer_delete_from_window_selections(document_, 0);
    EXPECT_EQ(heard, (calls_type{"first dancers " + d}));

    heard.clear();
    // The second listener is off already, so the list has neither of them now and the changes
    // below must leave `heard` empty.
    dw_dance_listener_remove(&first);
    dw_dance_window_current_frame_set_all(b, 1);
    dw_dance_windows_selection_synchonize(document_, a, selection(3), -1);
    dn_dancer_count_change_handle(document_);
    EXPECT_TRUE(heard.empty());
}

} // namespace
