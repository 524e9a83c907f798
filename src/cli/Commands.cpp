#include "Commands.h"

// The port options every command talking to a controller takes.
#define PORT_OPTIONS_HELP \
    "  --port DEVICE           serial device (/dev/ttyUSB0, a quorix-sim path)\n" \
    "  --baud N                line speed (default 38400)\n" \
    "  --parity none|odd|even  parity (default none)\n" \
    "  --timeout MS            reply time-out of each attempt (default\n" \
    "                          Delay + 2 x Loop of the configuration held)\n" \
    "  --pbda N                station address of the controller (default 1)\n" \
    "  --pbsa N                station address of this tool (default 100)\n"

namespace qx::cli {

const std::vector<Command>& commands()
{
    const auto core = [](const char* name) { return *findCommand(coreCommands(), name); };
    static const std::vector<Command> table = {
        core("eval"),
        { "lib", "load a module library and list or check its modules",
          "usage: quorix-cli lib [--dir DIR] [--json]\n"
          "\n"
          "Loads every module definition file of DIR and its subdirectories as the\n"
          "program does at start, \"Modules.def\" first. Without --dir, DIR is the\n"
          "current directory when it holds a library (a \"Modules.def\"), else the\n"
          "user's workspace ~/.local/share/quorix/workspace, created on first use as a\n"
          "copy of the installed standard library and demo. Prints one line per\n"
          "module in registry order:\n"
          "  NAME  group=GROUP version=V inputs=I outputs=O params=P\n"
          "\n"
          "  --dir DIR   the library's start directory\n"
          "  --json      print a JSON array with every module's attributes, pins,\n"
          "              items and code-section numbers instead\n"
          "\n"
          "Modules rejected for a bad definition and pins off the 8-pixel grid are\n"
          "reported as warnings on standard error. A definition error is printed to\n"
          "standard error with its file, line and column, and the exit status is 1.\n",
          runLib },
        { "plc", "talk to a controller on a serial line: identification, configuration, values",
          "usage: quorix-cli plc --port DEVICE [OPTIONS] ACTION [ARGS]\n"
          "\n"
          "Actions:\n"
          "  id                      print the identification text of the controller and,\n"
          "                          after \"Projekt: \", the identification of its project\n"
          "  config                  print the configuration block as KEY=VALUE lines\n"
          "  set-config KEY=VALUE... change Delay, Comspeed, Loop, PBaddr or StartUp; the\n"
          "                          others keep the controller's values. Values out of\n"
          "                          range are sent as the controller accepts them\n"
          "  write ADDR VALUE        write one value into controller RAM and print the\n"
          "                          controller's state. ADDR is a byte address of the\n"
          "                          data section (0x600..0x10FF), or BYTE.BIT for a bit\n"
          "\n"
          "Options:\n"
          "  --port DEVICE           serial device (/dev/ttyUSB0, a quorix-sim path)\n"
          "  --baud N                line speed (default 38400)\n"
          "  --parity none|odd|even  parity (default none)\n"
          "  --timeout MS            reply time-out of each attempt (default\n"
          "                          Delay + 2 x Loop of the default configuration, 20)\n"
          "  --pbda N                station address of the controller (default 1)\n"
          "  --pbsa N                station address of this tool (default 100)\n"
          "  --size 8|16|32          size of the value of write (default 16)\n"
          "\n"
          "Every request is tried up to 3 times. On failure the message is printed to\n"
          "standard error and the exit status is 1.\n",
          runPlc, Application::Core },
        core("asm"),
        core("upg"),
        { "check", "load a project file and report whether it reads without error",
          "usage: quorix-cli check PROJECT [--dir LIBDIR]\n"
          "\n"
          "Loads the module library of LIBDIR and its subdirectories (default: the\n"
          "project's directory when it holds a library, else the user's workspace),\n"
          "then the project file PROJECT with every sheet. Prints\n"
          "\"ok\" and a summary line\n"
          "  sheets=S elements=E links=L\n"
          "or prints the error (with its line for errors inside a sheet) to standard\n"
          "error and exits with status 1. Messages the program would show while\n"
          "reading (values brought into range) are printed as warnings.\n",
          runCheck },
        { "fmt", "load a project file and write it out as the program saves it",
          "usage: quorix-cli fmt PROJECT [--dir LIBDIR]\n"
          "\n"
          "Loads the module library of LIBDIR (default: the project's directory when\n"
          "it holds a library, else the user's workspace) and the project file PROJECT,\n"
          "and writes the project to standard output exactly as the program would\n"
          "save it: Windows-1250 bytes, CR LF line ends, elements\n"
          "in sheet order. On error the message goes to standard error and the exit\n"
          "status is 1.\n",
          runFmt },
        { "edit", "replay an editing script on a project and write the result",
          "usage: quorix-cli edit PROJECT SCRIPT [--dir LIBDIR] [--out FILE]\n"
          "\n"
          "Loads the module library of LIBDIR (default: the current directory) and the\n"
          "project file PROJECT, replays the editing script SCRIPT on it as the sheet\n"
          "view would (mouse presses, moves and releases, ticks of the move timer,\n"
          "drops from the library, copy and paste, properties, undo and redo), and\n"
          "writes the resulting project to FILE, or to standard output as fmt does.\n"
          "\n"
          "The script has one command a line; \"#\" starts a comment; coordinates are\n"
          "sheet pixels; sheets count from 1 in tab order:\n"
          "  sheet N\n"
          "  press X Y [right] [shift] [alt] [ctrl]    move X Y [MODS]   release X Y [MODS]\n"
          "  click X Y [right] [MODS]    double X Y    tick [N]\n"
          "  drop TYPE X Y    copy    paste X Y    delete    undo    redo\n"
          "  properties X Y ITEM=VALUE... [alias:ITEM=TEXT...] [upper=ITEM] [lower=ITEM]\n"
          "  label X Y TEXT    comment X Y TEXT    new-sheet    save\n"
          "The script is read as Windows-1250 text like the project. Messages the\n"
          "window would show in a box go to standard error as \"message: TEXT\". A line\n"
          "that cannot be carried out is reported as \"line N: ...\"; nothing is\n"
          "written then and the exit status is 1.\n",
          runEdit },
        core("disasm"),
        { "download", "compile a project if needed and download it to a controller",
          "usage: quorix-cli download PROJECT --port DEVICE [--always] [OPTIONS]\n"
          "\n"
          "Loads the library and the project file PROJECT, compiles the project when\n"
          "needed, compares it with what the controller holds and downloads it when\n"
          "they differ (always with --always): the configuration block, then the\n"
          "code, vectors, initialisation, constants, initial data and descriptor.\n"
          "While it runs, the progress texts of the program are shown on standard\n"
          "error (one updating line on a terminal). Ctrl+C stops it between two\n"
          "exchanges with the controller.\n"
          "Prints \"O.K.\" and exits with 0, or prints the error to standard error\n"
          "and exits with 1.\n"
          "\n"
          "Options:\n"
          "  --always                download even when the controller holds the project\n"
          "  --dir LIBDIR            the library's start directory (default: the\n"
          "                          project's directory when it holds a library,\n"
          "                          else the user's workspace)\n"
          PORT_OPTIONS_HELP,
          runDownload },
        { "compare", "compare a project with what a controller holds",
          "usage: quorix-cli compare PROJECT --port DEVICE [OPTIONS]\n"
          "\n"
          "Loads and, when needed, compiles the project, and compares its descriptor\n"
          "block (name and checksums) with the controller's. Prints \"CRC projektů\n"
          "jsou shodná.\" and exits with 0 when they are equal, \"Byl zjištěn\n"
          "rozdíl.\" and exits with 1 when not; an error goes to standard error with\n"
          "exit status 1.\n"
          "\n"
          "Options:\n"
          "  --dir LIBDIR            the library's start directory (default: the\n"
          "                          project's directory when it holds a library,\n"
          "                          else the user's workspace)\n"
          PORT_OPTIONS_HELP,
          runCompare },
        { "monitor", "download a project if needed and watch the controller run it",
          "usage: quorix-cli monitor PROJECT --port DEVICE [--run] [--polls N]\n"
          "                          [--watch NAME]... [--sheet N | --full]\n"
          "                          [--csv FILE] [OPTIONS]\n"
          "\n"
          "Compiles, compares and downloads as download does, then monitors the\n"
          "controller: a stopped controller is reset, and after every poll of its\n"
          "RAM one line is printed: the status (state, period, loop counter) and\n"
          "the age of its data as [N ms], and each watched value as NAME=VALUE,\n"
          "formatted by its display format, with \"?\" after a value older than\n"
          "the last poll. When the controller stops answering, monitoring goes on:\n"
          "once a second a line of the lost connection with the age of the last\n"
          "values (all marked \"?\") is printed, until replies return.\n"
          "Monitoring ends after N polls or on Ctrl+C and leaves the controller's\n"
          "breakpoints cleared; then \"O.K.\" is printed and the exit status is 0.\n"
          "An error ends it with the message on standard error and status 1.\n"
          "\n"
          "Options:\n"
          "  --run                   start the controller's program\n"
          "  --polls N               stop after N polls (default: on Ctrl+C)\n"
          "  --watch NAME            print the value of an item alias or link name\n"
          "  --sheet N               read only what sheet N (1-based) shows and the\n"
          "                          watched values at every poll (default: the\n"
          "                          whole used RAM)\n"
          "  --full                  read the whole used RAM at every poll\n"
          "  --csv FILE              write the watched values at every poll to FILE:\n"
          "                          a header line, then the time in seconds and\n"
          "                          one value per watch, \";\" between them\n"
          "  --dir LIBDIR            the library's start directory (default: the\n"
          "                          project's directory when it holds a library,\n"
          "                          else the user's workspace)\n"
          PORT_OPTIONS_HELP,
          runMonitor },
        { "upgrade", "upgrade a controller's firmware from an upgrade file",
          "usage: quorix-cli upgrade FILE --port DEVICE [--yes] [OPTIONS]\n"
          "\n"
          "Loads the upgrade file (a title line and Motorola S-records), prints its\n"
          "title and asks \"Provést upgrade na \"FILE\"?\" (answer a or y) unless\n"
          "--yes is given. Then erases the controller's flash, writes the firmware\n"
          "and its entry addresses and restarts the controller.\n"
          "While it runs, the progress texts of the program are shown on standard\n"
          "error (one updating line on a terminal). Ctrl+C stops it between two\n"
          "exchanges with the controller.\n"
          "Prints \"O.K.\" and exits with 0; a refused question prints \"Přerušeno.\"\n"
          "and an error its message, both with exit status 1.\n"
          "\n"
          "Options:\n"
          "  --yes                   do not ask\n"
          "  --dir LIBDIR            the library's start directory (default: the\n"
          "                          current directory)\n"
          PORT_OPTIONS_HELP,
          runUpgrade, Application::Core },
        { "compile", "compile a project file into the controller's memory images",
          "usage: quorix-cli compile PROJECT [--dir LIBDIR] [--srec FILE] [--hex] [--listing FILE]\n"
          "\n"
          "Loads the module library of LIBDIR and its subdirectories (default: the\n"
          "project's directory when it holds a library, a \"Modules.def\", else the\n"
          "user's workspace) and the project file PROJECT, and compiles the project\n"
          "as the program does: checks, RAM and constant storage, the Init, Do1ms,\n"
          "Nostep and Code routines and the descriptor block with its checksums.\n"
          "LIBDIR is also the start directory: compiling writes the work file\n"
          "\"work.tqp\" there (the user's workspace for the installed standard\n"
          "library; a failure to write it is a warning). Prints \"O.K.\" on\n"
          "success.\n"
          "\n"
          "  --dir LIBDIR     the library's start directory\n"
          "  --srec FILE      write the six images as Motorola S-records to FILE (S0\n"
          "                   title: the project name)\n"
          "  --hex            print every 16-byte row that is not all 0xFF of every image\n"
          "                   as IMAGE ADDRESS: BYTES before \"O.K.\"\n"
          "  --listing FILE   write the assembler listing of every fragment, each after\n"
          "                   its location line \"; SHEET:ELEMENT:PHASE(ORDER)\" (written\n"
          "                   also when compilation fails)\n"
          "\n"
          "On failure the compilation's message goes to standard error and the exit\n"
          "status is 1.\n",
          runCompile },
        { "export", "compile a project as a user block and write it into the library",
          "usage: quorix-cli export PROJECT [--dir LIBDIR] [--out DIR]\n"
          "\n"
          "Loads the library and the project as \"compile\" does, compiles the project\n"
          "as a block (an unbound source link with an alias, or whose name begins\n"
          "with \"_\", is an input of the block) and writes the module definition\n"
          "NAME.def and the symbol NAME.bmp, NAME being the project's name, into DIR\n"
          "(default: LIBDIR/library/users, where the library scan finds them).\n"
          "Prints the two paths. On failure the message goes to standard error,\n"
          "nothing is written and the exit status is 1.\n"
          "\n"
          "  --dir LIBDIR   the library's start directory\n"
          "  --out DIR      the directory for the two files\n",
          runExport },
        { "info", "compile a project file and print its memory usage",
          "usage: quorix-cli info PROJECT [--dir LIBDIR]\n"
          "\n"
          "Compiles PROJECT as \"compile\" does (LIBDIR, chosen as there, is the\n"
          "library and the start directory that receives \"work.tqp\") and prints the\n"
          "report of the Info command: the bytes used of the Data, Code, Init and Const\n"
          "images and the resources taken. On failure the compilation's message goes\n"
          "to standard error and the exit status is 1.\n",
          runInfo },
        { "render", "draw one sheet of a project as a PNG or SVG picture",
          "usage: quorix-cli render PROJECT [--dir LIBDIR] [--sheet N] [--values] [--grid]\n"
          "                         [--scale S] (--png FILE | --svg FILE)\n"
          "\n"
          "Loads the library from LIBDIR (default: the current directory) and the\n"
          "project file PROJECT, and draws sheet N (1 for the first, the default) as\n"
          "the screen shows it: page border, title block, elements, wires, links and\n"
          "comments. The picture covers the page and everything placed beyond it.\n"
          "\n"
          "  --values    links show their values (as the project file holds them)\n"
          "              instead of their names\n"
          "  --grid      dots at every multiple of 8 inside the page\n"
          "  --scale S   picture pixels per sheet pixel (default 1, 0.1 to 16)\n"
          "  --png FILE  write a PNG picture\n"
          "  --svg FILE  write an SVG drawing (vector lines and text)\n"
          "\n"
          "On failure the message goes to standard error and the exit status is 1.\n",
          runRender },
        { "print", "print sheets of a project to a PDF file, one page per sheet",
          "usage: quorix-cli print PROJECT [--dir LIBDIR] [--sheet N] --pdf FILE\n"
          "                        [--page a4-landscape|a4-portrait|a3-landscape|a3-portrait]\n"
          "                        [--margins L,T,R,B] [--logo FILE]\n"
          "\n"
          "Prints every sheet of PROJECT in tab order, or only sheet N (1 for the\n"
          "first), through Qt's printer into a PDF file: one page per sheet, each\n"
          "with its page border and filled-in title block, scaled to fill the paper\n"
          "inside the margins.\n"
          "\n"
          "  --dir LIBDIR    the library's start directory (default: the current\n"
          "                  directory)\n"
          "  --page SIZE     paper and sheet page (default a4-landscape, 1084 x 756\n"
          "                  sheet pixels; a4-portrait 756 x 1084, a3-landscape\n"
          "                  1512 x 1084, a3-portrait 1084 x 1512)\n"
          "  --margins L,T,R,B  margins in millimetres (default 5,5,5,5)\n"
          "  --logo FILE     a company logo drawn into the title block\n"
          "\n"
          "On failure the message goes to standard error and the exit status is 1.\n",
          runPrint },
    };
    return table;
}

} // namespace qx::cli
