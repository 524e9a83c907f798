// Assembler throughput: 100 000 generated source lines of mixed instructions,
// directives, comments and conditional blocks, assembled as fragments of
// 1 000 lines (as compilation assembles module fragments), with and without
// a listing. Prints lines per second.

#include "AsmOwner.h"
#include "SymbolTable.h"
#include "TCompiler.h"

#include <chrono>
#include <cstdio>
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

// Seconds for assembling `fragments` copies of the source; `bytes` receives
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
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < fragments; ++f) {
        if (images.code().used() > 50000)
            images.code().Reset();
        listing.clear();
        const int32_t before = images.code().wrPtr;
        compiler.Assemble(&owner, source);
        bytes = images.code().wrPtr - before;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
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
    return 0;
}
