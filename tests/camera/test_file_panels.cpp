// The file preview over temporary files: which panel takes each kind of file (the
// order of trial), the error text when every panel refuses or a palette cannot be read,
// a waiting event that skips the preview, the text panel's exact bytes, the palette
// preview's own documents, and the joint map preview's rows.
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "app_animation_preview_panel.h"
#include "dc_documents.h"
#include "dnd_dance_document.h"
#include "dc_resume.h"
#include "en_environment.h"
#include "qtu_quicktime_utilities.h"
#include "pl_media.h"
#include "qmv_quicktime_movie_view.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "flv_file_list_view.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "fpp_file_preview_panel.h"
#include "jlv_joint_map_list_view.h"
#include "jmp_joint_map_preview_panel.h"
#include "jtm_joint_maps.h"
#include "job_jobs.h"
#include "jpp_job_preview_panel.h"
#include "alert_click.h"
#include "di_dialogs.h"
#include "ctl_control_class.h"
#include "ev_event.h"
#include "pmd_palette_menu_dialog.h"
#include "atd_animation_tab_dialog.h"
#include "pl_window_cycle.h"
#include "swh_switcher_hooks.h"
#include "jts_joint_selection.h"
#include "pmc_popup_menu.h"
#include "rb_rotate_bar.h"
#include "rst_render_settings.h"
#include "rvw_view_hooks.h"
#include "sdc_skeleton_document.h"
#include "sjm_skeleton_joint_maps.h"
#include "ski_skeleton_info.h"
#include "dn_dance.h"
#include "dn_test_dance.h"
#include "sn_stance_grid.h"
#include "sn_stance_palette_document.h"
#include "solid_figure.h"
#include "stage_fixture.h"
#include "tv_test_support.h"
#include "txv_text_view.h"

using solid_figure::tall_figure;

namespace {

// The item id that preview() gives its panel inside the host window.
constexpr int16_t kPreviewId = 40;

// A plain document window that holds the panel under test. Whatever its children report is stored
// as a message and argument pair and answered with 0, so no test depends on a parent acting on a
// message.
class PanelHost : public vwc_view_window_class {
public:
    std::vector<std::pair<int32_t, int32_t>> messages;
    int32_t childs_message_f(ve_view_class*, int32_t message, int32_t argument) override
    {
        messages.emplace_back(message, argument);
        return 0;
    }
};

// The fixture gives each test an empty folder, dir_, and builds real files and documents in it.
// The helpers that make a file close the documents they saved it from, so a preview has to read
// the file again from disk.
class FilePanels : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // set-up would go on over a stage that was never built.
        if (HasFatalFailure()) return;
        // The filter registry is made again over this test's records.
        flt_test_reset();
        rst_render_settings_types_register();
        jts_joint_selection_types_register();
        rnv_view_hooks_install();
        rb_zb_item_tables_install();
        amv_animation_view_class::pick_ids_reset();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        dnd_dance_document_kind_install();
        sdc_skeleton_document_kind_install();
        ski_skeleton_info_format_register();
        sn_stance_palette_types_register();
        sn_stance_palette_document_reading_install();
        dir_ = tv_test_temp_dir() + "/file_panels";
        // Files left by a run that stopped before its TearDown would otherwise mix with this
        // test's. Removing a folder that does not exist is not an error here.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        // Goes through every window slot, so tests need not close the windows they open. It comes
        // before the view hooks are cleared and before the base class takes its own fixture down.
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        // A test may switch the media layer on by setting this version; back at 0, the next test
        // starts without it.
        en_quick_time_version = 0;
        rvw_view_hooks = {};
        flt_test_reset();
        ssb_stage_floor_hooks = {};
        std::filesystem::remove_all(dir_);
        StageTest::TearDown();
    }
    // Opens the window, then selects and shows it. The caller gets a plain pointer and must not
    // delete it: the window is disposed through its slot in TearDown.
    PanelHost* host()
    {
        auto* window = new PanelHost;
        gm_2d_rect_type r = {60, 60, 400, 480};
        const int32_t index = window->init_view_window(2, -1, &r, 0, "Files", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT);
        EXPECT_NE(index, -1);
        vw_view_window_select(index);
        vw_view_window_show(index);
        return window;
    }
    // The expectation here does not stop the test, so the result can still be null and callers
    // assert it again before use.
    fpp_file_preview_panel_class* preview(PanelHost* window)
    {
        auto* p = fpp_file_preview_panel_class::file_preview_panel_create_f(window, kPreviewId, 0, 0, 0, 0, 0);
        EXPECT_NE(p, nullptr);
        return p;
    }
    FM_FILE_IDENTIFIER_TYPE file_with(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary, so the file is written out and closed by the end of this
        // statement, before the identifier is made. Binary mode and the string's own length keep
        // zero bytes and line ends as given.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
        return identifier(name);
    }
    FM_FILE_IDENTIFIER_TYPE identifier(const std::string& name)
    {
        FM_FILE_IDENTIFIER_TYPE file;
        fmi_file_identifier_null_set(&file);
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (dir_ + "/" + name).c_str()));
        return file;
    }
    // A skeleton-info file: a dance whose figure holds one joint map onto a copy of
    // itself.
    FM_FILE_IDENTIFIER_TYPE joint_map_file(const std::string& name)
    {
        DT_DATA_DIRECTORY_TYPE_STRUCT** source = tall_figure();
        DT_DATA_DIRECTORY_TYPE_STRUCT** destination = tall_figure();
        auto** map = jtm_joints_maps_create_f();
        EXPECT_NE(map, nullptr);
        jtm_joints_maps_initialize_f(map, source, destination);
        // Functions ending in _e return an error, so EXPECT_FALSE means that the call succeeded;
        // those ending in _f return their result.
        EXPECT_FALSE(jtm_joint_map_skeleton_set_e(map, source, int32_t(fourcc("SRC "))));
        EXPECT_FALSE(jtm_joint_map_skeleton_set_e(map, destination, int32_t(fourcc("DEST"))));
        // The map is stored between the two skeletons before the source joins the document, so
        // that saving the document writes the map along with the figure.
        EXPECT_FALSE(sjm_skeletons_joint_map_store_e(source, destination, map));
        int32_t doc = -1;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &doc));
        EXPECT_NE(dn_dancer_add_f(doc, source), nullptr);
        FM_FILE_IDENTIFIER_TYPE file;
        fmi_file_identifier_null_set(&file);
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (dir_ + "/" + name).c_str()));
        EXPECT_FALSE(dc_document_save_as_file_e(doc, &file));
        EXPECT_FALSE(em_error_occurred_f());
        // The source figure was given to the document by dn_dancer_add_f and is not disposed by
        // hand. The map and the destination never joined it, so they are disposed separately
        // below.
        dc_document_dispose(doc);
        dt_data_dispose(map);
        dt_data_dispose(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(destination));
        return file;
    }
    // A resume file remembering palettes saved under the given names.
    FM_FILE_IDENTIFIER_TYPE resume_file(const std::string& name, const std::vector<std::string>& kept)
    {
        int32_t resume = -1;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_RESUME, &resume));
        std::vector<int32_t> documents;
        for (const std::string& k : kept) {
            const int32_t doc = palette_document();
            FM_FILE_IDENTIFIER_TYPE file = identifier_new_file(k);
            // The palette is saved before it is added, so that it already has a real file for the
            // resume to remember. The palettes are added in the order of the given names, which is
            // the order in which the list panel is later expected to show them.
            EXPECT_FALSE(dc_document_save_as_file_e(doc, &file));
            EXPECT_EQ(rf_resume_file_document_add_f(resume, doc), 0);
            documents.push_back(doc);
        }
        FM_FILE_IDENTIFIER_TYPE file = identifier_new_file(name);
        rf_resume_file_save(resume, &file);
        EXPECT_FALSE(em_error_occurred_f());
        // The palettes stay open until the resume file is written, because the resume was given
        // their document ids.
        for (int32_t doc : documents) dc_document_dispose(doc);
        dc_document_dispose(resume);
        return identifier(name);
    }
    // A 40 by 30 PNG picture.
    FM_FILE_IDENTIFIER_TYPE picture_file(const std::string& name)
    {
        pl::still_image image;
        image.width = 40;
        image.height = 30;
        image.row_bytes = 40 * 4;
        // 160 bytes a row times 30 rows makes 4800 bytes, all 0xff: a plain white picture.
        image.pixels.assign(size_t(image.row_bytes) * 30, 0xff);
        std::string error;
        EXPECT_TRUE(pl::still_image_write(dir_ + "/" + name, image, "png", error)) << error;
        return identifier(name);
    }
    FM_FILE_IDENTIFIER_TYPE identifier_new_file(const std::string& name)
    {
        FM_FILE_IDENTIFIER_TYPE file;
        fmi_file_identifier_null_set(&file);
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (dir_ + "/" + name).c_str()));
        return file;
    }
    // A palette of 3-joint chains holding stances 0, 1 and 2, without a file.
    static int32_t palette_document()
    {
        // The caller owns the document and must dispose it. The skeleton is set before the stances
        // are filled in, and each stance gets three equal entries, one for each joint of the
        // chain.
        int32_t doc = DC_DOCUMENT_NONE;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_STANCE_PALETTE, &doc));
        EXPECT_FALSE(sn_stance_skeleton_set_e(doc, dn_test::chain_skeleton(3)));
        for (int32_t stance = 0; stance < 3; ++stance)
            dn_test::put_angles(sn_stance_key_frames_get_f(sn_stance_palette_get_f(doc)), stance,
                                {{16384, {0, 0, 0}}, {16384, {0, 0, 0}}, {16384, {0, 0, 0}}});
        return doc;
    }
    // The same palette saved as a real file, the document closed again.
    FM_FILE_IDENTIFIER_TYPE palette_file(const std::string& name)
    {
        const int32_t doc = palette_document();
        const FM_FILE_IDENTIFIER_TYPE file = identifier(name);
        // Saving takes a pointer it may write through, so it gets a copy and the returned
        // identifier stays as it was built from the path.
        FM_FILE_IDENTIFIER_TYPE target = file;
        EXPECT_FALSE(dc_document_save_as_file_e(doc, &target));
        EXPECT_FALSE(em_error_occurred_f());
        dc_document_dispose(doc);
        return file;
    }
    // Counts the stances in the panel's own document, not the rows of a view, so the panel must be
    // holding a palette document when this is called.
    static int32_t stances_shown(fpn_file_panel_class* panel)
    {
        return sn_stance_count_get_f(sn_stance_palette_get_f(panel->document_id_get_f()));
    }
    static std::string text_of(fpp_file_preview_panel_class* p)
    {
        txv_text_view* view = p->text_panel_get_f() ? p->text_panel_get_f()->text_view_get_f() : nullptr;
        if (!view) return "<none>";
        char** text = view->text_hndl_get_f();
        return text && *text ? std::string(*text, size_t(view->text_length_get_f())) : std::string();
    }

    std::string dir_;
};

}  // namespace

