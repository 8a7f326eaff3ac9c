// Movie channel records and their per-channel placements.
#include "mch_movie_channel.h"

#include "dt_data_ordered.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "kfd_key_frame_data.h"
#include "kye_key_transform.h"

namespace {

// Closes each field table below. The tables carry no length of their own, so a table without this
// entry would have no end for a reader to stop at.
constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

// Four shorts in the order top, left, bottom, right, 8 bytes in all. Both the channel record and
// the placements nest this table, so a change here alters the stored form of both.
const dtd_field_entry_type mch_RECT_dtd_table[] = {
    {1, short_dtd_type, "short", "top", nullptr},
    {1, short_dtd_type, "short", "left", nullptr},
    {1, short_dtd_type, "short", "bottom", nullptr},
    {1, short_dtd_type, "short", "right", nullptr},
    end_entry,
};
// The entries follow the struct field by field and add up to the stored size: 84 for the header, 4
// for the start frame, 1 + 1 for the flags, 8 for the bounds and 2 + 2 for the origin give 102,
// MCH_INFO_RECORD_SIZE. A field added to one must be added to the other.
const dtd_field_entry_type MCH_MOVIE_CHANNEL_INFO_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, long_dtd_type, "long", "start_frame", nullptr},
    {1, boolean_dtd_type, "boolean", "visable", nullptr},
    {1, boolean_dtd_type, "boolean", "use_bounds", nullptr},
    {1, mch_RECT_dtd_table, "GM_2D_RECT_TYPE", "bounds", nullptr},
    {1, short_dtd_type, "short", "origin_x", nullptr},
    {1, short_dtd_type, "short", "origin_y", nullptr},
    end_entry,
};
// Adds up to 8 + 2 + 2 + 4 + 4 = 20 bytes, the size asserted for the struct. The unused field
// stays listed because it is part of those 20 bytes.
const dtd_field_entry_type MCH_MOVIE_CHANNEL_FRAME_INFO_dtd_table[] = {
    {1, mch_RECT_dtd_table, "GM_2D_RECT_TYPE", "bounds", nullptr},
    {1, short_dtd_type, "short", "origin_x", nullptr},
    {1, short_dtd_type, "short", "origin_y", nullptr},
    {1, long_dtd_type, "long", "zoom", nullptr},
    {1, long_dtd_type, "long", "unused", nullptr},
    end_entry,
};
const dtd_field_entry_type MCH_MOVIE_CHANNEL_ELEMENT_dtd_table[] = {
    {1, DT_ELEMENT_HEADER_TYPE_dtd_type, "DT_ELEMENT_HEADER_TYPE", "header", nullptr},
    {1, MCH_MOVIE_CHANNEL_FRAME_INFO_dtd_table, "MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE", "frame_info", nullptr},
    end_entry,
};
const dtd_field_entry_type MCH_MOVIE_CHANNE_INFO_ARRAY_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, KFD_HEADER_INFO_dtd_table, "KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE", "header_info", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, MCH_MOVIE_CHANNEL_ELEMENT_dtd_table, "MCH_MOVIE_CHANNEL_ELEMENT_TYPE",
     "frame_info_array", nullptr},
    end_entry,
};
// Only the two whole records are named here; the rectangle, placement and element tables are
// reached through the pointers inside them.
const dtd_type_table_entry mch_type_tables[] = {
    {"MCH_MOVIE_CHANNEL_INFO_TYPE", MCH_MOVIE_CHANNEL_INFO_dtd_table},
    {"MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", MCH_MOVIE_CHANNE_INFO_ARRAY_dtd_table},
};

// A placement is stored as 20 bytes of untyped key data.
constexpr int32_t kPlacementType = 0;
constexpr int32_t kPlacementBytes = int32_t(sizeof(MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE));
// Each array element starts with its own header, so the placement is read from this offset and not
// from the element's start.
constexpr int16_t kElementHeaderBytes = int16_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));

