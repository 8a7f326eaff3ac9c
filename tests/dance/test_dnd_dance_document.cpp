// The dance file: a dance saved, closed and opened again holds the same records; files
// damaged in the ways older versions and hostile files could produce are repaired or
// refused, and a refused file changes nothing already open.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dn_test_dance.h"
#include "dnd_dance_document.h"
#include "dt_data_walk.h"
#include "fp_file_path.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "mm_memory_mgr.h"
#include "pix_pixmap.h"
#include "fuzz_dance_document.h"
#include "skj_joint_data.h"
#include "tv_test_support.h"
#include "vr_version.h"

using namespace dn_test;

namespace {

// A path that cannot be opened gives an empty vector, not an error, so callers that step over the
// file header compare the size with it first.
std::vector<char> file_bytes(const std::string& path)
{
    // Binary mode keeps the stream from translating line endings on Windows, which would upset the
    // byte comparisons and the cuts made at exact offsets.
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Copied byte for byte into and out of the payload of a location key, so the order x then z and
// the lack of padding are part of the stored form.
struct Location {
    float x, z;
};

// Fixture for tests that go through real files. Each name is taken relative to root_, a temporary
// directory, and the usual path is keyed_dance(), save_and_close(), then opened() under the same
// name, so that what is checked has been read back from disk.
class DanceFile : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        // File formats and the dance document kind are registered after the base set-up and before
        // the test body, since created() asks for a document of that kind and opened() has to
        // recognise the file.
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        dnd_dance_document_kind_install();
        root_ = tv_test_temp_dir();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test early with its documents still open, so every id is tried
        // here. They go before the base fixture is torn down, and ids without a document give a
        // null handle and are skipped.
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        em_error_reset();
        DanceTest::TearDown();
    }

    // The file need not exist yet, because saving uses this as well. The check is an EXPECT since
    // an ASSERT cannot return from a function that has a value to give back.
    FM_FILE_IDENTIFIER_TYPE file_at(const std::string& name) const
    {
        FM_FILE_IDENTIFIER_TYPE file {};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (root_ + "/" + name).c_str()));
        return file;
    }

    // Gives an empty string when no error is posted, so it can be streamed into any failure
    // message.
    static std::string error_text()
    {
        char text[256] = "";
        if (em_error_occurred_f()) em_error_message_get(text, sizeof text);
        return text;
    }

    // Functions ending in _e return true on failure, hence the EXPECT_FALSE. If creation fails
    // without setting the id, the caller receives DC_DOCUMENT_NONE.
    int32_t created()
    {
        int32_t id = DC_DOCUMENT_NONE;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &id)) << error_text();
        return id;
    }

    // A dance of two dancers with figures of their own and keys of every kind.
    int32_t keyed_dance()
    {
        const int32_t id = created();
        for (int d = 0; d < 2; ++d) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(id, chain_skeleton(3));
            EXPECT_NE(dancer, nullptr);
            // Quaternions are in 16-bit form with 16384 as 1.0. {16384, {0, 0, 0}} is the
            // identity, and 11585 is 16384 times the square root of one half, so {11585, {11585,
            // 0, 0}} is a quarter turn about x. There are three entries to match the three-joint
            // chain.
            put_angles(dancer, 0, {{16384, {0, 0, 0}}, {11585, {11585, 0, 0}}, {16384, {0, 0, 0}}});
            put_angles(dancer, 12, {{11585, {0, 11585, 0}}, {16384, {0, 0, 0}}, {0, {0, 16384, 0}}});
            // 1.234 has more decimals than the 16-bit hundredths can hold (123), so a test can
            // tell which form a key came from. z is -2.5 for the first dancer and -1.5 for the
            // second, which shows up swapped dancers.
            Location at {1.234f, -2.5f + float(d)};
            EXPECT_GE(sdt_sparse_data_element_set_f(keys_of(dancer, KY_DATA_KIND_LOCATIONS), 4, &at), 0);
            // 0.75 is exact both as a float and as 75 hundredths, so heights compare equal
            // whichever form they were read from.
            float height = 0.75f;
            EXPECT_GE(sdt_sparse_data_element_set_f(keys_of(dancer, KY_DATA_KIND_HEIGHTS), 6, &height), 0);
            put_turn(dancer, 8, 16384);
        }
        // Differs from 1, the tempo that a damaged file is given, so a stored tempo cannot be
        // confused with a repaired one.
        dn_dance_tempo_set(id, 0.5f);
        return id;
    }

    // Saves under the name and closes the document.
    void save_and_close(int32_t id, const std::string& name)
    {
        // The ASSERT leaves only this helper: after a failed save the document stays open, the
        // calling test carries on, and TearDown disposes of the document.
        FM_FILE_IDENTIFIER_TYPE file = file_at(name);
        ASSERT_FALSE(dc_document_save_as_file_e(id, &file)) << error_text();
        dc_document_dispose(id);
    }

    // Returns DC_DOCUMENT_NONE when the file is refused and does not fail the test itself, because
    // some callers expect the refusal.
    int32_t opened(const std::string& name)
    {
        FM_FILE_IDENTIFIER_TYPE file = file_at(name);
        return dc_document_open_without_windows_f(&file, DC_OPEN_READ_WRITE);
    }

    std::string root_;
};

