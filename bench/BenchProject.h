#pragma once
// The benchmark project: many sheets of the standard modules (constants,
// adders, gates, latches) chained from sheet to sheet by links, with
// constant source links and a contribution link per sheet; 72 sheets fill
// the controller's data memory to about 90 %.

#include "TGrafPrvek.h"
#include "TItem.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TSchema.h"

#include <string>
#include <vector>

namespace {

using namespace qx;

constexpr int kSheets = 72;
const char* const kGates[] = { "AND2", "OR2", "XOR2", "AND2", "OR2", "XOR2", "AND2", "OR2", "XOR2", "AND2" };

TPin* pinOf(TGrafPrvek* element, const char* item) { return element->FindItem(item)->pin; }

// One sheet of `sheets`: constants into adders whose sums are chained over
// the sheets, and gates and a latch on bits chained the same way.
void buildSheet(TProjekt& project, int index, int sheets = kSheets)
{
    TSchema* sheet = project.NewSheet();
    const std::string here = std::to_string(index);
    const std::string before = std::to_string(index == 0 ? sheets - 1 : index - 1);

    std::vector<TGrafPrvek*> constants;
    for (int k = 0; k < 8; ++k) {
        TGrafPrvek* c = sheet->AddElement("CONST16", 16, 16 + 48 * k);
        c->FindItem("K")->SetValueText(std::to_string(index * 10 + k));
        constants.push_back(c);
    }
    TGrafPrvek* previous = nullptr;
    for (int k = 0; k < 6; ++k) {
        TGrafPrvek* adder = sheet->AddElement("ADD16", 160, 16 + 64 * k);
        connect(*pinOf(adder, "A"), pinOf(constants[std::size_t(k)], "Q"));
        if (previous) {
            connect(*pinOf(adder, "B"), pinOf(previous, "Q"));
        } else {
            TOdkaz* sum = sheet->AddLink(136, 40, "sum" + before, true);
            connect(*pinOf(adder, "B"), sum);
        }
        previous = adder;
    }
    connect(*sheet->AddLink(240, 360, "sum" + here, false), pinOf(previous, "Q"));
    // A contribution adds the last constant to the chained sum.
    connect(*sheet->AddLink(240, 400, "+sum" + here, false), pinOf(constants.back(), "Q"));

    TOdkaz* chained = sheet->AddLink(296, 24, "bit" + before, true);
    TOdkaz* one = sheet->AddLink(296, 40, "1", true);
    TGrafPrvek* gate = nullptr;
    int32_t y = 16;
    for (const char* type : kGates) {
        TGrafPrvek* next = sheet->AddElement(type, 320, y);
        connect(*pinOf(next, "A"), gate ? static_cast<TBod*>(pinOf(gate, "Q")) : chained);
        connect(*pinOf(next, "B"), one);
        gate = next;
        y += 48;
    }
    TGrafPrvek* latch = sheet->AddElement("SR", 420, 16);
    connect(*pinOf(latch, "S"), pinOf(gate, "Q"));
    connect(*pinOf(latch, "R"), sheet->AddLink(396, 40, "0", true));
    TGrafPrvek* inverter = sheet->AddElement("NOT", 420, 80);
    connect(*pinOf(inverter, "A"), pinOf(latch, "Q"));
    connect(*sheet->AddLink(500, 88, "bit" + here, false), pinOf(inverter, "Q"));
    sheet->AddComment(16, 420, "Generated sheet " + here);
}

// The whole project of kSheets sheets.
inline void buildProject(TProjekt& project)
{
    project.SetName("Bench");
    for (int i = 0; i < kSheets; ++i)
        buildSheet(project, i);
}

} // namespace
