// The dancer record (kind 3): creation, the dancer info's accessors, colours, voice and
// height.
#include "dr_dancer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dn_dance.h"
#include "dn_hooks.h"
#include "ds_dance_selection.h"
#include "dt_data_ordered.h"
#include "dtu_undo.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "hms_human_skeleton.h"
#include "ky_key_frame.h"
#include "ky_key_range.h"
#include "kye_key_transform.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "st_strings.h"

namespace {

constexpr int16_t kDefaultTransferMode = 8;
// The first colour-map slot reserved for dancers; the map's first 6 entries are not.
constexpr int16_t kFirstDancerColorSlot = 5;
constexpr int16_t kReservedColorEntries = 6;
// Colour-map entry of a dancer's colour: two past its slot.
constexpr int16_t kColorEntryOffset = 2;
constexpr int32_t kColorSize = int32_t(sizeof(GM_COLOR_TYPE));

// Finds the dancer's info child and views it as the settings struct, or gives null for a null
// dancer, a missing child or a record shorter than the struct, whose last fields would lie past
// its end. Nearly all accessors below go through here, which is where their fallbacks come from.
// The result is a plain pointer behind a handle: fetch it again after a call that may add to or
// reshape the dancer.
DR_DANCER_INFO_TYPE_STRUCT* dr_info(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_HEADER_TYPE_STRUCT** info = dr_dancer_info_get_f(dancer, DT_DATA_KIND_DANCER_INFO);
    if (!info || (*info)->fixed_size < int32_t(sizeof(DR_DANCER_INFO_TYPE_STRUCT))) return nullptr;
    return reinterpret_cast<DR_DANCER_INFO_TYPE_STRUCT*>(*info);
}

// The colour-map slot of a new dancer: the dancer slots wrap around the map's entries
// past the first six; a map without such entries gives every dancer the first slot.
int16_t dr_color_slot(int32_t id)
{
    // Without the hook the size counts as 0, which leads to the first slot below.
    const int16_t size = dn_hooks.color_map_size_get ? dn_hooks.color_map_size_get() : 0;
    if (size <= kReservedColorEntries) return kFirstDancerColorSlot;
    // The id is taken as unsigned so that a negative one cannot give a negative remainder. With a
    // map of 16 entries, id 12 gives 12 % 10 + 5 = slot 7, and so does id 2: dancers share colours
    // once the slots run out.
    const uint32_t slot = uint32_t(id) % uint32_t(size - kReservedColorEntries) + kFirstDancerColorSlot;
    const int16_t value = int16_t(slot);
    return value < 0 ? kFirstDancerColorSlot : value;
}

// The model file's name of a skeleton, empty when it has none.
void dr_skeleton_model_name(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, char* out, int16_t size)
{
    // Set first, so a null skeleton or one without a file path leaves an empty text, which
    // dr_create_steps takes as "no model name".
    out[0] = 0;
    if (!skeleton) return;
    DT_DATA_HEADER_TYPE_STRUCT** path = dt_data_field_hndl_get_f(skeleton, DT_DATA_KIND_FILE_PATH);
    if (path) fp_file_path_file_name_get(reinterpret_cast<fp_file_path_hndl>(path), out, size);
}

// The largest character whose UTF-8 form fits a short name with its terminator.
constexpr uint32_t kLastLetter = 0xFFFD;

// A character as UTF-8 text (at most three bytes and the terminator).
void dr_letter_text(uint32_t letter, char* out)
{
    // The first byte carries the top bits, the later ones six bits apiece. 0x41 stays the single
    // byte 41, 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC. There is no four-byte form, so the
    // caller must cap the letter at kLastLetter first.
    if (letter < 0x80) {
        out[0] = char(letter);
        out[1] = 0;
    } else if (letter < 0x800) {
        out[0] = char(0xC0 | (letter >> 6));
        out[1] = char(0x80 | (letter & 0x3F));
        out[2] = 0;
    } else {
        out[0] = char(0xE0 | (letter >> 12));
        out[1] = char(0x80 | ((letter >> 6) & 0x3F));
        out[2] = char(0x80 | (letter & 0x3F));
        out[3] = 0;
    }
}

// Fills in a dancer that already has its skeleton attached: line widths, colour, names, height,
// colour table, first location key and joint attributes. It gives false on failure and leaves the
// half-filled dancer for dr_dancer_create_f to dispose of. `given` serves just for the model name;
// the steps that need a figure ask the dancer for its own.
bool dr_create_steps(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t id, uint32_t letter,
                     DT_DATA_DIRECTORY_TYPE_STRUCT** given)
{
    DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer);
    if (!info) {
        em_error_report_with_string("dr_dancer_create_f - dancer_info == NULL");
        return false;
    }
    info->line_width_x = 1;
    info->line_width_y = 1;
    // The slot is kept in the info, while the colour itself is read two entries further on: slot 7
    // reads map entry 9. The drawing code adds the same offset when it writes the colour back.
    info->normal_color_index = dr_color_slot(id);
    GM_COLOR_TYPE color = {65535, 0, 0, 0};
    if (dn_hooks.color_map_get &&
        !dn_hooks.color_map_get(int16_t(info->normal_color_index + kColorEntryOffset), &color.red))
        return false;
    // An error already pending also ends the creation here, even if the colour was read.
    if (em_error_occurred_f()) return false;

