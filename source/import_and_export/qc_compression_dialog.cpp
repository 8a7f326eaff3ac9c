// The compression dialog of movie export.
#include "qc_compression_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <unistd.h>

#include "em_error_mgr.h"
#include "fte_number_fields.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "pl_files.h"
#include "pl_graphics.h"
#include "pl_window.h"
#include "pmc_popup_menu.h"
#include "sr_scrap.h"
#include "st_strings.h"
#include "vi_view_item.h"
#include "vic_view_item_class.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "wm_window_mgr.h"

namespace {

// The window kind of the dialog.
constexpr int16_t kCompressionDialogWindowKind = 39;
// The quality of each level of the quality menu, least first.
constexpr int32_t kQualityLevels[QC_QUALITY_LEVELS] = {0, 256, 512, 768, 1023, 1024};
// Indexed by the row of the depth menu. item_values_set_e selects row 1 for a depth of 32 without
// looking here, so the order must stay.
constexpr int16_t kDepths[QC_DEPTHS] = {24, 32};
// The rates a movie may be recorded at (frames a second), and the longest run between
// key frames (0: the encoder chooses).
constexpr float kLeastRate = 0.01f, kMostRate = 1000.0f;
// In a 16.16 fixed-point number, as params_ keeps the rate, the highest rate is 1000 * 65536 =
// 65536000, which fits in 32 bits.
constexpr int32_t kMostKeyFrameInterval = 100000;

// The level shown for a quality: the highest one it reaches.
int16_t quality_row_of(int32_t quality)
{
    // A quality of 600 passes 0, 256 and 512 but not 768, so it gives row 2. This relies on the
    // levels being in ascending order; a quality below 0 stays at row 0.
    int16_t row = 0;
    for (int16_t i = 0; i < QC_QUALITY_LEVELS; ++i)
        if (quality >= kQualityLevels[i]) row = i;
    return row;
}

} // namespace

// The preview: the encoded picture kept in proportion in the middle of the item, on
// black; a grey field without one.
class qc_preview_view : public vic_view_item_class {
public:
    // Returns null when the view could not be set up or an error is pending; the half-made view is
    // disposed of here, so the caller has nothing to clean up.
    static qc_preview_view* preview_view_create_f(ve_view_class* parent, int16_t id, const gm_2d_rect_type& r)
    {
        auto* view = new qc_preview_view();
        if (view->init_view_item_e(parent, id, 0, r.top, r.left, r.bottom, r.right, 0, "") || em_error_occurred_f()) {
            view->dispose();
            return nullptr;
        }
        return view;
    }

    void picture_set(const pl::still_image& picture)
    {
        // The view keeps its own copy and reorders the bytes in that one, so the caller's picture
        // stays in A, R, G, B order. Swapping the outer and the inner pair reverses the four bytes
        // of each pixel.
        picture_ = picture;
        // The window's pixels are B, G, R, A bytes; the picture's A, R, G, B.
        for (size_t i = 0; i + 3 < picture_.pixels.size(); i += 4) {
            std::swap(picture_.pixels[i], picture_.pixels[i + 3]);
            std::swap(picture_.pixels[i + 1], picture_.pixels[i + 2]);
        }
        touch(nullptr);
    }

    void draw() override
    {
        // Paired with current_view_pop at the end; a return added in between would leave this view
        // on the stack.
        current_view_push_set();
        gm_2d_rect_type area = bounds_;
        const uint16_t level = picture_.pixels.empty() ? 0xC000 : 0;
        gm_color_type field{level, level, level, 0};
        gm_color_rgb_foreground_set(&field);
        gm_2d_rect_fill(&area);
        if (!picture_.pixels.empty() && picture_.width > 0 && picture_.height > 0) {
            const int32_t aw = area.right - area.left, ah = area.bottom - area.top;
            // The smaller ratio makes both sides fit. A 400 by 100 picture in a 200 by 200 area
            // gives min(0.5, 2) = 0.5, so it is drawn 200 by 50 with 75 rows of black above and
            // below. The sides are kept at 1 or more, as a very long, thin picture could otherwise
            // round down to nothing.
            const double s = std::min(double(aw) / picture_.width, double(ah) / picture_.height);
            const int32_t w = std::max(1, int32_t(picture_.width * s)), h = std::max(1, int32_t(picture_.height * s));
            const int16_t top = int16_t(area.top + (ah - h) / 2), left = int16_t(area.left + (aw - w) / 2);
            pl::PixMap source;
            source.base_address = picture_.pixels.data();
            source.row_bytes = int16_t((picture_.width * 4) | pl::row_bytes_flag);
            source.bounds = pl::Rect{0, 0, int16_t(picture_.height), int16_t(picture_.width)};
            source.pixel_format = pl::pixel_format_bgra;
            // Black and white are set before the copy because the foreground still holds the field
            // colour, and in QuickDraw-style copying these two colours can tint the result.
            gm_color_type black{0, 0, 0, 0}, white{65535, 65535, 65535, 0};
            gm_color_rgb_foreground_set(&black);
            gm_color_rgb_background_set(&white);
            pl::copy_bits(source, source.bounds, pl::Rect{top, left, int16_t(top + h), int16_t(left + w)},
                          pl::mode_src_copy, nullptr);
        }
        current_view_pop();
    }

private:
    pl::still_image picture_;
};