// All the files are made first, then opened one after another in the same panel, so each step also
// checks that the panel of the file before gives way to the next.
TEST_F(FilePanels, EachKindOfFileGoesToItsPanelInTheOrderOfTrial)
{
    // With the media layer, so that the movie panel takes its place in the order.
    en_quick_time_version = pl::media_version();
    // Both this and the version above are set before preview() builds the panel whose order of
    // trial is tested.
    qtu_movie_formats_register();
    PanelHost* window = host();
    fpp_file_preview_panel_class* p = preview(window);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->current_panel_get_f(), nullptr);

    std::filesystem::create_directories(dir_ + "/Folder");
    std::ofstream(dir_ + "/Folder/inside.txt") << "x";
    // The length is passed because the fourth byte is zero: without it the string would end after
    // three bytes.
    const std::string binary("\x01\x02\x03\x00\xff\xfe\x10\x11\x12\x13", 10);
    struct Case {
        FM_FILE_IDENTIFIER_TYPE file;
        const char* panel;
        std::string text;   // what the text panel shows, when it is the one
    } cases[] = {
        {identifier("Folder"), "flp", ""},
        {file_with("page.html", "<html><body><p>Hello</p></body></html>"), "hpp", ""},
        {file_with("blob.bin", binary), "tpp", binary},
        {file_with("bold.txt", "<b>bold</b> & <i>more</i>"), "tpp", "<b>bold</b> & <i>more</i>"},
        {palette_file("poses.ovp"), "ppp", ""},
        {resume_file("Resume", {"kept.ovp", "also kept.ovp"}), "flp", ""},
        {picture_file("picture.png"), "qtp", ""},
        {joint_map_file("maps.ovi"), "jmp", ""},
    };
    // The name decides as well as the content: page.html goes to the HTML panel, while bold.txt,
    // which also holds tags, must show them as plain characters. The joint map file has to stay
    // last, because the checks after the loop use the panel it leaves open.
    for (const Case& c : cases) {
        ASSERT_TRUE(p->preview_open_f(&c.file)) << c.file.file_name;
        fpn_file_panel_class* shown = p->current_panel_get_f();
        ASSERT_NE(shown, nullptr) << c.file.file_name;
        // The casts are tried from top to bottom and the first match gives the name, so a class
        // derived from another one in this list would have to stand before it.
        const std::string kind = dynamic_cast<flp_file_list_preview_panel_class*>(shown)    ? "flp"
                                 : dynamic_cast<hpp_html_preview_panel_class*>(shown)       ? "hpp"
                                 : dynamic_cast<tpp_text_preview_panel_class*>(shown)       ? "tpp"
                                 : dynamic_cast<jmp_joint_map_preview_panel_class*>(shown)  ? "jmp"
                                 : dynamic_cast<ppp_palette_preview_panel_class*>(shown)    ? "ppp"
                                 : dynamic_cast<app_animation_preview_panel_class*>(shown) ? "app"
                                 : dynamic_cast<qtp_quicktime_preview_panel_class*>(shown) ? "qtp"
                                                                                            : "other";
        EXPECT_EQ(kind, c.panel) << c.file.file_name;
        EXPECT_TRUE(shown->visable_get_f()) << c.file.file_name;
        if (kind == "tpp") {
            EXPECT_EQ(text_of(p), c.text) << c.file.file_name;
        }
        // Both the folder and the resume file use the list panel, so the file name picks out the
        // case whose rows are known.
        if (kind == "flp" && std::string(c.file.file_name) == "Resume") {
            // The resume document's remembered files, in its order.
            flv_file_list_view_class* list = static_cast<flp_file_list_preview_panel_class*>(shown)->list_get_f();
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->row_count_get_f(), 2);
            FM_FILE_IDENTIFIER_TYPE row;
            ASSERT_TRUE(list->file_get_f(&row, 0));
            EXPECT_STREQ(row.file_name, "kept.ovp");
            ASSERT_TRUE(list->file_get_f(&row, 1));
            EXPECT_STREQ(row.file_name, "also kept.ovp");
        }
        if (kind == "qtp") {
            // The picture is open in the movie view, shown at its own size.
            qmv_quicktime_movie_view_class* movie = static_cast<qtp_quicktime_preview_panel_class*>(shown)->movie_view_get_f();
            ASSERT_NE(movie, nullptr);
            EXPECT_NE(movie->movie_get_f(), nullptr);
            EXPECT_TRUE(movie->visable_get_f());
        }
        if (kind == "ppp") {
            // The palette's stances are in the stance view, from a document the panel owns.
            auto* ppp = static_cast<ppp_palette_preview_panel_class*>(shown);
            ASSERT_NE(ppp->main_view_get_f(), nullptr);
            EXPECT_TRUE(ppp->main_view_get_f()->visable_get_f());
            // The view must show the panel's own document; a stance count alone could also match
            // another palette.
            EXPECT_EQ(ppp->main_view_get_f()->document_id_get_f(), ppp->document_id_get_f());
            EXPECT_EQ(stances_shown(ppp), 3);
            EXPECT_TRUE(ppp->owns_document_get_f());
        }
        // Counts the visible panels over the whole set, which catches an earlier panel that was
        // left showing beneath the new one.
        int visible = 0;
        for (int32_t i = 0; i < p->panel_count_get_f(); ++i) visible += p->panel_get_f(i)->visable_get_f() ? 1 : 0;
        EXPECT_EQ(visible, 1) << "only the panel that took " << c.file.file_name << " shows";
    }

    // The joint map document's maps are listed "source > destination".
    auto* jmp = dynamic_cast<jmp_joint_map_preview_panel_class*>(p->current_panel_get_f());
    ASSERT_NE(jmp, nullptr);
    ASSERT_NE(jmp->combo_box_get_f(), nullptr);
    ASSERT_GE(jmp->combo_box_get_f()->row_count_get_f(), 1);
    char row[300] = {};
    ASSERT_TRUE(jmp->combo_box_get_f()->row_string_get(0, row, sizeof row));
    // Both names are the same because source and destination were each made by tall_figure().
    EXPECT_STREQ(row, "Orvanta Human Skeleton > Orvanta Human Skeleton");
    ASSERT_NE(jmp->list_get_f(), nullptr);
    // The expected count is read from the map on show, so the test holds however many joints
    // tall_figure() has.
    EXPECT_EQ(jmp->list_get_f()->row_count_get_f(),
              jtm_joint_map_entry_count_get_f(jmp->list_get_f()->joints_maps_get_f()));
    EXPECT_GE(jmp->document_id_get_f(), 0);
    // The id is kept before closing, since the panel forgets it and reports -1 afterwards, and the
    // test still has to ask whether that document is gone.
    const int32_t doc = jmp->document_id_get_f();
    p->preview_close();
    EXPECT_EQ(jmp->document_id_get_f(), -1);
    EXPECT_EQ(dc_document_hndl_get_f(doc), nullptr) << "the preview's document is let go";
}

