// The stance palette document: what a new palette holds, the file it is saved as, byte
// by byte, and read back; stance indexes and ids kept apart; names (cut, found, never a
// deleted one); adding a dancer's pose; and the palette a pose goes to.
#include <cstdlib>
#include <filesystem>

#include "fuzz_stance_palette.h"
#include "palette_fixture.h"

namespace {

class StancePalette : public PaletteTest {
protected:
    // A dance of one 3-joint dancer with a body key at frame 4 whose first joint is
    // turned (w = 11585).
    int32_t posed_dance()
    {
        const int32_t id = dn_test::dance_document_new(1);
        dn_test::put_angles(dn_dancer_hndl_indexed_get_f(id, 0), 4,
                            {{11585, {11585, 0, 0}}, {16384, {0, 0, 0}}, {16384, {0, 0, 0}}});
        return id;
    }

    DS_DANCE_SELECTION_TYPE_STRUCT** selection_at(int32_t dancer, int32_t frame)
    {
        DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_selection_create_f();
        EXPECT_FALSE(dn_dance_selection_set_e(selection, dancer, frame, frame + 1));
        return selection;
    }

    bool add(int32_t dance, int32_t palette, bool replace)
    {
        DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_at(0, 4);
        const bool failed = de_dance_edit_add_to_palette(dance, palette, selection, replace);
        dn_dance_selection_dispose(selection);
        return failed;
    }

    int32_t palette_window(int32_t document)
    {
        gm_2d_rect_type rect{30, 2, 300, 400};
        const int32_t window = vw_view_window_create_f(SN_WINDOW_KIND_STANCE_PALETTE, document, &rect, 0, "Palette");
        EXPECT_NE(window, -1) << error_text();
        return window;
    }

    // The first quaternion's w of the stance at the index.
    int16_t first_w(int32_t document, int32_t index)
    {
        SJV_JOINTS_VALUES_TYPE_STRUCT** pose = sn_stance_joints_values_get_f(palette_of(document), index);
        if (!pose) return 0;
        uq_quaternion q{};
        sjv_joint_orientation_get(pose, 0, &q);
        sjv_joints_values_dispose(pose);
        return q.w;
    }

    std::string name_of(int32_t document, int32_t id)
    {
        char text[40] = "?";
        return sn_stance_name_get_f(palette_of(document), id, text) ? text : "<none>";
    }

    void name(int32_t document, int32_t id, const char* text)
    {
        ASSERT_FALSE(sn_stance_name_set_e(palette_of(document), id, text, dc_document_command_stamp_next_get_f(document)));
    }
};

} // namespace

TEST_F(StancePalette, NewPaletteIsEmptyAndItsFirstStanceGetsIdZero)
{
    const int32_t id = palette();
    ASSERT_NE(info(id), nullptr);
    EXPECT_EQ(sn_stance_count_get_f(palette_of(id)), 0);
    EXPECT_EQ(info(id)->selected_stance, -1);
    EXPECT_EQ(info(id)->stance_width, 50);
    EXPECT_EQ(info(id)->stance_height, 50);
    EXPECT_EQ(info(id)->stance_view, 0);
    EXPECT_EQ(info(id)->show_names, 0);
    EXPECT_EQ(sn_stance_drawing_style_get_f(sn_stance_palette_info_hndl_get_f(id)), 2);
    EXPECT_EQ(sn_stance_last_body_id_get_f(id), 0);

    const int32_t dance = posed_dance();
    ASSERT_FALSE(add(dance, id, false)) << error_text();
    ASSERT_EQ(sn_stance_count_get_f(palette_of(id)), 1);
    EXPECT_EQ(sn_stance_index_to_id_f(palette_of(id), 0), 0);
    EXPECT_NEAR(first_w(id, 0), 11585, 2);
    ASSERT_FALSE(add(dance, id, false)) << error_text();
    EXPECT_EQ(sn_stance_index_to_id_f(palette_of(id), 1), 1);
    EXPECT_EQ(sn_stance_last_body_id_get_f(id), 2);
}