qc_compression_dialog_class::~qc_compression_dialog_class() = default;

int32_t qc_compression_dialog_class::compression_dialog_init_e(const qm_SCParams& params,
                                                               const pl::still_image* test_picture)
{
    // The settings, the test picture and the encoder list are filled in before the dialog is
    // built, because item_create_f makes the compressor rows from encoders_ and item_values_set_e
    // reads params_. All three are copies, so the caller's settings do not change while the dialog
    // is open.
    params_ = params;
    has_test_picture_ = test_picture && test_picture->width > 0 && test_picture->height > 0;
    if (has_test_picture_) test_picture_ = *test_picture;
    encoders_ = pl::movie_encoders();
    char title[ST_STRING_SIZE] = "";
    st_string_get_f(title, QC_TEXT_TITLE);
    return dialog_dialog_from_template_init_e(kCompressionDialogWindowKind, DIC_MOVABLE_MODAL_DEFINITION, title,
                                              QC_DIALOG_TEMPLATE);
}

// Makes the items that need more than the template gives and leaves the rest to the base class.
// Returns 0 when an item could not be made. The menus and the preview are kept in members; the two
// number fields are reached later by their item numbers.
uint8_t qc_compression_dialog_class::item_create_f(int16_t item)
{
    switch (item) {
    case QC_ITEM_PREVIEW: {
        gm_2d_rect_type r;
        if (!template_item_bounds_get_f(item, &r)) return 0;
        preview_ = qc_preview_view::preview_view_create_f(this, item, r);
        return preview_ ? 1 : 0;
    }
    case QC_ITEM_COMPRESSOR:
        compressor_ = cmb_combo_box_class::combo_box_create_from_template_f(this, item, 0, 0, 0);
        if (!compressor_) return 0;
        // One row for each encoder, in the order of encoders_, because encoder_shown_get_f uses
        // the row as an index into that vector.
        for (const pl::movie_encoder_choice& encoder : encoders_) compressor_->row_append_string_f(encoder.description.c_str());
        return 1;
    case QC_ITEM_QUALITY:
    case QC_ITEM_DEPTH: {
        cmb_combo_box_class* combo = cmb_combo_box_class::combo_box_create_from_template_f(this, item, 0, 0, 0);
        if (!combo) return 0;
        const bool quality = item == QC_ITEM_QUALITY;
        for (int32_t i = 0; i < (quality ? QC_QUALITY_LEVELS : QC_DEPTHS); ++i) {
            char text[ST_STRING_SIZE] = "";
            // The texts of a menu are consecutive strings and must follow the order of
            // kQualityLevels or kDepths, since combos_store looks the chosen row up in those
            // tables.
            st_string_get_f(text, (quality ? QC_TEXT_QUALITY_FIRST : QC_TEXT_DEPTH_FIRST) + i);
            combo->row_append_string_f(text);
        }
        (quality ? quality_ : depth_) = combo;
        return 1;
    }
    case QC_ITEM_FRAME_RATE: {
        fte_float_edit_view_class* field = fte_float_edit_view_class::float_edit_view_create_from_template_f(this, item);
        if (!field) return 0;
        field->range_set(kLeastRate, kMostRate);
        return 1;
    }
    case QC_ITEM_KEY_FRAMES: {
        lge_long_edit_view_class* field = lge_long_edit_view_class::long_edit_view_create_from_template_f(this, item);
        if (!field) return 0;
        field->range_set(0, kMostKeyFrameInterval);
        return 1;
    }
    default:
        return dft_dialog_from_template_class::item_create_f(item);
    }
}

