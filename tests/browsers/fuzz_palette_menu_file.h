// What the fuzz targets of palette-menu files share (the palette menus' own and the file
// browser's search results, which are palette menus of folder kind): the bytes written as
// a palette-menu file at a private path, opened without windows as the program opens one,
// the opened document handed to the target's walk, and everything released.
#pragma once

#include <cstddef>
#include <cstdint>

// `walk` sees every document that opens. A refused file must leave an error and no
// document, an opened one must be a palette menu, and closing it must give back every
// byte (the checks abort). Always 0.
int fuzz_palette_menu_file_do(const uint8_t* data, size_t size, const char* stem, const char* leaf,
                              void (*walk)(int32_t document));

// The memory, documents, file kinds and the palette-menu reader, made ready once (the
// fuzz entries; the tests have their own).
void fuzz_palette_menu_reader_ready();
