// The dance record: its dancers list and ids, the dance info with its fallbacks, frame
// and time texts, and one-frame copies of a whole dance.
#include <cstring>
#include <set>
#include <string>

#include "dn_test_dance.h"
#include "dt_image.h"
#include "ky_key_interp.h"
#include "mm_memory_mgr.h"

using namespace dn_test;

namespace {

// Adds nothing to `DanceTest`. It only gives these tests their own suite name, so shared setup
// changes belong in the base class.
class DanceRecord : public DanceTest {};

// Builds the string before the local buffer goes away, so callers compare letters by content and
// can keep them in a set. A letter may take several bytes, because short names are UTF-8.
std::string letter_of(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    char text[DR_DANCER_SHORT_NAME_SIZE];
    dr_dancer_short_name_get(dancer, text);
    return text;
}

// The scripted size function takes no arguments, so the test passes its value through this
// variable.
int16_t color_map_size = 0;
int16_t scripted_color_map_size()
{
    return color_map_size;
}

} // namespace

// Deleting a dancer closes the gap in ids and colour slots but leaves letters alone. Of A, B, C, D
// with ids 0 to 3, removing id 1 moves C from id 2 to id 1 and D from 3 to 2, each still under its
// old letter. A stored id is therefore stale after a delete.
TEST_F(DanceRecord, DancersKeepDenseIdsLettersAndColourSlots)
{
    const int32_t doc = new_dance();
    for (int i = 0; i < 4; ++i) ASSERT_NE(dn_dancer_add_f(doc, chain_skeleton(3)), nullptr);
    ASSERT_EQ(dn_dancer_count_get_f(doc), 4);
    // The `_e` calls report an error as their result, so false means success here.
    ASSERT_FALSE(dr_dancer_delete_e(doc, 1));

    struct Expected {
        int32_t id;
        const char* letter;
        int16_t slot;
    };
    const Expected after_delete[] = {{0, "A", 5}, {1, "C", 6}, {2, "D", 7}};
    ASSERT_EQ(dn_dancer_count_get_f(doc), 3);
    for (int i = 0; i < 3; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, i);
        EXPECT_EQ(dr_dancer_id_get_f(dancer), after_delete[i].id);
        EXPECT_EQ(letter_of(dancer), after_delete[i].letter);
        EXPECT_EQ(dr_dancer_color_index_get_f(dancer), after_delete[i].slot);
    }
    // The new dancer takes the next dense id, 3, but its letter follows the last one in use, D, so
    // the freed B is not handed out again.
    DT_DATA_HEADER_TYPE_STRUCT** added = dn_dancer_add_f(doc, chain_skeleton(3));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(dr_dancer_id_get_f(added), 3);
    EXPECT_EQ(letter_of(added), "E");
    EXPECT_EQ(dn_dancer_index_get_f(doc, 3), 3);
    EXPECT_EQ(dn_dancer_index_get_f(doc, 42), 0) << "an unknown id maps to index 0";
    // Only the handle lookup tells an unknown id from the first dancer: the index lookup answers 0
    // for both.
    EXPECT_EQ(dn_dancer_hndl_get_f(doc, 42), nullptr);
    char name[256];
    dr_dancer_name_get(added, name);
    EXPECT_STREQ(name, "Dancer E");
    EXPECT_EQ(dn_dancer_hndl_get_by_name_f(doc, "Dancer E"), added);
    EXPECT_FALSE(em_error_occurred_f());
}

