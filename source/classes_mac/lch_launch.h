// Opening a document in another program. Never through a shell: the desktop's handler
// gets the file's address, or the program is started with the document as its only
// argument.
#pragma once

struct FM_FILE_IDENTIFIER_TYPE;

// Opens `document` (if given) in `application` (if given; else in the program the
// desktop chooses). The two flags ask that the start not be added to the desktop's
// recent items; they change nothing here. False with a clear error on the stack when
// it cannot be done, also when there is no desktop session.
bool lch_launch_apprlication_with_documents_f(FM_FILE_IDENTIFIER_TYPE* application, FM_FILE_IDENTIFIER_TYPE* document,
                                              bool first_flag, bool second_flag);

// Opens a web address (http or https only: another scheme could start a program) in the
// desktop's browser through its opener. False with a clear error on the stack otherwise.
bool lch_url_open_f(const char* address);
