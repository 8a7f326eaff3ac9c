// Fontconfig, which Qt loads for text, keeps caches for the life of the process that
// the leak checker of sanitizer builds would report as leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
