// Feeds arbitrary text to the assembler as one code fragment of an element
// with a few items. Any outcome but a qx::Error is a finding.

#include "AsmOwner.h"
#include "Error.h"
#include "SymbolTable.h"
#include "TCompiler.h"
#include "TextFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Item : qx::AsmItem {
    std::string n;
    int32_t bits, size, elements = 1;
    int32_t format = 10;
    bool isUsed = true;
    std::optional<qx::AsmFeed> feeding;

    Item(std::string name, int32_t bitAddress, int32_t width) : n(std::move(name)), bits(bitAddress), size(width) {}
    std::string name() const override { return n; }
    std::string elementName() const override { return "E"; }
    int32_t bitAddress() const override { return bits; }
    int32_t width() const override { return size; }
    int32_t count() const override { return elements; }
    int32_t value() const override { return 5; }
    int32_t formatCode() const override { return format; }
    bool used() const override { return isUsed; }
    bool constant() const override { return bits >= 0x4000 * 8; }
    bool wired() const override { return true; }
    std::optional<qx::AsmFeed> feed() const override { return feeding; }
};

struct Owner : qx::AsmOwner {
    std::vector<std::unique_ptr<Item>> items;
    qx::SymbolTable publics, sheet;

    Owner()
    {
        items.push_back(std::make_unique<Item>("x", 0x650 * 8, 8));
        items.push_back(std::make_unique<Item>("w", 0x652 * 8, 16));
        items.back()->format = -10;
        items.push_back(std::make_unique<Item>("l", 0x654 * 8, 32));
        items.push_back(std::make_unique<Item>("b", 0x658 * 8 + 3, 1));
        items.push_back(std::make_unique<Item>("a", 0x660 * 8, 8));
        items.back()->elements = 4;
        items.push_back(std::make_unique<Item>("i", 0x668 * 8, 16));
        items.back()->feeding = qx::AsmFeed { 8, 0, true };
        items.push_back(std::make_unique<Item>("u", 0x670 * 8, 8));
        items.back()->isUsed = false;
        items.push_back(std::make_unique<Item>("k", 0x4008 * 8, 16));
    }
    std::string name() const override { return "E"; }
    qx::AsmItem* findItem(const std::string& name) override
    {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if ((*it)->n == name)
                return it->get();
        return nullptr;
    }
    qx::SymbolTable& publicSymbols() override { return publics; }
    qx::SymbolTable* sheetSymbols() override { return &sheet; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    qx::TImages images;
    qx::TEPROM& constants = images.constants();
    constants.WriteLong(constants.base, 0);
    constants.WriteLong(constants.base + 4, 1);
    constants.wrPtr = constants.base + 8;
    qx::SymbolTable globals;
    qx::ResourceTable resources;
    std::vector<std::string> listing;
    qx::TCompiler compiler(images, globals, resources);
    compiler.setListing(&listing);
    compiler.setRegisterBank(0);
    compiler.setDataPage(6);
    Owner owner;
    const std::vector<std::string> lines = qx::splitLines(text);
    try {
        compiler.Assemble(&owner, lines);
        compiler.Assemble(nullptr, lines); // the same text as generated code, without an element
    } catch (const qx::Error&) {
    }
    return 0;
}