// Null when there is no menu or its row lies outside the list. The pointer goes into encoders_ and
// holds only while that vector is unchanged.
const pl::movie_encoder_choice* qc_compression_dialog_class::encoder_shown_get_f() const
{
    const int32_t row = compressor_ ? compressor_->value_get_f() : -1;
    return row >= 0 && row < int32_t(encoders_.size()) ? &encoders_[size_t(row)] : nullptr;
}

void qc_compression_dialog_class::item_values_set_e()
{
    if (compressor_) {
        // A codec type that no encoder has leaves row 0 selected. If several encoders share the
        // type, the last of them is shown.
        int16_t row = 0;
        for (size_t i = 0; i < encoders_.size(); ++i)
            if (encoders_[i].codec_type == uint32_t(params_.theCodecType)) row = int16_t(i);
        compressor_->row_selected_set(row);
    }
    if (quality_) quality_->row_selected_set(quality_row_of(params_.spatialQuality));
    if (depth_) depth_->row_selected_set(params_.depth == 32 ? 1 : 0);
    // The rate is 16.16 fixed point: 1966080 / 65536 is shown as 30.00.
    item_float_set_e(QC_ITEM_FRAME_RATE, float(double(params_.frameRate) / 65536.0), 2);
    item_long_set_e(QC_ITEM_KEY_FRAMES, params_.keyFrameRate);
    depth_enable();
    // This first preview is encoded with params_ as they were given; the later ones follow a call
    // of combos_store.
    preview_refresh();
}

void qc_compression_dialog_class::depth_enable()
{
    const pl::movie_encoder_choice* encoder = encoder_shown_get_f();
    const bool choice = encoder && encoder->depth_choice;
    item_enable_change(QC_ITEM_DEPTH, choice ? 1 : 0);
    // An encoder without a choice of depth goes back to row 0, 24 bits, so that a 32 left from the
    // encoder before it is not stored.
    if (!choice && depth_) depth_->row_selected_set(0);
}

// Carries what the items show over into params_. It also runs on each menu change, when a number
// field may be half typed, so a field that cannot be read leaves its old value in place.
void qc_compression_dialog_class::combos_store()
{
    if (const pl::movie_encoder_choice* encoder = encoder_shown_get_f()) {
        // The particular codec was set along with the former type, so it is cleared when the type
        // changes and kept when the same type is shown.
        if (uint32_t(params_.theCodecType) != encoder->codec_type) params_.theCodec = 0;
        params_.theCodecType = int32_t(encoder->codec_type);
    }
    // A quality of 600 shows row 2. While row 2 is shown 600 is kept, and choosing row 3 stores
    // 768.
    const int32_t quality = quality_ ? quality_->value_get_f() : -1;
    // A quality between the levels stays as it was while its level is the one shown.
    if (quality >= 0 && quality < QC_QUALITY_LEVELS && quality != quality_row_of(params_.spatialQuality))
        params_.spatialQuality = kQualityLevels[quality];
    const int32_t depth = depth_ ? depth_->value_get_f() : -1;
    if (depth >= 0 && depth < QC_DEPTHS) params_.depth = kDepths[depth];
    float rate = 0;
    if (item_float_get_f(QC_ITEM_FRAME_RATE, &rate)) {
        // A rate of 30000/1001 is held as 1964116 and shown as 29.97. Both sides of the comparison
        // below round to 2997, so the held value stays; storing the field's own number would turn
        // it into 1964114.
        const int32_t fixed = int32_t(std::lround(double(rate) * 65536.0));
        // The field shows two decimals: an untouched rate keeps all of its own.
        if (std::lround(double(params_.frameRate) / 65536.0 * 100) != std::lround(double(rate) * 100))
            params_.frameRate = fixed;
    }
    int32_t key_frames = 0;
    if (item_long_get_f(QC_ITEM_KEY_FRAMES, &key_frames)) params_.keyFrameRate = key_frames;
}

// Both number fields have to be readable. combos_store would pass over an unreadable one in
// silence, so this is where the user hears of it.
bool qc_compression_dialog_class::item_values_validate_f()
{
    float rate = 0;
    int32_t key_frames = 0;
    if (!item_float_get_f(QC_ITEM_FRAME_RATE, &rate) || !item_long_get_f(QC_ITEM_KEY_FRAMES, &key_frames)) {
        pl::beep();
        return false;
    }
    return true;
}

bool qc_compression_dialog_class::item_values_store_f()
{
    combos_store();
    return true;
}

