// The BVH export plug-in: writes the figures of a dance as BioVision hierarchy and motion
// text, one file per figure or all figures in one file, between the start and end frames
// of the export options. It has no filter classes: its own handler answers the option
// panel, the export and the registration, and hands the library selectors to the
// framework's default handler.
//
// Our frame to the file's: lengths are metres here and inches there unless the user keeps
// metres, Z is mirrored, so positions are multiplied by (+1, +1, -1) and rotation angles
// by (-1, -1, +1) (the import undoes both). Joint orientations become Euler angles in the
// channel order Z, X, Y through the shared converter.
//
// The text is written in the C locale whatever the user's locale (numbers never carry a
// comma), into a buffer handed to the host's file functions in large pieces. Each file is
// written to a new file beside it and renamed over it once complete, so that a failed or
// cancelled export never leaves half a file in place of an older one.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "lbf_library.h"
#include "qte_quat_to_euler.h"
#include "tvh_host_records.h"

const uint32_t ecb_binding_family = TVH_BIND_OTHER;

namespace {

// The host's file identifier and fixed-point point (tvh_host_records.h).
using file_identifier = tvh_file_identifier;
using un_coord3 = tvh_un_coord3;

constexpr int32_t kFormatBvh = lbf_fourcc("BVHF");
constexpr int32_t kKindExport = 1;
constexpr int16_t kIconAndPanel = 2703;
constexpr const char* kFormatName = "BioVision bvh";
constexpr int32_t kTypeText = lbf_fourcc("TEXT");
constexpr int32_t kCreatorText = lbf_fourcc("ttxt");
constexpr int32_t kCreatorMale = lbf_fourcc("MALE");

// Answers of the export message.
constexpr int32_t kExportDone = 0;
constexpr int32_t kExportFailed = 4;

// The options record: five flags at the start of a 68-byte data part.
constexpr int32_t kOptionsSize = 68;
constexpr int kFlagCount = 5;
enum flag_index { kDivideByScale = 0, kNoAxisSigns = 1, kKeepMetres = 2, kFilePerFigure = 3, kUnderscores = 4 };
constexpr uint8_t kFlagDefaults[kFlagCount] = {0, 0, 0, 1, 1};

// Texts of the plug-in's own resource file.
constexpr int32_t kStringNoFigures = 16600;
constexpr int32_t kStringBadRange = 16601;
constexpr int32_t kStringBadRate = 16602;
constexpr int32_t kStringNoSkeleton = 16603;
constexpr int32_t kStringBadSkeleton = 16604;
constexpr int32_t kStringReplaceFailed = 16605;
constexpr int32_t kStringNoOptions = 16606;
constexpr int32_t kStringNotWritten = 16607;

constexpr double kMetresToInches = 39.37008;
constexpr double kDegreesToRadians = 0.01745329252133956;
// Fixed-point part-object bounds carry 14 fraction bits.
constexpr double kUnitScale = 1.0 / 16384.0;
constexpr float kPosSigns[3] = {1.0f, 1.0f, -1.0f};
constexpr float kRotSigns[3] = {-1.0f, -1.0f, 1.0f};
// Names are at most this long where blanks are turned into underscores.
constexpr int kNameBlankSpan = 30;
constexpr int16_t kEulerOrderYXZ = 102;
// The value channels of the root's position.
constexpr int32_t kChannelFloorX = 1;
constexpr int32_t kChannelHeight = 2;
constexpr int32_t kChannelFloorZ = 3;
// The buffer goes to the file in pieces of about this size.
constexpr size_t kWriteChunk = 1 << 16;

bool error_pending()
{
    return em_error_occurred_f();
}

// Posts one of the plug-in's own texts, with the file's name for the texts that name one.
void report(int32_t id, const char* argument = nullptr)
{
    char text[256] = "";
    st_string_get_from_resource_module_f(ecb_word(text), id, lbc_resource_module_get_f(lbf_library_reference_ptr));
    // Without the resource file the reason still reaches the user, if plainer.
    if (!text[0]) std::snprintf(text, sizeof text, "The BVH export failed (reason %ld)%s", long(id), argument ? ": %s" : ".");
    if (argument)
        em_error_report_with_string(ecb_word(text), ecb_word(argument));
    else
        em_error_report_with_string(ecb_word(text));
}

// ---- options ----

// The options record of the directory: found (copied from the preferences when the
// directory has none), else added with the defaults; 0 when none can be had.
intptr_t bvo_output_options_get_f(intptr_t directory)
{
    if (!directory) return 0;
    intptr_t record = fdt_filter_data_get_f(directory, kFormatBvh, 0);
    if (record) return record;
    if (error_pending()) return 0;
    record = fdt_filter_data_add_f(directory, kFormatBvh, 0, kOptionsSize, 0);
    if (!record) return 0;
    uint8_t data[kOptionsSize] = {};
    std::memcpy(data, kFlagDefaults, kFlagCount);
    dt_data_fixed_size_data_set_f(record, ecb_word(data), kOptionsSize);
    return record;
}

// The five flags of a record; a record shorter than the flags reads the missing ones as 0.
void flags_read(intptr_t record, uint8_t flags[kFlagCount])
{
    uint8_t data[kOptionsSize] = {};
    dt_data_fixed_size_data_get_f(record, ecb_word(data), kOptionsSize);
    std::memcpy(flags, data, kFlagCount);
}

void flags_write(intptr_t record, const uint8_t flags[kFlagCount])
{
    uint8_t data[kOptionsSize] = {};
    dt_data_fixed_size_data_get_f(record, ecb_word(data), kOptionsSize);
    std::memcpy(data, flags, kFlagCount);
    dt_data_fixed_size_data_set_f(record, ecb_word(data), kOptionsSize);
}

int32_t bvo_dialog_initialize_f(intptr_t options, intptr_t dialog, int16_t first_item)
{
    intptr_t record = bvo_output_options_get_f(options);
    if (!record) return 1;
    uint8_t flags[kFlagCount];
    flags_read(record, flags);
    for (int i = 0; i < kFlagCount; ++i) pdm_item_value_set(dialog, int16_t(first_item + i), flags[i] ? 1 : 0);
    return 1;
}

int32_t bvo_dialog_item_hit_f(intptr_t options, intptr_t dialog, int16_t first_item, const int16_t* item)
{
    intptr_t record = bvo_output_options_get_f(options);
    if (!record || !item) return 0;
    const int i = *item - first_item;
    if (i < 0 || i >= kFlagCount) return 0;
    uint8_t flags[kFlagCount];
    flags_read(record, flags);
    flags[i] = flags[i] ? 0 : 1;
    flags_write(record, flags);
    pdm_item_value_set(dialog, *item, flags[i]);
    return 1;
}

void bvo_register_f(intptr_t plugin)
{
    flt_filter_format_register_external_e(kKindExport, kFormatBvh, ecb_word(kFormatName), plugin, kIconAndPanel,
                                          kIconAndPanel);
    ffr_file_format_add_f(kFormatBvh, ecb_word(kFormatName));
    ffr_file_format_extension_set_f(kFormatBvh, ecb_word("bvh"));
}

// ---- the text ----

// What the writer puts in a file; kept in memory and handed to the host in large pieces.
class bvo_text {
public:
    explicit bvo_text(int32_t reference) : reference_(reference) { text_.reserve(kWriteChunk + 4096); }