// Past the plain letters a dancer's letter goes on through the characters that follow
// in the character set: printable ones, each fitting the short name as UTF-8, never
// wrapping back to an empty letter.
TEST_F(DanceRecord, LettersGoOnPastTheAlphabetForManyDancers)
{
    // Each row pairs a short name with the code point that must follow it. "~" is 0x7E and jumps
    // to 0xA1, which also passes over the no-break space at 0xA0. The bytes ED 9F BF encode
    // U+D7FF, so the next usable value is 0xE000. A lone 0xFF is not valid UTF-8 and is read as
    // the value 0xFF, giving 0x100.
    const struct {
        const char* short_name;
        uint32_t next;
    } cases[] = {
        {"A", 'B'},           {"Z", '['},           {"~", 0xA1},  // past the controls after '~'
        {"\xAC", 0xAE},       // an old file's single byte counts by its value; the soft hyphen is skipped
        {"\xFF", 0x100},      {"\xC4\x80", 0x101}, {"\xED\x9F\xBF", 0xE000},  // no surrogate halves
        {"\xEF\xBF\xBD", 0xFFFD},  // the last character a short name holds stays
    };
    for (const auto& c : cases) EXPECT_EQ(dr_dancer_letter_after(c.short_name), c.next) << c.short_name;

    const int32_t doc = new_dance();
    std::set<std::string> letters;
    for (int i = 0; i < 400; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, chain_skeleton(2));
        ASSERT_NE(dancer, nullptr);
        const std::string letter = letter_of(dancer);
        ASSERT_FALSE(letter.empty()) << "dancer " << i;
        EXPECT_TRUE(letters.insert(letter).second) << "dancer " << i << " repeats " << letter;
        char name[256];
        dr_dancer_name_get(dancer, name);
        EXPECT_EQ(std::string(name), "Dancer " + letter);
    }
    EXPECT_EQ(letter_of(dn_dancer_hndl_indexed_get_f(doc, 26)), "[");
    // Dancers 0 to 61 use 0x41 to 0x7E, 62 to 73 use 0xA1 to 0xAC, and 74 starts again at 0xAE
    // after the skipped soft hyphen. Dancer 399 is then 0xAE + 325 = 0x1F3.
    EXPECT_EQ(letter_of(dn_dancer_hndl_indexed_get_f(doc, 399)), "\xC7\xB3");  // U+01F3
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(DanceRecord, NewDancerColourSlotWrapsOnlyAboveSixMapEntries)
{
    struct Case {
        int16_t map_size;
        int32_t id;
        int16_t slot;
    };
    // The rows fit slot = 5 + id % (map_size - 6). With 14 entries the divisor is 8, so id 7 gets
    // 12 and id 9 wraps to 6. With 7 entries the divisor is 1 and the slot stays 5. At 6 or fewer
    // the divisor would be zero or negative, so slot 5 is used without any division.
    const Case cases[] = {{14, 0, 5}, {14, 7, 12}, {14, 9, 6}, {7, 3, 5},
                          {6, 7, 5},  {3, 2, 5},   {0, 4, 5}};
    dn_hooks.color_map_size_get = scripted_color_map_size;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "map " << c.map_size << " id " << c.id);
        // Must be set before the dancer is created, since the slot is read back from the new
        // dancer straight away.
        color_map_size = c.map_size;
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dr_dancer_create_f(c.id, 'A', chain_skeleton(2));
        ASSERT_NE(dancer, nullptr);
        EXPECT_EQ(dr_dancer_color_index_get_f(dancer), c.slot);
        // This dancer was never added to a document, so the test has to dispose of it.
        dt_data_dispose(dancer);
    }
}

TEST_F(DanceRecord, FrameTimeTexts)
{
    struct Case {
        int32_t rate;
        int32_t frame;
        const char* text;
    };
    // The part after the dot counts leftover frames, not a decimal fraction. At 180 frames a
    // minute a second holds 3 frames, so frame 179 is 59 seconds and 2 frames, "0:59.2". At 600 a
    // second holds 10, so the leftover is padded to two digits: frame 25 gives "0:02.05". At 30 a
    // frame lasts two seconds and no frame part is shown.
    const Case cases[] = {
        {180, 0, "0:00.0"},  {180, 3, "0:01.0"},   {180, 179, "0:59.2"}, {180, 180, "1:00.0"},
        {180, 100, "0:33.1"}, {600, 25, "0:02.05"}, {30, 15, "0:30"},
        // A damaged rate reads as the default instead of dividing by nothing.
        {0, 3, "0:01.0"},    {-60, 180, "1:00.0"},
    };
    const int32_t doc = new_dance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " fpm, frame " << c.frame);
        dn_dance_frame_rate_set(doc, c.rate);
        char text[32];
        dn_dance_frame_number_to_time_string(doc, c.frame, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    char number[16];
    // Frames count from 0 internally and from 1 in text, so 41 is shown as 42.
    dn_dance_frame_number_to_string(41, number);
    EXPECT_STREQ(number, "42");
}

