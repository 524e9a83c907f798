// Compilation: the checks and the storage allocation. The routines and the
// descriptor block are in TCompilationRoutines.cpp.

#include "TCompilation.h"

#include "Cp1250.h"
#include "Error.h"
#include "Hex.h"
#include "TBod.h"
#include "TCompiler.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TPrototyp.h"
#include "TPrototypItem.h"
#include "TSchema.h"
#include "UsageReport.h"
#include "ValueFormat.h"

#include <algorithm>
#include <unordered_set>

namespace qx {

namespace {

// (Kept out of braced lists: clang 14 crashes on the _w literal there.)
constexpr std::string_view kDuplicateLinks = "Duplicitní odkazy!"_w;
constexpr std::string_view kBadLinkName = ":chybný odkaz:"_w;
constexpr std::string_view kUnconnectedLink = ":nezapojený odkaz:"_w;
constexpr std::string_view kLinkOutOfRange = ":hodnota mimo rozsah:";
constexpr std::string_view kDuplicateItemAlias = " duplicitní přezdívka:"_w;
constexpr std::string_view kIsConstant = " je konstatní"_w;
constexpr std::string_view kIsPermanently = " je trvale ";
constexpr std::string_view kValueOutOfRange = " hodnota mimo rozsah:";
constexpr std::string_view kAddressOutOfRange = " adresa mimo rozsah:";
constexpr std::string_view kDuplicateUnique = "Duplicitní unique modul "_w;
constexpr std::string_view kDuplicateRare = "Duplictní rare modul "_w;
constexpr std::string_view kExclusive = "Výlučné moduly: "_w;
constexpr std::string_view kRequires = " vyžaduje "_w;
constexpr std::string_view kSomewhere = " někde v projektu"_w;
constexpr std::string_view kSameSheet = " ve stejném listu "_w;
constexpr char kQuote = '"';

std::string inQuotes(const std::string& text) { return kQuote + text + kQuote; }

constexpr int32_t kDataSizes[] = { 32, 16, 8 };
constexpr int32_t kAllSizes[] = { 32, 16, 8, 1 };

int32_t roundUp(int32_t value, int32_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// The low `size` bits (all 32 for 32 and more).
uint32_t maskOf(int32_t size) { return sizeMask(size); }

} // namespace

TCompilation::TCompilation(TProjekt& project, TImages& images) : project_(project), images_(images) {}

TCompilation::~TCompilation() = default;

int32_t TCompilation::ramPage(std::size_t sheetIndex) const
{
    return sheetIndex < sheets_.size() ? sheets_[sheetIndex].ramPage : -1;
}

int32_t TCompilation::sequence(const TGrafPrvek& element) const
{
    auto it = sequence_.find(&element);
    return it == sequence_.end() ? 0 : int32_t(it->second) + 1;
}

std::vector<std::string> TCompilation::UsageReport() const
{
    return usageReport(project_.name, dataBytesInUse_, images_, resources_);
}

bool TCompilation::IsBlockInput(const TOdkaz& link)
{
    const std::string name = link.Name();
    return link.IsSource() && !link.target && !name.empty() && TOdkaz::IsIdentStart(name.front())
        && (!link.alias.empty() || name.front() == '_');
}

TElementAdapter& TCompilation::adapter(const TGrafPrvek& element) { return *adapters_[sequence_.at(&element)]; }

void TCompilation::step() { progress_->fetch_add(1); }

void TCompilation::highlight(TPrvek& object)
{
    object.SetSelected(true);
    project_.ShowSheet(object.sheet);
}

int32_t TCompilation::initialValue(const TItem& item) const
{
    return project_.online ? item.value : item.CurrentValue();
}

std::string TCompilation::Compile()
{
    project_.compiled = false;
    progress_->store(0);
    location_.clear();
    compiling_ = nullptr;
    std::string result;
    try {
        run();
    } catch (const Error& e) {
        result = e.message();
    } catch (const std::exception& e) {
        result = e.what();
    }
    compiling_ = nullptr;
    assembler_.reset();
    progress_->store(-1);
    if (result.empty())
        project_.compiled = true;
    return result;
}

void TCompilation::run()
{
    // The work file keeps a copy of what is compiled; failing to write it
    // is reported but does not stop the compilation.
    if (std::string error = project_.WriteWorkFile(); !error.empty())
        project_.Events().Message(error);
    sortSheets();
    if (project_.links.duplicates > 0)
        throw Error(std::string(kDuplicateLinks));
    checkSourceLinks();
    checkItemAliases();
    prepare();
    setUpImages();
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        allocateSheet(i);
    try {
        checkAliasesAcrossProject();
    } catch (const Error& e) {
        throw Error("Chyba kompilace:" + location_ + ":" + e.message());
    }
    writeFixedValues();
    checkUnusedRam();
    checkAddresses();
    checkConstraints();
    try {
        GenerateRoutines();
    } catch (const Error& e) {
        if (compiling_)
            highlight(*compiling_);
        throw Error("Chyba kompilace:" + location_ + ":" + e.message());
    }
}

void TCompilation::sortSheets()
{
    for (const auto& sheet : project_.sheets)
        sheet->SortElements();
}

// ---------------------------------------------------------------------------
// Checks before allocation

void TCompilation::checkSourceLinks()
{
    const std::vector<TOdkaz*>& sources = project_.links.sources;
    for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
        TOdkaz& link = **it;
        const std::string name = link.Name();
        std::string_view fault;
        if (name.empty() || name.front() == '?') {
            fault = kBadLinkName;
        } else if (TOdkaz::IsIdentStart(name.front())) {
            if (!link.target && !(blockMode_ && IsBlockInput(link)))
                fault = kUnconnectedLink;
        } else if (const std::string error = link.ExpressionError(); !error.empty()) {
            project_.GoTo(link);
            throw Error(error);
        } else {
            const uint32_t value = uint32_t(link.SignalValue());
            if (value != (value & maskOf(link.SignalSize())))
                fault = kLinkOutOfRange;
        }
        if (!fault.empty()) {
            project_.GoTo(link);
            throw Error(link.sheet->name + std::string(fault) + name);
        }
    }
}

void TCompilation::checkItemAliases()
{
    std::unordered_set<std::string> seen;
    for (const auto& sheet : project_.sheets)
        for (const auto& element : sheet->elements)
            for (const auto& item : element->items) {
                if (item->alias.empty() || seen.insert(item->alias).second)
                    continue;
                highlight(*element);
                throw Error(sheet->name + "." + element->Name() + "." + item->Name()
                            + std::string(kDuplicateItemAlias) + item->alias);
            }
}

// ---------------------------------------------------------------------------
// Preparation

void TCompilation::prepare()
{
    targets_.clear();
    resources_.clear();
    globals_.clear();
    adapters_.clear();
    sequence_.clear();
    sheets_.clear();
    sheets_.resize(project_.sheets.size());

    for (std::size_t s = 0; s < project_.sheets.size(); ++s) {
        TSchema& sheet = *project_.sheets[s];
        SheetState& state = sheets_[s];
        step();
        sheet.ClearSelection();
        for (const auto& owned : sheet.elements) {
            TGrafPrvek& element = *owned;
            step();
            sequence_[&element] = adapters_.size();
            adapters_.push_back(std::make_unique<TElementAdapter>(element, &state.locals));
            const std::string& target = element.prototype->target;
            if (!target.empty() && std::find(targets_.begin(), targets_.end(), target) == targets_.end())
                targets_.push_back(target);

            for (const auto& owned : element.items) {
                TItem& item = *owned;
                step();
                item.SetAddress(-1);
                const TPrototypItem& p = *item.prototype;
                ItemInfo info { &sheet, &element, &item, item.Size(), p.array, p.address,
                                item.Input(), item.IsConst(), needsStorage(item), item.Mapped() };
                state.items.push_back(info);

                if (info.constant) {
                    const std::string where = sheet.name + "." + element.Name() + "." + item.Name();
                    if (p.mustNotBeConst && !p.mustNotBeConstWithValue) {
                        highlight(element);
                        throw Error(where + std::string(kIsConstant));
                    }
                    if (p.mustNotBeConstWithValue && initialValue(item) == p.forbiddenConst) {
                        highlight(element);
                        throw Error(where + std::string(kIsPermanently) + item.FormattedValue());
                    }
                }
                if (info.mapped && !info.input) {
                    TItem& target = *item.mapTarget;
                    if (info.size >= target.Size()) {
                        target.value = item.value;
                    } else {
                        const int32_t offset = item.bitOffset == TItem::kNoOffset ? 0 : item.bitOffset;
                        const uint64_t mask = uint64_t(maskOf(info.size)) << offset;
                        const uint64_t bits = (uint64_t(uint32_t(item.value)) << offset) & mask;
                        target.value = int32_t(uint32_t((uint64_t(uint32_t(target.value)) & ~mask) | bits));
                    }
                }
            }
        }
        for (auto it = sheet.wires.rbegin(); it != sheet.wires.rend(); ++it)
            if (TOdkaz* link = (*it)->AsLink(); link && !link->target)
                link->SetAddress(-1);
    }
}

// ---------------------------------------------------------------------------
// Storage

void TCompilation::setUpImages()
{
    images_.desc().Reset();
    TEPROM& constants = images_.constants();
    constants.Reset();
    constants.WriteLong(constants.base, 0);
    constants.WriteLong(constants.base + 4, 1);
    constZero_ = constants.base & 0xFFFF;
    constOne_ = constZero_ + 4;
    constCursor_ = (constants.base + 8) & 0xFFFF;

    TEPROM& data = images_.data();
    data.Reset();
    dataBase_ = data.base;
    for (int i = 0; i < 4; ++i) // the millisecond counter, 0
        data.AppendByte(0);
    q_ = (dataBase_ + 4) * 8;
    pending_ = 0;
    // What each sheet updates, so that a project without sheets is complete.
    dataBytesInUse_ = data.used();
    images_.desc().WriteLong(desc::kConstEnd, constants.base + constants.length);
    constants.wrPtr = constants.base | constCursor_;
}

void TCompilation::appendValue(int32_t value, int32_t size)
{
    TEPROM& data = images_.data();
    for (int32_t i = 0; i < size / 8; ++i)
        data.AppendByte(int32_t(uint32_t(value) >> (8 * i)));
}

void TCompilation::pendingBit(bool set)
{
    if (set)
        pending_ = uint8_t(pending_ | (1 << (q_ % 8)));
    ++q_;
    if (q_ % 8 == 0) {
        images_.data().AppendByte(pending_);
        pending_ = 0;
    }
}

void TCompilation::badBitValue(const TItem& item, int32_t value) const
{
    throw Error(item.FullName() + std::string(kValueOutOfRange) + std::to_string(value));
}

namespace {

// The image holding a byte address of an operand: the Data image, or the
// Const image through its 16-bit window. Returns nullptr outside both, with
// `full` the image address otherwise.
TEPROM* imageOf(TImages& images, int32_t byteAddress, int32_t& full)
{
    TEPROM& data = images.data();
    if (data.contains(byteAddress)) {
        full = byteAddress;
        return &data;
    }
    TEPROM& constants = images.constants();
    const int32_t window = constants.base & 0xFFFF;
    if (byteAddress >= window && byteAddress - window < constants.length) {
        full = constants.base | byteAddress;
        return &constants;
    }
    return nullptr;
}

void writeBit(TEPROM& image, int32_t address, int32_t bit, bool set)
{
    const uint8_t byte = image.ReadByte(address);
    image.WriteByte(address, set ? byte | (1 << bit) : byte & ~(1 << bit));
}

// Writes a fixed-address item's value (count values of its size) into the
// image its address lies in; nothing when it lies in none (reported later).
void writeFixed(TImages& images, int32_t bitAddress, int32_t size, int32_t count, int32_t value)
{
    for (int32_t k = 0; k < count; ++k) {
        int32_t full = 0;
        if (size == 1) {
            const int32_t at = bitAddress + k;
            if (TEPROM* image = imageOf(images, at >> 3, full))
                writeBit(*image, full, at & 7, value != 0);
            continue;
        }
        const int32_t bytes = size / 8;
        TEPROM* image = imageOf(images, (bitAddress >> 3) + k * bytes, full);
        if (!image || !image->contains(full + bytes - 1))
            continue;
        for (int32_t i = 0; i < bytes; ++i)
            image->WriteByte(full + i, int32_t(uint32_t(value) >> (8 * i)));
    }
}

} // namespace

void TCompilation::allocateData(SheetState& state, TSchema& sheet, int32_t size, bool inputs)
{
    for (const ItemInfo& info : state.items) {
        if (info.size != size || info.input != inputs || info.constant || !info.storage || info.mapped)
            continue;
        if (inputs && info.item->Address() != -1)
            continue;
        const int32_t value = initialValue(*info.item);
        if (!inputs && info.fixed != -1) {
            writeFixed(images_, info.fixed, size, info.count, value);
            continue;
        }
        info.item->SetAddress(q_);
        for (int32_t k = 0; k < info.count; ++k)
            appendValue(value, size);
        q_ += info.count * size;
    }
    if (!inputs)
        allocateSources(sheet, size);
}

void TCompilation::allocateDataBits(SheetState& state, bool inputs)
{
    for (const ItemInfo& info : state.items) {
        if (info.size != 1 || info.input != inputs || info.constant || !info.storage || info.mapped)
            continue;
        if (inputs && info.item->Address() != -1)
            continue;
        const int32_t value = initialValue(*info.item);
        if (value != 0 && value != 1)
            badBitValue(*info.item, value);
        if (!inputs && info.fixed != -1) {
            writeFixed(images_, info.fixed, 1, info.count, value);
            continue;
        }
        info.item->SetAddress(q_);
        for (int32_t k = 0; k < info.count; ++k)
            pendingBit(value == 1);
    }
}

void TCompilation::allocateSources(TSchema& sheet, int32_t size)
{
    for (auto it = sheet.wires.rbegin(); it != sheet.wires.rend(); ++it) {
        TOdkaz* link = (*it)->AsLink();
        if (!link || !link->IsSource() || link->target || link->SignalSize() != size)
            continue;
        const int32_t value = link->SignalValue();
        link->SetAddress(q_);
        if (size == 1) {
            pendingBit(value != 0);
        } else {
            appendValue(value, size);
            q_ += size;
        }
    }
}

void TCompilation::finishDataBytes(bool filler)
{
    TEPROM& data = images_.data();
    if (q_ % 8 != 0) {
        data.AppendByte(pending_);
        pending_ = 0;
        q_ = roundUp(q_, 8);
    }
    if (filler && (q_ / 8) % 2 != 0) {
        data.AppendByte(0xFF);
        q_ += 8;
    }
}

void TCompilation::checkDataPointer() const
{
    const TEPROM& data = images_.data();
    if (data.wrPtr != q_ / 8)
        throw Error("DataEPROM: wrPtr(" + hex6(data.wrPtr) + "!=adr(" + hex6(q_ / 8) + ")");
}

void TCompilation::allocateConstants(SheetState& state, int32_t size, bool inputs)
{
    TEPROM& constants = images_.constants();
    for (const ItemInfo& info : state.items) {
        if (info.size != size || info.input != inputs || !info.constant || !info.storage || info.mapped)
            continue;
        if (info.item->Address() != -1)
            continue;
        const int32_t value = initialValue(*info.item);
        if (size == 1 && value != 0 && value != 1)
            badBitValue(*info.item, value);
        // A single 0 or 1 reads from the shared longs; anything else, and
        // every array, gets storage of its own holding the value in each slot.
        if (info.count == 1 && (value == 0 || value == 1)) {
            info.item->SetAddress((value == 0 ? constZero_ : constOne_) * 8);
            continue;
        }
        info.item->SetAddress(constCursor_ * 8);
        if (size == 1) {
            for (int32_t left = info.count; left > 0; left -= 8)
                constants.AppendByte(value == 0 ? 0 : int32_t(maskOf(std::min(left, int32_t(8)))));
        } else {
            for (int32_t k = 0; k < info.count; ++k)
                for (int32_t i = 0; i < size / 8; ++i)
                    constants.AppendByte(int32_t(uint32_t(value) >> (8 * i)));
        }
        constCursor_ = constants.wrPtr & 0xFFFF;
    }
}

void TCompilation::allocateSheet(std::size_t index)
{
    SheetState& state = sheets_[index];
    TSchema& sheet = *project_.sheets[index];
    TEPROM& data = images_.data();
    TEPROM& constants = images_.constants();

    q_ = roundUp(q_, 16);
    state.ramPage = (q_ / 8) >> 8;
    data.wrPtr = q_ / 8;

    for (int32_t size : kDataSizes)
        allocateData(state, sheet, size, false);
    allocateDataBits(state, false);
    allocateSources(sheet, 1);
    finishDataBytes(true);
    checkDataPointer();

    for (int32_t size : kDataSizes)
        allocateData(state, sheet, size, true);
    allocateDataBits(state, true);
    finishDataBytes(false);
    checkDataPointer();

    dataBytesInUse_ = data.wrPtr - dataBase_;
    images_.desc().WriteLong(desc::kConstEnd, constants.base + constants.length);
    constants.wrPtr = constants.base | constCursor_;

    for (int32_t size : kAllSizes)
        allocateConstants(state, size, false);
    while (constCursor_ % 2 != 0) {
        constants.AppendByte(0);
        constCursor_ = constants.wrPtr & 0xFFFF;
    }
    for (int32_t size : kAllSizes)
        allocateConstants(state, size, true);
}

// ---------------------------------------------------------------------------
// Checks after allocation

void TCompilation::checkAliasesAcrossProject()
{
    std::vector<const std::string*> aliases;
    for (const auto& sheet : project_.sheets)
        for (const auto& element : sheet->elements)
            for (const auto& item : element->items)
                if (!item->alias.empty())
                    aliases.push_back(&item->alias);
    for (const std::vector<TOdkaz*>* registry :
         { &project_.links.sources, &project_.links.definitions, &project_.links.contributions })
        for (const TOdkaz* link : *registry)
            if (!link->alias.empty())
                aliases.push_back(&link->alias);

    std::unordered_map<std::string_view, int32_t> counts;
    for (const std::string* alias : aliases)
        ++counts[*alias];
    for (const std::string* alias : aliases)
        if (counts[*alias] > 1)
            throw Error("Duplicitni alias:" + *alias);
}

void TCompilation::writeFixedValues()
{
    for (const SheetState& state : sheets_)
        for (const ItemInfo& info : state.items) {
            if (!info.storage || info.fixed == -1)
                continue;
            const int32_t byteAddress = info.fixed >> 3;
            const int32_t bit = info.fixed & 7;
            int32_t full = 0;
            TEPROM* image = imageOf(images_, byteAddress, full);
            if (!image) {
                highlight(*info.element);
                throw Error(info.item->FullName() + std::string(kAddressOutOfRange) + hexText(uint32_t(byteAddress), 8)
                            + (bit != 0 ? ":" + std::to_string(bit) : std::string()));
            }
            const TPin* pin = info.item->pin;
            if (pin && pin->target)
                continue;
            const int32_t value = initialValue(*info.item);
            if (info.size == 1) {
                if (value != 0 && value != 1)
                    badBitValue(*info.item, value);
                writeBit(*image, full, bit, value == 1);
            } else if (info.size <= 8) {
                image->WriteByte(full, value);
            } else if (info.size > 16) {
                image->WriteLong(full, value);
            } else {
                image->WriteWord(full, value);
            }
        }
}

void TCompilation::checkUnusedRam() const
{
    const TEPROM& data = images_.data();
    const std::vector<uint8_t>& bytes = data.bytes();
    const int32_t from = dataBytesInUse_;
    const int32_t to = data.length - layout::kDataTop;
    for (int32_t offset = from; offset < to; ++offset)
        if (bytes[std::size_t(offset)] != 0xFF)
            throw Error("write to unused RAM");
}

void TCompilation::checkAddresses()
{
    for (const SheetState& state : sheets_)
        for (const ItemInfo& info : state.items)
            if (info.storage && info.item->Address() == -1) {
                highlight(*info.element);
                throw Error(info.item->FullName() + "Undefined address");
            }
}

namespace {

// Where an element stands in the project: its sheet's index and its own
// index there, in that order, so that positions compare as the scan goes.
struct Place {
    std::size_t sheet;
    std::size_t element;
    TGrafPrvek* object;
    bool operator<(const Place& other) const
    {
        return sheet != other.sheet ? sheet < other.sheet : element < other.element;
    }
};

// Elements by prototype and by name, each list in project order.
struct ElementIndex {
    std::unordered_map<const TPrototyp*, std::vector<Place>> byPrototype;
    std::unordered_map<std::string, std::vector<Place>> byName;

