#include "Commands.h"

namespace qx::cli {

const std::vector<Command>& commands()
{
    static const std::vector<Command> table = {
        { "eval", "evaluate expressions as every text format of the program does",
          "usage: quorix-cli eval [--name NAME=VALUE]... EXPR...\n"
          "\n"
          "Evaluates each EXPR and prints its value as a signed 32-bit decimal, one\n"
          "line each. Integers are decimal, 0x hexadecimal or 0b binary; \"2.5\" is\n"
          "2500 (thousandths) and \"1:30\" is 90000 (milliseconds). Operators by\n"
          "precedence: . and :, then * / \\ (remainder), + -, << >>, &, ^, |.\n"
          "\n"
          "  --name NAME=VALUE   resolve NAME to VALUE (an expression); may repeat\n"
          "\n"
          "On the first error the message is printed to standard error and the\n"
          "exit status is 1.\n",
          runEval },
        { "lib", "load a module library and list or check its modules",
          "usage: quorix-cli lib [--dir DIR] [--json]\n"
          "\n"
          "Loads every module definition file of DIR and its subdirectories\n"
          "(default: the current directory) as the program does at start, \"Modules.def\"\n"
          "first. Prints one line per module in registry order:\n"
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
    };
    return table;
}

} // namespace qx::cli
