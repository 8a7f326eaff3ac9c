// Presenters: the few places where Qt's own modal UI is the natural fit (file dialogs,
// the colour picker, pop-up menus, page setup and printing). Each call goes to the
// Qt implementation, or, once a test has switched to scripted answers, takes the next
// scripted answer instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pl_window.h"

namespace pl {

struct FileDialogRequest {
    std::string title;
    std::string prompt;
    std::string folder;        // where the dialog starts; empty: the last folder
    std::string default_name;  // save: the proposed name
    std::vector<std::string> extensions;  // without dots; empty: any file
    bool multiple = false;     // open: several files may be chosen
    // Open: a choice of file types in place of `extensions`, each named, listing the
    // files whose extension (without dots) it names; "*" lists every file.
    struct TypeFilter {
        std::string label;
        std::vector<std::string> extensions;
    };
    std::vector<TypeFilter> filters;
    int32_t selected_filter = 0;   // the one shown first
};

// A type filter as the dialog shows it: its name once, then its patterns, e.g.
// "Dances (*.ova *.qxa)".
std::string file_type_filter_text(const FileDialogRequest::TypeFilter& filter);

// Each answers false when the user cancelled.
// With type filters, `chosen_filter` (when given) receives the one the user left selected.
bool present_open_files(const FileDialogRequest& request, std::vector<std::string>* chosen,
                        int32_t* chosen_filter = nullptr);
bool present_save_file(const FileDialogRequest& request, std::string* chosen);
bool present_choose_folder(const FileDialogRequest& request, std::string* chosen);
// Like present_choose_folder, but any existing item may be chosen: a file or a folder.
bool present_choose_item(const FileDialogRequest& request, std::string* chosen);
bool present_color(const std::string& prompt, const Rgb& initial, Rgb* chosen);
// A pop-up of one of the model's menus at a global point, `current` shown as marked;
// answers the item chosen (from 1), 0 when nothing was.
int16_t present_popup_menu(int16_t menu, Point where, int16_t current);
// The same with the menu's submenus shown as submenus: the item chosen and, in
// `chosen_menu`, the menu it belongs to (0 when nothing was chosen).
int16_t present_popup_menu_choice(int16_t menu, Point where, int16_t current, int16_t* chosen_menu);

struct PageFormat {
    int32_t landscape = 0;
    int32_t paper_width = 595;   // points
    int32_t paper_height = 842;
    int32_t margin_top = 36, margin_left = 36, margin_bottom = 36, margin_right = 36;
};

struct PrintSettings {
    int32_t copies = 1;
    int32_t first_page = 1;
    int32_t last_page = 9999;
    std::string output_file;  // a PDF file; empty: the printer
};

bool present_page_setup(PageFormat* format);
bool present_print(const PageFormat& format, PrintSettings* settings);

// Test controls: from now on every presenter takes the next answer of the script;
// a call with no answer waiting answers "cancelled" and counts as unanswered.
struct PresenterAnswer {
    bool ok = true;
    std::vector<std::string> files;  // open files, save, choose folder
    int32_t filter = -1;             // open: the type filter left selected; -1 the one asked for
    Rgb color;
    int16_t item = 0;                // pop-up menu
    int16_t menu = 0;                // pop-up menu: the submenu the item lies in; 0 the menu itself
    PageFormat format;
    PrintSettings print;
};

void presenters_use_script();
void presenter_answer_next(const PresenterAnswer& answer);
// How many presenter calls found no scripted answer.
int32_t presenters_unanswered();
// What the last presenter call was asked (its title, or the menu number for a pop-up).
std::string presenters_last_request();
// The last file dialog's whole request.
FileDialogRequest presenters_last_file_request();

} // namespace pl