// The file: the 10-byte header with document kind 1, the root first, the info's fields
// at stored offsets 72 to 85, stance elements of 16 + 8 x joints bytes and name elements
// of 56; read back through a real file, with the reading half alone.
TEST_F(StancePalette, SavedFileHasTheStoredLayoutAndReadsBack)
{
    const int32_t id = palette(3);
    put_stance(id, 0, 16000);
    put_stance(id, 1, 15000);
    name(id, 1, "Arabesque");
    SN_STANCE_PALETTE_INFO_TYPE_STRUCT* fields = info(id);
    fields->selected_stance = 1;
    fields->show_names = 1;
    fields->stance_view = 3;
    fields->number_of_columns = 2;
    fields->number_of_rows = 1;
    fields->drawing_style = 8;
    FM_FILE_IDENTIFIER_TYPE file = file_at("poses.ovp");
    ASSERT_FALSE(dc_document_save_as_file_e(id, &file)) << error_text();
    EXPECT_EQ((*dc_document_hndl_get_f(id))->file_identifier.file_kind, SN_FILE_KIND_STANCE_PALETTE);
    dc_document_dispose(id);

    const std::vector<uint8_t> bytes = file_bytes("poses.ovp");
    ASSERT_GT(bytes.size(), 10u);
    EXPECT_EQ(be16(bytes, 0), 0);
    EXPECT_EQ(be16(bytes, 2), DC_DOCUMENT_KIND_STANCE_PALETTE);
    EXPECT_EQ(be16(bytes, 4), 0);
    const std::vector<stored_record> records = stored_records(bytes);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].kind, DT_DATA_KIND_STANCE_PALETTE);
    const stored_record* info_record = nullptr;
    const stored_record* names = nullptr;
    const stored_record* keys = nullptr;
    for (const stored_record& r : records) {
        if (r.kind == DT_DATA_KIND_STANCE_PALETTE_INFO) info_record = &r;
        if (r.kind == DT_DATA_KIND_STANCE_NAME_ARRAY) names = &r;
        if (r.kind == DT_DATA_KIND_KEY_BODY_ANGLES) keys = &r;
    }
    ASSERT_NE(info_record, nullptr);
    ASSERT_EQ(info_record->length, 86);
    const size_t at = info_record->at;
    EXPECT_EQ(be16(bytes, at + 72), 1);
    EXPECT_EQ(be16(bytes, at + 74), 50);
    EXPECT_EQ(be16(bytes, at + 76), 50);
    EXPECT_EQ(bytes[at + 78], 3);
    EXPECT_EQ(bytes[at + 79], 1);
    EXPECT_EQ(be16(bytes, at + 80), 2);
    EXPECT_EQ(be16(bytes, at + 82), 1);
    EXPECT_EQ(be16(bytes, at + 84), 8);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(be32(bytes, names->at + 24), 56);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(be32(bytes, keys->at + 24), 16 + 8 * 3);

    // Read back with the reading half only, as a file preview does.
    sn_stance_palette_document_reading_install();
    FM_FILE_IDENTIFIER_TYPE again = file_at("poses.ovp");
    const int32_t opened = dc_document_open_without_windows_f(&again, DC_OPEN_READ_ONLY);
    ASSERT_NE(opened, DC_DOCUMENT_NONE) << error_text();
    EXPECT_EQ(dc_document_kind_get_f(opened), DC_DOCUMENT_KIND_STANCE_PALETTE);
    EXPECT_EQ(sn_stance_count_get_f(palette_of(opened)), 2);
    EXPECT_EQ(name_of(opened, 1), "Arabesque");
    EXPECT_EQ(name_of(opened, 0), "<none>");
    EXPECT_EQ(sn_stance_drawing_style_get_f(sn_stance_palette_info_hndl_get_f(opened)), 8);
    EXPECT_EQ(info(opened)->selected_stance, 1);
    EXPECT_NEAR(first_w(opened, 1), 15000, 2);
    // The pose getter of a document needs no window.
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = sn_stance_joints_values_get_from_document_f(opened);
    ASSERT_NE(pose, nullptr);
    sjv_joints_values_dispose(pose);
}

