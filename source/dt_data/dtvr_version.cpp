// Version records ('DTVr'): which program version wrote a document, which versions may
// open it, and below which version opening it shows a warning. Each is a child of the
// document's directory with the small header, the version, a zero byte and a message.
#include <cstddef>
#include <cstring>

#include "dt_data_internal.h"
#include "em_error_mgr.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "vr_version.h"

namespace {

#pragma pack(push, 2)
// The fixed part of a version record; the byte 0 at offset 52 follows it.
struct DTVR_DATA_VERSION_TYPE_STRUCT {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    VR_VERSION_TYPE_STRUCT version;
};
#pragma pack(pop)
static_assert(sizeof(DTVR_DATA_VERSION_TYPE_STRUCT) == 52);
static_assert(offsetof(DTVR_DATA_VERSION_TYPE_STRUCT, version) == 44);

constexpr int32_t kVersionRecordSize = 53;  // fixed part, the zero byte; then the message
constexpr int32_t kVersionOffset = offsetof(DTVR_DATA_VERSION_TYPE_STRUCT, version);
constexpr int16_t kTextSize = 256;

// The version a record holds; false for a record too short to hold one (a damaged
// file), which then says nothing about versions.
bool dtvr_version_read(DT_DATA_HEADER_TYPE_STRUCT** record, VR_VERSION_TYPE_STRUCT* version)
{
    if (!dt_data_hndl_validate_f(record, nullptr) ||
        (*record)->fixed_size < int32_t(sizeof(DTVR_DATA_VERSION_TYPE_STRUCT)))
        return false;
    std::memcpy(version, dt_bytes(record) + kVersionOffset, sizeof *version);
    return true;
}

// The record's message and its version as text, for the alert texts.
void dtvr_texts_get(DT_DATA_HEADER_TYPE_STRUCT** record, char* message, char* version_text)
{
    VR_VERSION_TYPE_STRUCT version = {};
    dtvr_version_read(record, &version);
    dt_element_text_copy(record, message, kTextSize);
    vr_version_string_get_f(&version, version_text, kTextSize);
}

DT_DATA_HEADER_TYPE_STRUCT** dtvr_running_version_search(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                         int32_t id)
{
    VR_VERSION_TYPE_STRUCT running = {};
    vr_version_get_f(&running);
    return dtvr_data_version_compatable_search_f(directory, id, &running);
}

} // namespace

DT_DATA_HEADER_TYPE_STRUCT** dtvr_data_version_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                     int32_t id,
                                                     const VR_VERSION_TYPE_STRUCT* version,
                                                     const char* message)
{
    if (!dt_data_is_directory_f(directory) || !version) {
        dt_parameter_error();
        return nullptr;
    }
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dt_data_element_hndl_find_f(directory, DTVR_DATA_KIND_VERSION, id);
    // A record of the id too short to hold a version (a damaged file) gives way.
    if (record && (!dt_data_hndl_validate_f(record, nullptr) ||
                   (*record)->fixed_size < kVersionRecordSize || (*record)->element_size != 1)) {
        dt_data_element_data_hndl_delete(directory, record);
        record = nullptr;
    }
    bool made = !record;
    if (made) {
        record = dt_data_element_add_without_template_f(directory, -1, DTVR_DATA_KIND_VERSION,
                                                        kVersionRecordSize, 1,
                                                        DT_ELEMENT_KIND_GENERIC);
        if (!record) return nullptr;
    }
    // The message first: when there is no room for it, nothing else has changed.
    if (!dt_element_text_set(record, message)) {
        if (made) dt_data_element_data_hndl_delete(directory, record);
        return nullptr;
    }
    (*record)->id = id;
    std::memcpy(dt_bytes(record) + kVersionOffset, version, sizeof *version);
    dt_bytes(record)[kVersionRecordSize - 1] = 0;
    return record;
}

DT_DATA_HEADER_TYPE_STRUCT** dtvr_data_version_compatable_search_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory, int32_t id, const VR_VERSION_TYPE_STRUCT* version)
{
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dt_data_element_hndl_find_f(directory, DTVR_DATA_KIND_VERSION, id);
    VR_VERSION_TYPE_STRUCT stored;
    if (!record || !version || !dtvr_version_read(record, &stored)) return nullptr;
    return vr_version_compare_f(version, VR_OPERATOR_LESS, &stored) ? record : nullptr;
}

unsigned char dtvr_data_version_compatable_check_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dtvr_running_version_search(directory, DTVR_VERSION_ID_OLDEST_READER);
    if (!record) return 1;
    char message[kTextSize];
    char version_text[kTextSize];
    dtvr_texts_get(record, message, version_text);
    em_error_report_with_string_resource(RSC_TEXT_VERSION_TOO_OLD, message, version_text);
    return 0;
}

unsigned char dtvr_data_version_warning_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                              char* out)
{
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dtvr_running_version_search(directory, DTVR_VERSION_ID_WARNING);
    if (!record) return 0;
    char format[kTextSize];
    if (out && st_format_string_get_f(format, RSC_TEXT_VERSION_WARNING, "string,string")) {
        char message[kTextSize];
        char version_text[kTextSize];
        dtvr_texts_get(record, message, version_text);
        st_nprintf_f(out, kTextSize, format, message, version_text);
    }
    // The warning is given once per opening.
    dt_data_element_data_hndl_delete(directory, record);
    return 1;
}