    void put(const char* s) { text_.append(s); }
    void put(const char* s, size_t n) { text_.append(s, n); }
    void tabs(int count) { text_.append(size_t(count > 0 ? count : 0), '\t'); }

    // "%12.6f" in the C locale.
    void number(double value)
    {
        char digits[400];
        std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
        const size_t n = size_t(r.ptr - digits);
        if (n < 12) text_.append(12 - n, ' ');
        text_.append(digits, n);
    }

    void triple(double a, double b, double c)
    {
        number(a);
        text_.push_back(' ');
        number(b);
        text_.push_back(' ');
        number(c);
    }

    void integer(long value)
    {
        char digits[24];
        std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
        text_.append(digits, size_t(r.ptr - digits));
    }

    // The frame time with enough digits that its rate comes back exactly.
    void seconds(double value)
    {
        char digits[64];
        std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 10);
        text_.append(digits, size_t(r.ptr - digits));
    }

    // Hands the text over once enough has gathered; false when the host reported an error.
    bool drain_if_full() { return text_.size() < kWriteChunk || drain(); }

    bool drain()
    {
        size_t done = 0;
        while (done < text_.size() && !error_pending()) {
            const int32_t piece = int32_t(std::min(text_.size() - done, size_t(1) << 30));
            const int32_t wrote = fm_file_write_f(reference_, ecb_word(text_.data() + done), piece);
            if (wrote <= 0) break;
            done += size_t(wrote);
        }
        const bool whole = done == text_.size() && !error_pending();
        text_.clear();
        return whole;
    }

private:
    int32_t reference_;
    std::string text_;
};