TEST_F(FilePanels, WhenEveryPanelRefusesTheErrorIsShownAsText)
{
    PanelHost* window = host();
    fpp_file_preview_panel_class* p = preview(window);
    ASSERT_NE(p, nullptr);
    // A palette menu file that is not one: the list panel fails to open it, and the
    // text panel never shows palette menus.
    const FM_FILE_IDENTIFIER_TYPE broken = file_with("broken.ovm", "this is no palette menu");
    // Opening reports success although no panel could read the file, because showing the error's
    // message counts as a preview.
    ASSERT_TRUE(p->preview_open_f(&broken));
    EXPECT_EQ(p->current_panel_get_f(), p->text_panel_get_f());
    EXPECT_FALSE(text_of(p).empty()) << "the error's message";
    EXPECT_NE(text_of(p), "this is no palette menu");
    EXPECT_FALSE(em_error_occurred_f());
}

// A palette file cut short, or no more than a stub, is not shown as its bytes: the
// palette panel's error is shown as text, and the error stack is left clean.
TEST_F(FilePanels, APaletteThatCannotBeReadShowsItsError)
{
    PanelHost* window = host();
    fpp_file_preview_panel_class* p = preview(window);
    ASSERT_NE(p, nullptr);
    // Called for the file it leaves behind; the returned identifier is not needed. The block below
    // reads the bytes back, and the empty braces there stand for the end-of-stream iterator.
    palette_file("whole.ovp");
    std::string whole;
    {
        std::ifstream in(dir_ + "/whole.ovp", std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Makes sure that half the file is at least 50 bytes, so that the cut file is a different case
    // from the 6-byte stub.
    ASSERT_GT(whole.size(), 100u);
    // Three ways of being incomplete: half the file, a 6-byte stub, and all but the last byte, the
    // last under the other palette extension. A 200-byte palette would give 100, 6 and 199 bytes.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut.ovp", whole.substr(0, whole.size() / 2)},
        {"stub.ovp", whole.substr(0, 6)},
        {"old.qxp", whole.substr(0, whole.size() - 1)},
    };
    for (const auto& c : cases) {
        const FM_FILE_IDENTIFIER_TYPE file = file_with(c.name, c.bytes);
        ASSERT_TRUE(p->preview_open_f(&file)) << c.name;
        EXPECT_EQ(p->current_panel_get_f(), p->text_panel_get_f()) << c.name;
        EXPECT_FALSE(text_of(p).empty()) << c.name << ": the error's message";
        // Compares the message with as many of the file's first bytes as it has characters, so raw
        // bytes are caught even if the panel cut them short. For the stub, substr stops at its 6
        // bytes.
        EXPECT_NE(text_of(p), c.bytes.substr(0, text_of(p).size())) << c.name;
        EXPECT_FALSE(em_error_occurred_f()) << c.name;
        // The text panel is the current one, so the palette panel has to be looked for among all
        // panels. It must be hidden and hold no document: a failed read may not leave a
        // half-loaded palette behind.
        for (int32_t i = 0; i < p->panel_count_get_f(); ++i) {
            auto* ppp = dynamic_cast<ppp_palette_preview_panel_class*>(p->panel_get_f(i));
            if (!ppp) continue;
            EXPECT_FALSE(ppp->visable_get_f()) << c.name;
            EXPECT_EQ(ppp->document_id_get_f(), DC_DOCUMENT_NONE) << c.name;
        }
    }
}

// A palette open without a file is previewed from a copy: closing the preview lets the
// copy go and leaves the user's palette as it was.
TEST_F(FilePanels, APaletteWithoutFileIsShownFromACopy)
{
    PanelHost* window = host();
    fpp_file_preview_panel_class* p = preview(window);
    ASSERT_NE(p, nullptr);
    const int32_t doc = palette_document();
    FM_FILE_IDENTIFIER_TYPE file;
    fmi_file_identifier_null_set(&file);
    // The identifier comes from the open document, not from a path. It names no real file, so the
    // preview has to find the palette among the open documents.
    dc_document_file_identifier_get_f(doc, &file);
    ASSERT_TRUE(fmi_file_identifier_not_real_file_f(&file));
    ASSERT_TRUE(p->preview_open_f(&file));
    auto* ppp = dynamic_cast<ppp_palette_preview_panel_class*>(p->current_panel_get_f());
    ASSERT_NE(ppp, nullptr);
    // Kept before closing, so that the copy can still be looked up after the panel has dropped it.
    const int32_t copy = ppp->document_id_get_f();
    EXPECT_NE(copy, DC_DOCUMENT_NONE);
    EXPECT_NE(copy, doc);
    EXPECT_EQ(stances_shown(ppp), 3);
    p->preview_close();
    EXPECT_EQ(ppp->document_id_get_f(), DC_DOCUMENT_NONE);
    EXPECT_EQ(dc_document_hndl_get_f(copy), nullptr) << "the copy is let go";
    // Closing may dispose the copy only: the user's document must still exist, with its three
    // stances, and is then disposed by the test that made it.
    ASSERT_NE(dc_document_hndl_get_f(doc), nullptr);
    EXPECT_EQ(sn_stance_count_get_f(sn_stance_palette_get_f(doc)), 3);
    dc_document_dispose(doc);
}

TEST_F(FilePanels, AWaitingEventSkipsThePreview)
{
    PanelHost* window = host();
    fpp_file_preview_panel_class* p = preview(window);
    ASSERT_NE(p, nullptr);
    const FM_FILE_IDENTIFIER_TYPE text = file_with("a.txt", "hello");
    // A key press is left waiting in the queue. The preview must see it and give up before it
    // picks a panel, which is why the current panel is still null below.
    pl::Event e;
    e.what = pl::event_key_down;
    e.message = 'x';
    pl::post_event(e);
    EXPECT_FALSE(p->preview_open_f(&text));
    EXPECT_EQ(p->current_panel_get_f(), nullptr);
    pl::Event drained;
    // Empties the queue until nothing is left. The same file then opens, which shows that the
    // waiting event was the cause of the refusal and not the file.
    while (pl::event_get(0xFFFF, &drained)) {}
    EXPECT_TRUE(p->preview_open_f(&text));
    EXPECT_EQ(text_of(p), "hello");
}

TEST_F(FilePanels, TheTextPanelReadsAtMostItsLimitAndRefusesLinks)
{
    PanelHost* window = host();
    fpp_file_preview_panel_class* p = preview(window);
    ASSERT_NE(p, nullptr);
    // The test means something only while the limit is below these 5000 bytes; with a larger limit
    // the whole file would be shown and the size check would fail.
    const FM_FILE_IDENTIFIER_TYPE big = file_with("big.txt", std::string(5000, 'a'));
    ASSERT_TRUE(p->preview_open_f(&big));
    EXPECT_EQ(text_of(p).size(), size_t(TPP_TEXT_PREVIEW_BYTES));

    std::filesystem::create_symlink(dir_ + "/big.txt", dir_ + "/link.txt");
    const FM_FILE_IDENTIFIER_TYPE link = identifier("link.txt");
    // The text panel is asked directly, so the 0 is its own refusal and not that of another panel
    // tried before it.
    EXPECT_EQ(p->text_panel_get_f()->open_f(&link), 0);
}

TEST_F(FilePanels, AJointMapRowNamesItsRangesOrTheirJointNumbers)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = tall_figure();
    struct Case {
        JTR_JOINT_RANGE_TYPE range;
        const char* text;
    } cases[] = {
        {{-1, -1}, "<None>"},
        {{1, 1}, "Joint 1"},   // the test figure's joints have no names
        {{0, 2}, "Joint 0"},
    };
    // A range is named by its first joint: 0..2 gives "Joint 0", the same form as the single joint
    // 1..1. A start and end of -1 mean that there is no range.
    for (const Case& c : cases) {
        char text[64] = {};
        jlv_range_text_get(figure, c.range, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.range.start_joint << ".." << c.range.end_joint;
    }
    // Four bytes hold three characters and the terminator, so "<None>" becomes "<No".
    char cut[4] = {};
    jlv_range_text_get(figure, {-1, -1}, cut, sizeof cut);
    EXPECT_STREQ(cut, "<No") << "cut to the buffer";
    // This figure was never added to a document, so the test disposes it itself.
    dt_data_dispose(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(figure));
}

// ---------------------------------------------------------------------------------
// Jobs

class JobWindows : public FilePanels {
protected:
    void SetUp() override
    {
        FilePanels::SetUp();
        if (HasFatalFailure()) return;
        jbw_job_window_install();
    }
    void TearDown() override
    {
        job_test_reset();
        FilePanels::TearDown();
    }
    // A job of this run converting source.bvh into out.mov, saved as its own file.
    int32_t job(int32_t status)
    {
        // source.bvh is really written, while out.mov is only named and never made. The job is
        // asked to delete its source when it is complete, so the tests that close its window
        // differ in the status alone.
        const int32_t j = job_job_create_f();
        EXPECT_GE(j, 0);
        FM_FILE_IDENTIFIER_TYPE source = file_with("source.bvh", "HIERARCHY"), destination = identifier_new("out.mov");
        EXPECT_TRUE(job_job_source_file_add_f(j, &source, 0));
        EXPECT_TRUE(job_job_destination_file_add_f(j, &destination, 0));
        EXPECT_TRUE(job_job_property_long_set_f(j, JOB_PROPERTY_DELETE_SOURCE, 0, 1));
        EXPECT_TRUE(job_job_property_long_set_f(j, JOB_PROPERTY_STATUS, 0, status));
        FM_FILE_IDENTIFIER_TYPE own = identifier_new("convert.ovjob");
        EXPECT_TRUE(job_job_save_as_f(j, &own));
        return j;
    }
    FM_FILE_IDENTIFIER_TYPE identifier_new(const std::string& name)
    {
        FM_FILE_IDENTIFIER_TYPE file;
        fmi_file_identifier_null_set(&file);
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (dir_ + "/" + name).c_str()));
        return file;
    }
    // A job is a document, and its id is passed as the window's document. The cast gives null if
    // some other kind of window was made, so callers assert the result.
    jbw_job_window_class* window_of(int32_t j)
    {
        gm_2d_rect_type r = {60, 60, 200, 400};
        const int32_t w = vw_view_window_create_f(JBW_WINDOW_KIND, j, &r, 0, "");
        EXPECT_NE(w, -1);
        return dynamic_cast<jbw_job_window_class*>(vw_view_window_obj_get_f(w));
    }
    static std::string title(jbw_job_window_class* w)
    {
        // Gives the window an idle pass first, so that it can take in properties changed since the
        // last one before the title is read.
        w->idle();
        char t[300] = {};
        w->title_get(t);
        return t;
    }
};

