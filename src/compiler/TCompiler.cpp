/*
 * Assembles one fragment of source lines at a time into the code, constant and data images, and
 * keeps a listing. Assemble resets the per-fragment state and picks a register bank. run then
 * reads tokens and sends each line to a comment, a preprocessor word, a label, a dot directive or
 * an instruction. Names are resolved through the tokenizer's resolver callback: items of the owner
 * element, fragment labels, the owner's public table, the sheet table and the globals, in that
 * order. Expressions that cannot be resolved yet are kept as text in fixup lists. resolveFixups
 * evaluates and writes them at the end of the fragment or at #begin, then clears the labels.
 */
#include "TCompiler.h"

#include "Cp1250.h"
#include "Hex.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace qx {

namespace {

// Any fragment line containing one of these, even inside a comment or a longer word such as
// "rw20", makes chooseRegisterBank pick the odd bank.
constexpr std::string_view kBankMarks[] = { "rw2", "rw3", "rl1" }; // each begins with "r"

// Item reference prefixes, as read by itemValue: '_' gives the address, '?' the value, '$' the
// format code and '@' the width.
bool isItemPrefix(char c) { return c == '_' || c == '?' || c == '$' || c == '@'; }

// A token that can be a name at all (not punctuation or a line end).
bool canBeName(const std::string& name)
{
    if (name.empty())
        return false;
    if (isIdentChar(name[0]))
        return true;
    return (name[0] == '?' || name[0] == '$' || name[0] == '@') && name.size() > 1;
}

// An empty token means end of input, and ";" starts a comment, so both end the line like "\n".
bool lineEnds(const std::string& token) { return token.empty() || token == "\n" || token == ";"; }

// Pads the listing head to a fixed column with 4 minus size/8 tabs. A 12-character head gets 3
// tabs; a head of 32 or more characters gets none.
std::string tabsAfter(const std::string& head)
{
    const int n = 4 - int(head.size() / 8);
    return n > 0 ? std::string(std::size_t(n), '\t') : std::string();
}

} // namespace

// current_ starts at the code image. The tokenizer reports line ends as tokens and hands every
// name to resolveName.
TCompiler::TCompiler(TImages& images, SymbolTable& globals, ResourceTable& resources)
    : globals_(globals), resources_(resources), code_(&images.code()),
      const_(&images.constants()), data_(&images.data()), vectors_(&images.vectors()), current_(code_)
{
    tok_.operators = std::string(kOperators);
    tok_.lineEndTokens = true;
    tok_.resolver = [this](const std::string& name) { return resolveName(name); };
}

void TCompiler::setCodeImage(TEPROM* image)
{
    // The code section is whatever image TCompilation sets here, and current_ follows it until a
    // .section moves it.
    code_ = image;
    current_ = image;
}

// ---------------------------------------------------------------------------
// Register loads

void TCompiler::LoadDataPage(int32_t n)
{
    // Pages run from 1 to 255, and a page that is already loaded emits nothing. Up to 15 the page
    // goes into a single byte, so 3 gives D3; above 15 it takes a two-byte load, so 0x20 gives 42
    // 20. The load to dpr follows in both cases, and dpr_ records the page.
    if (n < 1 || n > 255)
        throw Error("DPR out of range:" + std::to_string(n));
    if (n == dataPage())
        return;
    const std::string load = "mov a,#0x" + hex2(uint32_t(n));
    if (n > 15) {
        listingLine(hex6(current_->wrPtr) + " 42 " + hex2(uint32_t(n)), "\t\t\t\t" + load);
        putByte(0x42);
        putByte(n);
    } else {
        listingLine(hex6(current_->wrPtr) + " " + hex2(uint32_t(0xD0 | n)), "\t\t\t\t" + load);
        putByte(0xD0 | n);
    }
    listingLine(hex6(current_->wrPtr) + " 6F 14", "\t\t\t\tmov dpr,a");
    putByte(0x6F);
    putByte(0x14);
    dpr_ = n;
}

void TCompiler::LoadRegisterBank(int32_t n)
{
    // Banks run from 0 to 15. Loading the bank already current emits nothing; otherwise the load
    // takes two bytes and bank_ records the bank.
    if (n < 0 || n > 15)
        throw Error("RP out of range:" + std::to_string(n));
    if (n == registerBank())
        return;
    listingLine(hex6(current_->wrPtr) + " 0A " + hex2(uint32_t(n)), "\t\t\t\tmov rp,#" + std::to_string(n));
    putByte(0x0A);
    putByte(n);
    bank_ = n;
}

void TCompiler::listingLine(const std::string& head, const std::string& text)
{
    if (listing_)
        listing_->push_back(head + text);
}

// ---------------------------------------------------------------------------
// Assemble and the main loop

