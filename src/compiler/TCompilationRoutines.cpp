// Compilation: the four controller routines, the resource check and the
// descriptor block.
//
// Init, Do1ms and Nostep go into the Init image one after the other, the
// main routine into the Code image. Each routine loads its register bank,
// then its prologue reads the millisecond counter into rl1 (Do1ms counts it
// up first); the fragments follow by kind, order, sheet and element, and a
// return ends it. Do1ms runs as an interrupt and Nostep is called by the
// firmware, so each routine loads the direct page and register bank afresh
// instead of relying on what the routine before it left loaded.

#include "TCompilation.h"

#include "Checksum.h"
#include "ContributionCode.h"
#include "Cp1250.h"
#include "Error.h"
#include "FragmentOrder.h"
#include "Hex.h"
#include "TCompiler.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TPrototyp.h"
#include "TSchema.h"

#include <algorithm>

namespace qx {

namespace {

constexpr std::string_view kMissingTarget = "Chybí cílový operand:"_w;
constexpr std::string_view kBadWire = "Vadný "_w;

constexpr uint8_t kRetp = 0x66;
constexpr uint8_t kReti = 0x6B;

} // namespace

// A fresh assembler is built for each image, writing into the given image while sharing the image
// set, the global symbols and the resource table with every other assembler.
void TCompilation::newAssembler(TEPROM& code)
{
    assembler_ = std::make_unique<TCompiler>(images_, globals_, resources_);
    assembler_->setCodeImage(&code);
    assembler_->setListing(listing_);
    assembler_->setOperators(std::string(TCompiler::kOperators));
}

// Pads the write pointer to an even address and records it in the descriptor as the routine's
// entry, so an entry at 0x0235 becomes 0x0236. Setting the data page, register bank and saved user
// bank to -1 makes the bank load just after this, and the first data page load of the routine, be
// emitted rather than skipped. No valid load (banks 0 to 15, pages 1 to 255) matches -1.
void TCompilation::routineStart(TEPROM& image, int32_t descEntry, int32_t bank)
{
    if (image.wrPtr % 2 != 0)
        ++image.wrPtr;
    images_.desc().WriteLong(descEntry, image.wrPtr);
    assembler_->setDataPage(-1);
    assembler_->setRegisterBank(-1);
    assembler_->setSavedUserBank(-1);
    assembler_->LoadRegisterBank(bank);
}

namespace {

// Bytes placed by hand at the write pointer, with their listing line.
void handPlaced(TEPROM& image, std::vector<std::string>* listing, std::initializer_list<uint8_t> bytes,
                const std::string& text)
{
    // The listing line is the start address, then each byte in hex, then four tabs and the given
    // text; a null listing only writes the bytes.
    std::string head = hex6(image.wrPtr);
    for (uint8_t byte : bytes) {
        head += " " + hex2(byte);
        image.AppendByte(byte);
    }
    if (listing)
        listing->push_back(head + "\t\t\t\t" + text);
}

} // namespace

void TCompilation::prologue(TEPROM& image, bool countMillisecond)
{
    // dataBase_ is the address of the millisecond counter, emitted low byte first as the operand:
    // 0x1234 gives 34 then 12. The listing shows the same low 16 bits.
    const uint8_t lo = uint8_t(dataBase_), hi = uint8_t(dataBase_ >> 8);
    const std::string counter = "[0x" + hexText(uint32_t(dataBase_) & 0xFFFF, 2) + "]";
    // Only Do1ms passes true, so the counter is incremented once per interrupt before it is read;
    // the other routines only read it.
    if (countMillisecond)
        handPlaced(image, listing_, { 0x71, 0x5F, lo, hi }, "incl " + counter);
    handPlaced(image, listing_, { 0x71, 0x9F, lo, hi }, "movl xwa," + counter);
    // The counter ends in rl1, which chooseRegisterBank offers as the tick source for fragments
    // that stay in the even bank.
    handPlaced(image, listing_, { 0x71, 0xA2 }, "movl rl1,xwa");
}

void TCompilation::routineEnd(TEPROM& image, uint8_t epilogue, std::string_view tooLong)
{
    // The check runs before the return byte is written and leaves room for it and one padding
    // byte. With a length of 0x1000, 0xFFE bytes used passes and 0xFFF throws this routine's own
    // message.
    if (image.used() > image.length - 2)
        throw Error(std::string(tooLong));
    handPlaced(image, listing_, { epilogue }, epilogue == kReti ? "reti" : "retp");
    // Keeps the next routine's entry address even.
    if (image.wrPtr % 2 != 0)
        ++image.wrPtr;
}

void TCompilation::assemble(TGrafPrvek* element, TPrvek* highlighted, const std::vector<std::string>& lines)
{
    // compiling_ marks the element any error should point at. It is cleared only after Assemble
    // returns, so after an exception it still names the failing element. A null element gives the
    // assembler no owner, so the fragment cannot use items or owner and sheet symbols.
    step();
    compiling_ = highlighted;
    if (listing_)
        listing_->push_back("; " + location_);
    assembler_->Assemble(element ? &adapter(*element) : nullptr, lines);
    compiling_ = nullptr;
}

void TCompilation::checkWires(TSchema& sheet)
{
    // compiling_ is set before the throw so the reported error points at the wire itself.
    if (TBod* wire = faultyWire(sheet)) {
        compiling_ = wire;
        throw Error(std::string(kBadWire) + wire->KindName().substr(1));
    }
}

void TCompilation::fragmentPhase(TSectionKind kind, std::string_view caption, bool wireCheck, bool descending,
                                 int32_t first)
{
    // sheetStart runs before a sheet's fragments. Only the Init pass asks for the wire check, and
    // each sheet's RAM page is loaded, which LoadDataPage skips when it is already current.
    // location_ joins sheet, element, caption and order: sheet A, element B, order 2 gives
    // "A:B:Run(2)".
    FragmentVisitor visit;
    visit.sheetStart = [&](std::size_t s, int32_t) {
        if (wireCheck)
            checkWires(*project_.sheets[s]);
        assembler_->LoadDataPage(sheets_[s].ramPage);
    };
    visit.fragment = [&](TSchema& sheet, TGrafPrvek& element, int32_t order, const TCodeSection& code) {
        location_ = sheet.name + ":" + element.Name() + ":" + std::string(caption) + "(" + std::to_string(order) + ")";
        assemble(&element, &element, code.lines);
    };
    forEachFragment(project_, kind, first, descending, visit);
}

void TCompilation::contribution(TSchema& sheet, TOdkaz& link)
{
    // location_ and compiling_ are set before the definition check, so the missing-target error is
    // reported at this link.
    location_ = sheet.name + ":Label(" + link.Name() + "):Run";
    compiling_ = &link;
    if (!link.definition)
        throw Error(std::string(kMissingTarget) + link.Name());
    std::vector<std::string> lines;
    GenerateContributionCode(link, lines, ContributionMode::Compile);
    // The generated code is assembled with no owner element, so it can use only its own labels and
    // global symbols.
    assemble(nullptr, &link, lines);
}

void TCompilation::runPhaseZero()
{
    // Order-0 Run fragments and label contributions share one pass, in the order forEachRunZero
    // gives. The later Run pass starts at order 1 so order 0 is not emitted twice.
    RunZeroVisitor visit;
    visit.sheetStart = [&](std::size_t s) { assembler_->LoadDataPage(sheets_[s].ramPage); };
    visit.fragment = [&](TSchema& sheet, TGrafPrvek& element, const TCodeSection& code) {
        location_ = sheet.name + ":" + element.Name() + ":Run(0)";
        assemble(&element, &element, code.lines);
    };
    visit.contribution = [&](TSchema& sheet, TOdkaz& link) { contribution(sheet, link); };
    forEachRunZero(project_, visit);
}

void TCompilation::checkResources() const
{
    // Resources are checked newest first, and the first non-empty fault is thrown.
    for (auto it = resources_.rbegin(); it != resources_.rend(); ++it)
        if (std::string fault = resourceFault(*it); !fault.empty())
            throw Error(fault);
}

void TCompilation::writeDescriptor()
{
    TEPROM& block = images_.desc();
    block.WriteLong(desc::kZero, 0);
    // The name is cut to kNameLength characters and followed by a NUL byte, so the field takes up
    // to kNameLength + 1 bytes.
    const std::string name = project_.name.substr(0, desc::kNameLength);
    int32_t at = desc::kName;
    for (char c : name)
        block.WriteByte(at++, static_cast<unsigned char>(c));
    block.WriteByte(at, 0);

    const TEPROM& code = images_.code();
    const std::size_t half = std::size_t(code.length / 2);
    // Each CRC continues from the one before. kCrcCode therefore covers the whole code image,
    // kCrcInit adds vectors and init, and kCrcConst adds the constants except their last 6 bytes.
    // A code length of 0x8000 splits at 0x4000.
    crc_ = crc16(0, code.bytes().data(), half);
    step();
    block.WriteWord(desc::kCrcCodeFirstHalf, crc_);
    crc_ = crc16(crc_, code.bytes().data() + half, code.bytes().size() - half);
    step();
    block.WriteWord(desc::kCrcCode, crc_);
    for (const TEPROM* image : { &images_.vectors(), &images_.init() })
        crc_ = crc16(crc_, image->bytes().data(), image->bytes().size());
    step();
    block.WriteWord(desc::kCrcInit, crc_);
    const TEPROM& constants = images_.constants();
    crc_ = crc16(crc_, constants.bytes().data(), constants.bytes().size() - 6);
    step();
    block.WriteWord(desc::kCrcConst, crc_);

    // The byte sum covers the five images, then the descriptor except its last four bytes. It is
    // taken after the name and the CRCs are written, so it includes them.
    uint32_t sum = 0;
    for (ImageId id : { ImageId::Code, ImageId::Vectors, ImageId::Init, ImageId::Const, ImageId::Data })
        sum = byteSum(sum, images_[id].bytes().data(), images_[id].bytes().size());
    sum = byteSum(sum, block.bytes().data(), block.bytes().size() - 4);
    step();
    block.WriteLong(desc::kByteSum, int32_t(sum));
}

void TCompilation::GenerateRoutines()
{
    location_.clear();
    // The register-bank resource is registered before any fragment, so .resource directives and
    // checkResources see it.
    resources_.push_back(TResource { std::string(kRegisterBank), 11, 0, 6, 15, {} });

    TEPROM& init = images_.init();
    // Vectors and init are reset before the three Init-image routines and any .vector directive
    // write into them; the code image is reset later, before the main routine.
    images_.vectors().Reset();
    init.Reset();
    newAssembler(init);

    routineStart(init, desc::kInitEntry, 0);
    prologue(init, false);
    fragmentPhase(TSectionKind::Init, "Init", true, false, 0);
    routineEnd(init, kRetp, "Init too long");

    // Do1ms runs in register bank 4 and the other routines in bank 0. chooseRegisterBank may still
    // move a fragment to the odd partner bank, here 5.
    routineStart(init, desc::kDo1msEntry, 4);
    prologue(init, true);
    fragmentPhase(TSectionKind::Do1ms, "Do1ms", false, false, 0);
    routineEnd(init, kReti, "Do1ms too long");

    routineStart(init, desc::kNostepEntry, 0);
    prologue(init, false);
    fragmentPhase(TSectionKind::NoStep, "Nostep", false, false, 0);
    routineEnd(init, kRetp, "Nostep too long");
    assembler_.reset();

    TEPROM& code = images_.code();
    code.Reset();
    newAssembler(code);
    routineStart(code, desc::kCodeEntry, 0);
    prologue(code, false);
    // The main routine runs Load, then Run order 0 with the contributions, then Run from order 1,
    // then Store in descending order.
    fragmentPhase(TSectionKind::Load, "Load", false, false, 0);
    runPhaseZero();
    fragmentPhase(TSectionKind::Run, "Run", false, false, 1);
    fragmentPhase(TSectionKind::Store, "Store", false, true, 0);
    routineEnd(code, kRetp, "Code too long");
    assembler_.reset();

    location_.clear();
    // Code, init and constants are left at even write pointers before the resource check and the
    // descriptor are computed.
    for (TEPROM* image : { &code, &init, &images_.constants() })
        if (image->wrPtr % 2 != 0)
            ++image->wrPtr;

    // Resources are checked before the descriptor, so an over-used resource throws before any
    // checksum is written.
    checkResources();
    writeDescriptor();
}

} // namespace qx
