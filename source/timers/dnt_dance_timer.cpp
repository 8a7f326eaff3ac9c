// The dance's clock settings ('DNTD') and the dance's clock.
#include "dnt_dance_timer.h"

#include <cstring>

#include "dc_documents.h"
#include "dn_dance.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "rsc_resource_ids.h"
#include "snd_sound.h"
#include "tim_timer.h"

namespace {

// Keeps the choice of clock in a child record of the dance document and builds the playback clock
// from it. Reads go through dnt_fields, which refuses a record too short to hold the kind, while
// the two setters first make the record when it is missing. Creation reads the kind, makes the
// dance's folder the default for the length of the call and hands the record to
// tim_timer_create_f. A clock that comes back with another kind than was asked for is how a
// fallback is noticed and the warning raised.
const dtd_field_entry_type DNT_DANCE_TIMER_DIRECTORY_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    // Written as the writing machine holds it: two bytes the store never swaps.
    {2, char_dtd_type, "char", "kind", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, hndl_dtd_type, "hndl", "data_hndl_array", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};

const dtd_type_table_entry kTables[] = {
    {"DNT_DANCE_TIMER_DIRECTORY_TYPE", DNT_DANCE_TIMER_DIRECTORY_dtd_table},
};

DNT_DANCE_TIMER_DIRECTORY_TYPE* dnt_fields(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // The kind takes bytes 44 and 45, so a record whose fixed part is 44 bytes has none and is
    // refused, where reading it would run past the fixed part.
    if (!record || (*record)->fixed_size < int32_t(sizeof(DNT_DANCE_TIMER_DIRECTORY_TYPE))) return nullptr;
    return reinterpret_cast<DNT_DANCE_TIMER_DIRECTORY_TYPE*>(*record);
}

// The soundtrack's file name for the warning, or an empty text.
void dnt_soundtrack_name_get(int32_t document, char* out, int16_t size)
{
    out[0] = 0;
    DT_DATA_HEADER_TYPE_STRUCT** parameters =
        dnt_dance_timer_kind_param_hndl_get_f(document, TIM_TIMER_KIND_QUICKTIME_MOVIE);
    // Neither lookup needs a test before this: without a parameter record the path getter is given
    // null and answers null, and the name stays empty.
    DT_DATA_HEADER_TYPE_STRUCT** path = tqm_timer_quicktime_movie_file_path_get_f(parameters);
    if (path) fp_file_path_file_name_get(reinterpret_cast<fp_file_path_hndl>(path), out, size);
}

// Shows the reason the soundtrack was not used, once, then forgets it.
void dnt_fallback_warning_show(int32_t document)
{
    // This text stands when no error was posted, as when the stored kind has no row in the kind
    // table.
    char reason[200] = "not found";
    if (em_error_occurred_f()) em_error_message_get(reason, int16_t(sizeof reason));
    char name[256];
    // Name and reason are both copied out before the reset, because the reset drops the posted
    // error that the reason is read from.
    dnt_soundtrack_name_get(document, name, int16_t(sizeof name));
    em_error_reset();
    em_error_report_with_string_resource(RSC_TEXT_SOUNDTRACK_NOT_PLAYED, name, reason);
    em_error_display();
    em_error_reset();
}

// Makes the dance's folder the default folder for as long as it lives, so that a
// soundtrack kept beside the dance is found there; puts the former default back.
class dnt_default_folder_scope {
public:
    explicit dnt_default_folder_scope(int32_t document)
    {
        FM_FILE_IDENTIFIER_TYPE file{};
        if (!dc_document_file_identifier_get_f(document, &file) || !file.file_name[0]) return;
        // The former default is read before anything is changed; if it cannot be read the default
        // is left alone, since it could not be put back.
        if (fm_default_get_e(&former_)) return;
        FM_FILE_IDENTIFIER_TYPE folder = file;
        // With the file name emptied the identifier stands for the folder alone.
        folder.file_name[0] = 0;
        // Set only when the default really changed, so the destructor does not restore what was
        // never replaced.
        restore_ = !fm_default_set_e(&folder);
    }
    ~dnt_default_folder_scope()
    {
        if (restore_) fm_default_set_e(&former_);
    }
    // A copy would put the former default back a second time, perhaps over a newer one.
    dnt_default_folder_scope(const dnt_default_folder_scope&) = delete;
    dnt_default_folder_scope& operator=(const dnt_default_folder_scope&) = delete;

private:
    FM_FILE_IDENTIFIER_TYPE former_{};
    bool restore_ = false;
};

} // namespace