void TCompiler::Assemble(AsmOwner* owner, const std::vector<std::string>& lines)
{
    // An empty fragment emits nothing, not even a bank load, and leaves the labels and fixups of
    // the last fragment in place.
    if (lines.empty())
        return;
    tok_.lines = lines; // reuses the strings of the last fragment
    assembleLines(owner);
}

void TCompiler::Assemble(AsmOwner* owner, std::vector<std::string>&& lines)
{
    if (lines.empty())
        return;
    tok_.lines = std::move(lines);
    assembleLines(owner);
}

void TCompiler::assembleLines(AsmOwner* owner)
{
    // clearPass drops the labels and fixups, so each fragment has its own label scope and #if
    // depth.
    clearPass();
    owner_ = owner;
    tok_.lineIndex = 0;
    tok_.column = 1;
    tok_.token.clear();
    tok_.errorText.clear();
    lineText_.clear();
    deferred_ = unresolved_ = false;
    errorPosition_.reset();
    try {
        if (!code_)
            fail("No Code memory specified");
        current_ = code_;
        chooseRegisterBank();
        run();
    } catch (const AsmDirectError&) {
        throw;
    } catch (const Error& e) {
        raiseLocated(e.message());
    }
    // current_ returns to the code image only on success; after an exception it stays wherever a
    // .section left it.
    current_ = code_;
}

void TCompiler::chooseRegisterBank()
{
    // If the previous fragment left a .userbank without .systembank, the saved system bank is used
    // as the base instead of the bank still loaded.
    const int32_t base = userBank_ != -1 ? userBank_ : registerBank();
    // Every mark begins with "r": one search per line for it.
    const bool upperBank = std::any_of(tok_.lines.begin(), tok_.lines.end(), [](const std::string& line) {
        const std::string_view text = line;
        for (std::size_t r = text.find('r'); r != std::string_view::npos; r = text.find('r', r + 1))
            for (std::string_view mark : kBankMarks)
                if (text.substr(r, mark.size()) == mark)
                    return true;
        return false;
    });
    // The odd partner bank is used when a mark appears, otherwise the even one: from base 4, "rl1"
    // in the text gives 5, and no mark gives 4. tick_ becomes the data image base in decimal
    // brackets for the odd bank, and rl1 otherwise.
    if (upperBank)
        tick_ = "[" + std::to_string(data_->base) + "]";
    else
        tick_ = "rl1";
    LoadRegisterBank(upperBank ? (base | 1) : (base & ~1));
    // The saved user bank is consumed here, so it affects only the next fragment.
    userBank_ = -1;
}

void TCompiler::run()
{
    for (;;) {
        // A tokenizer error is raised before the next token is used.
        if (!tok_.errorText.empty())
            fail(tok_.errorText);
        const std::string t = tok_.GetToken();
        if (t.empty() && tok_.atEnd())
            break;
        if (t == "\n")
            continue;
        if (t == ";") {
            comment();
            continue;
        }
        if (t == "#") {
            preprocessor();
            continue;
        }
        // A name followed by ':' defines a label at the current address, and the rest of the line
        // is read as usual.
        if (colonFollows()) {
            tok_.GetToken();
            defineLabel(t);
            continue;
        }
        statement(t);
    }
    // Text left over, such as a label alone on the last line, still gets a listing line.
    if (!lineText_.empty()) {
        const std::string head = hex6(current_->wrPtr);
        listingLine(head + tabsAfter(head), lineText_);
        lineText_.clear();
    }
    // Fixups are resolved while this fragment's labels still exist; resolveFixups then clears
    // them.
    resolveFixups();
}

bool TCompiler::colonFollows()
{
    // Most statements answer from the line itself; strings, comments and the
    // end of the line are left to the tokenizer.
    if (!tok_.atEnd()) {
        const std::string& line = tok_.lines[std::size_t(tok_.lineIndex)];
        // column is 1-based, so column - 1 indexes the next unread character. A quote or slash
        // means a string or comment, which only the tokenizer can read, so the answer comes from
        // PeekToken.
        std::size_t pos = tok_.column > 1 ? std::size_t(tok_.column - 1) : 0;
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        if (pos < line.size() && line[pos] != '"' && line[pos] != '/')
            return line[pos] == ':';
    }
    return tok_.PeekToken() == ":";
}

void TCompiler::statement(const std::string& word)
{
    resetOperands();
    lineText_ += "\t" + word;
    // The start address and image let writeListingLine list exactly the bytes this statement
    // emitted.
    startAddress_ = current_->wrPtr;
    startImage_ = current_;
    if (word == ".") {
        directive();
    } else {
        const MnemonicInfo* info = findMnemonic(word);
        if (!info)
            fail("Unknown instruction:" + word);
        instruction(word, *info);
    }
    writeListingLine();
}