const pl::still_image& qc_compression_dialog_class::preview_picture_get_f() const
{
    // The result is a reference, so the empty picture has to outlive the call.
    static const pl::still_image none;
    return preview_ ? preview_shown_ : none;
}

void qc_compression_dialog_class::preview_refresh()
{
    if (!preview_) return;
    // Emptied first, so that without a test picture the view shows its grey field and not the
    // picture before.
    preview_shown_ = pl::still_image{};
    std::string reason;
    // The encoder function can fill its output and still fail, when the picture comes back too
    // small, so a failure empties the picture again. The reason is not shown.
    if (has_test_picture_ && !qc_encoded_picture_get_f(test_picture_, params_, preview_shown_, &reason))
        preview_shown_ = pl::still_image{};
    preview_->picture_set(preview_shown_);
}

int32_t qc_compression_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    // The base class has the first say; what it handles goes no further.
    if (dft_dialog_from_template_class::childs_message_f(child, message, argument)) return 1;
    const int16_t item = child ? child->id_get_f() : int16_t(-1);
    switch (item) {
    case QC_ITEM_COMPRESSOR:
        // Must come before combos_store, which reads the depth row that this may reset. Changes of
        // the two number fields are not handled here and are stored with the next menu change or
        // when the dialog stores its values.
        depth_enable();
        [[fallthrough]];
    case QC_ITEM_QUALITY:
    case QC_ITEM_DEPTH:
        combos_store();
        preview_refresh();
        return 1;
    default:
        return 0;
    }
}

// Shows what the settings do to a picture by a full round trip: it records a movie of one frame in
// a temporary file, opens that movie and reads the picture at time 0. On failure out may already
// have been overwritten. The reason may be null.
bool qc_encoded_picture_get_f(const pl::still_image& picture, const qm_SCParams& params, pl::still_image& out,
                              std::string* reason)
{
    const std::string folder = pl::private_temp_dir("tervaly");
    if (folder.empty()) {
        if (reason) *reason = "no temporary folder";
        return false;
    }
    std::string path = folder + "/compression-preview-XXXXXX";
    // mkstemp creates the file and replaces the Xs in path with its real name. Only the name is
    // needed, as the recorder opens the file by path, so the descriptor is closed at once.
    const int descriptor = mkstemp(path.data());
    if (descriptor < 0) {
        if (reason) *reason = "no temporary file";
        return false;
    }
    ::close(descriptor);
    pl::movie_recording_settings settings = qm_recording_settings_of_f(params);
    // Settings without a positive rate still get a preview, recorded at 30 frames a second.
    if (settings.rate.numerator <= 0) settings.rate = pl::movie_rate_exact(30);
    bool done = false;
    if (pl::MovieRecorder* recorder = pl::movie_recording_open(path, picture.width, picture.height, settings, reason)) {
        // Either closing or cancelling ends the recorder, so it is not left open when the frame
        // fails.
        if (pl::movie_recording_frame(recorder, picture, reason)) done = pl::movie_recording_close(recorder, reason);
        else pl::movie_recording_cancel(recorder);
    }
    if (done) {
        // From here on done means that the picture was read back, no longer that the movie was
        // written.
        done = false;
        if (pl::Movie* movie = pl::movie_open(path, reason)) {
            if (pl::movie_time_set(movie, 0, reason)) {
                out = pl::movie_picture(movie);
                // Pictures padded to an even size come back cut to the picture's own.
                done = out.width >= picture.width && out.height >= picture.height;
                // A picture of 101 by 75 may come back as 102 by 76. The first 75 rows are then
                // copied with 404 bytes each; row by row, because the rows of the source are
                // longer.
                if (done && (out.width != picture.width || out.height != picture.height)) {
                    pl::still_image cut;
                    cut.width = picture.width;
                    cut.height = picture.height;
                    cut.row_bytes = 4 * picture.width;
                    cut.pixels.resize(size_t(cut.row_bytes) * size_t(cut.height));
                    for (int32_t y = 0; y < cut.height; ++y)
                        std::memcpy(cut.pixels.data() + size_t(y) * size_t(cut.row_bytes),
                                    out.pixels.data() + size_t(y) * size_t(out.row_bytes), size_t(cut.row_bytes));
                    out = std::move(cut);
                }
            }
            pl::movie_close(movie);
        }
    }
    // Reached by success and failure alike once the file exists, so no preview file stays behind.
    std::remove(path.c_str());
    return done;
}

