// Assembler throughput on generated source of mixed instructions,
// directives, comments and conditional blocks.
//
// 1. In the process: 100 000 lines assembled as fragments of 1 000 lines (as
//    compilation assembles module fragments), with and without a listing.
// 2. As whole processes: `quorix-cli asm` of one file as large as the code
//    memory takes against GNU as of an x86 source of the same shape, line for
//    line (labels, loads and stores, immediate arithmetic, compare-and-branch,
//    comments, conditional blocks, data), each timed from start to exit.
//    Prints lines per second of both (by processor time, which a busy machine
//    disturbs less than the clock) and the ratio (ours / GNU as).
//
// usage: bench_asm [RUNS]

#include "AsmOwner.h"
#include "SymbolTable.h"
#include "TCompiler.h"

#include "BenchProcess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Item : qx::AsmItem {
    std::string n;
    int32_t bits, size;
    Item(std::string name, int32_t bitAddress, int32_t width) : n(std::move(name)), bits(bitAddress), size(width) {}
    std::string name() const override { return n; }
    std::string elementName() const override { return "E"; }
    int32_t bitAddress() const override { return bits; }
    int32_t width() const override { return size; }
    int32_t count() const override { return 1; }
    int32_t value() const override { return 0; }
    int32_t formatCode() const override { return 10; }
    bool used() const override { return true; }
    bool constant() const override { return false; }
    bool wired() const override { return true; }
    std::optional<qx::AsmFeed> feed() const override { return std::nullopt; }
};

struct Owner : qx::AsmOwner {
    Item x { "x", 0x650 * 8, 8 }, w { "w", 0x652 * 8, 16 }, b { "b", 0x658 * 8 + 3, 1 };
    qx::SymbolTable publics, sheet;
    std::string name() const override { return "E"; }
    qx::AsmItem* findItem(const std::string& n) override
    {
        return n == "x" ? &x : n == "w" ? &w : n == "b" ? static_cast<qx::AsmItem*>(&b) : nullptr;
    }
    qx::SymbolTable& publicSymbols() override { return publics; }
    qx::SymbolTable* sheetSymbols() override { return &sheet; }
};

// Blocks of 20 lines; each block's label is the target of branches back from
// it and forward from the block before. The last forward target closes it.
std::vector<std::string> fragment(int blocks)
{
    std::vector<std::string> out;
    for (int k = 0; k < blocks; ++k) {
        const std::string l = "l" + std::to_string(k);
        const std::string next = "l" + std::to_string(k + 1);
        const char* lines[] = {
            ":\tmov a,[_x]", "\tadd a,#3", "\tmovw wa,[0x0652]", "\tsetb [0x0658:3]", "\tcbne a,#5,@",
            "\tmovw [_w],wa\t; store", "; a comment line", "\tmovl xwa,[0x0654]", "\tbbc [_b],#", "\tmov a,@rw1+",
            "\tmovw wa,#0x1234", "#if 1", "\tmov r3,#7", "#else", "\tmov r3,#8", "#endif", "\tbra #",
            "\t.data.b 1,2", "\tmovx a,[0x0650]", "\tjmp #",
        };
        for (std::string line : lines) {
            if (line[0] == ':')
                line = l + line;
            if (line.back() == '#')
                line = line.substr(0, line.size() - 1) + l;
            if (line.back() == '@')
                line = line.substr(0, line.size() - 1) + next;
            out.push_back(line);
        }
    }
    out.push_back("l" + std::to_string(blocks) + ":");
    return out;
}

// Processor seconds for assembling `fragments` copies of the source; `bytes` receives
// the code one fragment produces.
double run(const std::vector<std::string>& source, int fragments, bool withListing, int32_t& bytes)
{
    qx::TImages images;
    qx::SymbolTable globals;
    qx::ResourceTable resources;
    qx::TCompiler compiler(images, globals, resources);
    std::vector<std::string> listing;
    if (withListing)
        compiler.setListing(&listing);
    compiler.setRegisterBank(0);
    compiler.setDataPage(6);
    Owner owner;
    const double start = bench::threadSeconds();
    for (int f = 0; f < fragments; ++f) {
        if (images.code().used() > 50000)
            images.code().Reset();
        listing.clear();
        const int32_t before = images.code().wrPtr;
        compiler.Assemble(&owner, source);
        bytes = images.code().wrPtr - before;
    }
    return bench::threadSeconds() - start;
}