void TCompiler::writeListingLine()
{
    if (listing_) {
        std::string head;
        // A statement that moved to another section lists only the new write address. Otherwise
        // the head is the start address and each byte written: a start of 0x100 with three bytes
        // written gives the address and those three bytes.
        if (current_ == startImage_) {
            head = hex6(startAddress_);
            for (int32_t a = startAddress_; a < current_->wrPtr; ++a)
                head += " " + hex2(current_->ReadByte(a));
        } else {
            head = hex6(current_->wrPtr);
        }
        listing_->push_back(head + tabsAfter(head) + lineText_);
    }
    lineText_.clear();
}

void TCompiler::comment()
{
    // The comment is appended to the previous listing line; only an empty listing gives it a line
    // of its own.
    lineText_ = "\t;" + tok_.GetRestOfLine();
    if (listing_) {
        if (listing_->empty())
            listing_->push_back("\t\t\t" + lineText_);
        else
            listing_->back() += lineText_;
    }
    lineText_.clear();
}

void TCompiler::defineLabel(const std::string& name)
{
    // The label takes the write pointer of the current image, with no item and no bit offset.
    addLabel({ name, nullptr, current_->wrPtr, -1 });
    lineText_ += name + ":";
}

void TCompiler::addLabel(const TSymbol& symbol)
{
    // Labels must be unique only within one fragment, or since the last #begin.
    if (labels_.contains(symbol.name))
        fail("Duplicitni navesti:" + symbol.name);
    labels_.add(symbol);
}

std::pair<int32_t, int32_t> TCompiler::position() const
{
    int32_t line = tok_.lineIndex;
    int32_t column = tok_.column;
    // After a line end the reader already stands on the next line: report
    // the end of the line that was being read.
    if ((tok_.token == "\n" || line >= int32_t(tok_.lines.size())) && line > 0) {
        --line;
        column = int32_t(tok_.lines[std::size_t(line)].size()) + 1;
    }
    return { line + 1, column };
}

void TCompiler::raiseLocated(const std::string& message)
{
    if (listing_) {
        listing_->push_back(lineText_);
        listing_->push_back("Error:" + message);
    }
    lineText_.clear();
    // The position saved by #error wins over the reader's position.
    const auto [line, column] = errorPosition_ ? *errorPosition_ : position();
    throw Error(" R:" + std::to_string(line) + " C:" + std::to_string(column) + " " + message);
}

void TCompiler::fail(const std::string& message) const
{
    throw Error(message);
}

std::vector<std::string> TCompiler::readNameList()
{
    std::vector<std::string> names;
    // An empty list is returned when the line ends at once, and a trailing comma is allowed.
    // Tokens are not checked to be names.
    if (lineEnds(tok_.PeekToken()))
        return names;
    for (;;) {
        names.push_back(tok_.GetToken());
        if (tok_.PeekToken() != ",")
            return names;
        tok_.GetToken();
        if (lineEnds(tok_.PeekToken()))
            return names;
    }
}

// ---------------------------------------------------------------------------
// Names and expressions

int32_t TCompiler::resolveName(const std::string& name)
{
    // Once a name in a deferred expression is unknown, looking up any further name in that
    // expression fails.
    if (unresolved_)
        fail("Name search with not defined flag:" + name);
    if (!canBeName(name))
        fail("Unknown symbol:" + name);
    // The item prefixes are tried first; if no item matches, the whole token, prefix included, is
    // looked up as a symbol.
    if (isItemPrefix(name[0]) && name.size() > 1)
        if (AsmItem* item = findItemOperand(name.substr(1)))
            return itemValue(name[0], item);

    const TSymbol* s = labels_.find(name);
    if (!s && owner_) {
        s = owner_->publicSymbols().find(name);
        if (!s)
            if (SymbolTable* sheet = owner_->sheetSymbols())
                s = sheet->find(name);
    }
    if (!s)
        s = globals_.find(name);
    if (!s) {
        if (deferred_) {
            unresolved_ = true;
            return 0;
        }
        fail("Unknown symbol:" + name);
    }
    // A symbol bound to an item, as exported by .local or .global, cannot be read as a plain
    // value; the error is thrown without a position.
    if (s->item)
        throw AsmDirectError("Read of Symbol/Item:" + name);
    return s->value;
}

AsmItem* TCompiler::findItemOperand(const std::string& bare) const
{
    // The owner's own items come first. Otherwise a symbol named "_" plus the name is looked up in
    // the public, sheet and global tables, and the item it carries is used.
    if (owner_)
        if (AsmItem* item = owner_->findItem(bare))
            return item;
    const std::string symbol = "_" + bare;
    const TSymbol* s = nullptr;
    if (owner_) {
        s = owner_->publicSymbols().find(symbol);
        if (!s)
            if (SymbolTable* sheet = owner_->sheetSymbols())
                s = sheet->find(symbol);
    }
    if (!s)
        s = globals_.find(symbol);
    return s ? s->item : nullptr;
}

