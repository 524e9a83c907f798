#include "Commands.h"

#include "CliArgs.h"
#include "Console.h"

#include "Error.h"

#include <iostream>

namespace qx::cli {

// The commands that need no Qt application: quorix-cli runs them itself.
const std::vector<Command>& coreCommands()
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
          runEval, Application::None },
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
          runAsm, Application::None },
        { "upg", "load a firmware upgrade file and show its Code rows",
          "usage: quorix-cli upg FILE\n"
          "\n"
          "Loads the upgrade file (a title line and Motorola S-records) into fresh\n"
          "memory images, prints the title and every Code row that is not all 0xFF.\n"
          "A malformed file prints the loader's message and exits with status 1.\n",
          runUpg, Application::None },
        { "disasm", "print the machine code of S-records or an upgrade file as instructions",
          "usage: quorix-cli disasm FILE [IMAGE]\n"
          "\n"
          "Reads FILE into fresh memory images: Motorola S-records (as asm --srec\n"
          "writes them: each data record lands in the image holding its address) or an\n"
          "upgrade file (a title line, then S-records for the Code image). Prints the\n"
          "named IMAGE (Code, Vectors, Init, Const, Data or Desc; default Code and\n"
          "Init) as one line per instruction:\n"
          "  ADDRESS  BYTES  INSTRUCTION\n"
          "from the image's start to its last byte that is not 0xFF. The routine\n"
          "entries of the descriptor block start their own runs, headed by\n"
          "\"; Init routine\" and the like. Bytes that are no instruction print as \"db\".\n"
          "A malformed file prints the loader's message and exits with status 1.\n",
          runDisasm, Application::None },
    };
    return table;
}

const Command* findCommand(const std::vector<Command>& table, const std::string& name)
{
    for (const Command& c : table)
        if (name == c.name)
            return &c;
    return nullptr;
}

int runCommand(const Command& command, const std::vector<std::string>& args)
{
    for (const std::string& a : args)
        if (a == "--help") {
            std::cout << command.help;
            return kOk;
        }
    try {
        return command.run(args);
    } catch (const UsageError& e) {
        std::cerr << "quorix-cli " << command.name << ": " << e.what() << "\n\n" << command.help;
        return kUsage;
    } catch (const qx::Error& e) {
        printError(e.message());
        return kFailed;
    }
}

} // namespace qx::cli