TEST_F(JobWindows, TheTitleFollowsTheProgressOfARunningJob)
{
    const int32_t j = job(JOB_STATUS_STARTED);
    // The progress is measured within its range, not from zero: (30 - 20) / (70 - 20) is 20%.
    job_job_property_long_set_f(j, JOB_PROPERTY_PROGRESS_START, 0, 20);
    job_job_property_long_set_f(j, JOB_PROPERTY_PROGRESS_END, 0, 70);
    job_job_property_long_set_f(j, JOB_PROPERTY_PROGRESS_VALUE, 0, 30);
    jbw_job_window_class* w = window_of(j);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->panel_get_f(), nullptr);
    gm_2d_rect_type b{};
    w->screen_rect_get(&b);
    EXPECT_EQ(b.right - b.left, JBW_WINDOW_WIDTH) << "whatever the panel's width";
    EXPECT_EQ(title(w), " out.mov -  20%");

    // No range to measure against: the status text alone.
    job_job_property_long_set_f(j, JOB_PROPERTY_PROGRESS_END, 0, 20);
    EXPECT_EQ(title(w), "Exporting");
}

TEST_F(JobWindows, AHostileJobFileLeavesAnEmptyPanel)
{
    PanelHost* window = host();
    auto* panel = jpp_job_preview_panel_class::job_preview_panel_create_f(window, 30, JPP_PANEL_KIND, 0, 0, 0, 0);
    ASSERT_NE(panel, nullptr);
    // A job file's name, with sizes and counts that cannot hold.
    std::string hostile(200, '\xff');
    // Replaces ten bytes by ten, so the length stays 200 and the rest stays 0xff. The length 10 is
    // passed because the last two bytes are zeros.
    hostile.replace(0, 10, std::string("JOB \x7f\xff\xff\xff\x00\x00", 10));
    const FM_FILE_IDENTIFIER_TYPE bad = file_with("hostile.ovjob", hostile);
    // The panel takes the file, hence the 1, but no job comes out of it: the job id stays -1.
    EXPECT_EQ(panel->open_f(&bad), 1);
    EXPECT_EQ(panel->job_get_f(), -1);
    // Starts as "x" so that an empty result proves that title_get wrote to the buffer.
    char t[300] = "x";
    panel->title_get(t);
    EXPECT_STREQ(t, "");
    em_error_reset();
}