// The raw pointer comes from the handle at the moment of the call. Use it at once, with no record
// call in between that could move the block.
MCH_MOVIE_CHANNEL_INFO_TYPE* info_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return reinterpret_cast<MCH_MOVIE_CHANNEL_INFO_TYPE*>(*record);
}

// The range check keeps a lookup within 'MCHA' to 'MCHZ'; index 26 would otherwise form a kind
// past 'Z' that belongs to no channel.
DT_DATA_HEADER_TYPE_STRUCT** placements_get(DT_DATA_HEADER_TYPE_STRUCT** figure, int32_t index)
{
    if (!figure || index < 0 || index >= MCH_CHANNEL_MAX) return nullptr;
    return dt_data_field_hndl_get_f(figure, mch_movie_channel_info_data_kind_get_f(figure, index));
}

// The placements of the channels from `first` on take the index before theirs, and the
// array of `first - 1` (when any) is gone first.
void placements_shift_down(DT_DATA_HEADER_TYPE_STRUCT** figure, int32_t first, int32_t count)
{
    // Must run upward, so that each array moves into a kind just vacated. With first 2 and count
    // 4, 'MCHC' becomes 'MCHB', then 'MCHD' becomes 'MCHC'; downward, two arrays would share
    // 'MCHC' for a while and a lookup could find the wrong one. A channel without placements is
    // skipped, which leaves its new kind empty too.
    for (int32_t index = first; index < count; ++index)
        if (DT_DATA_HEADER_TYPE_STRUCT** array = placements_get(figure, index))
            dt_data_kind_set(array, mch_movie_channel_info_data_kind_get_f(figure, index - 1));
}

} // namespace

void mch_movie_channel_types_register()
{
    dtd_type_tables_register(mch_type_tables, int32_t(sizeof mch_type_tables / sizeof mch_type_tables[0]));
}

// The steps do not return on their own failure; each leaves either a pending error or a missing
// element, and the check at the end catches both. The caller owns the returned record until it is
// inserted somewhere.
DT_DATA_HEADER_TYPE_STRUCT** mch_movie_channel_create_f(const FM_FILE_IDENTIFIER_TYPE* file, int32_t start_frame)
{
    DT_DATA_HEADER_TYPE_STRUCT** channel = dt_data_directory_create_f(MCH_KIND_CHANNEL);
    if (!channel) return nullptr;
    if (DT_DATA_HEADER_TYPE_STRUCT** info =
            dt_data_element_add_without_template_f(channel, 0, MCH_KIND_INFO, MCH_INFO_RECORD_SIZE, 0, 0)) {
        MCH_MOVIE_CHANNEL_INFO_TYPE* i = info_of(info);
        i->start_frame = start_frame;
        i->visable = 1;
        i->use_bounds = 0;
        i->bounds = {0, 0, 0, 0};
        i->origin_x = i->origin_y = 0;
    }
    if (!em_error_occurred_f()) {
        fp_file_path_hndl path = fp_file_path_create_f();
        if (path) {
            auto** record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path);
            // The insert comes last because the channel owns the path record once it succeeds.
            // Every earlier failure, a null file included, stops the chain and disposes the record
            // here.
            if (!file || fp_file_path_set_e(path, file) || em_error_occurred_f() ||
                dt_data_element_hndl_insert_e(channel, record, 0))
                dt_data_dispose(record);
        }
    }
    // A complete channel has exactly two elements, the path and the info record. A null file sets
    // no error above but leaves the count at 1, so it is reported here; an error already pending
    // is kept, as it tells more about the cause.
    if (em_error_occurred_f() || dt_data_element_count_get_f(channel) != 2) {
        if (!em_error_occurred_f()) em_error_report_with_string("The movie %s cannot be kept with the figure",
                                                                file ? file->file_name : "");
        dt_data_dispose(channel);
        return nullptr;
    }
    return channel;
}