// ---- the writing state of one figure ----

enum step_kind : uint8_t { kOpen, kEndSite, kClose };

struct bvo_step {
    int16_t joint;
    int16_t depth;
    step_kind kind;
};

struct bvo_figure {
    intptr_t figure = 0;
    intptr_t skeleton = 0;
    int16_t root = -1;
    float factor = 1.0f;
    bool no_signs = false;
    bool underscores = true;
    float rotate_y = 0.0f;                 // the skeleton's stored Y rotation, radians
    std::vector<bvo_step> steps;           // the hierarchy in writing order
    std::vector<int16_t> motion_joints;    // the joints of the motion line, in order
    std::unique_ptr<QTE::QuatToEulerConverter> converter;
};

// The joints of the skeleton in the order they are written: each sibling chain last
// first, every joint followed by its subtree, leaves closed by an End Site. False, with
// the error posted, when the links leave the joint range or loop.
bool steps_build(bvo_figure& f, int16_t joint, int16_t depth, int32_t joint_limit, int32_t& visits)
{
    std::vector<int16_t> chain;
    for (int16_t j = joint; j >= 0; j = skj_next_sibling_get_f(f.skeleton, j)) {
        if (j >= joint_limit || ++visits > joint_limit || depth > joint_limit) {
            report(kStringBadSkeleton);
            return false;
        }
        chain.push_back(j);
        if (error_pending()) return false;
    }
    for (size_t i = chain.size(); i-- > 0;) {
        const int16_t j = chain[i];
        f.steps.push_back({j, depth, kOpen});
        f.motion_joints.push_back(j);
        const int16_t child = skj_first_child_get_f(f.skeleton, j);
        if (child >= 0) {
            if (!steps_build(f, child, int16_t(depth + 1), joint_limit, visits)) return false;
        } else {
            f.steps.push_back({j, depth, kEndSite});
        }
        f.steps.push_back({j, depth, kClose});
    }
    return !error_pending();
}

// Sets the figure's writing state from the flags and its scale, and plans its joints.
bool figure_prepare(bvo_figure& f, intptr_t figure, const uint8_t flags[kFlagCount])
{
    f.figure = figure;
    f.skeleton = figure ? fig_figure_get_skel(figure) : 0;
    if (!f.skeleton) {
        if (!error_pending()) report(kStringNoSkeleton);
        return false;
    }
    const float scale = fig_figure_scale_get_f(figure);
    double factor = flags[kDivideByScale] && scale != 0.0f ? 1.0 / double(scale) : 1.0;
    if (!flags[kKeepMetres]) factor *= kMetresToInches;
    f.factor = float(factor);
    f.no_signs = flags[kNoAxisSigns] != 0;
    f.underscores = flags[kUnderscores] != 0;
    f.rotate_y = float(double(sk_skeleton_rotate_y_get_f(f.skeleton)) * kDegreesToRadians);
    f.root = skl_skeleton_root_id_get_f(f.skeleton);
    const int16_t count = skl_skeleton_joint_count_get_f(f.skeleton);
    if (error_pending()) return false;
    if (f.root < 0 || count <= 0) {
        report(kStringNoSkeleton);
        return false;
    }
    int32_t visits = 0;
    if (!steps_build(f, f.root, 1, count, visits)) return false;
    return true;
}

bool converter_make(bvo_figure& f)
{
    const int16_t count = skl_skeleton_joint_count_get_f(f.skeleton);
    f.converter = std::make_unique<QTE::QuatToEulerConverter>(count, kEulerOrderYXZ, 0);
    if (!f.converter->valid()) {
        report(kStringBadSkeleton);
        return false;
    }
    return true;
}

