// Opening a resource file named by a file identifier.
#pragma once

#include <cstdint>

struct FM_FILE_IDENTIFIER_TYPE;

// Opening modes.
enum : int16_t {
    RM_OPEN_READ_WRITE = 0,
    RM_OPEN_READ_ONLY = 1,
    RM_OPEN_WRITE = 2,
};

// Opens the resources of the file and makes it the current module; its module, or -1
// with the resource error posted in class 0 (a file that holds no resources, or one that
// cannot be found). A module opened read-only is never written back.
int16_t rm_resource_file_open_f(const FM_FILE_IDENTIFIER_TYPE* file, int16_t mode);
