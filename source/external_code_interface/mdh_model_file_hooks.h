// Gives model files and skeleton-info files what they need of the layers above the
// skeleton: the filter registry's model-import filters and the dances' dancers; and gives
// animation files the registry's animation-import filters.
#pragma once

// Installs the hooks; start-up and tests.
void mdh_model_file_hooks_install();
