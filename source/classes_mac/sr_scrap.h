// The clipboard of the toolbox: test, clear, put and get data of a flavour on the
// desktop's clipboard. Flavours put after a clear add to one clipboard content.
#pragma once

#include <cstdint>

bool sr_scrap_available_f(int32_t flavor);
void sr_scrap_zero();
// Puts the handle's bytes as the flavour; a failure goes on the error stack (class 0).
void sr_scrap_put_e(char** handle, int32_t flavor);
// A new handle the caller owns holding the flavour's bytes; null when the clipboard
// does not hold it or no memory was left.
char** sr_scrap_get_f(int32_t flavor);
