// A scripted mount list for the folder pop-up's volume watch: the volumes a test names,
// in its order, each keeping one volume number by its name as the file manager's do.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fm_files.h"

inline std::vector<std::string>& scripted_mounts()
{
    static std::vector<std::string> names;
    return names;
}

inline bool scripted_volumes_traverse(vol_traverse_function_type function, void* data, uint8_t)
{
    for (const std::string& name : scripted_mounts()) {
        FM_FILE_IDENTIFIER_TYPE volume;
        fmi_file_identifier_null_set(&volume);
        fmi_file_identifier_name_set_f(&volume, name.c_str());
        volume.directory_id = FM_VOLUME_DIRECTORY;
        volume.volume_ref_num = int16_t(100 + int(std::hash<std::string>{}(name) % 1000));
        if (!function(&volume, data)) return false;
    }
    return true;
}
