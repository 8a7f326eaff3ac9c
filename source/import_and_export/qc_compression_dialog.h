// The compression dialog of movie export: the program's own dialog over the encoders
// this FFmpeg has that a QuickTime movie can hold. The user picks the compressor, its
// quality, the depth where the compressor offers one, the frame rate and how often a
// key frame comes; the preview shows the front window's picture as that choice encodes
// it. OK keeps the choice; Cancel changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dic_dialog.h"
#include "pl_media.h"
#include "qm_quicktime_movie.h"

class cmb_combo_box_class;
class qc_preview_view;

constexpr int16_t QC_DIALOG_TEMPLATE = 2710;
// The items of the dialog's template.
enum : int16_t {
    QC_ITEM_PREVIEW = 3,
    QC_ITEM_COMPRESSOR = 5,
    QC_ITEM_QUALITY = 7,
    QC_ITEM_DEPTH = 9,
    QC_ITEM_FRAME_RATE = 11,
    QC_ITEM_KEY_FRAMES = 13,
};
// The title, the names of the quality levels (least to lossless) and of the two depths.
constexpr int32_t QC_TEXT_TITLE = 15550, QC_TEXT_QUALITY_FIRST = 15551, QC_TEXT_DEPTH_FIRST = 15557;
constexpr int32_t QC_QUALITY_LEVELS = 6, QC_DEPTHS = 2;

class qc_compression_dialog_class : public dft_dialog_from_template_class {
public:
    ~qc_compression_dialog_class() override;

    // Opens the dialog on a copy of `params` with the test picture (null: none); the
    // window index, -1 on failure.
    int32_t compression_dialog_init_e(const qm_SCParams& params, const pl::still_image* test_picture);

    uint8_t item_create_f(int16_t item) override;
    void item_values_set_e() override;
    bool item_values_validate_f() override;
    bool item_values_store_f() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;

    // The choice as the items now show it.
    const qm_SCParams& params_get_f() const { return params_; }
    // The test picture as the shown choice encodes it; empty without a test picture or
    // when it could not be encoded.
    const pl::still_image& preview_picture_get_f() const;
    cmb_combo_box_class* compressor_combo_get_f() const { return compressor_; }
    cmb_combo_box_class* quality_combo_get_f() const { return quality_; }
    cmb_combo_box_class* depth_combo_get_f() const { return depth_; }

private:
    // Reads the combos into the choice (the typed numbers only when valid).
    void combos_store();
    // Depth is offered only by compressors that have a choice of it.
    void depth_enable();
    void preview_refresh();
    const pl::movie_encoder_choice* encoder_shown_get_f() const;

    qm_SCParams params_{};
    pl::still_image test_picture_;
    bool has_test_picture_ = false;
    std::vector<pl::movie_encoder_choice> encoders_;
    cmb_combo_box_class* compressor_ = nullptr;
    cmb_combo_box_class* quality_ = nullptr;
    cmb_combo_box_class* depth_ = nullptr;
    qc_preview_view* preview_ = nullptr;
    pl::still_image preview_shown_;
};

// Runs the dialog on `parameters`: OK copies the choice into them, Cancel leaves them as
// they were; both answer true. False (a beep) when the dialog could not be shown.
bool qc_qt_compression_dialog_do_f(qm_SCParams* parameters, const pl::still_image* test_picture);
// Runs the dialog on the directory's 'QMCp' record (made when it has none; a record
// made for a cancelled dialog goes again). A frame rate the user changed remembers the
// computed rate it was typed at. False when there is no record or no dialog.
bool qm_compression_dialog_do_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, const pl::still_image* test_picture);
// The picture of the front document window's main item, as its window shows it; false
// without such a window.
bool qm_compression_test_picture_get_f(pl::still_image& picture);
// The picture as a one-frame movie of that choice shows it, at the same size; false with
// the reason when it cannot be encoded.
bool qc_encoded_picture_get_f(const pl::still_image& picture, const qm_SCParams& params, pl::still_image& out,
                              std::string* reason);