int32_t TCompiler::itemValue(char prefix, AsmItem* item)
{
    // An unused item in a deferred expression is treated like an unknown name; in a strict
    // expression it fails.
    if (!item->used()) {
        if (deferred_) {
            unresolved_ = true;
            return 0;
        }
        fail("Referenced unused item:" + item->elementName() + "." + item->name());
    }
    switch (prefix) {
    case '?':
        return item->value();
    case '$':
        return item->formatCode();
    case '@':
        return item->width();
    default: {
        // '_' gives the byte address, bitAddress >> 3. For one-bit items it also leaves the bit in
        // evalBit_: bit address 0x53 gives 0x0A and bit 3. A later one-bit item fails when
        // evalBit_ already holds a nonzero offset.
        const int32_t bitAddress = item->bitAddress();
        if (bitAddress < 0)
            return -1; // no storage: fails as an address
        if (item->width() == 1) {
            if (evalBit_ > 0)
                fail("Dual bit offset not allowed:" + mnemonic_);
            evalBit_ = bitAddress & 7;
        }
        return bitAddress >> 3;
    }
    }
}

int32_t TCompiler::evalStrict(std::string* capture)
{
    return evalStrictFrom(tok_, capture);
}

int32_t TCompiler::evalStrictFrom(TTokens& src, std::string* capture)
{
    // Strict evaluation fails at once on an unknown name. When capture is given, the expression
    // text is appended to it.
    deferred_ = false;
    unresolved_ = false;
    return src.Hodnota(capture);
}

int32_t TCompiler::evalDeferred(TTokens& src, std::string& text, bool& pending)
{
    // An unknown name or unused item lets the expression finish and returns 0 with pending set.
    // text keeps the expression so a fixup can evaluate it again later. Both flags are reset on
    // every path, so later lookups are strict again.
    text.clear();
    deferred_ = true;
    unresolved_ = false;
    int32_t v;
    try {
        v = src.Hodnota(&text);
    } catch (...) {
        deferred_ = unresolved_ = false;
        throw;
    }
    pending = unresolved_;
    deferred_ = unresolved_ = false;
    return pending ? 0 : v;
}

int32_t TCompiler::evalText(const std::string& text)
{
    // A stored expression is read again with a fresh reader that uses the same operators and
    // resolver, in strict mode. evalBit_ is reset so only this expression's bit offset reaches
    // checkAddressWindow.
    TTokens reader(text);
    reader.operators = tok_.operators;
    reader.resolver = tok_.resolver;
    deferred_ = unresolved_ = false;
    evalBit_ = -1;
    return reader.Hodnota();
}

// ---------------------------------------------------------------------------
// Directives

void TCompiler::directive()
{
    const std::string word = tok_.GetToken();
    // mnemonic_ names the directive in later error messages.
    mnemonic_ = word;
    lineText_ += word;
    if (word == "equ")
        equDirective();
    else if (word == "public" || word == "local" || word == "global")
        symbolDirective(word);
    else if (word == "section")
        sectionDirective();
    else if (word == "userbank") {
        lineText_ += " ";
        const int32_t bank = evalStrict(&lineText_);
        // Only the first .userbank saves the system bank, so nested ones still return to it.
        if (userBank_ == -1)
            userBank_ = registerBank();
        LoadRegisterBank(bank);
    } else if (word == "systembank") {
        if (userBank_ != -1) {
            LoadRegisterBank(userBank_);
            userBank_ = -1;
        }
    } else if (word == "vector")
        vectorDirective();
    else if (word == "resource")
        resourceDirective();
    else if (word == "align")
        alignDirective();
    else {
        if (tok_.PeekToken() != ".")
            fail(" . expected");
        tok_.GetToken();
        const std::string name = word + "." + tok_.GetToken();
        // For two-part names the listing and mnemonic_ use the whole name, so ".data.w" lists and
        // reports as "data.w".
        lineText_ = lineText_.substr(0, lineText_.size() - word.size()) + name;
        mnemonic_ = name;
        if (name == "data.b")
            dataDirective(8);
        else if (name == "data.w")
            dataDirective(16);
        else if (name == "data.l")
            dataDirective(32);
        else
            fail("Unknown instruction:" + name);
    }
}

void TCompiler::equDirective()
{
    // .equ needs a label defined at the current write pointer, as in "X: .equ 5". That label's
    // value is then replaced by the expression, so X becomes 5.
    if (labels_.empty() || labels_.back().value != current_->wrPtr)
        fail("Missing label for .equ");
    TSymbol& label = labels_.back();
    if (label.item)
        fail("Write to Symbol/Item:" + label.name);
    evalBit_ = -1;
    lineText_ += " ";
    const int32_t v = evalStrict(&lineText_);
    if (evalBit_ >= 0)
        fail("Bit offset in equ not allowed");
    label.value = v;
}