TEST_F(JobWindows, ContinueKeepsTheWindowAndANeverRunJobKeepsItsSource)
{
    const int32_t j = job(JOB_STATUS_PENDING);
    jbw_job_window_class* w = window_of(j);
    ASSERT_NE(w, nullptr);
    // Kept so that the slot can be looked up after the close, without relying on the window still
    // being there.
    const int32_t index = w->id_get_f();
    // The click is queued before the close, because close_f(1) asks the user and does not return
    // until the question is answered. Continue makes it return 0, meaning that the window was not
    // closed.
    alert_button_click_post(DI_ALERT_CONTINUE, 78, 295);
    EXPECT_EQ(w->close_f(1), 0);
    EXPECT_EQ(vw_view_window_obj_get_f(index), w) << "Continue: the window stays";
    EXPECT_EQ(dc_document_kind_get_f(j), DC_DOCUMENT_KIND_JOB);

    // The program closing it asks nothing; the job never ran, so nothing is deleted.
    EXPECT_NE(w->close_f(0), 0);
    // The job was set to delete its source, but that applies to completed jobs; this one was still
    // pending, so both files stay.
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/source.bvh"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/convert.ovjob"));
}

TEST_F(JobWindows, AFinishedJobThatIsDeletedWhenCompleteGoesWithItsSource)
{
    const int32_t j = job(JOB_STATUS_COMPLETED);
    jbw_job_window_class* w = window_of(j);
    ASSERT_NE(w, nullptr);
    // No click is queued here, so the close has to succeed without a question. The source goes
    // because of the job's delete setting, and the job's own file goes with it.
    EXPECT_NE(w->close_f(1), 0) << "a finished job asks nothing";
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/source.bvh"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/convert.ovjob"));
}

// ---------------------------------------------------------------------------------
// The palette menu dialog