    char model[256];
    dr_skeleton_model_name(given, model, sizeof model);
    // Zero-filled because the whole array is copied into the info further down; the bytes after
    // the letter's terminator are then zeros as well.
    char letter_text[DR_DANCER_SHORT_NAME_SIZE] = {};
    dr_letter_text(std::min(letter, kLastLetter), letter_text);
    char name[256];
    // With a model file the name joins both parts, such as "model, A"; otherwise the string list
    // supplies a format for the letter alone.
    if (model[0]) {
        st_nprintf_f(name, sizeof name, "%s, %s", model, letter_text);
    } else {
        char format[256];
        st_indexed_str_get_f(DN_DANCER_NAME_STRING_LIST, 0, format);  // item 1
        // An empty list entry would format to an empty name, so the bare letter is used instead.
        if (!format[0]) st_str_copy_f(format, "%s", sizeof format);
        st_nprintf_f(name, sizeof name, format, letter_text);
    }
    dr_dancer_name_set(dancer, name);
    // Looked up again after the call, as `info` points straight into a record behind a handle.
    info = dr_info(dancer);
    std::memcpy(info->dancer_short_name, letter_text, DR_DANCER_SHORT_NAME_SIZE);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    info = dr_info(dancer);
    // Without a skeleton the height is stored as 0, which dr_dancer_height_get_f reads as "not
    // set".
    info->dancer_height = skeleton ? sk_skeleton_default_height_get_f(skeleton) : 0.0f;
    // Scheme 1 makes the drawing setup pass the per-joint colour table on to the skeleton's
    // drawing.
    info->color_scheme = 1;

    // The dancer gets its own copy of the skeleton's colour table, so that recolouring the dancer
    // leaves the skeleton's table alone. This must come before dr_dancer_color_set: on a human
    // figure that call would find no table and make a plain one, and the skeleton's colours would
    // then go in as a second table of the same kind.
    if (skeleton) {
        DT_DATA_HEADER_TYPE_STRUCT** table = skj_skeleton_joints_color_table_get_f(skeleton);
        if (table) {
            DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(table);
            if (!copy) return false;
            // The copy needs the dancer's table kind, since that is what
            // dr_dancer_joints_color_table_get_f searches for.
            dt_data_kind_set(copy, DR_DATA_KIND_COLOR_TABLE);
            if (dt_data_element_hndl_insert_e(dancer, copy, -1)) {
                // A copy that was not inserted has no owner yet and must be released here.
                dt_data_dispose(copy);
                return false;
            }
        }
    }
    dr_dancer_color_set(dancer, &color);

