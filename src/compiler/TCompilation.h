#pragma once
// Compiling a project: the checks of links, aliases, values and module
// constraints, RAM and constant storage for every item instance and constant
// source link, then the four controller routines (Init, Do1ms, Nostep and
// the main Code routine) assembled into the images and the descriptor block
// with entry addresses, project name and checksums.
//
// One TCompilation belongs to one project and its six images and holds what
// compilation leaves behind for download, the Info report and export: the
// target hardware names, the resource and global symbol tables, the data
// bytes in use, each sheet's RAM page. Compile is the one operation; it
// returns the empty text on success or the one message of the first fault,
// and sets the project's compiled flag only on success.
//
// Compile changes the model (sheet order of elements, item and link
// addresses, the selection and the visible sheet of a fault, the work file)
// and tells TModelEvents, so it runs on the thread that owns the project,
// never beside it: TLinkSession::Compile is the way for a window and the
// command-line tool, and the transfer worker only ever gets the finished
// images. Only the progress counter may be read from another thread.

#include "ControllerMemory.h"
#include "SymbolTable.h"
#include "TElementAdapter.h"
#include "TImages.h"
#include "TResource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qx {

class TCompiler;
class TGrafPrvek;
class TItem;
class TOdkaz;
class TProjekt;
class TPrvek;
class TSchema;
struct TCodeSection;
enum class TSectionKind;

class TCompilation {
public:
    // The resource that module code draws register banks from.
    static constexpr std::string_view kRegisterBank = "RegisterBank";

    TCompilation(TProjekt& project, TImages& images);
    ~TCompilation();
    TCompilation(const TCompilation&) = delete;
    TCompilation& operator=(const TCompilation&) = delete;

    // Compiles the whole project. Returns the empty text on success, else the
    // message of the first fault; errors of the assembler and of the routine
    // checks read "Chyba kompilace:" + location + ":" + message.
    std::string Compile();

    // Block mode compiles a project that is to become a user block: an
    // unbound source link that is a block input (IsBlockInput) is not a
    // fault but gets storage of its own, as an unwired input has. Off by
    // default: a project for the controller refuses every unbound link.
    void setBlockMode(bool on) { blockMode_ = on; }
    // A source link with an identifier name and no definition in the
    // project that carries an alias or whose name begins with "_".
    static bool IsBlockInput(const TOdkaz& link);

    // The assembler listing of every fragment, each preceded by its location
    // line ("; " + location); nullptr for none.
    void setListing(std::vector<std::string>* listing) { listing_ = listing; }
    // Where the progress counter lives (the link state's compile step);
    // nullptr for a counter of its own.
    void setProgressCounter(std::atomic<int32_t>* counter) { progress_ = counter ? counter : &ownProgress_; }
    // The step being compiled; -1 once compilation has ended.
    int32_t progress() const { return progress_->load(); }

    TProjekt& project() const { return project_; }
    TImages& images() const { return images_; }
    // The fragment being compiled, for error messages.
    const std::string& location() const { return location_; }
    // Distinct target hardware names of the project's modules, in order met.
    const std::vector<std::string>& targets() const { return targets_; }
    const ResourceTable& resources() const { return resources_; }
    SymbolTable& globals() { return globals_; }
    // Bytes of the Data image given to variables (from its base).
    int32_t dataBytesInUse() const { return dataBytesInUse_; }
    // The CRC accumulator after the last compilation.
    uint16_t checksum() const { return crc_; }
    // The RAM page of the sheet of this index (its first variable's byte
    // address >> 8), -1 when unknown.
    int32_t ramPage(std::size_t sheetIndex) const;
    // An element's sequence number: 1 for the first element of the first
    // sheet, counting on over all sheets; 0 when unknown.
    int32_t sequence(const TGrafPrvek& element) const;

    // The lines of the Info report for the last successful compilation.
    std::vector<std::string> UsageReport() const;

private:
    // One item instance with the properties allocation looks at, fixed for
    // the whole compilation.
    struct ItemInfo {
        TSchema* sheet;
        TGrafPrvek* element;
        TItem* item;
        int32_t size;
        int32_t count;
        int32_t fixed; // the definition's fixed bit address, -1 none
        bool input;
        bool constant;
        bool storage;
        bool mapped;
    };
    struct SheetState {
        SymbolTable locals;
        int32_t ramPage = -1;
        std::vector<ItemInfo> items; // in element and item order
    };

    void run();
    void sortSheets();
    void checkSourceLinks();
    void checkItemAliases();
    void prepare();
    void setUpImages();
    void allocateSheet(std::size_t index);
    void allocateData(SheetState& state, TSchema& sheet, int32_t size, bool inputs);
    void allocateDataBits(SheetState& state, bool inputs);
    void allocateSources(TSchema& sheet, int32_t size);
    void finishDataBytes(bool filler);
    void checkDataPointer() const;
    void allocateConstants(SheetState& state, int32_t size, bool inputs);
    void checkAliasesAcrossProject();
    void writeFixedValues();
    void checkUnusedRam() const;
    void checkAddresses();
    void checkConstraints();

    // Routines and descriptor block.
    void GenerateRoutines();
    void newAssembler(TEPROM& code);
    void routineStart(TEPROM& image, int32_t descEntry, int32_t bank);
    void prologue(TEPROM& image, bool countMillisecond);
    void routineEnd(TEPROM& image, uint8_t epilogue, std::string_view tooLong);
    void fragmentPhase(TSectionKind kind, std::string_view caption, bool wireCheck, bool descending, int32_t first);
    void runPhaseZero();
    void contribution(TSchema& sheet, TOdkaz& link);
    void checkWires(TSchema& sheet);
    void assemble(TGrafPrvek* element, TPrvek* highlighted, const std::vector<std::string>& lines);
    void checkResources() const;
    void writeDescriptor();

    void step();
    void highlight(TPrvek& object);
    // The item's value as compilation stores it.
    int32_t initialValue(const TItem& item) const;
    void appendValue(int32_t value, int32_t size);
    void pendingBit(bool set);
    [[noreturn]] void badBitValue(const TItem& item, int32_t value) const;
    TElementAdapter& adapter(const TGrafPrvek& element);

    TProjekt& project_;
    TImages& images_;
    std::vector<std::string>* listing_ = nullptr;
    bool blockMode_ = false;
    std::atomic<int32_t> ownProgress_ { -1 };
    std::atomic<int32_t>* progress_ = &ownProgress_;

    std::string location_;
    std::vector<std::string> targets_;
    ResourceTable resources_;
    SymbolTable globals_;
    int32_t dataBytesInUse_ = 0;
    uint16_t crc_ = 0;

    std::vector<SheetState> sheets_;
    std::vector<std::unique_ptr<TElementAdapter>> adapters_; // in sequence order
    std::unordered_map<const TGrafPrvek*, std::size_t> sequence_; // element -> index into adapters_

    // Storage allocation.
    int32_t dataBase_ = 0;     // D
    int32_t q_ = 0;            // the data bit cursor
    uint8_t pending_ = 0;      // bits not yet written
    int32_t constCursor_ = 0;  // low 16 bits of the next constant's address
    int32_t constZero_ = 0;    // byte address (16-bit) of the long 0
    int32_t constOne_ = 0;     // ... and of the long 1

    // Routine generation.
    std::unique_ptr<TCompiler> assembler_;
    TPrvek* compiling_ = nullptr; // the element or contribution link being assembled
};

} // namespace qx