namespace {

// What the scripted user saw after pressing Remove in the running dialog.
struct PaletteMenuScript {
    int presses = 0;
    // The starting values are the opposite of what the test expects, so a script that never ran
    // fails the checks instead of passing them.
    bool remove_enabled = true;
    bool remove_missing_enabled = true;
    int32_t rows_after = -1;
};

// An event filter that plays the user while do_f is running its own loop. It waits for a call at
// which the dialog exists, does its work once, and uses the count of presses to ignore later
// calls.
void palette_menu_script(pl::Event* event, void* data)
{
    auto* script = static_cast<PaletteMenuScript*>(data);
    const int32_t w = vw_view_window_find_f(-1, PMD_WINDOW_KIND, -2, 1);
    auto* dialog = dynamic_cast<pmd_palette_menu_dialog_class*>(vw_view_window_obj_get_f(w));
    if (!dialog || script->presses > 0) return;
    ++script->presses;
    // The user selects the only palette and presses Remove.
    ASSERT_NE(dialog->list_get_f(), nullptr);
    dialog->list_get_f()->row_selected_set(0);
    // Sends the dialog the message its Remove item would send when pressed, so no mouse position
    // is needed.
    dialog->childs_message_f(dialog->child_find_f(PMD_ITEM_REMOVE), 0, 0);
    script->rows_after = dialog->list_get_f()->row_count_get_f();
    script->remove_enabled = dialog->child_find_f(PMD_ITEM_REMOVE)->enable_get_f() != 0;
    script->remove_missing_enabled = dialog->child_find_f(PMD_ITEM_REMOVE_MISSING)->enable_get_f() != 0;
    // Then Escape: Cancel.
    pl::Event key;
    key.what = pl::event_key_down;
    // The character, 27, goes in the lowest byte and the key code in the byte above it. The posted
    // key is read by the dialog's loop after this filter returns, and the event that led here is
    // blanked below so that it has no effect of its own.
    key.message = uint32_t(27) | (uint32_t(pl::key_escape) << 8);
    pl::post_event(key);
    *event = pl::Event{};
}

}  // namespace

TEST_F(FilePanels, RemovingTheLastPaletteDisablesBothRemoveItemsAndCancelUndoesIt)
{
    ctl_template_hooks_install();
    int32_t menu = -1;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_PALETTE_MENU, &menu));
    auto** list = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(dt_data_directory_create_f(int32_t(fourcc("STMN"))));
    ASSERT_NE(list, nullptr);
    // The content is no real palette; what this test needs is that the file exists, and later that
    // it does not.
    const FM_FILE_IDENTIFIER_TYPE palette = file_with("poses.ovp", "palette");
    fp_file_path_hndl path = fp_file_path_create_f();
    ASSERT_FALSE(fp_file_path_set_e(path, &palette));
    ASSERT_FALSE(dt_data_element_hndl_insert_e(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(list),
                                               reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path), 0));
    // The list now belongs to the menu document, and the test disposes just the document at the
    // end.
    dc_document_data_hndl_set(menu, dt_data_mm_hndl(list));

    PaletteMenuScript script;
    ev_event_filter.filter = palette_menu_script;
    ev_event_filter.data = &script;
    pl::Event nudge;
    // do_f does not return until the dialog ends, and the script acts only when an event passes
    // through the filter. This harmless key release makes sure that there is one.
    nudge.what = pl::event_key_up;
    pl::post_event(nudge);
    const bool ok = pmd_palette_menu_dialog_class::do_f(menu);
    // The filter is cleared at once because it points to the local script, which must not be
    // reached by events handled after this test.
    ev_event_filter = ev_event_filter_type{};

    EXPECT_EQ(script.presses, 1);
    EXPECT_EQ(script.rows_after, 0);
    EXPECT_FALSE(script.remove_enabled);
    EXPECT_FALSE(script.remove_missing_enabled);
    EXPECT_FALSE(ok) << "Cancel ended it";
    // Fetched again from the document, not taken from the earlier handle, because cancelling may
    // have put other data in its place.
    auto** after = dt_data_hndl(dc_document_data_hndl_get_f(menu));
    EXPECT_EQ(dt_data_element_count_get_f(after), 1) << "the palette is back";
    EXPECT_FALSE(pm_palette_menu_pallette_remove_missing_hndl_f(after)) << "its file exists";
    std::filesystem::remove(dir_ + "/poses.ovp");
    // The call returns whether it removed anything: false above while the file existed, true now
    // that it is gone.
    EXPECT_TRUE(pm_palette_menu_pallette_remove_missing_hndl_f(after));
    EXPECT_EQ(dt_data_element_count_get_f(after), 0);
    dc_document_dispose(menu);
}

// ---------------------------------------------------------------------------------
// The window switcher's keys

// Qt's key numbers of the keys pressed here (kQtKeyTab, Key_Backtab, Key_Control).
constexpr int kQtKeyTab = 0x01000001, kQtKeyBacktab = 0x01000002;

// The tilde stands for the key left of 1, because on a US keyboard that key gives "~" while Shift
// is held.
constexpr int kQtKeyEscape = 0x01000000, kQtKeyAsciiTilde = 0x7e;

// What the scripted user saw of the running switcher, and the keys they press in turn
// while Shift is held: each key, and the row it should lead to (-1: the run ends).
struct SwitcherScript {
    struct Step {
        int qt_key;
        const char* text;
        int32_t row;
    };
    std::vector<Step> steps;
    size_t next = 0;
    int32_t waiting_for = 1;  // the opening Tab moves on from the front row
    bool dialog_seen = false;
    // Set once the last key has been played; the script then ignores all further events.
    bool released = false;
    char title[256] = {};
    int32_t rows = -1;
    int32_t list_height = 0;
    // This list and the two below grow together, one entry for each awaited row reached, so the
    // same index describes the same moment in all three.
    std::vector<int32_t> rows_seen;
    std::vector<int32_t> dancers_previewed;
    std::vector<bool> playing;
    bool preview_is_a_user_document = false;
};

// Finding the window is not enough: a dialog that exists but is still hidden counts as not
// showing.
atd_animation_tab_dialog_class* switcher_showing()
{
    const int32_t w = vw_view_window_find_f(-1, VW_KIND_WINDOW_SWITCHER, -2, 1);
    auto* dialog = dynamic_cast<atd_animation_tab_dialog_class*>(vw_view_window_obj_get_f(w));
    return dialog && dialog->visable_get_f() ? dialog : nullptr;
}

void switcher_watch(pl::Event*, void* data)
{
    if (switcher_showing()) static_cast<SwitcherScript*>(data)->dialog_seen = true;
}