// The answer tells whether the dialog was shown, not whether it was confirmed. The parameters are
// written only on OK, so a caller has to compare them to learn of a change.
bool qc_qt_compression_dialog_do_f(qm_SCParams* parameters, const pl::still_image* test_picture)
{
    if (!parameters) return false;
    auto* dialog = new qc_compression_dialog_class;
    if (dialog->compression_dialog_init_e(*parameters, test_picture) == -1) {
        pl::beep();
        return false;
    }
    if (em_error_occurred_f()) {
        dialog->dispose();
        pl::beep();
        return false;
    }
    const int32_t result = dialog->modal_handle_f();
    // The settings are copied out before the dialog that holds them is disposed of.
    if (result == dialog->item_id_ok_get_f()) *parameters = dialog->params_get_f();
    dialog->dispose();
    vw_view_window_layer_maintain_do();
    return true;
}

// Edits the compression record of a directory, which is made for the purpose if there is none. The
// dialog works on a copy, and the record is reached through its handle again afterwards.
bool qm_compression_dialog_do_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, const pl::still_image* test_picture)
{
    bool made = false;
    QM_COMPRESSION_PARAMS** record = qm_compression_params_record_get_f(directory, &made);
    if (!record) return false;
    const int32_t rate_before = (*record)->params.frameRate;
    qm_SCParams parameters = (*record)->params;
    const bool shown = qc_qt_compression_dialog_do_f(&parameters, test_picture);
    const bool changed = std::memcmp(&parameters, &(*record)->params, sizeof parameters) != 0;
    // Confirming the dialog with the settings of a new record untouched counts as no change too,
    // just like cancelling.
    if (made && !changed) {
        // Nothing was chosen: the dance stays as it was, without a record of its own.
        dt_data_element_data_hndl_delete(directory, reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(record));
        return shown;
    }
    (*record)->params = parameters;
    // The calculated rate is renewed only when the user changed the rate, and after the new
    // settings are in the record, since the calculation starts from the directory.
    if (shown && parameters.frameRate != rate_before)
        (*record)->old_calculated_frame_rate = int32_t(std::lround(qm_computed_frame_rate_get_f(directory) * 65536.0));
    return shown;
}

// Copies the visible part of a document window's main item out of the window's pixels. Returns
// false, with picture untouched, when there is no such window or item or when nothing of it lies
// within the pixels.
bool qm_compression_test_picture_get_f(pl::still_image& picture)
{
    const int32_t index = vw_view_window_find_layer_f(-1, -1, -2, 1, VW_WINDOW_LAYER_DOCUMENT);
    vwc_view_window_class* window = index >= 0 ? vw_view_window_obj_get_f(index) : nullptr;
    ve_view_class* item = window ? window->main_child_get_f() : nullptr;
    if (!item) return false;
    gm_2d_rect_type r{};
    vi_view_item_bounds_get(item, &r);
    const pl::PixelBuffer backing = pl::window_backing(wm_window_ptr_get_f(window->wm_id_get_f()));
    // The item may reach beyond the window's pixels. With an item from top -10, left 20 to bottom
    // 500, right 900 and pixels of 800 by 480, the copy starts at row 0, column 20 and is 780 by
    // 480.
    const int32_t top = std::max<int32_t>(r.top, 0), left = std::max<int32_t>(r.left, 0);
    const int32_t bottom = std::min<int32_t>(r.bottom, backing.height), right = std::min<int32_t>(r.right, backing.width);
    if (!backing.pixels || bottom <= top || right <= left) return false;
    picture.width = right - left;
    picture.height = bottom - top;
    picture.row_bytes = 4 * picture.width;
    picture.pixels.resize(size_t(picture.row_bytes) * size_t(picture.height));
    for (int32_t y = 0; y < picture.height; ++y) {
        // The row is found in bytes, but left is added after the cast and so counts whole pixels.
        const auto* from = reinterpret_cast<const uint32_t*>(backing.pixels + size_t(top + y) * size_t(backing.row_bytes)) + left;
        uint8_t* to = picture.pixels.data() + size_t(y) * size_t(picture.row_bytes);
        for (int32_t x = 0; x < picture.width; ++x, to += 4) {
            const uint32_t word = from[x];
            // The top byte of the word is ignored and the picture made opaque: 0x00336699 becomes
            // the bytes FF, 33, 66, 99.
            to[0] = 0xFF;
            to[1] = uint8_t(word >> 16);
            to[2] = uint8_t(word >> 8);
            to[3] = uint8_t(word);
        }
    }
    return true;
}