TEST_F(DanceRecord, TypedFramesAndTimes)
{
    struct Case {
        int32_t rate;
        const char* text;
        int32_t current;
        int32_t frame;
        bool valid, relative, time;
    };
    // Plain numbers are 1-based, so "12" is frame 11, while times convert directly: "4.2" is 4 * 3
    // + 2 = 14. Signed input is an offset from the current frame, and in "-+5" the later sign
    // wins. "1:00" would be frame 180 but comes back as 100, the length of a new dance, and still
    // counts as valid. Trailing letters and numbers too large for 32 bits give -1 and invalid.
    const Case cases[] = {
        {180, "12", 0, 11, true, false, false},     {180, "0:04", 0, 12, true, false, true},
        {180, "4.2", 0, 14, true, false, true},     {180, "+5", 10, 15, true, true, false},
        {180, "-5", 3, -2, false, true, false},     {180, "1:00", 0, 100, true, false, true},
        {180, "1a", 0, -1, false, false, false},    {180, "-+5", 10, 15, true, true, false},
        {600, "0:02.05", 0, 25, true, false, true}, {600, "3", 0, 2, true, false, false},
        {180, "99999999999", 0, -1, false, false, false},
    };
    const int32_t doc = new_dance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " fpm, '" << c.text << "'");
        dn_dance_frame_rate_set(doc, c.rate);
        // Each flag starts as the opposite of what is expected, so a flag the parser fails to
        // write shows up as a failure.
        bool valid = !c.valid, relative = !c.relative, time = !c.time;
        EXPECT_EQ(dn_dance_time_string_to_frame_number_f(doc, c.text, c.current, &valid, &relative, &time),
                  c.frame);
        EXPECT_EQ(valid, c.valid);
        // For text that cannot be parsed, the other two flags are not checked. "-5" from frame 3
        // is invalid too, but it parsed to -2, so its flags still count.
        if (c.frame != -1 || c.valid) {
            EXPECT_EQ(relative, c.relative);
            EXPECT_EQ(time, c.time);
        }
    }
}

TEST_F(DanceRecord, DocumentWithoutTreeGivesFallbacks)
{
    const int32_t doc = dc_document_allocate_f(0);
    // The fallback rate is 1 rather than 0, which keeps a division by it defined.
    EXPECT_EQ(dn_dance_frame_rate_get_f(doc), 1);
    EXPECT_EQ(dn_dance_number_of_frames_get_f(doc), 0);
    EXPECT_EQ(dn_dance_tempo_get_f(doc), 0.0f);
    EXPECT_FALSE(dn_dance_show_names_get_f(doc));
    EXPECT_EQ(dn_dancer_count_get_f(doc), 0);
    EXPECT_EQ(dn_dancer_hndl_indexed_get_f(doc, 0), nullptr);
    EXPECT_EQ(dn_dancer_add_f(doc, nullptr), nullptr);
    // Setting a value with no tree to hold it must pass quietly, without raising an error.
    dn_dance_tempo_set(doc, 2.0f);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(DanceRecord, NewDanceInfoAndWholeDanceQueries)
{
    const int32_t doc = new_dance();
    EXPECT_EQ(dn_dance_number_of_frames_get_f(doc), 100);
    EXPECT_EQ(dn_dance_frame_rate_get_f(doc), 180);
    EXPECT_EQ(dn_dance_tempo_get_f(doc), 1.0f);
    EXPECT_EQ(dn_dance_last_key_frame_get_f(doc), 1);
    EXPECT_EQ(dn_dance_last_frame_get_f(doc), 1);
    EXPECT_TRUE(dn_dance_version_1_check_f(doc));

    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, chain_skeleton(2));
    ASSERT_NE(dancer, nullptr);
    EXPECT_FALSE(dn_dance_version_1_check_f(doc)) << "a dancer with its own skeleton";
    // One key at frame 140 tells the queries apart: the last key frame reads 141, while the last
    // frame stays at 100, the dance's current length. The update then lengthens the dance to 142,
    // and a second call returns false because nothing is left to change.
    put_turn(dancer, 140, 100);
    EXPECT_EQ(dn_dance_last_key_frame_get_f(doc), 141);
    EXPECT_EQ(dn_dance_last_frame_get_f(doc), 100);
    EXPECT_TRUE(dn_dance_number_of_frames_update_f(doc));
    EXPECT_EQ(dn_dance_number_of_frames_get_f(doc), 142);
    EXPECT_FALSE(dn_dance_number_of_frames_update_f(doc));
}