// Records the list and the preview each time the selection reaches the awaited row,
// then presses the next key, Shift still held; after the last, Shift comes up.
void switcher_script(pl::Event*, void* data)
{
    auto* script = static_cast<SwitcherScript*>(data);
    atd_animation_tab_dialog_class* dialog = switcher_showing();
    if (!dialog || script->released) return;
    flv_file_list_view_class* list = dialog->list_get_f();
    if (!list) return;
    // The title, row count and list height are taken once, at the first event for which the dialog
    // is visible.
    if (!script->dialog_seen) {
        script->dialog_seen = true;
        dialog->title_get(script->title);
        script->rows = list->row_count_get_f();
        gm_2d_rect_type b{};
        list->bounds_get(&b);
        script->list_height = b.bottom - b.top;
    }

    // Many events pass before a key has taken effect. Waiting for the expected row keeps the
    // script in step with the dialog, and since the awaited row changes afterwards, each stop is
    // recorded once.
    if (list->row_selected_get_f() != script->waiting_for) return;
    script->rows_seen.push_back(script->waiting_for);
    fpp_file_preview_panel_class* preview = dialog->preview_panel_get_f();
    auto* app = preview ? dynamic_cast<app_animation_preview_panel_class*>(preview->current_panel_get_f()) : nullptr;
    // -1 stands for no animation panel on show. The dancer count is then recorded as -1 too, which
    // matches none of the expected values.
    const int32_t shown = app ? app->document_id_get_f() : -1;
    script->dancers_previewed.push_back(shown >= 0 ? dn_dancer_count_get_f(shown) : -1);
    script->playing.push_back(app && app->visable_get_f() && app->animation_view_get_f() &&
                              app->animation_view_get_f()->animating_f());
    // Walks the document windows from the front, each search starting from the last window found.
    // If one of them shows the previewed document, the preview is using the user's own dance and
    // not a copy.
    for (int32_t w = vw_view_window_find_layer_f(-1, -1, -2, 1, VW_WINDOW_LAYER_DOCUMENT); w != -1;
         w = vw_view_window_find_layer_f(-1, -1, w, 1, VW_WINDOW_LAYER_DOCUMENT))
        if (shown >= 0 && vw_view_window_document_id_get_f(w) == shown) script->preview_is_a_user_document = true;
    if (script->next < script->steps.size()) {
        const SwitcherScript::Step& step = script->steps[script->next++];
        pl::test_key(step.qt_key, pl::test_mod_shift, step.text);
        script->waiting_for = step.row;
        // A row of -1 means that this key ends the dialog. There is no further row to wait for,
        // and Shift is left held for the test itself to release.
        if (step.row == -1) script->released = true;
        return;
    }
    script->released = true;
    // Shift comes up (the next pointer event reports no key held).
    pl::test_move({20, 20}, 0, false);
}

class WindowSwitcher : public FilePanels {
protected:
    void SetUp() override
    {
        FilePanels::SetUp();
        if (HasFatalFailure()) return;
        atd_animation_tab_dialog_install();
        // The cycle's position is a global that outlives a test; -1 means that no cycle is under
        // way.
        next_to_front = -1;
    }
    void TearDown() override
    {
        swh_hooks = swh_switcher_hooks_type{};
        next_to_front = -1;
        FilePanels::TearDown();
    }
    // Document windows W1..W4, W1 in front.
    std::vector<int32_t> windows(int n)
    {
        std::vector<int32_t> out;
        // Made from the last to the first, each one selected as it opens, so W1 ends up in front.
        // Inserting at the beginning puts W1 at index 0 of the result.
        for (int i = n; i >= 1; --i) {
            auto* w = new PanelHost;
            gm_2d_rect_type r = {int16_t(60 + 10 * i), 60, int16_t(300 + 10 * i), 400};
            const std::string name = "W" + std::to_string(i);
            const int32_t index = w->init_view_window(2, -1, &r, 0, name.c_str(), 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT);
            EXPECT_NE(index, -1);
            vw_view_window_select(index);
            out.insert(out.begin(), index);
        }
        pump();
        return out;
    }
    static void pump(int passes = 6)
    {
        // One handled event can lead to others, so several passes are made.
        for (int i = 0; i < passes; ++i) ev_event_handle_e(0);
    }
    // The document windows front to back, as names W1..W4 given their indexes.
    static std::string order(const std::vector<int32_t>& w)
    {
        // Names the windows by their place in the given list and skips those not in it. With the
        // list {5, 3} and window 3 in front of window 5, the result is "W2 W1".
        std::string out;
        for (int32_t i = vw_view_window_find_layer_f(-1, -1, -2, 1, VW_WINDOW_LAYER_DOCUMENT); i != -1;
             i = vw_view_window_find_layer_f(-1, -1, i, 1, VW_WINDOW_LAYER_DOCUMENT))
            for (size_t k = 0; k < w.size(); ++k)
                if (w[k] == i) out += (out.empty() ? "W" : " W") + std::to_string(k + 1);
        return out;
    }
    static void control_tab()
    {
        // Presses Tab but sends no release of Control, so repeated calls count as one cycle until
        // a pointer event reports that no key is held.
        pl::test_key(kQtKeyTab, pl::test_mod_ctrl, "\t");
        pump();
    }
    // A playable dance of `dancers` whole figures turning over 60 frames.
    static int32_t figure_dance(int32_t dancers)
    {
        int32_t doc = -1;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &doc));
        for (int32_t d = 0; d < dancers; ++d) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, tall_figure());
            EXPECT_NE(dancer, nullptr);
            dr_dancer_pin_to_floor_set(dancer, false);
            // Each figure stands one unit further along than the last, so they do not share a
            // place.
            drf_dancer_frame_location_set(dancer, 0, float(d), 0.0f, 1);
            drf_dancer_frame_altitude_set(dancer, 0, 0.5f, 1);
            dn_test::put_turn(dancer, 0, 0);
            dn_test::put_turn(dancer, 60, 0x2000);
        }
        // Called after the turns are in place, so that the length of the dance takes in the key at
        // frame 60.
        dn_dance_number_of_frames_update_f(doc);
        return doc;
    }
    // Shift comes up (the next pointer event reports no key held).
    static void shift_up() { pl::test_move({20, 20}, 0, false); }
    static int32_t front() { return vw_view_window_find_layer_f(-1, -1, -2, 1, VW_WINDOW_LAYER_DOCUMENT); }
};