void TCompiler::symbolDirective(const std::string& word)
{
    if (word == "public" && !owner_)
        fail("No Prvek for .public");
    // The sheet table exists only with an owner, so .local and .global fail before owner_ is used
    // when there is none.
    SymbolTable* sheet = owner_ ? owner_->sheetSymbols() : nullptr;
    if (word != "public" && !sheet)
        fail("Undefined Schema for .local");
    const std::vector<std::string> names = readNameList();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        lineText_ += (i ? "," : " ") + name;
        std::optional<TSymbol> record;
        if (word == "public") {
            if (const TSymbol* s = labels_.find(name))
                record = *s;
        } else {
            // "_name" exports the owner's item as a symbol. Its value is the byte address, with
            // the bit kept for one-bit items: bit address 0x53 gives 10 and bit 3.
            AsmItem* item = name.size() > 1 && name[0] == '_' ? owner_->findItem(name.substr(1)) : nullptr;
            if (item) {
                const int32_t bitAddress = item->bitAddress();
                record = TSymbol { "_" + item->name(), item, bitAddress < 0 ? -1 : bitAddress >> 3,
                                   item->width() == 1 && bitAddress >= 0 ? bitAddress & 7 : -1 };
            } else if (const TSymbol* s = labels_.find(name)) {
                record = *s;
            } else if (const TSymbol* s = owner_->publicSymbols().find(name)) {
                record = *s;
            } else if (word == "global") {
                if (const TSymbol* s = sheet->find(name))
                    record = *s;
            }
        }
        if (!record)
            fail("Symbol for ." + word + " " + name + " not defined");
        if (word == "public")
            owner_->publicSymbols().add(*record);
        else if (word == "local")
            sheet->add(*record);
        else
            globals_.add(*record);
    }
}

void TCompiler::sectionDirective()
{
    const std::string word = tok_.GetToken();
    lineText_ += " " + word;
    // Only the all-lower and all-upper spellings are accepted, and later labels take addresses in
    // the chosen image.
    if (word == "code" || word == "CODE")
        current_ = code_;
    else if (word == "const" || word == "CONST")
        current_ = const_;
    else if (word == "data" || word == "DATA")
        current_ = data_;
    else
        fail("Undefined section:" + word);
}

void TCompiler::vectorDirective()
{
    lineText_ += " ";
    const int32_t number = evalStrict(&lineText_);
    if (tok_.GetToken() != "=")
        fail(" = expected");
    lineText_ += "=";
    const int32_t slot = vectorSlotAddress(*vectors_, number);
    // A slot holding anything but -1 counts as taken, and the error is thrown without a position.
    if (vectors_->ReadLong(slot) != -1)
        throw AsmDirectError("Multiple usage vector " + std::to_string(number));
    const int32_t value = vectorValue(evalStrict(&lineText_));
    vectors_->WriteLong(slot, value);
    // The listing line is prefixed with the slot address and the value written.
    lineText_ = "[" + hex6(slot) + "]=" + hexText(uint32_t(value), 8) + lineText_;
}

void TCompiler::resourceDirective()
{
    const std::string name = tok_.GetToken();
    const std::string what = tok_.GetToken();
    lineText_ += " " + name + " " + what;
    TResource* r = findResource(resources_, name);
    // "= n" sets the capacity; "= <low,high>" sets the range and a capacity of high - low + 1, so
    // <4,7> gives 4.
    if (what == "=") {
        if (r)
            fail("Duplicate resource definition:" + name);
        resources_.push_back(TResource { name, 0, 0, 0, 0, {} });
        r = &resources_.back();
        if (tok_.PeekToken() == "<") {
            lineText_ += tok_.GetToken();
            r->low = evalStrict(&lineText_);
            if (tok_.GetToken() != ",")
                fail(" , expected");
            lineText_ += ",";
            r->high = evalStrict(&lineText_);
            if (tok_.GetToken() != ">")
                fail(" > expected");
            lineText_ += ">";
            r->capacity = int32_t(int64_t(r->high) - r->low + 1);
        } else {
            r->capacity = evalStrict(&lineText_);
        }
    } else if (what == "+" || what == "-" || what == "assign") {
        if (!r)
            fail("Resource " + name + " not available");
        if (what == "+") {
            // Adding capacity stretches a real range (low < high) when it has become too small.
            // Range 4..7 with capacity 4, plus 2, gives capacity 6 and high 9.
            r->capacity = int32_t(int64_t(r->capacity) + evalStrict(&lineText_));
            if (r->low < r->high && int64_t(r->high) - r->low < int64_t(r->capacity) - 1)
                r->high = int32_t(int64_t(r->low) + r->capacity - 1);
        } else if (what == "-" && tok_.PeekToken() == "[") {
            // "- [a,b]" takes those values and counts one use each; "- n" only counts n uses.
            lineText_ += tok_.GetToken();
            for (;;) {
                r->taken.push_back(evalStrict(&lineText_));
                ++r->used;
                if (tok_.PeekToken() != ",")
                    break;
                lineText_ += tok_.GetToken();
            }
            if (tok_.GetToken() != "]")
                fail(" ] expected");
            lineText_ += "]";
        } else if (what == "-") {
            r->used = int32_t(int64_t(r->used) + evalStrict(&lineText_));
        } else {
            // Each name gets the lowest value in low..high not yet taken. The taken set is rebuilt
            // per name, so names in one directive get distinct values. The value is exported to
            // the owner's public table, or becomes a fragment label when there is no owner.
            for (const std::string& symbol : readNameList()) {
                lineText_ += " " + symbol;
                const std::unordered_set<int32_t> taken(r->taken.begin(), r->taken.end());
                std::optional<int32_t> free;
                for (int64_t v = r->low; v <= r->high && !free; ++v)
                    if (!taken.count(int32_t(v)))
                        free = int32_t(v);
                if (!free)
                    throw AsmDirectError(std::string(" chybí volný "_w) + name);
                r->taken.push_back(*free);
                ++r->used;
                const TSymbol record { symbol, nullptr, *free, -1 };
                if (owner_)
                    owner_->publicSymbols().add(record);
                else
                    addLabel(record);
            }
        }
    } else {
        fail(" unexpected token: " + what);
    }
    // Every resource directive is checked at once, and the error is thrown without a position.
    if (const std::string fault = resourceFault(*r); !fault.empty())
        throw AsmDirectError(fault);
}