    // The first location key, at frame 0, comes from the root joint's offset in unitized scale,
    // with x negated. A root at x 2, z 3 and a factor of 0.5 gives the location (-1, 1.5).
    if (skeleton) {
        coord3 root{};
        skj_joint_offset_get_e(skeleton, sk_skeleton_root_joint_get_f(skeleton), &root);
        const float s = sk_skeleton_unitize_scale_factor_get_f(skeleton);
        const float location[2] = {-(root.x * s), root.z * s};
        DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS);
        // The key is written from two floats, so an array whose elements have another size is
        // passed over without failing the creation. A negative result from the set is a failure.
        if (keys && dt_data_element_size_get_f(keys) == int32_t(sizeof(KY_KEY_FRAME_LOCATION_TYPE)) &&
            sdt_sparse_data_element_set_f(keys, 0, location) < 0)
            return false;
        DT_DATA_HEADER_TYPE_STRUCT** attributes =
            dt_data_field_hndl_get_f(skeleton, DR_DATA_KIND_JOINT_ATTRIBUTES);
        // The joint attributes are linked by reference instead of being duplicated, and a dancer
        // that already has some keeps them.
        if (attributes && !dt_data_field_hndl_get_f(dancer, DR_DATA_KIND_JOINT_ATTRIBUTES) &&
            !dt_data_element_reference_insert_f(dancer, attributes, -1,
                                                DT_REF_KIND_STORE_REFERENCES_ON_DISK))
            return false;
    }
    return !em_error_occurred_f();
}

} // namespace

// Decodes the first character of a short name and steps to the next usable code. "A" (0x41) gives
// 0x42, "~" (0x7E) skips to 0xA1, and 0xD7FF skips to 0xE000. At the top the result stays at
// kLastLetter, so dancers past that point share a letter.
uint32_t dr_dancer_letter_after(const char* short_name)
{
    const auto* b = reinterpret_cast<const unsigned char*>(short_name);
    // A short name that is no UTF-8 (a file from an older program) counts by its byte.
    uint32_t letter = b[0];
    // A two-byte lead must be followed by a continuation byte. The terminator fails that test, so
    // a lone byte E9 keeps its own value 0xE9, and in the three-byte case the third byte is not
    // read when the second one is the terminator.
    if (b[0] >= 0xC2 && b[0] < 0xE0 && (b[1] & 0xC0) == 0x80)
        letter = (uint32_t(b[0] & 0x1F) << 6) | (b[1] & 0x3F);
    else if (b[0] >= 0xE0 && b[0] < 0xF0 && (b[1] & 0xC0) == 0x80 && (b[2] & 0xC0) == 0x80)
        letter = (uint32_t(b[0] & 0x0F) << 12) | (uint32_t(b[1] & 0x3F) << 6) | (b[2] & 0x3F);
    // The skips below run in ascending order on this one candidate; a range added here should move
    // it to the first code after that range.
    uint32_t next = letter + 1;
    // Control characters and the halves of surrogate pairs are no letters.
    if (next >= 0x7F && next < 0xA1) next = 0xA1;
    if (next == 0xAD) next = 0xAE;   // the soft hyphen shows nothing
    if (next >= 0xD800 && next < 0xE000) next = 0xE000;
    return std::min(next, kLastLetter);
}

// Builds the dancer in three stages: the bare record, the skeleton attached to it, then the
// settings that depend on that skeleton. The order matters because dr_create_steps reads height,
// colours and root offset through the dancer's link to its figure. Gives null on failure.
DT_DATA_HEADER_TYPE_STRUCT** dr_dancer_create_f(int32_t id, uint32_t letter,
                                                DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dt_data_create_f(DT_DATA_KIND_DANCER, id, 0);
    if (!dancer) {
        // The skeleton was handed over by the caller; with no dancer to hold it, it is released
        // here.
        dt_data_dispose(skeleton);
        return nullptr;
    }
    if (ky_key_frame_skeleton_set_e(dancer, skeleton)) {
        dt_data_dispose(dancer);
        // The dancer did not take the skeleton.
        if (skeleton && !dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_SKELETON)) dt_data_dispose(skeleton);
        return nullptr;
    }
    // From here on a failure needs just the dancer disposed of, as the parts added by the steps
    // hang on it.
    if (!dr_create_steps(dancer, id, letter, skeleton)) {
        dt_data_dispose(dancer);
        return nullptr;
    }
    return dancer;
}

// The null-tolerant lookup that the other functions build on: a null record gives null, just like
// a missing child.
DT_DATA_HEADER_TYPE_STRUCT** dr_dancer_info_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind)
{
    return record ? dt_data_field_hndl_get_f(record, kind) : nullptr;
}