TEST_F(DanceRecord, OneFrameCopyOfTheDanceHoldsEachDancersValueThere)
{
    const int32_t doc = new_dance();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, chain_skeleton(2));
    ASSERT_NE(dancer, nullptr);
    put_turn(dancer, 0, 0);
    put_turn(dancer, 10, 1000);
    // Frame 5 lies halfway between the keys at 0 and 10, so the copy must hold the interpolated
    // 500 rather than either stored value. The caller owns the copy and disposes of it.
    DT_DATA_HEADER_TYPE_STRUCT** copy = dn_dance_frame_get_f(doc, 5, nullptr, false, false);
    ASSERT_NE(copy, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** dancers = dt_data_field_hndl_get_f(copy, DT_DATA_KIND_DANCERS_ARRAY);
    ASSERT_EQ(dt_data_element_count_get_f(dancers), 1);
    DT_DATA_HEADER_TYPE_STRUCT** turns = keys_of(dt_data_element_hndl_get_f(dancers, 0), DT_DATA_KIND_KEY_TURNS);
    // The real count covers only stored keys. The single key keeps its original frame number, so
    // it is read at 5 and not at 0.
    ASSERT_EQ(dt_data_element_count_real_get_f(turns), 1);
    uint16_t angle = 0;
    ASSERT_TRUE(sdt_sparse_data_element_data_get_f(turns, 5, &angle, sizeof angle));
    EXPECT_EQ(angle, 500);
    EXPECT_EQ(dt_data_element_count_real_get_f(keys_of(dancer, DT_DATA_KIND_KEY_TURNS)), 2)
        << "the dancer itself is unchanged";
    dt_data_dispose(copy);

    DT_DATA_HEADER_TYPE_STRUCT** selection = dt_data_create_f(DT_DATA_KIND_DANCE_SELECTION, 0, 0);
    // With an empty selection applied, the result is still a valid dance record with no dancers in
    // it, not null.
    DT_DATA_HEADER_TYPE_STRUCT** none = dn_dance_frame_get_f(doc, 5, selection, true, false);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(dt_data_field_hndl_get_f(none, DT_DATA_KIND_DANCERS_ARRAY)), 0);
    dt_data_dispose(none);
    dt_data_dispose(selection);
}

TEST_F(DanceRecord, AnimateHandsOverToThePlaybackDriver)
{
    const int32_t doc = new_dance();
    DT_DATA_HEADER_TYPE_STRUCT** playback = dt_data_create_without_template_f(8, 238, 284, 1);
    ASSERT_NE(playback, nullptr);
    // Snapshots the whole record byte by byte, header included, so a write to any field would
    // show.
    const std::string before(reinterpret_cast<const char*>(*playback), size_t((*playback)->size));
    EXPECT_EQ(dn_dance_animate_f(doc, playback, nullptr), 0) << "no driver: nothing plays";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(*playback), size_t((*playback)->size)), before)
        << "the dance model writes nothing into playback's record";
    // Static, because a lambda without captures can still reach it.
    static int calls = 0;
    dn_hooks.dance_animate = [](int32_t, DT_DATA_HEADER_TYPE_STRUCT**, const void*) -> int16_t {
        ++calls;
        return 3;
    };
    // The driver's result is passed back unchanged.
    EXPECT_EQ(dn_dance_animate_f(doc, playback, nullptr), 3);
    EXPECT_EQ(calls, 1);
    dt_data_dispose(playback);
}

