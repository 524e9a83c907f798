#pragma once
// The built-in assembler: turns the code fragments of module definitions
// (and generated code) into F2MC-16LX machine code in the memory images.
//
// One TCompiler serves one routine: the caller binds it to the project's
// images, global symbol table and resource table, loads a register bank,
// then calls Assemble once per fragment with the element that owns it (or
// none), calling LoadDataPage/LoadRegisterBank between fragments as needed.
// Every error ends Assemble with an Error whose message is final: located
// errors read " R:" + line + " C:" + column + " " + message; a few (reading
// an item symbol, vector and resource faults) carry no position.
//
// The source language: one statement per line, labels "name:", comments
// after ";" (and "//", "/* */"), directives ".equ", ".public", ".local",
// ".global", ".section", ".userbank", ".systembank", ".vector", ".resource",
// ".align", ".data.b/.w/.l", the preprocessor "#if"/"#else"/"#endif" and its
// item conditions, "#stop"/"#start"/"#begin", "#error". Names of the owner
// element's items: "_x" address, "?x" value, "$x" format, "@x" width.

#include "AsmOwner.h"
#include "Error.h"
#include "InstructionForms.h"
#include "SymbolTable.h"
#include "TImages.h"
#include "TResource.h"
#include "TTokens.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qx {

// An assembler error raised without position and without listing lines.
class AsmDirectError : public Error {
public:
    using Error::Error;
};

class TCompiler {
public:
    // The operator characters of assembler expressions (no "." or ":",
    // which serve as directive and bit-offset marks).
    static constexpr std::string_view kOperators = "+-*/&|^\\<>";

    // Binds the compiler to the project's images (the code image is Code
    // until setCodeImage), global symbol table and resource table. Bank and
    // direct page start not loaded (-1).
    TCompiler(TImages& images, SymbolTable& globals, ResourceTable& resources);

    // The listing receives one line per statement; nullptr for none.
    void setListing(std::vector<std::string>* listing) { listing_ = listing; }
    // The image that code is assembled into (Code, or Init for the start-up,
    // millisecond and no-step routines); nullptr fails every Assemble.
    void setCodeImage(TEPROM* image);
    TEPROM* codeImage() const { return code_; }
    // The image the section directives last selected.
    TEPROM* currentImage() const { return current_; }
    void setOperators(std::string operators) { tok_.operators = std::move(operators); }

    // The direct page and register bank as last loaded; -1 while not loaded
    // and while the current image is not the code image.
    int32_t dataPage() const { return current_ == code_ ? dpr_ : -1; }
    int32_t registerBank() const { return current_ == code_ ? bank_ : -1; }
    // Sets the recorded values without emitting code (the state the
    // controller is known to be in).
    void setDataPage(int32_t page) { dpr_ = page; }
    void setRegisterBank(int32_t bank) { bank_ = bank; }
    // The bank saved by ".userbank", -1 for none.
    int32_t savedUserBank() const { return userBank_; }
    void setSavedUserBank(int32_t bank) { userBank_ = bank; }
    // What the operand "Tick" stood for in the last Assemble.
    const std::string& tickText() const { return tick_; }

    // Loads the direct page register (1..255) unless it holds n already:
    // "mov a,#n" and "mov dpr,a", with their listing lines.
    void LoadDataPage(int32_t n);
    // Loads the register bank pointer (0..15) unless it holds n already.
    void LoadRegisterBank(int32_t n);

    // Assembles one source; `owner` is the element owning the fragment, or
    // nullptr. A source without lines changes nothing. The lines are kept
    // while reading: a large source is best moved in.
    void Assemble(AsmOwner* owner, const std::vector<std::string>& lines);
    void Assemble(AsmOwner* owner, std::vector<std::string>&& lines);

private:
    // One operand of the instruction being assembled.
    struct Operand {
        enum Kind { None, Acc, AccHigh, AtAcc, Reg8, Reg16, Reg32, Ind, Inc, Disp, Mem, Imm } kind = None;
        int32_t accWidth = 0;  // Acc, AccHigh: 8, 16 or 32 as spelled
        int32_t reg = -1;      // register number (also of @rwN)
        int32_t disp = 0;      // Disp
        int32_t address = 0;   // Mem: byte address
        int32_t bitOffset = -1;
        int32_t width = 0;      // Mem: bits, negative for a signed source
        int32_t checkWidth = 0; // width a second operand is checked against the mnemonic with
        bool note = false;      // a width note "<n>" was given
        AsmItem* item = nullptr;
        bool fed = false;       // the item is fed from a pin
        int32_t value = 0;      // Imm
        std::string pending;    // unresolved expression text of the address or value
        std::string text;       // as written
        std::string annotation; // listing notes after the text ("=#", "#0=")
    };

    // A pending patch: the symbol record names the label or expression and
    // holds the patch address.
    struct Fixup {
        TSymbol symbol;
        bool address = false; // an operand address (checked against the memory windows)
        Access access = Access::Byte;
    };

