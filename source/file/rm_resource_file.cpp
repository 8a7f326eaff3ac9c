/*
 * Turns a file identifier into a path, opens the resources at that path and gives back their
 * module, or -1 with an error posted.
 */
#include "rm_resource_file.h"

#include <string>

#include "em_error_mgr.h"
#include "fm_files.h"
#include "pl_resources.h"
#include "rm_resources.h"

int16_t rm_resource_file_open_f(const FM_FILE_IDENTIFIER_TYPE* file, int16_t mode)
{
    char path[4096];
    if (!file || !fm_file_identifier_path_get_f(file, path, sizeof path)) {
        // A path lookup that posted its own error keeps that one as the report.
        if (!em_error_occurred_f()) em_error_report(pl::RES_FILE_NOT_FOUND, EM_CLASS_PLATFORM);
        return -1;
    }
    int16_t code = 0;
    std::string message;
    int16_t module = pl::res_file_open(path, &code, &message);
    if (module < 0) {
        em_error_report(code, EM_CLASS_PLATFORM);
        return -1;
    }
    if (mode == RM_OPEN_READ_ONLY) rm_resource_module_read_only_mark(module);
    return module;
}