// Gives -1 for a null dancer.
int32_t dr_dancer_id_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    return dancer ? dt_data_id_get_f(dancer) : -1;
}

// A set lock keeps the dancer from being picked in dr_dancer_frame_do; a dancer without info
// counts as unlocked.
char dr_dancer_lock_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    const DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer);
    return info ? info->locked : 0;
}

void dr_dancer_lock_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, char flag)
{
    if (DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer)) info->locked = flag;
}

// The field stores the opposite of what is returned, so 0 means pinned. A dancer without info
// counts as pinned too.
bool dr_dancer_pin_to_floor_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    const DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer);
    return info ? info->dont_pin_to_floor == 0 : true;
}

// Inverts the flag to match the stored meaning: true writes 0.
void dr_dancer_pin_to_floor_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, bool flag)
{
    if (DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer)) info->dont_pin_to_floor = flag ? 0 : 1;
}

// Either output may be null when the caller wants just one of the two. The fallback of 1 equals
// the width a new dancer gets.
void dr_dancer_line_width_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t* x, int16_t* y)
{
    const DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer);
    if (x) *x = info ? info->line_width_x : 1;
    if (y) *y = info ? info->line_width_y : 1;
}

void dr_dancer_line_width_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t x, int16_t y)
{
    if (DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer)) {
        info->line_width_x = x;
        info->line_width_y = y;
    }
}

// A stored 0 stands for "not set" and reads as 8, so setting mode 0 has the effect of restoring
// the default.
int16_t dr_dancer_transfer_mode_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    const DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer);
    if (!info || info->transfer_mode == 0) return kDefaultTransferMode;
    return info->transfer_mode;
}

void dr_dancer_transfer_mode_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t mode)
{
    if (DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer)) info->transfer_mode = mode;
}

void dr_dancer_color_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, GM_COLOR_TYPE* color)
{
    const DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer);
    *color = info ? info->normal_color : GM_COLOR_TYPE{0, 0, 0, 0};
}

// Stores the dancer's colour, then carries it into the shirt entries of the joint table. The field
// must be written first: when the shirt step has to make the table, it fills it from this very
// colour. Entries outside the shirt in an existing table keep what they had.
void dr_dancer_color_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, const GM_COLOR_TYPE* color)
{
    DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer);
    if (!info) return;
    info->normal_color = *color;
    dr_dancer_color_shirt_set(dancer, color);
}

// A dancer without info reports the first dancer slot, so the drawing code still gets a slot in
// the dancers' range.
int16_t dr_dancer_color_index_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    const DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer);
    return info ? info->normal_color_index : kFirstDancerColorSlot;
}

// Makes a getter and setter pair for one info field. The getter gives the fallback, converted to
// the field's type, when there is no usable info; the setter then does nothing. These setters take
// no undo snapshot, so a caller that needs one must take it beforehand.
#define DR_FIELD_ACCESSORS(type, get, set, field, fallback)                \
    type get(DT_DATA_HEADER_TYPE_STRUCT** dancer)                          \
    {                                                                      \
        const DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer);          \
        return info ? info->field : type(fallback);                        \
    }                                                                      \
    void set(DT_DATA_HEADER_TYPE_STRUCT** dancer, type value)              \
    {                                                                      \
        if (DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer)) info->field = value; \
    }

// The fallback of 0 differs from the 1 given at creation: a dancer without info is drawn without
// its joint colour table.
DR_FIELD_ACCESSORS(int16_t, dr_dancer_color_scheme_get_f, dr_dancer_color_scheme_set, color_scheme, 0)
DR_FIELD_ACCESSORS(char, dr_dancer_joint_angles_interp_mode_get_f,
                   dr_dancer_joint_angles_interp_mode_set, joint_angles_interp_mode, 0)
DR_FIELD_ACCESSORS(char, dr_dancer_altitude_interp_mode_get_f, dr_dancer_altitude_interp_mode_set,
                   altitude_interp_mode, 0)
DR_FIELD_ACCESSORS(char, dr_dancer_path_interp_mode_get_f, dr_dancer_path_interp_mode_set,
                   path_interp_mode, 0)
#undef DR_FIELD_ACCESSORS

