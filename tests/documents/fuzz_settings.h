// The fuzz targets of the settings files read at start-up, callable from a replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Starts the preferences from a preferences file of these bytes (after the document
// header), as the program does at start-up, reads them as the program would, and
// closes them; aborts on a broken rule.
int fuzz_preferences_one(const uint8_t* data, size_t size);
// Reopens the documents of a resume file of these bytes (after the document header), as
// the program does at start-up, and closes them; aborts on a broken rule.
int fuzz_resume_file_one(const uint8_t* data, size_t size);