// An info record written before drawing styles existed (84 bytes stored) reads and
// keeps working with style 2; so does a style of 0.
TEST_F(StancePalette, InfoWithoutStyleReadsStyleTwo)
{
    const int32_t id = palette();
    info(id)->stance_width = 35;
    DT_DATA_HEADER_TYPE_STRUCT** record = sn_stance_palette_info_hndl_get_f(id);
    ASSERT_FALSE(dt_data_fixed_size_change_e(record, SN_STANCE_PALETTE_INFO_OLD_SIZE));
    FM_FILE_IDENTIFIER_TYPE file = file_at("old.ovp");
    ASSERT_FALSE(dc_document_save_as_file_e(id, &file)) << error_text();
    dc_document_dispose(id);
    bool found = false;
    for (const stored_record& r : stored_records(file_bytes("old.ovp"))) {
        if (r.kind != DT_DATA_KIND_STANCE_PALETTE_INFO) continue;
        EXPECT_EQ(r.length, 84);
        found = true;
    }
    EXPECT_TRUE(found);

    const int32_t opened = dc_document_open_without_windows_f(&file, DC_OPEN_READ_WRITE);
    ASSERT_NE(opened, DC_DOCUMENT_NONE) << error_text();
    EXPECT_EQ(sn_stance_drawing_style_get_f(sn_stance_palette_info_hndl_get_f(opened)), 2);
    EXPECT_EQ(info(opened)->stance_width, 35);
    EXPECT_EQ(info(opened)->selected_stance, -1);

    const int32_t zero = palette();
    info(zero)->drawing_style = 0;
    EXPECT_EQ(sn_stance_drawing_style_get_f(sn_stance_palette_info_hndl_get_f(zero)), 2);
}

TEST_F(StancePalette, IndexAndIdStayApartAfterADeletion)
{
    const int32_t id = palette();
    put_stance(id, 0, 16000);
    put_stance(id, 1, 15000);
    put_stance(id, 2, 14000);
    name(id, 0, "zero");
    name(id, 1, "one");
    name(id, 2, "two");
    delete_stance(id, 1);

    DT_DATA_HEADER_TYPE_STRUCT** p = palette_of(id);
    EXPECT_EQ(sn_stance_count_get_f(p), 2);
    EXPECT_EQ(sn_stance_index_to_id_f(p, 1), 2);
    EXPECT_EQ(sn_stance_id_to_index_f(p, 2), 1);
    EXPECT_EQ(sn_stance_id_to_index_f(p, 1), -1);
    EXPECT_NEAR(first_w(id, 1), 14000, 2);
    EXPECT_EQ(name_of(id, sn_stance_index_to_id_f(p, 1)), "two");
    EXPECT_EQ(sn_stance_last_body_id_get_f(id), 3);
    // A selection at the count, or below 0, is none.
    for (int16_t selected : {int16_t(2), int16_t(-1), int16_t(-7)}) {
        info(id)->selected_stance = selected;
        EXPECT_EQ(sn_stance_selected_index_get_f(p), -1) << selected;
        EXPECT_EQ(sn_stance_joints_values_get_from_document_f(id), nullptr) << selected;
    }
}