void dr_dancer_name_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, char* text)
{
    const DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer);
    text[0] = 0;
    if (!info) return;
    // The whole field is copied whatever the name's length, so the buffer must hold
    // DR_DANCER_NAME_SIZE bytes even for a short name. The last byte is then forced to 0 in case
    // the stored field has no terminator.
    std::memcpy(text, info->dancer_name, DR_DANCER_NAME_SIZE);
    text[DR_DANCER_NAME_SIZE - 1] = 0;
}

// A null text clears the name. A longer text is cut to the field's size.
void dr_dancer_name_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, const char* text)
{
    if (DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer))
        st_str_copy_f(info->dancer_name, text ? text : "", DR_DANCER_NAME_SIZE);
}

void dr_dancer_short_name_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, const char* text)
{
    DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer);
    if (!info) return;
    // Cleared first so that no bytes of a longer earlier letter stay behind the new terminator;
    // the getter copies the field as a whole.
    std::memset(info->dancer_short_name, 0, DR_DANCER_SHORT_NAME_SIZE);
    st_str_copy_f(info->dancer_short_name, text, DR_DANCER_SHORT_NAME_SIZE);
}

void dr_dancer_short_name_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, char* text)
{
    const DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer);
    text[0] = 0;
    if (!info) return;
    // Copies the full field, so the buffer needs DR_DANCER_SHORT_NAME_SIZE bytes. The forced
    // terminator covers a record that fills all of them.
    std::memcpy(text, info->dancer_short_name, DR_DANCER_SHORT_NAME_SIZE);
    text[DR_DANCER_SHORT_NAME_SIZE - 1] = 0;
}

// A stored height within 1e-4 of zero counts as unset and the figure's default height is used
// instead; without a figure the result is 0. Callers that divide by the height must therefore
// check it.
float dr_dancer_height_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    const DR_DANCER_INFO_TYPE_STRUCT* info = dr_info(dancer);
    if (info && std::fabs(info->dancer_height) >= 1e-4f) return info->dancer_height;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dancer ? ky_key_frame_skeleton_get_f(dancer) : nullptr;
    return skeleton ? sk_skeleton_default_height_get_f(skeleton) : 0.0f;
}

// The dancer's height relative to its figure's default: 1.8 on a figure of 1.5 gives 1.2. A dancer
// whose own height is unset gets 1, since both values are then the default.
float dr_dancer_scale_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dancer ? ky_key_frame_skeleton_get_f(dancer) : nullptr;
    const float base = skeleton ? sk_skeleton_default_height_get_f(skeleton) : 0.0f;
    // A figure without height has no scale to compare with.
    if (std::fabs(base) < 1e-6f) return 1.0f;
    return dr_dancer_height_get_f(dancer) / base;
}

// The info is offered to the undo snapshot before the field changes, so that the old height is
// what gets kept. The fields are looked up afresh after that call instead of reusing an earlier
// pointer.
void dr_dancer_height_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, float height)
{
    DT_DATA_HEADER_TYPE_STRUCT** info = dr_dancer_info_get_f(dancer, DT_DATA_KIND_DANCER_INFO);
    if (!info) return;
    dtu_data_undo_add_f(dancer, info);
    if (DR_DANCER_INFO_TYPE_STRUCT* fields = dr_info(dancer)) fields->dancer_height = height;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** dr_dancer_skeleton_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    return dancer ? ky_key_frame_skeleton_get_f(dancer) : nullptr;
}

bool dr_dancer_skeleton_file_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                   const FM_FILE_IDENTIFIER_TYPE* file)
{
    return ky_keyframe_skeleton_file_set_f(dancer, file);
}

// Counted on the figure, so a dancer without one has 0.
int16_t dr_dancer_orientations_count_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer);
    return skeleton ? skj_joints_orientation_active_count_get_f(skeleton) : 0;
}

// Creation links this record from the skeleton when the dancer has none of its own. Null when
// neither had any.
DT_DATA_HEADER_TYPE_STRUCT** dr_dancer_joints_attributes_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    return dr_dancer_info_get_f(dancer, DR_DATA_KIND_JOINT_ATTRIBUTES);
}

