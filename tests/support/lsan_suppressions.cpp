// Fontconfig, which Qt loads for text, keeps caches for the life of the process that
// the leak checker of sanitizer builds would report as leaks of ours. Mesa's software
// rasteriser loses a block of its selection-mode state with every context that picked.
// SDL keeps its audio subsystem's state until SDL_Quit, which the sound layer leaves to
// the end of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:swrast_dri.so\n"
           "leak:libSDL2-2.0.so\n";
}