    void add(const Place& place)
    {
        byPrototype[place.object->prototype].push_back(place);
        byName[place.object->Name()].push_back(place);
    }
};

// The last element of the list other than X (the first met scanning from the
// end), or nullptr.
const Place* lastOther(const std::vector<Place>* list, const TGrafPrvek* x)
{
    if (!list)
        return nullptr;
    for (auto it = list->rbegin(); it != list->rend(); ++it)
        if (it->object != x)
            return &*it;
    return nullptr;
}

template <class Map, class Key>
const std::vector<Place>* lookUp(const Map& map, const Key& key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// The other element, scanning from the end, whose name is in the list.
const Place* lastExcluded(const ElementIndex& index, const std::vector<std::string>& names, const TGrafPrvek* x)
{
    const Place* found = nullptr;
    for (const std::string& name : names)
        if (const Place* other = lastOther(lookUp(index.byName, name), x); other && (!found || *found < *other))
            found = other;
    return found;
}

// The entries of a demand list that the other elements do not satisfy, each
// element satisfying one entry of its name.
std::string missingDemands(const ElementIndex& index, const std::vector<std::string>& names, const TGrafPrvek* x)
{
    std::unordered_map<std::string, int32_t> available;
    std::string missing;
    bool any = false;
    for (const std::string& name : names) {
        auto [it, fresh] = available.try_emplace(name, 0);
        if (fresh) {
            const std::vector<Place>* list = lookUp(index.byName, name);
            it->second = list ? int32_t(list->size()) : 0;
            if (x->Name() == name)
                --it->second;
        }
        if (it->second > 0) {
            --it->second;
            continue;
        }
        missing += (any ? "," : "") + name;
        any = true;
    }
    return missing;
}

} // namespace

void TCompilation::checkConstraints()
{
    const auto& sheets = project_.sheets;
    ElementIndex project;
    std::vector<ElementIndex> local(sheets.size());
    for (std::size_t s = 0; s < sheets.size(); ++s)
        for (std::size_t e = 0; e < sheets[s]->elements.size(); ++e) {
            const Place place { s, e, sheets[s]->elements[e].get() };
            project.add(place);
            local[s].add(place);
        }

    auto fail = [&](TGrafPrvek& x, const Place* other, const std::string& message) {
        if (other)
            highlight(*other->object);
        highlight(x);
        throw Error(message);
    };

    for (std::size_t s = sheets.size(); s-- > 0;) {
        TSchema& sheet = *sheets[s];
        for (std::size_t e = sheet.elements.size(); e-- > 0;) {
            TGrafPrvek& x = *sheet.elements[e];
            const TPrototyp& p = *x.prototype;
            const std::string name = inQuotes(x.Name());
            if (p.unique)
                if (const Place* other = lastOther(lookUp(project.byPrototype, &p), &x))
                    fail(x, other, std::string(kDuplicateUnique) + name + " v " + inQuotes(sheet.name) + " and "
                                       + inQuotes(other->object->sheet->name));
            if (p.rare)
                if (const Place* other = lastOther(lookUp(local[s].byPrototype, &p), &x))
                    fail(x, other, std::string(kDuplicateRare) + name + " v " + inQuotes(sheet.name));
            if (const Place* other = lastExcluded(project, p.globalExclude, &x))
                fail(x, other, std::string(kExclusive) + name + " v " + inQuotes(sheet.name) + " a "
                                   + inQuotes(other->object->Name()) + " v " + inQuotes(other->object->sheet->name));
            if (const Place* other = lastExcluded(local[s], p.localExclude, &x))
                fail(x, other, std::string(kExclusive) + name + " a " + inQuotes(other->object->Name()) + " v "
                                   + inQuotes(sheet.name));
            if (std::string missing = missingDemands(project, p.globalDemand, &x); !missing.empty())
                fail(x, nullptr, "Modul" + name + std::string(kRequires) + missing + std::string(kSomewhere));
            if (std::string missing = missingDemands(local[s], p.localDemand, &x); !missing.empty())
                fail(x, nullptr, "Modul" + name + std::string(kRequires) + missing + std::string(kSameSheet) + sheet.name);
        }
    }
}

} // namespace qx