// Gives false when the dancer has no voice record or one too short for the struct, and then leaves
// *description untouched.
bool dr_dancer_voice_descrition_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                      TTS_VOICE_DESCRIPTION_TYPE* description)
{
    DT_DATA_HEADER_TYPE_STRUCT** voice = dr_dancer_info_get_f(dancer, DR_DATA_KIND_VOICE);
    if (!voice || (*voice)->fixed_size < int32_t(sizeof(DR_DANCER_VOICE_DESCRIPTION_TYPE_STRUCT)))
        return false;
    *description = reinterpret_cast<DR_DANCER_VOICE_DESCRIPTION_TYPE_STRUCT*>(*voice)->voice_descrition;
    return true;
}

// Gives true on failure, unlike the getter. The voice record is made on first use; an existing one
// that is too short is refused instead of being written past its end.
bool dr_dancer_voice_descrition_set_e(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                      const TTS_VOICE_DESCRIPTION_TYPE* description)
{
    if (!dancer) return true;
    constexpr int32_t size = int32_t(sizeof(DR_DANCER_VOICE_DESCRIPTION_TYPE_STRUCT));
    DT_DATA_HEADER_TYPE_STRUCT** voice = dr_dancer_info_get_f(dancer, DR_DATA_KIND_VOICE);
    if (voice && (*voice)->fixed_size < size) return true;
    if (!voice) {
        voice = dt_data_element_add_without_template_f(dancer, -1, DR_DATA_KIND_VOICE, size, 0,
                                                       DT_ELEMENT_KIND_NULL);
        if (!voice) return true;
        // The voice's fields follow the small header: the bytes where a full header would
        // go on are its own.
        (*voice)->data_header_size = DT_DATA_SMALL_HEADER_SIZE;
        // A new voice starts switched off. For an existing record this is skipped, so changing the
        // description keeps its on or off state.
        reinterpret_cast<DR_DANCER_VOICE_DESCRIPTION_TYPE_STRUCT*>(*voice)->voice_on = 0;
    }
    reinterpret_cast<DR_DANCER_VOICE_DESCRIPTION_TYPE_STRUCT*>(*voice)->voice_descrition = *description;
    // An error pending from before the call also counts as a failure here.
    return em_error_occurred_f();
}

// Asks whether the dancer with this id is in the selection; the two null arguments are further
// outputs that are not wanted here.
bool dr_dancer_selection_get_f(DT_DATA_HEADER_TYPE_STRUCT** selection, int32_t dancer_id)
{
    return dn_dance_selection_get_f(selection, dancer_id, nullptr, nullptr);
}

// The pose for a whole frame. ky_key_frame_do disposes of what the same call returns once it has
// used it.
DT_DATA_HEADER_TYPE_STRUCT** dr_dancer_frame_joints_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                 int32_t frame)
{
    return ky_key_frame_joints_values_get_f(dancer, double(frame));
}

bool dr_dancer_key_body_angles_assume_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                        int32_t stamp, DT_DATA_HEADER_TYPE_STRUCT** pose,
                                        DT_DATA_HEADER_TYPE_STRUCT** joint_selection)
{
    return ky_key_frame_angles_assume_e(dancer, frame, stamp, pose, joint_selection);
}

// A getter that may change the dancer: the first call on a dancer without a table adds one, and
// later calls find it. Without a figure the new table has no entries. A table found here may be
// shorter than the joint count, for instance when it was copied from the skeleton, so check its
// count before indexing.
DT_DATA_HEADER_TYPE_STRUCT** dr_dancer_joints_color_table_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    if (!dancer) return nullptr;
    if (DT_DATA_HEADER_TYPE_STRUCT** table = dr_dancer_info_get_f(dancer, DR_DATA_KIND_COLOR_TABLE))
        return table;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    const int16_t joints = skeleton ? skj_joint_count_get_f(skeleton) : 0;
    DT_DATA_HEADER_TYPE_STRUCT** table = dt_data_element_add_without_template_f(
        dancer, -1, DR_DATA_KIND_COLOR_TABLE, DT_DATA_SMALL_HEADER_SIZE, kColorSize,
        DT_ELEMENT_KIND_GENERIC);
    if (!table) return nullptr;
    GM_COLOR_TYPE color;
    dr_dancer_color_get(dancer, &color);
    // A true result means the entries could not be made. The table is removed again, or the next
    // call would find it and take it as complete.
    if (joints > 0 && dt_data_element_count_set_e(table, joints)) {
        dt_data_element_data_hndl_delete(dancer, table);
        return nullptr;
    }
    for (int16_t j = 0; j < joints; ++j)
        dt_data_element_set(table, reinterpret_cast<const char*>(&color), j);
    return table;
}

