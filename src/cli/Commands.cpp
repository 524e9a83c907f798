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
    };
    return table;
}

} // namespace qx::cli