TEST_F(DanceRecord, DancerSettingsReadBackAsStored)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(4);
    ASSERT_NE(dancer, nullptr);
    EXPECT_EQ(dr_dancer_transfer_mode_get_f(dancer), 8);
    dr_dancer_transfer_mode_set(dancer, 0);
    EXPECT_EQ(dr_dancer_transfer_mode_get_f(dancer), 8) << "0 reads as 8";
    EXPECT_TRUE(dr_dancer_pin_to_floor_get_f(dancer));
    dr_dancer_pin_to_floor_set(dancer, false);
    // Points straight into the dancer's info record, which lets the test see the stored form and
    // later write a height without going through a setter.
    auto* info = reinterpret_cast<DR_DANCER_INFO_TYPE_STRUCT*>(*dr_dancer_info_get_f(dancer, DT_DATA_KIND_DANCER_INFO));
    EXPECT_EQ(info->dont_pin_to_floor, 1) << "stored inverted";
    dr_dancer_line_width_set(dancer, 2, 3);
    int16_t x = 0, y = 0;
    dr_dancer_line_width_get(dancer, &x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);

    // A stored height of 0 reads as the figure's own, at scale 1.
    const float figure = sk_skeleton_default_height_get_f(ky_key_frame_skeleton_get_f(dancer));
    info->dancer_height = 0.0f;
    EXPECT_EQ(dr_dancer_height_get_f(dancer), figure);
    EXPECT_EQ(dr_dancer_scale_get_f(dancer), 1.0f);

    GM_COLOR_TYPE dancer_color{100, 200, 300, 0};
    dr_dancer_color_set(dancer, &dancer_color);
    GM_COLOR_TYPE shown{};
    // Joint -1 has no colour of its own: the call returns false but still fills in the dancer's
    // colour. True means the joint's own colour was found, as with joint 2 below.
    EXPECT_FALSE(dr_dancer_joint_color_get_f(dancer, -1, &shown));
    EXPECT_EQ(shown.green, 200);
    const GM_COLOR_TYPE blue{0, 0, 65535, 0};
    ASSERT_TRUE(dr_dancer_joint_color_set_f(dancer, 2, &blue));
    EXPECT_TRUE(dr_dancer_joint_color_get_f(dancer, 2, &shown));
    EXPECT_EQ(shown.blue, 65535);

    TTS_VOICE_DESCRIPTION_TYPE voice{};
    EXPECT_FALSE(dr_dancer_voice_descrition_get_f(dancer, &voice));
    voice.id = 42;
    std::strcpy(voice.name, "Alto");
    ASSERT_FALSE(dr_dancer_voice_descrition_set_e(dancer, &voice));
    TTS_VOICE_DESCRIPTION_TYPE back{};
    ASSERT_TRUE(dr_dancer_voice_descrition_get_f(dancer, &back));
    EXPECT_EQ(back.id, 42);
    EXPECT_STREQ(back.name, "Alto");
    DT_DATA_HEADER_TYPE_STRUCT** stored = dr_dancer_info_get_f(dancer, DR_DATA_KIND_VOICE);
    EXPECT_EQ((*stored)->data_header_size, 44);
    EXPECT_EQ((*stored)->size, 148);
    // Its image: the small header's 32 stored bytes, voice_on, then the description.
    char** image = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(stored, image));
    // In memory the header takes 44 bytes but only 32 are stored, which accounts for the 12 bytes
    // subtracted.
    ASSERT_EQ(mm_handle_size_get_f(image), 148 - 12);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(*image);
    // The id starts at 32 + 2 + 4 = 38, and its lowest byte comes last, at offset 41.
    EXPECT_EQ(bytes[32 + 2 + 4 + 3], 42) << "the voice id, big-endian";
    mm_handle_dispose(image);

    EXPECT_EQ(dr_dancer_move(dancer, 0, 5, 1.0f, 2.0f), -1);
    float location[2] = {};
    ASSERT_TRUE(sdt_sparse_data_element_data_get_f(keys_of(dancer, KY_DATA_KIND_LOCATIONS), 0, location, 8));
    EXPECT_EQ(location[0], 1.0f);
    // The second coordinate is stored with its sign flipped: 2 goes in and -2 is kept.
    EXPECT_EQ(location[1], -2.0f);
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(dancer);
}
