/*
 * Works out the program's folders afresh at each call, from the environment and /proc/self/exe,
 * and keeps no state. The config and state folders go through xdg_dir, which also makes them; the
 * data folder follows the same path rule without touching the disk. The resource folder is found
 * by trying places in order.
 */
#include "pl_user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace pl {

namespace {

std::string home_dir()
{
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

// $VARIABLE/tervaly, or ~/fallback/tervaly when the variable is unset or not absolute;
// made with mode 0700 when missing.
std::string xdg_dir(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    std::string base = value && value[0] == '/' ? value : home_dir() + "/" + fallback;
    std::string dir = base + "/tervaly";
    std::error_code ignored;
    // Parents get the ordinary mode, only the last folder 0700; the path is returned even if
    // making it failed.
    std::filesystem::create_directories(base, ignored);
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

} // namespace

std::string program_dir()
{
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return ".";
    return exe.parent_path().string();
}

std::string resource_dir()
{
    if (const char* dir = std::getenv("TERVALY_RESOURCE_DIR"); dir && *dir) return dir;
    std::error_code error;
    std::string beside = program_dir() + "/resources";
    if (std::filesystem::is_directory(beside, error)) return beside;
    // A program in /usr/bin gets /usr/bin/../share/tervaly/resources, returned without a check
    // that it exists.
    return program_dir() + "/../share/tervaly/resources";
}

std::string user_config_dir()
{
    return xdg_dir("XDG_CONFIG_HOME", ".config");
}

std::string user_state_dir()
{
    return xdg_dir("XDG_STATE_HOME", ".local/state");
}

std::string user_data_dir()
{
    const char* value = std::getenv("XDG_DATA_HOME");
    std::string base = value && value[0] == '/' ? value : home_dir() + "/.local/share";
    return base + "/tervaly";
}

} // namespace pl
