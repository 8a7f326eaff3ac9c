// Libraries every test program and fuzz target may load keep state for the life of the
// process, which the leak checker of sanitizer builds would report as leaks of ours:
// fontconfig keeps its caches under Qt's text; Mesa's software rasteriser loses a block
// of its selection-mode state with every context that picked; SDL keeps its audio
// subsystem's state until SDL_Quit, which the sound layer leaves to the end of the
// process. Only third-party libraries belong here.
#pragma once

inline const char* tv_lsan_third_party_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:swrast_dri.so\n"
           "leak:libSDL2-2.0.so\n";
}