TEST_F(StancePalette, NameSearchIgnoresCaseAndNeverFindsADeletedName)
{
    const int32_t id = palette();
    put_stance(id, 0);
    put_stance(id, 1);
    put_stance(id, 2);
    name(id, 0, "Plie");
    name(id, 1, "Releve");
    name(id, 2, "gone");
    // The name's element is deleted undoably (a clear of the stance's names takes it).
    delete_element(sn_stance_names_get_f(palette_of(id)), id, 2);

    const struct {
        const char* text;
        int32_t id;
    } cases[] = {{"Releve", 1}, {"RELEVE", 1}, {"plie", 0}, {"gone", -1}, {"Rele", -1}, {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(sn_stance_name_search_f(palette_of(id), c.text), c.id) << c.text;
    EXPECT_EQ(name_of(id, 2), "<none>");
}

// A name is stored as at most 39 bytes, never cut inside a character, and the rest of
// its 40 bytes are zeros: nothing is read past the end of a shorter name.
TEST_F(StancePalette, NamesAreCutTo39BytesAndZeroFilled)
{
    const int32_t id = palette();
    put_stance(id, 0);
    const std::string long_name(45, 'x');
    const std::string accented = std::string(38, 'a') + "\xC3\xA9";  // 40 bytes, é last
    const struct {
        std::string given;
        std::string stored;
    } cases[] = {
        {long_name, std::string(39, 'x')},
        {accented, std::string(38, 'a')},
        {"Pas", "Pas"},
    };
    DT_DATA_HEADER_TYPE_STRUCT** names = sn_stance_names_get_f(palette_of(id));
    for (const auto& c : cases) {
        // The name sits at the very end of its own block, so a 40-byte read would pass it.
        std::vector<char> exact(c.given.begin(), c.given.end());
        exact.push_back(0);
        name(id, 0, exact.data());
        EXPECT_EQ(name_of(id, 0), c.stored);
        const int32_t k = dt_data_element_index_equal_get_f(names, 0);
        ASSERT_GE(k, 0);
        SN_STANCE_NAME_TYPE_STRUCT element{};
        ASSERT_TRUE(dt_data_element_get_f(names, &element, k, int16_t(sizeof element)));
        for (size_t b = c.stored.size(); b < sizeof element.name; ++b) EXPECT_EQ(element.name[b], 0) << b;
    }
}

// Replacing needs a selected stance that a palette window shows; without one nothing is
// written.
TEST_F(StancePalette, ReplaceWithoutASelectedStanceWritesNothing)
{
    const int32_t id = palette();
    put_stance(id, 0, 16000);
    const int32_t dance = posed_dance();
    // No palette window: even a valid selection is none.
    info(id)->selected_stance = 0;
    EXPECT_EQ(sn_stance_selected_body_id_get_f(id), -1);
    EXPECT_FALSE(add(dance, id, true));
    EXPECT_NEAR(first_w(id, 0), 16000, 2);

    palette_window(id);
    info(id)->selected_stance = -1;
    EXPECT_FALSE(add(dance, id, true));
    EXPECT_EQ(sn_stance_count_get_f(palette_of(id)), 1);
    EXPECT_NEAR(first_w(id, 0), 16000, 2);

    info(id)->selected_stance = 0;
    EXPECT_EQ(sn_stance_selected_body_id_get_f(id), 0);
    EXPECT_FALSE(add(dance, id, true)) << error_text();
    EXPECT_EQ(sn_stance_count_get_f(palette_of(id)), 1);
    EXPECT_NEAR(first_w(id, 0), 11585, 2);
}

// A palette window in front whose document has no data (or no figure) does not hide the
// matching palette behind it.
TEST_F(StancePalette, PaletteOfASkeletonIsFoundBehindAWindowWithoutData)
{
    const int32_t matching = palette(3);
    palette_window(matching);
    const int32_t empty = dc_document_allocate_f(DC_DOCUMENT_KIND_STANCE_PALETTE);
    ASSERT_GE(empty, 0);
    palette_window(empty);
    const int32_t unbound = dc_document_allocate_f(DC_DOCUMENT_KIND_STANCE_PALETTE);
    sn_stance_palette_document_create(unbound);
    palette_window(unbound);
    const int32_t other = palette(5);
    palette_window(other);

    const int32_t dance = posed_dance();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(dance, 0));
    EXPECT_EQ(sn_stance_skeleton_document_find_f(skeleton), matching);
    DT_DATA_DIRECTORY_TYPE_STRUCT** unrelated = dn_test::chain_skeleton(4);
    EXPECT_EQ(sn_stance_skeleton_document_find_f(unrelated), -1);
    dt_data_dispose(unrelated);
}

// Palette files this program did not write, damaged in the ways a hostile file could be,
// are refused with an error and leave no document behind.
TEST_F(StancePalette, DamagedFilesAreRefused)
{
    const int32_t id = palette(3);
    put_stance(id, 0);
    name(id, 0, "first");
    FM_FILE_IDENTIFIER_TYPE file = file_at("good.ovp");
    ASSERT_FALSE(dc_document_save_as_file_e(id, &file)) << error_text();
    dc_document_dispose(id);
    const std::vector<uint8_t> good = file_bytes("good.ovp");
    const std::vector<stored_record> records = stored_records(good);
    auto record_of = [&](int32_t kind) {
        for (const stored_record& r : records)
            if (r.kind == kind) return r.at;
        ADD_FAILURE() << "no record of kind " << kind;
        return size_t(0);
    };
    const struct {
        const char* what;
        size_t at;
        int32_t value;
    } cases[] = {
        {"a root of another kind", record_of(DT_DATA_KIND_STANCE_PALETTE) + 12, DT_DATA_KIND_DANCE},
        {"an info of another kind", record_of(DT_DATA_KIND_STANCE_PALETTE_INFO) + 12, 23},
        {"a stance record of another kind", record_of(DT_DATA_KIND_STANCE_KEY_FRAMES) + 12, DT_DATA_KIND_DANCER},
        {"names of a wrong element size", record_of(DT_DATA_KIND_STANCE_NAME_ARRAY) + 24, 40},
        {"a count in the billions", record_of(DT_DATA_KIND_KEY_BODY_ANGLES) + 28, 0x40000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        for (int b = 0; b < 4; ++b) bytes[c.at + size_t(b)] = uint8_t(uint32_t(c.value) >> (24 - 8 * b));
        write_bytes("bad.ovp", bytes);
        FM_FILE_IDENTIFIER_TYPE bad = file_at("bad.ovp");
        em_error_reset();
        EXPECT_EQ(dc_document_open_without_windows_f(&bad, DC_OPEN_READ_ONLY), DC_DOCUMENT_NONE);
        EXPECT_TRUE(em_error_occurred_f());
        for (int32_t d = 0; d < DC_DOCUMENT_COUNT; ++d) EXPECT_EQ(dc_document_hndl_get_f(d), nullptr) << d;
    }
}

TEST_F(StancePalette, FuzzCorpusReplays)
{
    const std::filesystem::path corpus = std::filesystem::path(TV_TEST_PALETTE_FUZZ_CORPUS);
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(entry.path().filename().string());
        fuzz_stance_palette_one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
    // A palette this program wrote, whole and cut at every 61st byte. With
    // TV_FUZZ_SEEDS_WRITE set, its body becomes the corpus's seed of a real palette.
    const int32_t id = palette(3);
    put_stance(id, 0);
    put_stance(id, 2, 12000);
    name(id, 2, "Attitude");
    FM_FILE_IDENTIFIER_TYPE file = file_at("seed.ovp");
    ASSERT_FALSE(dc_document_save_as_file_e(id, &file)) << error_text();
    dc_document_dispose(id);
    const std::vector<uint8_t> seed = file_bytes("seed.ovp");
    ASSERT_GT(seed.size(), size_t(DC_FILE_HEADER_SIZE));
    if (getenv("TV_FUZZ_SEEDS_WRITE"))
        std::ofstream(corpus / "named_palette.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()) + DC_FILE_HEADER_SIZE,
                   std::streamsize(seed.size() - DC_FILE_HEADER_SIZE));
    for (size_t size = seed.size(); size > DC_FILE_HEADER_SIZE; size = size > 61 ? size - 61 : 0)
        fuzz_stance_palette_one(seed.data() + DC_FILE_HEADER_SIZE, size - DC_FILE_HEADER_SIZE);
}
