#pragma once
// A small world for assembler tests: fresh images (Const holding the longs 0
// and 1), an owner element with plain item records, and helpers that
// assemble a source and return the bytes written or the error text.

#include "AsmOwner.h"
#include "Hex.h"
#include "SymbolTable.h"
#include "TCompiler.h"
#include "TextFile.h"

#include <memory>
#include <string>
#include <vector>

namespace qx::test {

struct FakeItem : AsmItem {
    std::string itemName;
    int32_t bits = -1; // bit address
    int32_t size = 8;
    int32_t elements = 1;
    int32_t current = 0;
    int32_t format = 10;
    bool isUsed = true;
    bool isConstant = false;
    bool isWired = true;
    std::optional<AsmFeed> feeding;

    std::string name() const override { return itemName; }
    std::string elementName() const override { return "E"; }
    int32_t bitAddress() const override { return bits; }
    int32_t width() const override { return size; }
    int32_t count() const override { return elements; }
    int32_t value() const override { return current; }
    int32_t formatCode() const override { return format; }
    bool used() const override { return isUsed; }
    bool constant() const override { return isConstant; }
    bool wired() const override { return isWired; }
    std::optional<AsmFeed> feed() const override { return feeding; }
};

struct FakeOwner : AsmOwner {
    std::vector<std::unique_ptr<FakeItem>> items;
    SymbolTable publics;
    SymbolTable sheet;
    bool hasSheet = true;

    // Adds an item at a byte address (bit for one-bit items).
    FakeItem& add(const std::string& name, int32_t size, int32_t byteAddress, int32_t bit = 0)
    {
        auto item = std::make_unique<FakeItem>();
        item->itemName = name;
        item->size = size;
        item->bits = byteAddress * 8 + bit;
        items.push_back(std::move(item));
        return *items.back();
    }

    std::string name() const override { return "E"; }
    AsmItem* findItem(const std::string& n) override
    {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if ((*it)->itemName == n)
                return it->get();
        return nullptr;
    }
    SymbolTable& publicSymbols() override { return publics; }
    SymbolTable* sheetSymbols() override { return hasSheet ? &sheet : nullptr; }
};

struct AsmWorld {
    TImages images;
    SymbolTable globals;
    ResourceTable resources;
    std::vector<std::string> listing;
    TCompiler compiler { images, globals, resources };

    explicit AsmWorld(int32_t bank = 0, int32_t page = -1)
    {
        TEPROM& c = images.constants();
        c.WriteLong(c.base, 0);
        c.WriteLong(c.base + 4, 1);
        c.wrPtr = c.base + 8;
        compiler.setRegisterBank(bank);
        compiler.setDataPage(page);
        compiler.setListing(&listing);
    }

    // Assembles and returns the code bytes written by this call as hex text
    // ("D5 42 10"); raises the assembler's error.
    std::string code(const std::string& source, AsmOwner* owner = nullptr)
    {
        TEPROM& image = images.code();
        const int32_t from = image.wrPtr;
        compiler.Assemble(owner, splitLines(source));
        return bytes(image, from, image.wrPtr);
    }

    // The error message of assembling the source, empty when it succeeds.
    std::string error(const std::string& source, AsmOwner* owner = nullptr)
    {
        try {
            compiler.Assemble(owner, splitLines(source));
        } catch (const Error& e) {
            return e.message();
        }
        return {};
    }

    static std::string bytes(const TEPROM& image, int32_t from, int32_t to)
    {
        std::string out;
        for (int32_t a = from; a < to; ++a)
            out += (out.empty() ? "" : " ") + hex2(image.ReadByte(a));
        return out;
    }
};

// The message without its " R:n C:n " position.
inline std::string bare(const std::string& message)
{
    if (message.rfind(" R:", 0) != 0)
        return message;
    const std::size_t c = message.find(" C:");
    const std::size_t blank = message.find(' ', c + 3);
    return blank == std::string::npos ? std::string() : message.substr(blank + 1);
}

} // namespace qx::test