// One source file of `blocks` blocks of 20 lines in our language (stand-alone:
// plain addresses in the direct page 06) and the same in x86 for GNU as.
std::string wholeSource(int blocks, bool x86)
{
    std::string out;
    for (int k = 0; k < blocks; ++k) {
        const std::string l = "l" + std::to_string(k);
        const std::string next = "l" + std::to_string(k + 1);
        if (x86) {
            out += l + ":\tmovb 0x650, %al\n\taddb $3, %al\n\tmovw 0x652, %ax\n\torb $8, 0x658\n"
                   "\tcmpb $5, %al; jne " + next + "\n\tmovw %ax, 0x652\t# store\n# a comment line\n"
                   "\tmovl 0x654, %eax\n\ttestb $8, 0x658; jz " + l + "\n\tlodsb\n\tmovw $0x1234, %ax\n"
                   ".if 1\n\tmovb $7, %bl\n.else\n\tmovb $8, %bl\n.endif\n\tjmp " + l + "\n"
                   "\t.byte 1,2\n\tmovsbw 0x650, %ax\n\tjmp " + l + "\n";
        } else {
            out += l + ":\tmov a,[0x0650]\n\tadd a,#3\n\tmovw wa,[0x0652]\n\tsetb [0x0658:3]\n"
                   "\tcbne a,#5," + next + "\n\tmovw [0x0652],wa\t; store\n; a comment line\n"
                   "\tmovl xwa,[0x0654]\n\tbbc [0x0658:3]," + l + "\n\tmov a,@rw1+\n\tmovw wa,#0x1234\n"
                   "#if 1\n\tmov r3,#7\n#else\n\tmov r3,#8\n#endif\n\tbra " + l + "\n"
                   "\t.data.b 1,2\n\tmovx a,[0x0650]\n\tjmp " + l + "\n";
        }
    }
    return out + "l" + std::to_string(blocks) + ":\n";
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    constexpr int kLines = 100000;
    const std::vector<std::string> source = fragment(50); // 1001 lines
    const int fragments = kLines / int(source.size()) + 1;
    const long total = long(fragments) * long(source.size());
    for (bool withListing : { false, true }) {
        int32_t bytes = 0;
        const double seconds = run(source, fragments, withListing, bytes);
        std::printf("assembler%s: %ld lines in %d fragments of %d bytes, %.3f s, %.0f lines/s\n",
                    withListing ? " with listing" : "", total, fragments, int(bytes), seconds,
                    double(total) / seconds);
    }

#ifdef QX_CLI
    namespace fs = std::filesystem;
    // As many blocks as the code memory takes (about 40 bytes each).
    constexpr int kBlocks = 1500;
    const long lines = 20L * kBlocks + 1;
    const fs::path temp = fs::temp_directory_path() / ("quorix-bench-asm-" + std::to_string(::getpid()));
    fs::create_directories(temp);
    const fs::path ours = temp / "bench.asm", theirs = temp / "bench.s";
    std::ofstream(ours, std::ios::binary) << wholeSource(kBlocks, false);
    std::ofstream(theirs, std::ios::binary) << wholeSource(kBlocks, true);
    double oursSeconds = 0, theirsSeconds = 0;
    const bool ok = bench::timePair({ QX_CLI, "asm", ours.string(), "--dpr", "6" },
                                    { "as", "--64", "-o", (temp / "bench.o").string(), theirs.string() }, runs,
                                    oursSeconds, theirsSeconds);
    fs::remove_all(temp);
    if (!ok)
        return 1;
    std::printf("whole process (processor time), %ld lines, median of %d: quorix-cli asm %.1f ms = %.0f lines/s, GNU as %.1f ms = "
                "%.0f lines/s: ratio %.2f (goal: 1 or more)\n",
                lines, runs, oursSeconds * 1e3, double(lines) / oursSeconds, theirsSeconds * 1e3,
                double(lines) / theirsSeconds, theirsSeconds / oursSeconds);
#endif
    return 0;
}