TEST_F(WindowSwitcher, ControlTabCyclesTheWindowsWhileControlIsHeld)
{
    const std::vector<int32_t> w = windows(4);
    ASSERT_EQ(order(w), "W1 W2 W3 W4");
    // Each press brings up the next window of the order that stood when the cycle began, and the
    // one brought up before goes back to its place: W2 returns behind W1 when W3 comes forward.
    const char* expected[] = {"W2 W1 W3 W4", "W3 W1 W2 W4", "W4 W1 W2 W3"};
    for (const char* step : expected) {
        control_tab();
        EXPECT_EQ(order(w), step);
    }
    EXPECT_EQ(next_to_front, -1) << "after the last window the cycle starts again";

    // Releasing Control restarts the cycle from the window behind the front one.
    control_tab();
    EXPECT_EQ(order(w), "W1 W4 W2 W3");
    // Control comes up (the next pointer event reports no key held).
    pl::test_move({20, 20}, 0, false);
    pump();
    EXPECT_EQ(next_to_front, -1);
    EXPECT_FALSE(pl::window_cycle_get());
    control_tab();
    // W4 was second, so a new cycle brings it up. Had the old one gone on, W2 would have been
    // next.
    EXPECT_EQ(order(w), "W4 W1 W2 W3");
}

// A quick Shift+Tab, Shift released before the key is handled, brings the next document
// forward without the switcher ever showing.
TEST_F(WindowSwitcher, AQuickShiftTabSwitchesWithoutTheDialog)
{
    const int32_t ib = stage_window(dance(1));
    const int32_t ia = stage_window(dance(1));
    ASSERT_NE(ia, -1);
    ASSERT_NE(ib, -1);
    vw_view_window_select(ia);
    pump();
    ASSERT_EQ(front(), ia);
    SwitcherScript script;
    ev_event_filter.filter = switcher_watch;
    ev_event_filter.data = &script;
    pl::test_key(kQtKeyBacktab, pl::test_mod_shift, "\t");
    // Both events are queued before either is handled, so Shift is already up when the Tab is
    // dealt with.
    shift_up();
    pump();
    ev_event_filter = ev_event_filter_type{};
    EXPECT_EQ(front(), ib);
    EXPECT_FALSE(script.dialog_seen) << "the switcher never showed";
    EXPECT_EQ(vw_view_window_find_f(-1, VW_KIND_WINDOW_SWITCHER, -2, 1), -1);

    // A single document window: Control+Tab does nothing.
    vw_view_window_dispose(ia);
    pump();
    control_tab();
    EXPECT_EQ(front(), ib);
    EXPECT_EQ(next_to_front, -1);
}

// Shift held: the switcher lists the three dances, front first, with the selected one
// playing in its preview; Tab walks down and wraps, the key left of 1 walks back and
// wraps, and releasing Shift brings the selected dance's window forward.
TEST_F(WindowSwitcher, HoldingShiftWalksTheListWithTheSelectedDancePlaying)
{
    // Dances of 1, 2 and 3 dancers tell the previews apart; the first is in front.
    std::vector<int32_t> docs, wins;
    // Made from three dancers down to one and inserted at the front, so index i of both lists,
    // like row i of the switcher, has i + 1 dancers: row 2 is the dance of three.
    for (int32_t dancers = 3; dancers >= 1; --dancers) {
        docs.insert(docs.begin(), figure_dance(dancers));
        wins.insert(wins.begin(), stage_window(docs.front()));
        ASSERT_NE(wins.front(), -1);
    }
    vw_view_window_select(wins[0]);
    pump();
    ASSERT_EQ(front(), wins[0]);

    SwitcherScript script;
    // Each key and the row it leads to: Tab from the second row, wrapping to the first;
    // the key left of 1 wrapping back to the last, then up once more.
    script.steps = {{kQtKeyBacktab, "\t", 2}, {kQtKeyBacktab, "\t", 0}, {kQtKeyAsciiTilde, "~", 2},
                    {kQtKeyAsciiTilde, "~", 1}};
    ev_event_filter.filter = switcher_script;
    ev_event_filter.data = &script;
    // Only the opening key is sent from here. It leads to row 1, where the script takes over and
    // sends the rest while the dialog runs inside pump().
    pl::test_key(kQtKeyBacktab, pl::test_mod_shift, "\t");
    pump();
    ev_event_filter = ev_event_filter_type{};

    ASSERT_TRUE(script.dialog_seen);
    EXPECT_STREQ(script.title, "Switch Windows");
    EXPECT_EQ(script.rows, 3);
    EXPECT_GE(script.list_height, 18 * 10) << "room for ten rows at least";
    // The row reached after the opening key, then after each scripted key.
    const std::vector<int32_t> rows = {1, 2, 0, 2, 1};
    EXPECT_EQ(script.rows_seen, rows);
    ASSERT_EQ(script.dancers_previewed.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(script.dancers_previewed[i], rows[i] + 1) << "step " << i << ": the selected dance is previewed";
        EXPECT_TRUE(script.playing[i]) << "step " << i;
    }
    EXPECT_FALSE(script.preview_is_a_user_document) << "the preview plays a copy";
    EXPECT_EQ(vw_view_window_find_f(-1, VW_KIND_WINDOW_SWITCHER, -2, 1), -1) << "disposed";
    EXPECT_EQ(front(), wins[1]) << "the second dance, selected when Shift came up, is in front";
    // The user's dances must come through unchanged, with 1, 2 and 3 dancers.
    for (int32_t doc : docs) EXPECT_EQ(dn_dancer_count_get_f(doc), doc == docs[0] ? 1 : doc == docs[1] ? 2 : 3);
}

// Escape with Shift held ends the switcher without choosing: the front window stays.
TEST_F(WindowSwitcher, EscapeChoosesNothing)
{
    std::vector<int32_t> wins;
    for (int i = 0; i < 3; ++i) {
        wins.push_back(stage_window(dance(1)));
        ASSERT_NE(wins.back(), -1);
    }
    vw_view_window_select(wins[0]);
    pump();
    const int32_t was_front = front();
    SwitcherScript script;
    // Escape leads to no row, so the script stops after sending it and does not release Shift.
    script.steps = {{kQtKeyEscape, "\x1b", -1}};
    ev_event_filter.filter = switcher_script;
    ev_event_filter.data = &script;
    pl::test_key(kQtKeyBacktab, pl::test_mod_shift, "\t");
    pump();
    ev_event_filter = ev_event_filter_type{};
    // Shift comes up after the dialog has ended. This is the event that would otherwise choose the
    // selected row, so the front window is checked after it.
    shift_up();
    pump();
    ASSERT_TRUE(script.dialog_seen);
    EXPECT_EQ(script.rows_seen, std::vector<int32_t>{1}) << "the row had moved on before Escape";
    EXPECT_EQ(front(), was_front);
    EXPECT_EQ(vw_view_window_find_f(-1, VW_KIND_WINDOW_SWITCHER, -2, 1), -1);
}
