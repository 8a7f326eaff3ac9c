// Calls between the parts of the windows-and-events layer (not for the program).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl::detail {

// Queues a high-level event for an open request ('oapp', 'odoc', 'pdoc', 'quit').
void queue_open_request(uint32_t kind, std::vector<std::string> files);
// Forgets the scripted presenter answers and goes back to the Qt presenters.
void presenters_reset();
// Turns a global point of the program into a point of the display.
void workspace_to_screen(int* x, int* y);

} // namespace pl::detail