void TCompiler::alignDirective()
{
    lineText_ += " ";
    // With a power of two n, pads with 0xFF until the write pointer is a multiple of n. .align 4
    // at 0x103 writes one byte.
    const uint32_t mask = uint32_t(evalStrict(&lineText_)) - 1u;
    while ((uint32_t(current_->wrPtr) & mask) != 0)
        putByte(0xFF);
}

void TCompiler::dataDirective(int bits)
{
    Operand value;
    value.kind = Operand::Imm;
    // Values separated by commas are each written at the given width. A value with an unknown name
    // is written as 0 and keeps its text in pending for a fixup.
    for (char separator = ' ';; separator = ',') {
        bool pending = false;
        std::string text;
        value.value = evalDeferred(tok_, text, pending);
        value.pending = pending ? text : std::string();
        lineText_ += separator + text;
        writeData(bits, value);
        if (tok_.PeekToken() != ",")
            break;
        tok_.GetToken();
    }
}

// ---------------------------------------------------------------------------
// Preprocessor

void TCompiler::preprocessor()
{
    const std::string word = tok_.GetToken();
    static const std::unordered_set<std::string> standalone = { "error", "start", "begin", "stop",
                                                                "endif", "else", "if" };
    // The words that take arguments need them on their line.
    if (!standalone.count(word) && lineEnds(tok_.PeekToken()))
        fail("Unexpected end of text");

    if (word == "error") {
        // The position is taken before the message is read, so the error points at the #error
        // line. Leading blanks are then removed from the message.
        errorPosition_ = position();
        std::string message = tok_.GetRestOfLine();
        message.erase(0, message.find_first_not_of(" \t") == std::string::npos ? message.size()
                                                                                : message.find_first_not_of(" \t"));
        fail(message);
    }
    if (word == "start") {
        tok_.GetRestOfLine();
        return;
    }
    if (word == "begin") {
        tok_.GetRestOfLine();
        // #begin resolves the fixups so far and clears the labels and #if depth, which starts a
        // new label scope.
        beginDirective();
        return;
    }
    if (word == "stop") {
        stopDirective();
        return;
    }
    if (word == "else") {
        if (depth_ < 1)
            fail("Unexpected #else");
        tok_.GetRestOfLine();
        // An #else reached while assembling ends a branch that was taken, so everything up to its
        // #endif is skipped.
        skipBranch(); // as for a false condition: the depth is kept until #endif
        return;
    }
    if (word == "endif") {
        if (depth_ < 1)
            fail("Unexpected #endif");
        --depth_;
        tok_.GetRestOfLine();
        return;
    }
    // Each condition opens one level of depth, closed by its #endif, whether the branch is taken
    // or skipped.
    const bool holds = condition(word);
    tok_.GetRestOfLine();
    ++depth_;
    if (!holds)
        skipBranch();
}

AsmItem* TCompiler::ownerItem(const std::string& word, const std::string& name)
{
    if (!owner_)
        fail("No Prvek for #" + word);
    AsmItem* item = owner_->findItem(name);
    if (!item)
        fail("Unknown item:" + name);
    return item;
}

