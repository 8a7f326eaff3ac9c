// Inside the media layer only: opening a file for FFmpeg from the file itself, never
// through another protocol, and never as a format that reads other files or takes any
// text (playlists, concatenation lists, subtitles, text art).
#pragma once

#include <string>

struct AVFormatContext;

namespace pl {

// The file opened with its streams read; null with the reason.
AVFormatContext* media_input_open(const std::string& path, std::string* error);
void media_input_close(AVFormatContext* context);

// FFmpeg's text for an error code.
std::string media_error_text(int code);
// Sets the reason (when asked for) and answers false.
bool media_fail(std::string* error, const std::string& text);

} // namespace pl