// The joint's name: the internal name of the program's own figures, else the joint's
// name; a joint without a name is called after its id so that the file reads back.
void bto_joint_name_get_e(intptr_t skeleton, int16_t joint, char* name)
{
    name[0] = 0;
    if (sk_skeleton_model_creator_get_f(skeleton) == kCreatorMale)
        skj_joint_internal_name_get_e(skeleton, joint, ecb_word(name));
    else
        skj_joint_name_get_e(skeleton, joint, ecb_word(name));
    name[255] = 0;
    if (!name[0]) std::snprintf(name, 256, "joint%d", int(joint));
}

// Blanks among the first 30 characters of a written name become underscores.
void blanks_to_underscores(char* name)
{
    for (int i = 0; i < kNameBlankSpan && name[i]; ++i)
        if (name[i] == ' ') name[i] = '_';
}

void bto_write_offset(bvo_text& out, const bvo_figure& f, int depth, tvh_coord3 offset)
{
    double v[3] = {offset.x, offset.y, offset.z};
    for (int i = 0; i < 3; ++i) v[i] = double(float(v[i] * f.factor * (f.no_signs ? 1.0f : kPosSigns[i])));
    out.tabs(depth);
    out.put("OFFSET ");
    out.triple(v[0], v[1], v[2]);
    out.put("\n");
}

// The End Site of a leaf: along the joint's axis to the far side of its part object's
// bounds. A leaf without a part object ends where it starts.
void fig_figure_joint_length_offset_get_local(intptr_t figure, int16_t joint, tvh_coord3* offset)
{
    *offset = {0.0f, 0.0f, 0.0f};
    const intptr_t skeleton = fig_figure_get_skel(figure);
    const intptr_t object = skeleton ? skj_joint_object_3d_get_f(skeleton, joint) : 0;
    if (!object) return;
    un_coord3 box[2] = {};
    o3_object_unit_bounds_get(object, ecb_word(box));
    const double units_per_metre = double(sk_skeleton_units_per_meter_get_f(skeleton));
    const double scale = double(sk_skeleton_unitize_scale_factor_get_f(skeleton)) * kUnitScale *
                         double(fig_figure_scale_get_f(figure)) / (units_per_metre != 0.0 ? units_per_metre : 1.0);
    const int axis = skj_joint_axis_get_f(skeleton, joint);
    const int16_t lo[3] = {std::min(box[0].x, box[1].x), std::min(box[0].y, box[1].y), std::min(box[0].z, box[1].z)};
    const int16_t hi[3] = {std::max(box[0].x, box[1].x), std::max(box[0].y, box[1].y), std::max(box[0].z, box[1].z)};
    float* component[3] = {&offset->x, &offset->y, &offset->z};
    if (axis >= 0 && axis <= 2) *component[axis] = float(hi[axis] * scale);
    else if (axis >= 3 && axis <= 5) *component[axis - 3] = float(lo[axis - 3] * scale);
}

