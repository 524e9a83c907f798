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
        { "asm", "assemble one source file into fresh memory images",
          "usage: quorix-cli asm SOURCE [--listing FILE] [--bank N] [--dpr N] [--srec FILE]\n"
          "\n"
          "Assembles SOURCE (a Windows-1250 text in the controller's assembly\n"
          "language) without an owner element into fresh memory images: the Const\n"
          "image holds the longs 0 and 1 at its base, as after a compilation's set-up.\n"
          "Prints every 16-byte row that is not all 0xFF of every image as\n"
          "IMAGE ADDRESS: BYTES (hexadecimal).\n"
          "\n"
          "  --listing FILE   write the assembler listing to FILE\n"
          "  --bank N         register bank loaded at the start (0..15, default 0)\n"
          "  --dpr N          direct page loaded at the start (1..255, default none)\n"
          "  --srec FILE      write the images as Motorola S-records to FILE\n"
          "\n"
          "On an error the assembler's message goes to standard error and the exit\n"
          "status is 1 (the listing, when asked for, is still written).\n",
          runAsm },
        { "upg", "load a firmware upgrade file and show its Code rows",
          "usage: quorix-cli upg FILE\n"
          "\n"
          "Loads the upgrade file (a title line and Motorola S-records) into fresh\n"
          "memory images, prints the title and every Code row that is not all 0xFF.\n"
          "A malformed file prints the loader's message and exits with status 1.\n",
          runUpg },
    };
    return table;
}

} // namespace qx::cli
