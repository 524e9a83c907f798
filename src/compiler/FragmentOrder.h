#pragma once
// The order in which a project's code fragments run, shared by compilation
// (which assembles them) and the user-block export (which writes them into
// a module definition): per kind the orders from the first up to the highest
// (store from the highest down), sheet by sheet, elements in list order;
// run order 0 instead over each sheet's list of all objects, where
// contribution links take their turn between the elements.

#include "TPrototyp.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace qx {

class TBod;
class TGrafPrvek;
class TOdkaz;
class TProjekt;
class TSchema;

// The entry of a fragment list with this order, the later of two; nullptr
// for none.
const TCodeSection* fragmentOf(const std::vector<TCodeSection>& list, int32_t order);

// The largest order found on the last entry of every element's list of the
// kind; -1 when no element has a fragment of it.
int32_t highestOrder(const TProjekt& project, TSectionKind kind);

struct FragmentVisitor {
    // Once per order before its sheets; may be empty.
    std::function<void(int32_t order)> orderStart;
    // Before each sheet of an order (the sheet's index in the project).
    std::function<void(std::size_t sheet, int32_t order)> sheetStart;
    std::function<void(TSchema& sheet, TGrafPrvek& element, int32_t order, const TCodeSection& code)> fragment;
    // After the sheets of an order; may be empty.
    std::function<void(int32_t order)> orderEnd;
};

// The fragments of one kind for the orders from `first` to the highest,
// descending when asked (store). Nothing at all is visited when the highest
// order is below `first`.
void forEachFragment(TProjekt& project, TSectionKind kind, int32_t first, bool descending,
                     const FragmentVisitor& visit);

struct RunZeroVisitor {
    std::function<void(std::size_t sheet)> sheetStart;
    std::function<void(TSchema& sheet, TGrafPrvek& element, const TCodeSection& code)> fragment;
    std::function<void(TSchema& sheet, TOdkaz& link)> contribution;
};

// Run order 0: every sheet, its list of all objects in execution order.
void forEachRunZero(TProjekt& project, const RunZeroVisitor& visit);

// The first wire object of the sheet (last to first) without a signal
// address, other than a pin whose item needs no storage; nullptr when all
// are sound. The init phases refuse such a sheet with "Vadný " + the
// object's kind name without its first letter.
TBod* faultyWire(TSchema& sheet);

} // namespace qx