// The channel line: the root's six, any other joint's three.
void bto_write_channels(bvo_text& out, int depth, bool root)
{
    out.tabs(depth);
    out.put(root ? "CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                 : "CHANNELS 3 Zrotation Xrotation Yrotation\n");
}

// The ROOT lines: its name (blanks always underscores), a zero offset and six channels.
void bto_write_root_info(bvo_text& out, const bvo_figure& f, int depth)
{
    char name[256];
    bto_joint_name_get_e(f.skeleton, f.root, name);
    blanks_to_underscores(name);
    out.put("ROOT ");
    out.put(name);
    out.put("\n{\n");
    out.tabs(depth);
    out.put("OFFSET ");
    out.triple(0.0, 0.0, 0.0);
    out.put("\n");
    bto_write_channels(out, depth, true);
}

// The JOINT lines of another joint; its name shows in the progress window.
void bto_write_joint_header(bvo_text& out, const bvo_figure& f, int depth, int16_t joint)
{
    char name[256];
    bto_joint_name_get_e(f.skeleton, joint, name);
    if (f.underscores) blanks_to_underscores(name);
    stw_status_action_object_name_set_e(ecb_word(name));
    out.tabs(depth);
    out.put("JOINT ");
    out.put(name);
    out.put("\n");
    out.tabs(depth);
    out.put("{\n");
}

void bto_write_skeleton_end_site(bvo_text& out, const bvo_figure& f, int depth, int16_t joint)
{
    out.tabs(depth);
    out.put("End Site\n");
    out.tabs(depth);
    out.put("{\n");
    tvh_coord3 offset;
    fig_figure_joint_length_offset_get_local(f.figure, joint, &offset);
    bto_write_offset(out, f, depth + 1, offset);
    out.tabs(depth);
    out.put("}\n");
}

void bto_write_joint_trailer(bvo_text& out, int depth)
{
    out.tabs(depth);
    out.put("}\n");
}

// The HIERARCHY block of one figure, joint by joint in the order planned (each sibling
// chain last first, every joint followed by its subtree).
bool bto_traverse_skeleton(bvo_text& out, const bvo_figure& f)
{
    stw_status_action_name_set_e(ecb_word("Hierarchy: "));
    for (const bvo_step& s : f.steps) {
        switch (s.kind) {
        case kOpen:
            if (s.joint == f.root) {
                bto_write_root_info(out, f, s.depth);
            } else {
                bto_write_joint_header(out, f, s.depth - 1, s.joint);
                tvh_coord3 offset;
                fig_figure_joint_offset_get(f.figure, s.joint, ecb_word(&offset));
                bto_write_offset(out, f, s.depth, offset);
                bto_write_channels(out, s.depth, false);
            }
            break;
        case kEndSite:
            bto_write_skeleton_end_site(out, f, s.depth, s.joint);
            break;
        case kClose:
            bto_write_joint_trailer(out, s.depth - 1);
            break;
        }
        if (error_pending()) return false;
    }
    return out.drain_if_full();
}

bool bto_write_animation_header(bvo_text& out, intptr_t animation, int32_t frames)
{
    const double rate = double(anm_animation_frame_rate_get_f(animation));
    if (error_pending()) return false;
    if (!(rate > 0.0) || !std::isfinite(rate)) {
        report(kStringBadRate);
        return false;
    }
    out.put("MOTION\nFrames: ");
    out.integer(frames);
    out.put("\nFrame Time: ");
    out.seconds(1.0 / rate);
    out.put("\n");
    return true;
}

// One figure's values of one frame: the root's position, then every joint's angles in the
// channel order Z, X, Y, joints in hierarchy order.
bool bto_traverse_skeleton_animation(bvo_text& out, bvo_figure& f, int32_t frame, bool first_frame)
{
    for (int16_t joint : f.motion_joints) {
        QTE::quaternion q;
        if (joint == f.root) {
            double p[3] = {fgf_frame_value_get_f(f.figure, frame, kChannelFloorX),
                           fgf_frame_value_get_f(f.figure, frame, kChannelHeight),
                           fgf_frame_value_get_f(f.figure, frame, kChannelFloorZ)};
            for (int i = 0; i < 3; ++i) p[i] = double(float(p[i] * f.factor * (f.no_signs ? 1.0f : kPosSigns[i])));
            out.triple(p[0], p[1], p[2]);
            out.put(" ");
            QTE::quaternion held;
            fgf_frame_joint_orientation_get(f.figure, frame, joint, ecb_word(&held), 1);
            QTE::quaternion turn;
            qt_rotatey(ecb_word(&turn), f.rotate_y);
            qt_multiply(ecb_word(&q), ecb_word(&turn), ecb_word(&held));
        } else {
            fgf_frame_joint_orientation_get(f.figure, frame, joint, ecb_word(&q), 0);
        }
        QTE::coord3 a;
        if (!f.converter->quatToAngles(&a, &q, joint, first_frame ? 1 : 0)) {
            report(kStringBadSkeleton);
            return false;
        }
        if (f.no_signs)
            out.triple(a.z, a.x, a.y);
        else
            out.triple(double(a.z * kRotSigns[2]), double(a.x * kRotSigns[0]), double(a.y * kRotSigns[1]));
        out.put(" ");
    }
    return !error_pending();
}

// ---- files ----

// A file being written beside its destination and put in its place when complete.
class bvo_output_file {
public:
    explicit bvo_output_file(const file_identifier& destination) : destination_(destination) {}
    ~bvo_output_file() { abandon(); }

    // Creates and opens the new file; false with the error posted.
    bool open()
    {
        if (!fm_file_identifier_path_get_f(ecb_word(&destination_), ecb_word(final_path_), sizeof final_path_)) {
            if (!error_pending()) report(kStringReplaceFailed, destination_.file_name);
            return false;
        }
        stw_status_job_object_name_set_e(ecb_word(destination_.file_name));
        temporary_ = destination_;
        // A name of our own beside the destination; creating it fails rather than take a
        // name that already exists.
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[256];
            std::snprintf(name, sizeof name, ".%.200s.%ld-%d.part", destination_.file_name, long(::getpid()), attempt);
            if (fmi_file_identifier_name_set_f(ecb_word(&temporary_), ecb_word(name)) != 0) return false;
            if (!fm_file_exists_f(ecb_word(&temporary_))) break;
        }
        if (fm_file_create_e(ecb_word(&temporary_))) return false;   // the error flag
        created_ = true;
        if (fm_file_type_and_creator_set_e(ecb_word(&temporary_), kTypeText, kCreatorText)) return false;
        reference_ = fm_file_open_f(ecb_word(&temporary_), 0);
        if (reference_ <= 0 || error_pending()) {
            reference_ = -1;
            return false;
        }
        return true;
    }

    int32_t reference() const { return reference_; }

    // Closes the new file and renames it over the destination, keeping the permissions
    // of the file it replaces; false with the error posted.
    bool commit()
    {
        fm_file_flush(reference_);
        fm_file_close(reference_);
        reference_ = -1;
        if (error_pending()) return false;
        char temporary_path[4096];
        if (!fm_file_identifier_path_get_f(ecb_word(&temporary_), ecb_word(temporary_path), sizeof temporary_path))
            return false;
        struct stat old_file;
        if (::stat(final_path_, &old_file) == 0) ::chmod(temporary_path, old_file.st_mode & 07777);
        if (std::rename(temporary_path, final_path_) != 0) {
            char reason[512];
            std::snprintf(reason, sizeof reason, "%s: %s", destination_.file_name, std::strerror(errno));
            report(kStringReplaceFailed, reason);
            return false;
        }
        created_ = false;
        return true;
    }

    // Closes and removes the new file; the destination stays as it was.
    void abandon()
    {
        if (reference_ > 0) fm_file_close(reference_);
        reference_ = -1;
        if (!created_) return;
        char temporary_path[4096];
        if (fm_file_identifier_path_get_f(ecb_word(&temporary_), ecb_word(temporary_path), sizeof temporary_path))
            std::remove(temporary_path);
        created_ = false;
    }

private:
    file_identifier destination_;
    file_identifier temporary_ {};
    char final_path_[4096] = "";
    int32_t reference_ = -1;
    bool created_ = false;
};

