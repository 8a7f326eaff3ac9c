/*
 * Checks the version records that a document carries to say which program versions can read it. A
 * record is found by its id and holds a version followed by a message, and adding the same id
 * again replaces what was there. The check and the warning both compare the stored version with
 * the running one and act only when the stored one is newer. The tests therefore derive their
 * versions from the running version, so they hold whatever it is.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "records_test_util.h"
#include "vr_version.h"

namespace {

VR_VERSION_TYPE_STRUCT running_version()
{
    VR_VERSION_TYPE_STRUCT version = {};
    vr_version_get_f(&version);
    return version;
}

// The running version moved by `steps` in its major number.
VR_VERSION_TYPE_STRUCT version_beside_running(int16_t steps)
{
    // Only the major number moves, which is enough to order the result before or after the running
    // version whatever the other numbers are.
    VR_VERSION_TYPE_STRUCT version = running_version();
    version.major = int16_t(version.major + steps);
    return version;
}

// The message is kept as one-byte elements with its terminator counted, so the returned string
// ends in a zero character and the expected values must include it.
std::string message_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return std::string(dt_data_element_index_ptr_get_f(record, 0),
                       size_t(dt_data_element_count_get_f(record)));
}

TEST(VersionRecords, AddWritesTheStoredLayoutAndReplacesTheRecordOfTheId)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** document = dt_data_directory_create_f(7);
    const VR_VERSION_TYPE_STRUCT first = {3, 1, 2, 4};
    DT_DATA_HEADER_TYPE_STRUCT** record = dtvr_data_version_add_f(document, 1, &first, "Tervaly");
    ASSERT_NE(record, nullptr);
    const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    EXPECT_EQ(header->kind, DTVR_DATA_KIND_VERSION);
    EXPECT_EQ(header->id, 1);
    EXPECT_EQ(header->data_header_size, 44);
    EXPECT_EQ(header->fixed_size, 53);
    EXPECT_EQ(header->element_size, 1);
    EXPECT_EQ(header->element_kind, DT_ELEMENT_KIND_GENERIC);
    // The fixed part ends at byte 53: 44 of header, the version from 44, and a zero byte at 52.
    // The message adds 7 letters and a terminator, 61 in all.
    EXPECT_EQ(header->size, 53 + 8);
    VR_VERSION_TYPE_STRUCT stored;
    std::memcpy(&stored, reinterpret_cast<char*>(*record) + 44, sizeof stored);
    EXPECT_EQ(stored.major, 3);
    EXPECT_EQ(stored.build, 4);
    EXPECT_EQ(reinterpret_cast<char*>(*record)[52], 0);
    EXPECT_EQ(message_of(record), std::string("Tervaly", 8));

    // The same id again: the same record, now with an empty message.
    const VR_VERSION_TYPE_STRUCT second = {4, 0, 0, 0};
    EXPECT_EQ(dtvr_data_version_add_f(document, 1, &second, nullptr), record);
    // A null message is stored as a lone terminator, which gives a size of 53 + 1 = 54.
    EXPECT_EQ(message_of(record), std::string(1, '\0'));
    EXPECT_EQ((*record)->size, 54);
    // Another id is appended.
    DT_DATA_HEADER_TYPE_STRUCT** other = dtvr_data_version_add_f(document, 2, &second, "x");
    EXPECT_EQ(dt_data_element_hndl_get_f(document, 1), other);
    EXPECT_EQ(dt_data_element_count_get_f(document), 2);
    EXPECT_TRUE(dt_data_verify_f(document, "document"));
    dt_data_dispose(document);
}

TEST(VersionRecords, SearchFindsTheRecordOnlyForAnOlderVersion)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** document = dt_data_directory_create_f(7);
    const VR_VERSION_TYPE_STRUCT stored = {3, 2, 0, 0};
    DT_DATA_HEADER_TYPE_STRUCT** record = dtvr_data_version_add_f(document, 2, &stored, "");
    struct Case {
        VR_VERSION_TYPE_STRUCT given;
        bool found;
    };
    // The numbers are compared from major downwards, so 3.1.9 is older than 3.2.0 despite its
    // larger last part. An equal version does not count as older.
    const Case cases[] = {
        {{3, 1, 9, 9}, true}, {{3, 2, 0, 0}, false}, {{3, 2, 0, 1}, false}, {{4, 0, 0, 0}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(dtvr_data_version_compatable_search_f(document, 2, &c.given) == record, c.found)
            << c.given.major << "." << c.given.minor << "." << c.given.revision;
    // The version is one that matched above; only the id differs, and no record has id 3.
    EXPECT_EQ(dtvr_data_version_compatable_search_f(document, 3, &cases[0].given), nullptr);
    dt_data_dispose(document);
}

TEST(VersionRecords, DocumentFromANewerProgramFailsTheCheckWithItsMessage)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** document = dt_data_directory_create_f(7);
    // A document without any version record passes.
    EXPECT_TRUE(dtvr_data_version_compatable_check_f(document));
    VR_VERSION_TYPE_STRUCT same = running_version();
    dtvr_data_version_add_f(document, DTVR_VERSION_ID_OLDEST_READER, &same, "Made by Tervaly");
    EXPECT_TRUE(dtvr_data_version_compatable_check_f(document));
    EXPECT_FALSE(em_error_occurred_f());

    VR_VERSION_TYPE_STRUCT newer = version_beside_running(1);
    // Takes the place of the record added above, since the id is the same, so the check now sees
    // only the newer version.
    dtvr_data_version_add_f(document, DTVR_VERSION_ID_OLDEST_READER, &newer, "Made by Tervaly");
    EXPECT_FALSE(dtvr_data_version_compatable_check_f(document));
    ASSERT_TRUE(em_error_occurred_f());
    char version_text[256];
    vr_version_string_get_f(&newer, version_text, 256);
    std::string message = em_error_stack[0].message;
    EXPECT_NE(message.find("Made by Tervaly"), std::string::npos) << message;
    EXPECT_NE(message.find(std::string("version ") + version_text), std::string::npos) << message;
    em_error_reset();
    dt_data_dispose(document);
}

TEST(VersionRecords, WarningIsGivenOnceAndItsRecordRemoved)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** document = dt_data_directory_create_f(7);
    VR_VERSION_TYPE_STRUCT newer = version_beside_running(2);
    dtvr_data_version_add_f(document, DTVR_VERSION_ID_WARNING, &newer, "Saved with keys");
    char text[256] = "untouched";
    EXPECT_TRUE(dtvr_data_version_warning_get_f(document, text));
    EXPECT_NE(std::string(text).find("Saved with keys"), std::string::npos) << text;
    // Giving the warning removes its record, which is why the second call has nothing to report.
    EXPECT_EQ(dt_data_element_count_get_f(document), 0);
    EXPECT_FALSE(dtvr_data_version_warning_get_f(document, text));
    // An older program's warning does not concern this one: it stays.
    VR_VERSION_TYPE_STRUCT older = version_beside_running(-1);
    dtvr_data_version_add_f(document, DTVR_VERSION_ID_WARNING, &older, "old");
    EXPECT_FALSE(dtvr_data_version_warning_get_f(document, text));
    EXPECT_EQ(dt_data_element_count_get_f(document), 1);
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(document);
}

TEST(VersionRecords, RecordTooShortToHoldAVersionIsIgnoredAndReplaced)
{
    // A damaged file: a 'DTVr' of the small header alone, claiming a far newer version
    // that it has no room for.
    DT_DATA_DIRECTORY_TYPE_STRUCT** document = dt_data_directory_create_f(7);
    // The fixed part is 44 bytes, short of the 53 that a version record needs, so reading a
    // version from it would run past its end.
    DT_DATA_HEADER_TYPE_STRUCT** damaged = dt_data_element_add_without_template_f(
        document, -1, DTVR_DATA_KIND_VERSION, 44, 1, DT_ELEMENT_KIND_GENERIC);
    dt_data_id_set(damaged, DTVR_VERSION_ID_OLDEST_READER);
    EXPECT_TRUE(dtvr_data_version_compatable_check_f(document));
    const VR_VERSION_TYPE_STRUCT version = {1, 0, 0, 0};
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dtvr_data_version_add_f(document, DTVR_VERSION_ID_OLDEST_READER, &version, "ok");
    ASSERT_NE(record, nullptr);
    // Still one element: the short record was taken out and disposed, and a new one of full size
    // stands in its place.
    EXPECT_EQ(dt_data_element_count_get_f(document), 1);
    EXPECT_EQ(dt_data_element_hndl_get_f(document, 0), record);
    EXPECT_EQ(dt_data_kind_get_f(damaged), DT_DATA_KIND_DEAD);
    EXPECT_EQ((*record)->fixed_size, 53);
    dt_data_dispose(document);
}

} // namespace