DT_DATA_HEADER_TYPE_STRUCT** mch_movie_channel_directory_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return record ? dt_data_field_hndl_get_f(record, MCH_KIND_DIRECTORY) : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** mch_channel_directory_get_or_add_f(DT_DATA_HEADER_TYPE_STRUCT** figure)
{
    if (!figure) return nullptr;
    if (DT_DATA_HEADER_TYPE_STRUCT** list = mch_movie_channel_directory_get_f(figure)) return list;
    DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_directory_create_f(MCH_KIND_DIRECTORY);
    if (!list) return nullptr;
    // On success the figure owns the list, and the same handle is returned for use, not for
    // disposal.
    if (dt_data_element_hndl_insert_e(figure, list, -1)) {
        dt_data_dispose(list);
        return nullptr;
    }
    return list;
}

DT_DATA_HEADER_TYPE_STRUCT** mch_movie_channel_add_f(DT_DATA_HEADER_TYPE_STRUCT** figure,
                                                     const FM_FILE_IDENTIFIER_TYPE* file, int32_t start_frame)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = mch_channel_directory_get_or_add_f(figure);
    if (!list) return nullptr;
    // Tested before the channel is made, so there is nothing to dispose. The limit comes from the
    // placement kinds: a 27th channel would have index 26 and no kind to store its places under.
    if (dt_data_element_count_get_f(list) >= MCH_CHANNEL_MAX) {
        em_error_report_with_string("A figure carries at most 26 background movies; %s is not added",
                                    file ? file->file_name : "");
        return nullptr;
    }
    DT_DATA_HEADER_TYPE_STRUCT** channel = mch_movie_channel_create_f(file, start_frame);
    if (!channel) return nullptr;
    if (dt_data_element_hndl_insert_e(list, channel, -1) || em_error_occurred_f()) {
        dt_data_dispose(channel);
        return nullptr;
    }
    // A list that already held channels may carry placements of a removed channel's
    // index from an older file: the new channel starts without any.
    const int32_t index = dt_data_element_count_get_f(list) - 1;
    if (DT_DATA_HEADER_TYPE_STRUCT** stale = placements_get(figure, index))
        dt_data_element_data_hndl_delete(figure, stale);
    return channel;
}

// Returns the channel's own record, not a copy, so writes through it change the figure.
MCH_MOVIE_CHANNEL_INFO_TYPE** mch_movie_channel_channel_info_get_f(DT_DATA_HEADER_TYPE_STRUCT** channel)
{
    if (!channel) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_field_hndl_get_f(channel, MCH_KIND_INFO);
    // A record too short for the fixed part is treated as missing.
    if (!info || (*info)->size < MCH_INFO_RECORD_SIZE) return nullptr;
    return reinterpret_cast<MCH_MOVIE_CHANNEL_INFO_TYPE**>(info);
}

DT_DATA_HEADER_TYPE_STRUCT** mch_movie_channel_file_path_get_f(DT_DATA_HEADER_TYPE_STRUCT** channel)
{
    if (!channel) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** path = dt_data_field_hndl_get_f(channel, DT_DATA_KIND_FILE_PATH);
    // The result is ignored on purpose of the return value: the path record is handed back even
    // when the update fails.
    if (path) fp_file_path_update_e(reinterpret_cast<fp_file_path_hndl>(path));
    return path;
}

int32_t mch_movie_channel_index_get_f(DT_DATA_HEADER_TYPE_STRUCT** figure, DT_DATA_HEADER_TYPE_STRUCT** channel)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = mch_movie_channel_directory_get_f(figure);
    if (!list || !channel) return -1;
    return dt_data_element_data_hndl_index_get_f(list, channel);
}

// The placements are handled before the channel leaves the list, since both index and count are
// taken from the list as it was. Removing index 1 of 4 deletes 'MCHB', renames 'MCHC' and 'MCHD'
// to 'MCHB' and 'MCHC', then deletes the channel. A channel that is not in the list changes
// nothing.
void mch_movie_channel_remove_f(DT_DATA_HEADER_TYPE_STRUCT** figure, DT_DATA_HEADER_TYPE_STRUCT** channel)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = mch_movie_channel_directory_get_f(figure);
    const int32_t index = mch_movie_channel_index_get_f(figure, channel);
    if (!list || index < 0) return;
    const int32_t count = dt_data_element_count_get_f(list);
    if (DT_DATA_HEADER_TYPE_STRUCT** own = placements_get(figure, index)) dt_data_element_data_hndl_delete(figure, own);
    placements_shift_down(figure, index + 1, count);
    dt_data_element_data_hndl_delete(list, channel);
}