// Reads one location key by its frame, which is the element's id. Missing keys leave -99 in both
// fields, a value no test stores, so the caller's comparison fails without a null pointer being
// read.
Location location_at(int32_t document, int32_t dancer_index, int32_t frame)
{
    Location at {-99.0f, -99.0f};
    DT_DATA_HEADER_TYPE_STRUCT** keys = keys_of(dn_dancer_hndl_indexed_get_f(document, dancer_index),
                                                KY_DATA_KIND_LOCATIONS);
    // The payload starts after the element header. Copying it out avoids assuming that the address
    // is aligned for a Location.
    if (char* element = keys ? dt_data_element_ptr_get_by_id_f(keys, frame) : nullptr)
        std::memcpy(&at, element + sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT), sizeof at);
    return at;
}

} // namespace

// A new dance has its print data set up once its record tree is in place; a failure
// there is forgotten and the dance is still made, with its version record.
TEST_F(DanceFile, NewDanceInitialisesItsPrintData)
{
    struct Seen {
        int calls = 0;
        int32_t document = DC_DOCUMENT_NONE;
        bool had_tree = false;
    };
    // The hook is a plain function pointer, so its lambdas cannot capture. A static local can be
    // used in them without a capture.
    static Seen seen;
    struct Case {
        const char* name;
        bool (*hook)(int32_t document);
        int expected_calls;
    };
    const Case cases[] = {
        {"not installed", nullptr, 0},
        {"succeeds",
         [](int32_t document) {
             ++seen.calls;
             seen.document = document;
             char** data = dc_document_data_hndl_get_f(document);
             // Looks at the tree from inside the hook, which proves it was in place at the time of
             // the call and not merely once creation had finished.
             seen.had_tree = data && dt_data_kind_get_f(dt_data_hndl(data)) == DT_DATA_KIND_DANCE;
             return false;
         },
         1},
        {"posts an error",
         [](int32_t document) {
             ++seen.calls;
             seen.document = document;
             seen.had_tree = dc_document_data_hndl_get_f(document) != nullptr;
             // Posts an error and also returns true, so both ways of signalling failure are
             // exercised. The loop then expects no error to be left after creation.
             em_error_report_with_string("print data - test failure");
             return true;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is static and outlives each case, so without this reset the call count would
        // carry over into the next one.
        seen = Seen {};
        dn_hooks.print_data_initialize = c.hook;
        const int32_t id = created();
        ASSERT_NE(id, DC_DOCUMENT_NONE);
        EXPECT_FALSE(em_error_occurred_f()) << error_text();
        EXPECT_EQ(seen.calls, c.expected_calls);
        if (c.expected_calls) {
            EXPECT_EQ(seen.document, id);
            EXPECT_TRUE(seen.had_tree);
        }
        DT_DATA_HEADER_TYPE_STRUCT** root = dt_data_hndl(dc_document_data_hndl_get_f(id));
        EXPECT_NE(dt_data_field_hndl_get_f(root, DTVR_DATA_KIND_VERSION), nullptr);
        dc_document_dispose(id);
        em_error_reset();
    }
}

// Reads back float keys, 16-bit copies and tempo after one trip through a file, then makes a
// second trip to show that opening and saving do not alter the records.
TEST_F(DanceFile, SavedAndReopenedDanceHoldsTheSameRecords)
{
    save_and_close(keyed_dance(), "first.ova");
    const int32_t id = opened("first.ova");
    ASSERT_NE(id, DC_DOCUMENT_NONE) << error_text();
    ASSERT_EQ(dn_dancer_count_get_f(id), 2);
    // The float key is kept exact; the 16-bit copy alone would give 1.23.
    EXPECT_EQ(location_at(id, 0, 4).x, 1.234f);
    // The second dancer's z, -2.5 + 1, is exactly representable, so plain equality holds.
    EXPECT_EQ(location_at(id, 1, 4).z, -1.5f);
    EXPECT_EQ(dn_dance_tempo_get_f(id), 0.5f);
    // The 16-bit array is stored beside the float one. Here it is read directly to show that
    // saving filled it.
    DT_DATA_HEADER_TYPE_STRUCT** copy =
        keys_of(dn_dancer_hndl_indexed_get_f(id, 0), DT_DATA_KIND_KEY_SHORT_LOCATIONS);
    ASSERT_NE(copy, nullptr);
    KY_KEY_FRAME_SHORT_LOCATION_TYPE stored {};
    ASSERT_NE(dt_data_element_ptr_get_by_id_f(copy, 4), nullptr);
    // Copied from the start of the element, unlike in location_at(), because this type includes
    // the element header.
    std::memcpy(&stored, dt_data_element_ptr_get_by_id_f(copy, 4), sizeof stored);
    // Hundredths: 1.234 is stored as 123, and -2.5 on the next line as -250.
    EXPECT_EQ(stored.x, 123);
    EXPECT_EQ(stored.z, -250);

    // Saved again without changes, the records on disk are the same bytes.
    save_and_close(id, "second.ova");
    std::vector<char> first = file_bytes(root_ + "/first.ova");
    std::vector<char> second = file_bytes(root_ + "/second.ova");
    // An unreadable file would give an empty vector, and stepping over the header would then run
    // past its end.
    ASSERT_GT(first.size(), size_t(DC_FILE_HEADER_SIZE));
    // The header is left out of the comparison. Passing both end iterators makes a difference in
    // length count as a difference too.
    EXPECT_TRUE(std::equal(first.begin() + DC_FILE_HEADER_SIZE, first.end(), second.begin() + DC_FILE_HEADER_SIZE,
                           second.end()));
}

// A dance this program wrote opens again in this program without a version warning:
// the versions it is stamped with are the one the program reports (and the About box shows).
TEST_F(DanceFile, OwnDanceReopensWithoutAVersionWarning)
{
    save_and_close(keyed_dance(), "own.ova");
    const int32_t id = opened("own.ova");
    ASSERT_NE(id, DC_DOCUMENT_NONE) << error_text();
    DT_DATA_HEADER_TYPE_STRUCT** root = dt_data_hndl(dc_document_data_hndl_get_f(id));
    ASSERT_NE(root, nullptr);

    VR_VERSION_TYPE_STRUCT program {};
    vr_version_get_f(&program);
    // Both stamps must equal the running program's version: the one that saved the file and the
    // oldest one said to read it.
    for (int32_t stamp : {DND_VERSION_SAVED, DND_VERSION_OLDEST_READER}) {
        SCOPED_TRACE(stamp);
        DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_element_hndl_find_f(root, DTVR_DATA_KIND_VERSION, stamp);
        ASSERT_NE(record, nullptr);
        VR_VERSION_TYPE_STRUCT stored {};
        // The version follows the small data header, not the full one, so the offset uses that
        // type's size.
        std::memcpy(&stored, reinterpret_cast<char*>(*record) + sizeof(DT_DATA_SMALL_HEADER_TYPE_STRUCT),
                    sizeof stored);
        EXPECT_TRUE(vr_version_compare_f(&stored, VR_OPERATOR_EQUAL, &program))
            << stored.major << "." << stored.minor << " against " << program.major << "." << program.minor;
    }
    char warning[512] = "";
    // False means there is nothing to warn about. If there is, the text lands in the buffer and is
    // printed with the failure.
    EXPECT_FALSE(dtvr_data_version_warning_get_f(root, warning)) << warning;
    EXPECT_TRUE(dtvr_data_version_compatable_check_f(root));
    EXPECT_FALSE(em_error_occurred_f()) << error_text();
}

// The file kind is worked out at each save from what the dance then holds, so one document can
// change kind between two saves.
TEST_F(DanceFile, FileKindTellsWhetherOlderVersionsCanReadIt)
{
    // No dancer carries a figure of its own: an older version can read it.
    const int32_t id = created();
    FM_FILE_IDENTIFIER_TYPE file = file_at("human.ova");
    ASSERT_FALSE(dc_document_save_as_file_e(id, &file)) << error_text();
    // The kind is read from the document's own identifier, not from the local file, which was only
    // the request.
    EXPECT_EQ((*dc_document_hndl_get_f(id))->file_identifier.file_kind, DND_FILE_KIND_DANCE_VERSION_1);
    // Adding a dancer with a skeleton of its own is the one change between the saves, so it alone
    // accounts for the new kind. The second save goes to the file that the first one attached to
    // the document.
    ASSERT_NE(dn_dancer_add_f(id, chain_skeleton(2)), nullptr);
    ASSERT_FALSE(dc_document_save_existing_e(id)) << error_text();
    EXPECT_EQ((*dc_document_hndl_get_f(id))->file_identifier.file_kind, DND_FILE_KIND_DANCE);
}

// Both forms of a location can be present, and the action stamps decide which counts. With equal
// stamps the floats stay, with a later stamp on the 16-bit copy it overwrites them, and without
// floats the copy is all there is.
TEST_F(DanceFile, SixteenBitCopiesReplaceOnlyStaleFloatKeys)
{
    struct Case {
        const char* what;
        bool float_keys_kept;   // false: the float array is removed, as a 16-bit-only file has it
        // Added to the copy's last action stamp; 5 makes the copy look edited after the float
        // keys.
        int32_t copy_stamp_ahead;
        float expected_x;
    };
    const Case cases[] = {
        {"current float keys stay exact", true, 0, 1.234f},
        {"a copy changed after the floats wins", true, 5, 1.23f},
        {"16-bit keys alone become floats", false, 0, 1.23f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t id = keyed_dance();
        // Makes the 16-bit copies in memory, as saving would, so the conversion back can be tested
        // without a file.
        dcv_dance_locations_and_altitude_to_short(id);
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(id, 0);
        DT_DATA_HEADER_TYPE_STRUCT** keys = keys_of(dancer, KY_DATA_KIND_LOCATIONS);
        DT_DATA_HEADER_TYPE_STRUCT** copy = keys_of(dancer, DT_DATA_KIND_KEY_SHORT_LOCATIONS);
        ASSERT_NE(copy, nullptr);
        (*copy)->last_action_stamp += c.copy_stamp_ahead;
        // The array belongs to the dancer's tree and is deleted through it. The keys handle must
        // not be used afterwards, which is why the checks look the array up again.
        if (!c.float_keys_kept) dt_data_element_data_hndl_delete(dancer, keys);
        dcv_dance_locations_and_altitude_to_float(id);
        EXPECT_FLOAT_EQ(location_at(id, 0, 4).x, c.expected_x);
        // Exact equality separates the cases: only untouched float keys still give 1.234f, while
        // anything that went through hundredths gives about 1.23.
        EXPECT_EQ(location_at(id, 0, 4).x == 1.234f, c.float_keys_kept && c.copy_stamp_ahead == 0);
        // Heights go the same way: 0.75 is exact in both forms.
        float height = 0;
        char* element = dt_data_element_ptr_get_by_id_f(keys_of(dancer, KY_DATA_KIND_HEIGHTS), 6);
        ASSERT_NE(element, nullptr);
        std::memcpy(&height, element + sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT), sizeof height);
        EXPECT_EQ(height, 0.75f);
        dc_document_dispose(id);
    }
}

// Each case damages an open dance, saves it and opens the file again. The repair has to happen on
// opening and must post no error, and the case's check then runs on the reopened document.
TEST_F(DanceFile, DamagedButReadableFilesAreRepairedOnOpen)
{
    using Edit = std::function<void(int32_t)>;
    // The pointer goes straight into the record's block, which a handle may move, so each use asks
    // for it again and does not keep it.
    auto info = [](int32_t id) {
        return reinterpret_cast<DN_DANCE_INFO_TYPE_STRUCT*>(
            *dt_data_field_hndl_get_f(dn_dance_data_hndl_get_f(id), DT_DATA_KIND_DANCE_INFO));
    };
    auto first = [](int32_t id) { return dn_dancer_hndl_indexed_get_f(id, 0); };
    struct Case {
        const char* what;
        Edit damage;
        Edit check;
    };
    const Case cases[] = {
        {"tempo 0 opens as 1", [&](int32_t id) { info(id)->tempo = 0.0f; },
         [&](int32_t id) { EXPECT_EQ(dn_dance_tempo_get_f(id), 1.0f); }},
        {"frame rate 0 opens as 180", [&](int32_t id) { info(id)->frame_rate = 0; },
         [&](int32_t id) { EXPECT_EQ(int32_t(info(id)->frame_rate), 180); }},
        {"a 128-byte stage floor grows to 136 with units 1",
         [&](int32_t id) { ASSERT_FALSE(dt_data_fixed_size_change_e(dn_dance_stage_floor_get_f(id), 128)); },
         [&](int32_t id) {
             // The record was cut to 128 bytes, so the float at offset 128 cannot have been in the
             // file. A value of 1 there must have been filled in on opening.
             DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(id);
             ASSERT_EQ((*floor)->fixed_size, 136);
             float units = 0;
             std::memcpy(&units, reinterpret_cast<char*>(*floor) + 128, sizeof units);
             EXPECT_EQ(units, 1.0f);
         }},
        {"obsolete record kinds are dropped",
         [&](int32_t id) {
             ASSERT_NE(dt_data_element_add_without_template_f(first(id), -1, int32_t(fourcc("GDCL")), 60, 0, 0),
                       nullptr);
         },
         [&](int32_t id) { EXPECT_EQ(keys_of(first(id), int32_t(fourcc("GDCL"))), nullptr); }},
        {"an all-zero quaternion becomes the identity",
         [&](int32_t id) { put_angles(first(id), 20, {{0, {0, 0, 0}}, {0, {0, 0, 0}}, {16384, {0, 0, 0}}}); },
         [&](int32_t id) {
             // Checks the first of the two zero quaternions stored at frame 20. It follows the
             // element header, and a w of 16384 with no axis is the identity.
             char* key = dt_data_element_ptr_get_by_id_f(keys_of(first(id), DT_DATA_KIND_KEY_BODY_ANGLES), 20);
             ASSERT_NE(key, nullptr);
             UQ_QUATERNION q {};
             std::memcpy(&q, key + sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT), sizeof q);
             EXPECT_EQ(q.w, 16384);
             EXPECT_EQ(q.axis.x, 0);
         }},
        {"a location array of the wrong element size is dropped, the rest kept",
         [&](int32_t id) {
             DT_DATA_HEADER_TYPE_STRUCT** dancer = first(id);
             // Both forms are removed, or the 16-bit copy already in the dancer could supply good
             // keys and hide the damage.
             dt_data_element_data_hndl_delete(dancer, keys_of(dancer, KY_DATA_KIND_LOCATIONS));
             dt_data_element_data_hndl_delete(dancer, keys_of(dancer, DT_DATA_KIND_KEY_SHORT_LOCATIONS));
             // A sound location element takes 24 bytes, a 16-byte header and two floats. This
             // array claims 40, so its payload is 24 bytes, the size of the buffer below.
             DT_DATA_HEADER_TYPE_STRUCT** wide = dt_data_element_add_without_template_f(
                 dancer, -1, KY_DATA_KIND_LOCATIONS, int32_t(sizeof(KY_KEY_FLOAT_ARRAY_FIXED)), 40, 3);
             ASSERT_NE(wide, nullptr);
             const char payload[24] = {};
             ASSERT_GE(sdt_sparse_data_element_set_f(wide, 4, payload), 0);
         },
         [&](int32_t id) {
             DT_DATA_HEADER_TYPE_STRUCT** keys = keys_of(first(id), KY_DATA_KIND_LOCATIONS);
             // Having no array and having one of the right element size are both accepted. The
             // dancer's body angles and the second dancer's locations must survive either way.
             EXPECT_TRUE(keys == nullptr || dt_data_element_size_get_f(keys) == 24);
             EXPECT_NE(keys_of(first(id), DT_DATA_KIND_KEY_BODY_ANGLES), nullptr);
             EXPECT_EQ(location_at(id, 1, 4).x, 1.234f);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "repair" + std::to_string(n++) + ".ova";
        const int32_t id = keyed_dance();
        c.damage(id);
        save_and_close(id, name);
        const int32_t back = opened(name);
        ASSERT_NE(back, DC_DOCUMENT_NONE) << error_text();
        EXPECT_FALSE(em_error_occurred_f()) << error_text();
        c.check(back);
        dc_document_dispose(back);
        em_error_reset();
    }
}

// Each case makes one bad file, opens it under a memory limit, and checks the message, the number
// of open documents and the contents of a dance that was open beforehand.
TEST_F(DanceFile, HostileFilesAreRefusedAndNothingOpenChanges)
{
    save_and_close(keyed_dance(), "good.ova");
    const std::vector<char> good = file_bytes(root_ + "/good.ova");
    // Stays open through all the cases, so that damage spilling over from a refused file would
    // show in it.
    const int32_t open_before = opened("good.ova");
    ASSERT_NE(open_before, DC_DOCUMENT_NONE) << error_text();

    using Tree = std::function<void(int32_t)>;
    struct Case {
        const char* what;
        // Each case sets either this or bytes, never both; the loop chooses its branch by whether
        // this one is set.
        Tree damage;                    // applied to a fresh dance before it is saved
        std::function<void(std::vector<char>&)> bytes;   // applied to the saved bytes
        // Looked for inside the posted text, so a distinctive part of the message is enough.
        const char* message;            // what the refusal says
    };
    const Case cases[] = {
        {"a figure's tree where the dance should be",
         [](int32_t id) {
             // The old tree is disposed of before the new handle is set, since nothing here could
             // reach it afterwards.
             dt_data_dispose(dn_dance_data_hndl_get_f(id));
             dc_document_data_hndl_set(id, dt_data_mm_hndl(chain_skeleton(2)));
         },
         nullptr, "The dance file is damaged: it does not hold a dance this program can read."},
        {"a dancer whose info is cut short",
         [](int32_t id) {
             DT_DATA_HEADER_TYPE_STRUCT** info =
                 keys_of(dn_dancer_hndl_indexed_get_f(id, 0), DT_DATA_KIND_DANCER_INFO);
             ASSERT_FALSE(dt_data_fixed_size_change_e(info, 100));
         },
         nullptr, "The dance file is damaged: it does not hold a dance this program can read."},
        {"a dancer's own figure that holds no joints",
         [](int32_t id) {
             DT_DATA_HEADER_TYPE_STRUCT** skeleton =
                 keys_of(dn_dancer_hndl_indexed_get_f(id, 0), DT_DATA_KIND_SKELETON);
             ASSERT_NE(skeleton, nullptr);
             DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(id, 0);
             // The skeleton is replaced by a record of the same kind with no elements, so a dancer
             // that still has a figure, but one without joints, reaches the reader.
             dt_data_element_data_hndl_delete(dancer, skeleton);
             ASSERT_NE(dt_data_element_add_without_template_f(dancer, -1, DT_DATA_KIND_SKELETON, 60, 0, 0),
                       nullptr);
         },
         nullptr, "The dance file is damaged: it does not hold a dance this program can read."},
        {"the file cut in half", nullptr, [](std::vector<char>& b) { b.resize(b.size() / 2); },
         "more than the data can hold"},
        {"the file cut inside its header", nullptr, [](std::vector<char>& b) { b.resize(6); },
         "The file could not be read or written. (end of file)"},
        {"a document kind no table reads", nullptr, [](std::vector<char>& b) { b[3] = 5; },
         "The file is not a kind of document this program knows."},
        {"an absurd element count in the root", nullptr,
         [](std::vector<char>& b) { b[DC_FILE_HEADER_SIZE + 28] = 0x7f; },
         "its sizes do not describe its bytes"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "hostile" + std::to_string(n++) + ".ova";
        if (c.damage) {
            const int32_t id = keyed_dance();
            c.damage(id);
            FM_FILE_IDENTIFIER_TYPE file = file_at(name);
            em_error_reset();
            // The result is ignored on purpose: the case is about opening. The error is reset
            // after the save so that a message seen later can only come from the open.
            dc_document_save_as_file_e(id, &file);
            dc_document_dispose(id);
            em_error_reset();
        } else {
            // Starts from a fresh copy of the good file, so changes do not add up from case to
            // case.
            std::vector<char> bytes = good;
            c.bytes(bytes);
            // The temporary stream closes at the end of this statement, so the file is complete
            // before its size is taken and it is opened.
            std::ofstream(root_ + "/" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        }
        int32_t documents = 0;
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id) documents += dc_document_hndl_get_f(id) ? 1 : 0;
        // The reader keeps to a budget tied to the file's size: were it to ask for more,
        // the refusal would be for memory instead of the damage.
        const int64_t file_size = int64_t(file_bytes(root_ + "/" + name).size());
        // The allowance comes on top of what is already allocated. A file of 10,000 bytes gets
        // 160,000 + 262,144 = 422,144 more; the fixed part leaves room for tiny files, such as the
        // one cut to 6 bytes.
        mm_test_byte_limit_set(mm_test_live_bytes_get() + 16 * file_size + 256 * 1024);
        EXPECT_EQ(opened(name), DC_DOCUMENT_NONE);
        // Lifts the limit straight after the open, so that the checks and later cases are not held
        // to it.
        mm_test_byte_limit_set(-1);
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_NE(error_text().find(c.message), std::string::npos) << error_text();
        em_error_reset();
        int32_t after = 0;
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id) after += dc_document_hndl_get_f(id) ? 1 : 0;
        // An equal count shows that the refused file left no half-made document behind.
        EXPECT_EQ(after, documents);
        EXPECT_EQ(dn_dancer_count_get_f(open_before), 2);
        EXPECT_EQ(location_at(open_before, 0, 4).x, 1.234f);
    }
}

// Replays stored inputs and then cuts of a freshly saved dance through the fuzz entry point.
// Nothing it returns is looked at here; the point is that each input is survived.
TEST_F(DanceFile, FuzzCorpusReplays)
{
    const std::filesystem::path corpus = std::filesystem::path(TV_TEST_DANCE_FUZZ_CORPUS);
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::vector<char> bytes = file_bytes(entry.path().string());
        SCOPED_TRACE(entry.path().filename().string());
        fuzz_dance_document_one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
    }
    // An empty corpus directory would otherwise let this part pass without testing anything.
    EXPECT_GT(replayed, 0);
    // A dance this program wrote, whole and cut at every 97th byte. With
    // TV_FUZZ_SEEDS_WRITE set, its body becomes the corpus's seed of a real dance.
    save_and_close(keyed_dance(), "seed.ova");
    const std::vector<char> seed = file_bytes(root_ + "/seed.ova");
    ASSERT_GT(seed.size(), size_t(DC_FILE_HEADER_SIZE));
    if (getenv("TV_FUZZ_SEEDS_WRITE"))
        std::ofstream(corpus / "keyed_dance.bin", std::ios::binary)
            .write(seed.data() + DC_FILE_HEADER_SIZE, std::streamsize(seed.size() - DC_FILE_HEADER_SIZE));
    // The fuzz function takes the body without the file header, so the loop ends once a cut
    // reaches the header. The test against 97 prevents unsigned wrap: at size 50, 50 - 97 would
    // become a huge number and the loop would read far outside the seed.
    for (size_t size = seed.size(); size > DC_FILE_HEADER_SIZE; size = size > 97 ? size - 97 : 0) {
        fuzz_dance_document_one(reinterpret_cast<const uint8_t*>(seed.data()) + DC_FILE_HEADER_SIZE,
                                size - DC_FILE_HEADER_SIZE);
    }
}

// Stored pictures whose sizes overstate their pixels, in a saved dance: the dance opens,
// the damaged texture loses its picture with a message, and everything else is kept,
// including a sound picture on another joint.
TEST_F(DanceFile, DamagedStoredPicturesOpenWithoutThem)
{
    pix_pixmap_types_register();
    jat_joint_attributes_types_register();
    // At 4 bytes a pixel, the picture is made as 2 by 2 and needs 16 bytes. A 4 by 4 claim needs
    // 64, and rows of 12 need 24. The huge width times 4 is 2 to the power 32, which wraps to 0 in
    // 32 bits and so agrees with its row size of 0.
    const struct {
        const char* name;
        int32_t width, height, row_bytes;
    } cases[] = {
        {"short image", 4, 4, 16},
        {"huge width", 0x40000000, 1, 0},
        {"wrong row bytes", 2, 2, 12},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = keyed_dance();
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(id, 0);
        // Two pixels of four bytes, the first byte of each being 0 and the other three the colour.
        // They are read back below as 0x102030 and 0x405060.
        const uint8_t bytes[8] = {0, 0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60};
        pix_pixmap_hndl sound = pix_pixmap_create_f();
        ASSERT_TRUE(pix_pixmap_set(sound, 2, 1, 32, 0));
        ASSERT_TRUE(pix_pixmap_image_data_set_f(sound, bytes, 8, 1));
        // The last argument is the joint: the sound picture goes on joint 1 and the damaged one on
        // joint 2, so the two are looked up separately after opening.
        ASSERT_TRUE(jot_texture_create_and_add_f(jat_attributes_array_get_or_create_f(dancer), sound, 1));
        pix_pixmap_hndl damaged = pix_pixmap_create_f();
        ASSERT_TRUE(pix_pixmap_set(damaged, 2, 2, 32, 0));
        // The sizes are falsified only after the texture has been added, so creating and adding
        // work on a consistent picture and the bad values are there in time for the save.
        ASSERT_TRUE(jot_texture_create_and_add_f(jat_attributes_array_get_or_create_f(dancer), damaged, 2));
        (*jot_joint_texture_get_from_dancer_f(dancer, 2))->rotation = 1.5f;
        (*damaged)->width = c.width;
        (*damaged)->height = c.height;
        (*damaged)->row_bytes = c.row_bytes;
        const std::string name = "pictures" + std::to_string(n++) + ".ova";
        save_and_close(id, name);

        const int32_t back = opened(name);
        ASSERT_NE(back, DC_DOCUMENT_NONE) << error_text();
        // Clears whatever opening posted, so the error expected below must come from fetching the
        // damaged texture.
        em_error_reset();
        DT_DATA_HEADER_TYPE_STRUCT** read = dn_dancer_hndl_indexed_get_f(back, 0);
        EXPECT_EQ(dn_dancer_count_get_f(back), 2);
        EXPECT_EQ(location_at(back, 0, 4).x, 1.234f);
        jot_joint_texture_hndl texture = jot_joint_texture_get_from_dancer_f(read, 2);
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(em_error_occurred_f());
        em_error_reset();
        // The texture record itself survives and only its picture is gone. The rotation of 1.5 set
        // before saving shows that its other fields were kept.
        EXPECT_EQ(pix_pixmap_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(texture)), nullptr);
        EXPECT_EQ((*texture)->rotation, 1.5f);
        pix_pixmap_hndl kept = jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(read, 1));
        ASSERT_NE(kept, nullptr);
        ASSERT_EQ((*kept)->width, 2);
        // A successful lock has to be matched by the unlock below. The pixels are read only in
        // between.
        pix_pixel_component_type* words = pix_pixmap_image_lock_f(kept);
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(uint32_t(words[0]), 0x102030u);
        EXPECT_EQ(uint32_t(words[1]), 0x405060u);
        pix_pixmap_image_unlock(kept);
        // The error was reset after the damaged texture was fetched, so this shows that reading
        // the sound picture posts none.
        EXPECT_FALSE(em_error_occurred_f());
        dc_document_dispose(back);
    }
}
