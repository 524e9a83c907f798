#pragma once
// One command of the main window as data: where it sits, its caption and
// shortcut, and the window's handler. The window builds its menus from the
// table of these and looks commands up by id.

#include <string_view>

namespace qx {

class THlavni_formular;

struct TMenuCommand {
    std::string_view id;       // the command's component name
    std::string_view menu;     // the menu it sits in; empty: on the menu bar itself
    std::string_view caption;  // UTF-8
    std::string_view shortcut; // in QKeySequence's portable form, empty for none
    void (THlavni_formular::*handler)();
};

} // namespace qx