void dnt_dance_timer_types_register()
{
    dtd_type_tables_register(kTables, int32_t(sizeof kTables / sizeof kTables[0]));
}

DT_DATA_HEADER_TYPE_STRUCT** dnt_dance_timer_directory_get_f(int32_t document)
{
    DT_DATA_HEADER_TYPE_STRUCT** tree = dn_dance_data_hndl_get_f(document);
    if (!tree) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_f(tree, DNT_DATA_KIND_DANCE_TIMER);
    return dnt_fields(record) ? record : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** dnt_dance_timer_directory_add_if_not_found_f(int32_t document)
{
    if (DT_DATA_HEADER_TYPE_STRUCT** record = dnt_dance_timer_directory_get_f(document)) return record;
    DT_DATA_HEADER_TYPE_STRUCT** tree = dn_dance_data_hndl_get_f(document);
    if (!tree) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_element_add_without_template_f(
        tree, -1, DNT_DATA_KIND_DANCE_TIMER, int32_t(sizeof(DNT_DANCE_TIMER_DIRECTORY_TYPE)),
        DT_DATA_SLOT_SIZE, DT_ELEMENT_KIND_DATA_HNDL);
    if (!record) return nullptr;
    // Kind 0 is written out so that a new record gives the same answer as a missing one.
    dnt_fields(record)->kind = TIM_TIMER_KIND_TICKS;
    return record;
}

int16_t dnt_dance_timer_kind_get_f(int32_t document)
{
    DNT_DANCE_TIMER_DIRECTORY_TYPE* fields = dnt_fields(dnt_dance_timer_directory_get_f(document));
    if (!fields) return TIM_TIMER_KIND_TICKS;
    const uint16_t stored = uint16_t(fields->kind);
    // A kind of 2 may be held as 0x0002 or, from a machine of the other byte order, as 0x0200. The
    // first has a zero high byte and gives the whole value, the second gives its high byte, and
    // both read 2. Kinds must therefore stay below 256: 0x0102 would read as 1.
    const uint16_t high = uint16_t(stored >> 8);
    return int16_t(high ? high : stored);
}

bool dnt_dance_timer_kind_set_e(int32_t document, int16_t kind)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dnt_dance_timer_directory_add_if_not_found_f(document);
    if (!record) return true;
    dnt_fields(record)->kind = kind;
    return false;
}

DT_DATA_HEADER_TYPE_STRUCT** dnt_dance_timer_kind_param_hndl_get_f(int32_t document, int16_t kind)
{
    return tim_timer_param_data_hndl_get_f(dnt_dance_timer_directory_get_f(document), kind);
}

bool dnt_dance_timer_kind_param_hndl_set_e(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** parameters)
{
    if (!parameters) return true;
    DT_DATA_HEADER_TYPE_STRUCT** record = dnt_dance_timer_directory_add_if_not_found_f(document);
    if (!record) {
        dt_data_dispose(parameters);
        return true;
    }
    DT_DATA_HEADER_TYPE_STRUCT** existing = dt_data_field_hndl_get_f(record, dt_data_kind_get_f(parameters));
    // The record handed in may already be the child. It must not reach the copy below, which ends
    // by disposing of it while the directory still holds it.
    if (existing == parameters) return false;
    if (existing) {
        // The existing child keeps its handle and takes the new contents; the record handed over
        // is spent whether or not the copy succeeds.
        const bool failed = dt_data_copy_e(parameters, existing);
        dt_data_dispose(parameters);
        return failed;
    }
    if (dt_data_element_hndl_insert_e(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(record), parameters, 0)) {
        dt_data_dispose(parameters);
        return true;
    }
    return false;
}

TIM_TIMER_STRUCT* dnt_dance_timer_create_f(int32_t document, bool flag)
{
    // Muting changes only this local kind, so no fallback is seen below and no warning appears.
    const int16_t kind = snd_sound_mute_get_f() ? TIM_TIMER_KIND_TICKS : dnt_dance_timer_kind_get_f(document);
    // A soundtrack kept beside the dance is looked for in the dance's folder.
    em_error_stack_aside aside;
    dnt_default_folder_scope folder(document);
    TIM_TIMER_STRUCT* timer = tim_timer_create_f(dnt_dance_timer_directory_get_f(document), kind, flag);
    // The error posted by the failed attempt is still waiting here and becomes the reason shown. A
    // stored kind of 1, which has no table row, also comes back as 0 and warns.
    if (timer && timer->kind != kind) dnt_fallback_warning_show(document);
    // Whatever the attempts posted is dropped, so a null result is the caller's only sign of
    // failure.
    em_error_reset();
    return timer;
}