struct bvo_job {
    intptr_t animation;
    int32_t start;
    int32_t end;
    uint8_t flags[kFlagCount];
};

// Frames start to end of the figures into one open file; the progress moves by 10 every
// tenth frame, shown as the dance's frame for one figure and counted from the start frame
// for several.
bool frames_write(bvo_text& out, const bvo_job& job, std::vector<bvo_figure>& figures)
{
    stw_status_action_name_set_e(ecb_word("Motion: "));
    const bool counted = figures.size() > 1;
    for (int32_t frame = job.start; frame <= job.end; ++frame) {
        const bool first = frame == job.start;
        const int32_t shown = counted ? frame - job.start : frame;
        if (shown % 10 == 0) {
            char object[32];
            std::snprintf(object, sizeof object, "Frame %ld ", long(shown));
            stw_status_action_object_name_set_e(ecb_word(object));
            stw_status_progress_increment_e(10);
        }
        for (bvo_figure& f : figures)
            if (!bto_traverse_skeleton_animation(out, f, frame, first)) return false;
        out.put("\n");
        if (!out.drain_if_full()) return false;
    }
    return !error_pending();
}

// The figures into one file: their hierarchies, then one motion line a frame holding
// each figure's values in turn.
bool figures_file_write(const file_identifier& destination, const bvo_job& job, std::vector<bvo_figure>& figures)
{
    bvo_output_file file(destination);
    if (!file.open()) return false;
    bvo_text out(file.reference());
    out.put("HIERARCHY\n");
    for (bvo_figure& f : figures) {
        if (!bto_traverse_skeleton(out, f)) return false;
        stw_status_progress_increment_e(1);
        if (error_pending()) return false;
    }
    if (!bto_write_animation_header(out, job.animation, job.end - job.start + 1)) return false;
    for (bvo_figure& f : figures)
        if (!converter_make(f)) return false;
    if (!frames_write(out, job, figures)) return false;
    if (!out.drain()) return false;
    return file.commit();
}