// True means failure, also when the channel is not in the list; false means it now is, or already
// was, the last one.
bool mch_movie_channel_move_to_end_e(DT_DATA_HEADER_TYPE_STRUCT** figure, DT_DATA_HEADER_TYPE_STRUCT** channel)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = mch_movie_channel_directory_get_f(figure);
    const int32_t index = mch_movie_channel_index_get_f(figure, channel);
    if (!list || index < 0) return true;
    const int32_t count = dt_data_element_count_get_f(list);
    if (index == count - 1) return false;
    // The moved channel's placements wait under a kind no channel uses while the
    // others move down, then take the last index.
    DT_DATA_HEADER_TYPE_STRUCT** own = placements_get(figure, index);
    if (own) dt_data_kind_set(own, int32_t(fourcc("MCH~")));
    placements_shift_down(figure, index + 1, count);
    // For index 1 of 4 the kinds go 'MCHB' to 'MCH~', 'MCHC' to 'MCHB', 'MCHD' to 'MCHC', and here
    // 'MCH~' to 'MCHD'.
    if (own) dt_data_kind_set(own, mch_movie_channel_info_data_kind_get_f(figure, count - 1));
    // Takes out only the list's entry; the record itself must survive, because the same handle is
    // inserted again below.
    if (dt_data_element_deallocate_e(list, index, 1)) return true;
    if (dt_data_element_hndl_insert_e(list, channel, -1)) {
        dt_data_dispose(channel);
        return true;
    }
    return false;
}

int32_t mch_movie_channel_info_data_kind_get_f(DT_DATA_HEADER_TYPE_STRUCT**, int32_t index)
{
    // The index advances the last letter, so index 2 gives 'MCHC'. Nothing is checked here:
    // callers keep the index within 0 to 25.
    return MCH_KIND_PLACEMENTS + index;
}

bool mch_channel_info_set_f(DT_DATA_HEADER_TYPE_STRUCT** figure, int32_t frame, int32_t index,
                            const MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE* info)
{
    if (!figure || !info || index < 0 || index >= MCH_CHANNEL_MAX) return false;
    const int32_t kind = mch_movie_channel_info_data_kind_get_f(figure, index);
    if (kfd_key_frame_data_set_without_undo_f(figure, kind, frame, info, kPlacementType, kPlacementBytes) !=
        KFD_RESULT_DONE)
        return false;
    // Looked up only after the store, which may have been the first placement for this channel.
    if (dt_data_field_hndl_get_f(figure, kind)) kye_key_frame_kind_destructive_compressable_set(figure, kind);
    return true;
}

bool mch_channel_info_get_f(DT_DATA_HEADER_TYPE_STRUCT** figure, int32_t frame, int32_t index,
                            MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE* info)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = placements_get(figure, index);
    // The search below relies on elements sorted by frame, so an array with a bad head or out of
    // order counts as having no placement.
    if (!array || !info || !kfd_key_frame_data_head_valid_f(array) || !dt_data_ordered_f(array)) return false;
    // Guards the copy below against reading past a short element; a longer one passes, and only
    // its first 20 bytes after the header are used.
    if (dt_data_element_size_get_f(array) < kElementHeaderBytes + kPlacementBytes) return false;
    // With placements at frames 10, 40 and 90, frame 60 finds the one at 40, while frame 5 finds
    // none and the caller's info stays untouched.
    const int32_t at = dt_data_element_index_equal_or_less_get_f(array, frame);
    if (at < 0) return false;
    return dt_data_element_get_partial_f(array, info, at, int16_t(kPlacementBytes), kElementHeaderBytes) != 0;
}