// Looks the joint up in the table and, when the table ends before it, climbs the parents until one
// has an entry. With 3 entries, joint 5 whose parent is joint 2 shows the colour of entry 2 and
// gives false. If no ancestor has one, the dancer's colour remains.
bool dr_dancer_joint_color_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                                 GM_COLOR_TYPE* color)
{
    // Set before the early exits, so a negative joint or a missing table still leaves a usable
    // colour.
    dr_dancer_color_get(dancer, color);
    if (joint < 0) return false;
    DT_DATA_HEADER_TYPE_STRUCT** table = dr_dancer_joints_color_table_get_f(dancer);
    if (!table) return false;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    bool own = true;
    // A hierarchy that loops would never reach the root: the walk is bounded by the joints.
    for (int32_t steps = 0; joint >= 0 && steps <= 0x7fff; ++steps) {
        // The first pass looks at the joint itself with `own` still true; after a step to a parent
        // the colour counts as inherited.
        if (joint < dt_data_element_count_get_f(table)) {
            dt_data_element_get_f(table, color, joint, int16_t(kColorSize));
            return own;
        }
        // Without a skeleton or a readable parent the walk ends, since -1 fails the loop's
        // condition.
        int16_t parent = -1;
        if (!skeleton || skj_joint_parent_get_e(skeleton, joint, &parent)) parent = -1;
        joint = parent;
        own = false;
    }
    dr_dancer_color_get(dancer, color);
    return false;
}

// Gives the joint an entry of its own, filling any gap before it first. With 3 entries and joint
// 5, joints 3 and 4 get entries, then 5. Joints beyond the table that inherit from this joint show
// the new colour from then on. False means a negative joint or no table.
bool dr_dancer_joint_color_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                                 const GM_COLOR_TYPE* color)
{
    DT_DATA_HEADER_TYPE_STRUCT** table = dr_dancer_joints_color_table_get_f(dancer);
    if (!table || joint < 0) return false;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    const int32_t count = dt_data_element_count_get_f(table);
    if (joint >= count) {
        // The joints between the table's end and this one take the colours they show now
        // (their ancestors'), so that growing the table changes none of them.
        for (int16_t j = int16_t(count); j < joint; ++j) {
            GM_COLOR_TYPE shown;
            dr_dancer_joint_color_get_f(dancer, j, &shown);
            skj_joint_color_table_entry_set(skeleton, j, table, &shown);
        }
    }
    GM_COLOR_TYPE value = *color;
    skj_joint_color_table_entry_set(skeleton, joint, table, &value);
    return true;
}

// Recomputes the figure's default height and keeps the dancer's proportion to it. The scale must
// be read first, because it depends on the old default: height 2.0 on 1.6 is 1.25, and a new
// default of 1.8 then gives 2.25. A height that was unset becomes a stored one.
void dr_dancer_height_recalculate(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer);
    if (!skeleton) return;
    const float scale = dr_dancer_scale_get_f(dancer);
    sk_skeleton_height_calculate(skeleton);
    dr_dancer_height_set(dancer, sk_skeleton_default_height_get_f(skeleton) * scale);
}

// Copies the four key arrays (body angles, locations, heights and turns) and leaves names, colours
// and other settings alone. An array missing on either side is skipped. Gives true on failure, and
// arrays copied before the failing one stay copied.
bool dr_dancer_copy_e(DT_DATA_HEADER_TYPE_STRUCT** destination, DT_DATA_HEADER_TYPE_STRUCT** source)
{
    static const int32_t kinds[] = {DT_DATA_KIND_KEY_BODY_ANGLES, KY_DATA_KIND_LOCATIONS,
                                    KY_DATA_KIND_HEIGHTS, DT_DATA_KIND_KEY_TURNS};
    for (int32_t kind : kinds) {
        DT_DATA_HEADER_TYPE_STRUCT** from = dr_dancer_info_get_f(source, kind);
        DT_DATA_HEADER_TYPE_STRUCT** to = dr_dancer_info_get_f(destination, kind);
        if (from && to && dt_data_copy_e(from, to)) return true;
    }
    return em_error_occurred_f();
}