bool TCompiler::isDefined(const std::string& name) const
{
    // Globals, the owner's "_" items and the public and sheet tables count as defined; labels of
    // the fragment itself do not.
    if (globals_.contains(name))
        return true;
    if (!owner_)
        return false;
    if (name.size() > 1 && name[0] == '_' && owner_->findItem(name.substr(1)))
        return true;
    if (owner_->publicSymbols().contains(name))
        return true;
    const SymbolTable* sheet = owner_->sheetSymbols();
    return sheet && sheet->contains(name);
}

bool TCompiler::condition(const std::string& word)
{
    if (word == "if") {
        const int32_t left = evalStrict(nullptr);
        const std::string next = tok_.PeekToken();
        if (next.size() == 1 && std::string_view("!<>=").find(next[0]) != std::string_view::npos) {
            const std::string op = readOperator();
            return compare(left, op, evalStrict(nullptr));
        }
        // A bare #if expression is true when it is nonzero.
        return left != 0;
    }
    // Item conditions: (all items, negated form: no item) satisfy the test.
    struct ItemCondition {
        std::string_view yes, no;
        bool (*test)(const AsmItem&);
    };
    static const ItemCondition itemConditions[] = {
        { "ifused", "ifnused", [](const AsmItem& i) { return i.used(); } },
        { "ifwired", "ifnwired", [](const AsmItem& i) { return i.wired(); } },
        { "ifconst", "ifnconst", [](const AsmItem& i) { return i.constant(); } },
    };
    for (const ItemCondition& c : itemConditions) {
        if (word != c.yes && word != c.no)
            continue;
        if (!owner_)
            fail("No Prvek for #" + word);
        // All names must pass for the plain form and none for the negated one. An empty list
        // satisfies both forms.
        bool all = true, none = true;
        for (const std::string& name : readNameList()) {
            const bool holds = c.test(*ownerItem(word, name));
            all = all && holds;
            none = none && !holds;
        }
        return word == c.yes ? all : none;
    }
    if (word == "ifdef" || word == "ifndef" || word == "ifdefrsc" || word == "ifndefrsc") {
        // Word length separates the resource forms: "ifdefrsc" has 8 letters and "ifndefrsc" 9,
        // while "ifdef" has 5 and "ifndef" 6.
        const bool resources = word.size() > 6;
        bool all = true, none = true;
        for (const std::string& name : readNameList()) {
            const bool defined = resources ? findResource(resources_, name) != nullptr : isDefined(name);
            all = all && defined;
            none = none && !defined;
        }
        return (word == "ifdef" || word == "ifdefrsc") ? all : none;
    }
    if (word == "ifsize" || word == "ifwidth") {
        if (!owner_)
            fail("No Prvek for #" + word);
        bool holds = true;
        for (;;) {
            const std::string name = tok_.GetToken();
            AsmItem* item = ownerItem(word, name);
            const std::string next = tok_.PeekToken();
            if (next.size() != 1 || std::string_view("!<>=").find(next[0]) == std::string_view::npos)
                fail("<>!= expected");
            const std::string op = readOperator();
            // A signed item compares as its negated width, so a signed 16-bit item has size -16.
            // #ifwidth compares absolute values, and INT32_MIN maps to INT32_MAX so std::abs
            // cannot overflow. Every comparison in the list is evaluated, and all must hold.
            int32_t size = item->isSigned() ? -item->width() : item->width();
            int32_t value = evalStrict(nullptr);
            if (word == "ifwidth") {
                size = std::abs(size);
                value = value == INT32_MIN ? INT32_MAX : std::abs(value);
            }
            holds = compare(size, op, value) && holds;
            if (tok_.PeekToken() != ",")
                return holds;
            tok_.GetToken();
        }
    }
    // For an unknown word, the missing-owner message is given first.
    if (!owner_)
        fail("No Prvek for #" + word);
    fail("Unknown instruction:" + word);
}

std::string TCompiler::readOperator()
{
    std::string op = tok_.GetToken();
    const std::string next = tok_.PeekToken();
    // A second character is joined on when it is <, > or =. "!" and "=" give "!=", while "<>" and
    // "=<" are built and then rejected.
    if (next == "<" || next == ">" || next == "=")
        op += tok_.GetToken();
    static const std::unordered_set<std::string> accepted = { "=", "==", "!=", "<", ">", ">=", "<=" };
    if (!accepted.count(op))
        fail("Invalid operator:" + op);
    return op;
}

bool TCompiler::compare(int32_t left, const std::string& op, int32_t right)
{
    if (op == "=" || op == "==") return left == right;
    if (op == "!=") return left != right;
    if (op == "<") return left < right;
    if (op == ">") return left > right;
    if (op == "<=") return left <= right;
    // readOperator admits only the listed operators, so the only one left here is ">=".
    return left >= right;
}