    // --- source level (TCompiler.cpp)
    void assembleLines(AsmOwner* owner);
    void run();
    void chooseRegisterBank();
    void statement(const std::string& word);
    void comment();
    // Whether the next token is ":" (the word before it is a label).
    bool colonFollows();
    void defineLabel(const std::string& name);
    void addLabel(const TSymbol& symbol);
    void directive();
    void equDirective();
    void symbolDirective(const std::string& word);
    void sectionDirective();
    void vectorDirective();
    void resourceDirective();
    void alignDirective();
    void dataDirective(int bits);
    void preprocessor();
    bool condition(const std::string& word);
    bool compare(int32_t left, const std::string& op, int32_t right);
    std::string readOperator();
    void skipBranch();
    void stopDirective();
    void beginDirective();
    void resolveFixups();
    void clearPass();
    void writeListingLine();
    void listingLine(const std::string& head, const std::string& text);
    [[noreturn]] void raiseLocated(const std::string& message);
    std::pair<int32_t, int32_t> position() const;
    std::vector<std::string> readNameList();
    AsmItem* ownerItem(const std::string& word, const std::string& name);
    bool isDefined(const std::string& name) const;

    // --- names and expressions (TCompiler.cpp)
    int32_t resolveName(const std::string& name);
    AsmItem* findItemOperand(const std::string& bare) const;
    int32_t itemValue(char prefix, AsmItem* item);
    int32_t evalStrict(std::string* capture);
    int32_t evalDeferred(TTokens& src, std::string& text, bool& pending);
    int32_t evalText(const std::string& text);
    int32_t evalStrictFrom(TTokens& src, std::string* capture);
    [[noreturn]] void fail(const std::string& message) const;

    // --- instructions (TCompilerEncoding.cpp)
    void instruction(const std::string& mnemonic, const MnemonicInfo& info);
    void resetOperands();
    void parseOperand(int index, TTokens& src);
    void readOperand(int index, TTokens& src, const std::string& first, Operand& op);
    void readMemory(int index, TTokens& src, Operand& op);
    void validateDestination(Operand& op, AsmItem* item);
    void validateSource(Operand& op, AsmItem* item);
    void substituteConstant(int index, Operand& op);
    bool readsFirstOperand() const;
    void checkSecondWidth();
    void countPending(const std::string& pending);
    bool encodeSpecial();
    bool specialMov();
    bool specialMovw();
    bool specialMovl();
    bool specialMovb();
    bool specialMovn();
    bool specialBitBranch();
    void emitBitLoad(std::initializer_list<uint8_t> before, uint8_t skip, std::initializer_list<uint8_t> after);
    void emitLoad(std::string_view mnemonic);
    void emitTruthLoad(int32_t width);
    void emitByteImmediate(int32_t value);
    bool wordLoad();
    int32_t registerPart(ByteStep::Reg reg);
    void jump();
    void fill();
    const InstructionForm* findForm() const;
    const InstructionForm& formOf(std::string_view mnemonic, Pattern first, Pattern second) const;
    void emitForm(const InstructionForm& form);
    Operand* memoryOperand();
    Operand* immediateOperand();
    Operand* registerOperand();
    bool shortForm(const Operand& mem, bool& direct) const;
    void writeAddress(Operand& op, Access access, bool writes, bool isShort);
    void checkAddressWindow(int32_t address, int32_t bitOffset, Access access) const;
    void writeData(int bits, const Operand& op);
    void relativeTarget(const char* separator);
    void recordRelative(const std::string& label);
    void expectComma();
    [[noreturn]] void badInstruction() const;
    [[noreturn]] void badOperand(int index, const std::string& text) const;
    void putByte(int32_t byte);
    void putWord(int32_t value);

    TTokens tok_;
    SymbolTable& globals_;
    ResourceTable& resources_;
    std::vector<std::string>* listing_ = nullptr;
    TEPROM* code_;
    TEPROM* const_;
    TEPROM* data_;
    TEPROM* vectors_;
    TEPROM* current_;
    AsmOwner* owner_ = nullptr;

    int32_t dpr_ = -1;
    int32_t bank_ = -1;
    int32_t userBank_ = -1;
    std::string tick_ = "rl1";

    SymbolTable labels_;
    std::vector<Fixup> relative_, jumps_, fix8_, fix16_, fix32_;
    int32_t depth_ = 0; // open conditional blocks whose true branch is assembled

    // the statement being assembled
    std::string mnemonic_;
    std::string lineText_;
    int32_t startAddress_ = 0;
    TEPROM* startImage_ = nullptr;
    Operand op_[2];
    bool memorySeen_ = false;
    bool addressUsed_ = false;
    bool valueUsed_ = false;
    int pendingCount_ = 0;

    // expression evaluation
    bool deferred_ = false;
    bool unresolved_ = false;
    int32_t evalBit_ = -1; // bit offset produced by a one-bit item
    std::optional<std::pair<int32_t, int32_t>> errorPosition_;
};

} // namespace qx
