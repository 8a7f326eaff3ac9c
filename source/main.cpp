// The program's entry. The application shell (start-up, the event loop, the windows)
// is not built yet: for now the program brings up the runtime it has, reports what
// it is, and exits without pretending to start.
#include <cstdio>
#include <string>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "rm_resources.h"
#include "pl_user_folders.h"

int main()
{
    em_log_printf("Start up");
    em_error_mgr_initialize_e();
    mm_memory_mgr_initialize();
    if (rm_program_resource_files_open_e()) {
        std::fprintf(stderr, "tervaly: the program's resources in %s could not be read\n",
                     pl::resource_dir().c_str());
        return 1;
    }
    std::printf("Tervaly: the runtime is up (error stack, memory, strings and resources).\n"
                "The application window is not built yet, so there is nothing to show.\n");
    return 0;
}