// The destination of figure `index` of several: the chosen name without its extension,
// an underscore, the index, and the chosen extension.
bool figure_destination_get(const file_identifier& chosen, int32_t index, file_identifier& out)
{
    out = chosen;
    char base[256] = "";
    char extension[256] = "";
    fme_file_extension_remove(ecb_word(chosen.file_name), ecb_word(base), int16_t(sizeof base));
    const bool has_extension = fme_file_extension_get_f(ecb_word(chosen.file_name), ecb_word(extension)) && extension[0];
    const char* dot_free = extension[0] == '.' ? extension + 1 : extension;
    char name[600];
    if (has_extension)
        std::snprintf(name, sizeof name, "%s_%ld.%s", base, long(index), dot_free);
    else
        std::snprintf(name, sizeof name, "%s_%ld", base, long(index));
    return fmi_file_identifier_name_set_f(ecb_word(&out), ecb_word(name)) == 0 && !error_pending();
}

// One figure into one file.
bool bvo_dancer_write_f(const file_identifier& destination, const bvo_job& job, intptr_t figure)
{
    std::vector<bvo_figure> one(1);
    if (!figure_prepare(one[0], figure, job.flags)) return false;
    return figures_file_write(destination, job, one);
}

bool bvo_file_write_f(const file_identifier& chosen, const bvo_job& job, int32_t figure_count)
{
    for (int32_t i = 0; i < figure_count; ++i) {
        file_identifier destination;
        if (figure_count == 1)
            destination = chosen;
        else if (!figure_destination_get(chosen, i, destination))
            return false;
        if (!bvo_dancer_write_f(destination, job, anm_animation_figure_get_by_index_f(job.animation, i))) return false;
    }
    return true;
}

bool bvo_file_write_multiple_figures_f(const file_identifier& chosen, const bvo_job& job, int32_t figure_count)
{
    std::vector<bvo_figure> figures;
    figures.resize(size_t(figure_count));
    for (int32_t i = 0; i < figure_count; ++i)
        if (!figure_prepare(figures[size_t(i)], anm_animation_figure_get_by_index_f(job.animation, i), job.flags))
            return false;
    return figures_file_write(chosen, job, figures);
}

// The export message: 0 when every file was written, 4 with the reason posted when not.
int32_t bvo_export_model_do_f(intptr_t options, intptr_t animation, const file_identifier* file)
{
    const intptr_t record = bvo_output_options_get_f(options);
    if (!record || !file) {
        if (!error_pending()) report(kStringNoOptions);
        return kExportFailed;
    }
    bvo_job job;
    job.animation = animation;
    flags_read(record, job.flags);
    stw_status_initialize_e(ecb_word("Animation Export"), 1);
    stw_status_job_type_name_set_e(ecb_word(kFormatName));
    job.start = efo_export_file_options_start_frame_get_f(options);
    job.end = efo_export_file_options_end_frame_get_f(options);
    const int32_t figure_count = anm_animation_figure_count_get_f(animation);
    bool written = false;
    if (error_pending()) {
    } else if (figure_count <= 0) {
        report(kStringNoFigures);
    } else if (job.end < job.start || job.start < 0) {
        report(kStringBadRange);
    } else {
        stw_status_range_change_e(0, (job.end - job.start + 1) * figure_count);
        written = job.flags[kFilePerFigure] ? bvo_file_write_f(*file, job, figure_count)
                                            : bvo_file_write_multiple_figures_f(*file, job, figure_count);
        if (!written && !error_pending()) report(kStringNotWritten, file->file_name);
    }
    stw_status_end();
    return written && !error_pending() ? kExportDone : kExportFailed;
}

} // namespace

// The plug-in's handler: the panel, the export and the registration here, everything
// else to the framework's default handler (answer 5).
int32_t library_user_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t,
                                intptr_t, intptr_t, intptr_t)
{
    switch (selector) {
    case 1: return bvo_dialog_initialize_f(a1, a2, int16_t(a3));
    case 4: return bvo_dialog_item_hit_f(a1, a2, int16_t(a3), reinterpret_cast<const int16_t*>(a4));
    case 5: return 0;
    case 6: return bvo_export_model_do_f(a1, a2, reinterpret_cast<const file_identifier*>(a3));
    case LBF_SELECTOR_FREG: bvo_register_f(a1); return 0;
    default: return LBF_NOT_HANDLED;
    }
}
