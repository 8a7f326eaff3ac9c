// The resume file, which remembers the documents open at quit so that the next
// launch opens them again, the quit sequence that writes it, and the preferences
// document that holds the program's settings.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "fr_fraction.h"

// The resume document being built during the quit sequence, and the one being read
// at launch; -1 when none.
extern int32_t dc_resume_file_document_id;
extern int32_t rf_resume_file_document_id;

// The program's resume file, in the folder of the preferences; set at start-up.
extern FM_FILE_IDENTIFIER_TYPE rf_resume_file_identifier;

extern const FN_TABLE_RECORD_TYPE rf_resume_file_document_function_table[];
void rf_resume_file_document_create(int32_t id);
uint8_t rf_resume_file_document_open(int32_t id, int32_t file_reference);
void rf_resume_file_document_dispose(int32_t id);
uint8_t rf_resume_file_document_add_f(int32_t resume_document_id, int32_t document_id);
uint8_t rf_resume_file_save(int32_t resume_document_id, const FM_FILE_IDENTIFIER_TYPE* resume_file);
uint8_t rf_resume_file_open_e(const FM_FILE_IDENTIFIER_TYPE* resume_file, int16_t count, const int16_t* kinds_not_to_reopen);
uint8_t rf_resume_file_documents_open_f(int32_t resume_document_id, int16_t count, const int16_t* kinds_not_to_reopen);
uint8_t dc_cleanup_f(uint8_t interactive);
uint8_t dc_state_save_f(uint8_t interactive);

// Documents and remembered paths.
uint8_t dc_document_file_path_set_f(int32_t id, fp_file_path_hndl path);
int16_t dc_document_file_path_open_f(fp_file_path_hndl path, int16_t unused, uint8_t with_windows, uint8_t locate,
                                     uint8_t ask, int32_t* id, DT_DATA_HEADER_TYPE_STRUCT** directory);

// Forgets the resume state (tests).
void rf_test_reset();