// A key's id is its frame. With keys at 0, 10, 20 and 30, start 5 and end 30, the keys at 10 and
// 20 move and 30 is returned. It takes no undo snapshot itself. -1 means no key at or after end,
// or no usable location array.
int32_t dr_dancer_move(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t start, int32_t end, float dx,
                       float dz)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = dr_dancer_info_get_f(dancer, KY_DATA_KIND_LOCATIONS);
    if (!keys || dt_data_element_size_get_f(keys) != int32_t(sizeof(KY_KEY_FRAME_LOCATION_TYPE)))
        return -1;
    for (int32_t i = dt_data_element_index_equal_or_greater_get_f(keys, start); i >= 0;
         i = dt_data_element_next_get_f(keys, i)) {
        KY_KEY_FRAME_LOCATION_TYPE* key =
            reinterpret_cast<KY_KEY_FRAME_LOCATION_TYPE*>(dt_data_element_index_ptr_get_f(keys, i));
        if (key->header.id >= end) return key->header.id;
        key->x += dx;
        // dz is subtracted while dx is added, so a positive dz lowers the stored z.
        key->z -= dz;
    }
    return -1;
}

// Does nothing unless the figure passes the human skeleton check. It changes the joint table
// alone; the dancer's own colour is stored by dr_dancer_color_set, which calls this.
void dr_dancer_color_shirt_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, const GM_COLOR_TYPE* color)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer);
    if (!skeleton || !hms_human_skeleton_check_f(skeleton)) return;
    DT_DATA_HEADER_TYPE_STRUCT** table = dr_dancer_joints_color_table_get_f(dancer);
    GM_COLOR_TYPE shirt = *color;
    hms_human_skeleton_color_shirt_set(skeleton, table, &shirt);
}

bool dr_dancer_height_set_and_positions_scale_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, float height, int32_t stamp)
{
    if (!dancer) return false;
    const float current = dr_dancer_height_get_f(dancer);
    // A height of 0 or less (or none to compare with) would scale every key to nothing
    // or to infinity: refused, nothing changes.
    if (!(height > 0.0f) || !std::isfinite(height) || !(current > 0.0f)) {
        // NaN ends up here too, because a comparison with it is false and the test is written as
        // "not above 0".
        em_error_report_with_string("dr_dancer_height_set_and_positions_scale_f - height %g", double(height));
        return false;
    }
    // From 1.5 to 1.8 the factor is 1.2, so a key at x 10 moves to x 12.
    const float factor = height / current;
    // An unchanged height returns before any snapshot is taken.
    if (factor == 1.0f) return true;
    // Both snapshots come before the first change, so a failure of either leaves the keys and the
    // height as they were.
    if (!dtu_data_undo_add_f(dancer, dr_dancer_info_get_f(dancer, KY_DATA_KIND_HEIGHTS))) return false;
    if (!dtu_data_undo_add_f(dancer, dr_dancer_info_get_f(dancer, KY_DATA_KIND_LOCATIONS))) return false;
    const int32_t last = ky_key_frame_last_key_get_f(dancer);
    // The range's end is exclusive, hence the + 1 to take in the last key.
    DT_SELECTION_TYPE_STRUCT range = {0, last + 1, 0, 0};
    kys_key_frame_selection_scale_e(dancer, stamp, &range, factor, factor, factor, 0.0f, 0.0f, 0.0f);
    // Stored through the setter, which adds the info record to the undo snapshot as well.
    dr_dancer_height_set(dancer, height);
    return true;
}

void dr_dancer_reverse(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t start, int32_t end)
{
    DT_SELECTION_TYPE_STRUCT range = {start, end, 0, 0};
    ky_key_frame_selection_retrograde_e(dancer, DR_DANCER_REVERSE_STAMP, &range, nullptr);
}