// Skips lines of a branch not taken: up to the #else (whose branch is then
// assembled) or the #endif of its own level (which closes the block).
void TCompiler::skipBranch()
{
    // Any word starting with "if" raises the nesting. An #else or #endif inside a nested block is
    // passed over. #else at this level returns with the depth kept for its #endif, and #endif at
    // this level closes the block.
    int nested = 0;
    for (;;) {
        const std::string t = tok_.GetToken();
        if (t.empty() && tok_.atEnd())
            fail("Missing #endif");
        if (t == "\n")
            continue;
        if (t != "#") {
            tok_.GetRestOfLine();
            continue;
        }
        const std::string word = tok_.GetToken();
        if (word == "\n")
            continue;
        if (word.empty() && tok_.atEnd())
            fail("Missing #endif");
        tok_.GetRestOfLine();
        if (word.size() >= 2 && word.compare(0, 2, "if") == 0) {
            ++nested;
        } else if (word == "else" && nested == 0) {
            return;
        } else if (word == "endif") {
            if (nested == 0) {
                --depth_;
                return;
            }
            --nested;
        }
    }
}

void TCompiler::stopDirective()
{
    // Everything up to #start or #begin, or the end of input, is discarded, and open #if levels
    // are forgotten. A #begin found here also resolves the fixups.
    depth_ = 0;
    tok_.GetRestOfLine();
    for (;;) {
        const std::string t = tok_.GetToken();
        if (t.empty() && tok_.atEnd())
            return;
        if (t == "\n")
            continue;
        if (t == "#") {
            const std::string word = tok_.GetToken();
            if (word == "\n")
                continue;
            if (word.empty() && tok_.atEnd())
                return;
            tok_.GetRestOfLine();
            if (word == "start")
                return;
            if (word == "begin") {
                beginDirective();
                return;
            }
            continue;
        }
        tok_.GetRestOfLine();
    }
}

void TCompiler::beginDirective()
{
    resolveFixups();
}

// ---------------------------------------------------------------------------
// Fixups

void TCompiler::clearPass()
{
    // Also resets the #if depth, so a #begin or a new fragment starts outside any open block.
    labels_.clear();
    relative_.clear();
    jumps_.clear();
    fix8_.clear();
    fix16_.clear();
    fix32_.clear();
    depth_ = 0;
}

void TCompiler::resolveFixups()
{
    auto imageAt = [this](int32_t address) -> TEPROM* {
        // Each fixup is written into whichever of the code, constant or data image contains its
        // address.
        for (TEPROM* image : { code_, const_, data_ })
            if (image && image->contains(address))
                return image;
        return nullptr;
    };
    for (auto it = relative_.rbegin(); it != relative_.rend(); ++it) {
        const TSymbol& f = it->symbol;
        const TSymbol* label = labels_.find(f.name);
        if (!label)
            fail("Unknown label:" + f.name + "[" + hex6(f.value) + "]");
        // Relative targets must be fragment labels, and the displacement is counted from the byte
        // after the fixup. A fixup at 0x200 to a label at 0x210 gives 0x0F; the range is
        // -128..127.
        const int64_t displacement = int64_t(label->value) - f.value - 1;
        if (displacement < -128 || displacement > 127)
            fail("Relative (0x" + hex6(f.value) + ") out of range(" + std::to_string(f.value) + "):" + f.name);
        if (TEPROM* image = imageAt(f.value))
            image->WriteByte(f.value, int32_t(displacement));
    }
    for (auto it = jumps_.rbegin(); it != jumps_.rend(); ++it) {
        const TSymbol& f = it->symbol;
        const int32_t target = evalText(f.name);
        // A jump stores only 16 bits, so the target must share the upper 16 bits of the fixup
        // address. 0x01FFFF is reachable from 0x012345, and 0x020000 is not.
        if ((target >> 16) != (f.value >> 16))
            fail("Intersegment jmp:" + f.name);
        if (TEPROM* image = imageAt(f.value))
            image->WriteWord(f.value, target);
    }
    const std::pair<std::vector<Fixup>*, int> lists[] = { { &fix8_, 8 }, { &fix16_, 16 }, { &fix32_, 32 } };
    for (const auto& [list, bits] : lists) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            const TSymbol& f = it->symbol;
            const int32_t value = evalText(f.name);
            if (it->address)
                checkAddressWindow(value, f.bitOffset, it->access);
            else if (bits == 8 && (value < -256 || value > 255)) {
                fail("Not in byte:" + std::to_string(value));
            } else if (bits == 16 && (value < -65536 || value > 65535)) {
                fail("Not in word:" + std::to_string(value));
            }
            if (TEPROM* image = imageAt(f.value)) {
                if (bits == 8)
                    image->WriteByte(f.value, value);
                else if (bits == 16)
                    image->WriteWord(f.value, value);
                else
                    image->WriteLong(f.value, value);
            }
        }
    }
    clearPass();
}

} // namespace qx
