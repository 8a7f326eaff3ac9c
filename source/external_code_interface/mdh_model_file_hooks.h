// Gives model files and skeleton-info files what they need of the layers above the
// skeleton: the filter registry's model-import filters and the dances' dancers.
#pragma once

// Installs the hooks; start-up and tests.
void mdh_model_file_hooks_install();
