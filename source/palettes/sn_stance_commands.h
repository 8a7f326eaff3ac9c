// The commands through which stances reach dances: assume (19) applies the palette's
// selected stance to the window's selection, add to palette (54) and replace stance
// (79) write a dancer's pose into the open palette of its figure.
#pragma once

#include <cstdint>

// Command functions: (command, argument, target window, mode); mode 0 answers whether
// the command is enabled, 1 runs it, above 1 answers 255.
// The argument of assume may name a palette document whose selected stance is applied;
// otherwise the stance selected in the front palette window is.
uint8_t dn_command_function_dance_assume(int16_t command, intptr_t argument, int32_t window, char mode);
// Never enabled for a palette's own windows.
uint8_t dn_command_function_add_to_palette(int16_t command, intptr_t argument, int32_t window, char mode);

// The figure editor's assume: the stance goes into the editor's selected joints at its
// frame (or over its range edit).
uint8_t bc_body_command_function_assume_f(int16_t command, intptr_t argument, int32_t window, char mode);

// New stance palette (37): a palette on the figure of the first dancer selected in the
// front dance window (the standard figure without one), with its windows; 0 when no
// document window is in front.
uint8_t fc_command_function_new_stance(int16_t command, intptr_t argument, int32_t window, char mode);

// Binds them to their command-table rows.
void sn_stance_commands_install();
