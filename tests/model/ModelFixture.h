/*
 * Provides the fixture for the model tests: each test gets a library, a fixed text measurer of 6
 * by 12 pixels, and a project with one sheet. RecordedEvents stores every model notification so
 * tests can compare it afterwards. module and gate build prototypes in code and add them to the
 * library before a test places them with sheet->AddElement.
 */
#pragma once
// A small test library built in code and a project with one sheet, with the
// model's notifications recorded.

#include "Error.h"
#include "TBod.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TLibrary.h"
#include "TModelEvents.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TPrototyp.h"
#include "TSchema.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

using qx::test::errorOf;

namespace qx::test {

// Each override appends to a list or bumps a counter; tests read the fields afterwards.
struct RecordedEvents : TModelEvents {
    void Message(const std::string& text) override { messages.push_back(text); }
    void ShowSheet(TSchema& sheet) override { shown.push_back(&sheet); }
    void EditLink(TOdkaz& link) override { edited.push_back(&link); }
    void BreakpointDialog(TBreakpoint&) override { ++breakpointDialogs; }
    void ObjectAdded(TPrvek& object) override { added.push_back(&object); }
    void ObjectRemoving(TPrvek& object) override
    {
        removing.push_back(&object);
        const auto& all = object.sheet->all;
        // Stays true only while each removed object was still in its sheet's all list when its
        // removal was announced; one false sticks.
        removedWhileListed = removedWhileListed && std::find(all.begin(), all.end(), &object) != all.end();
    }
    void SheetAdded(TSchema& s) override { sheetEvents.push_back("added " + s.name); }
    void SheetRemoving(TSchema& s) override { sheetEvents.push_back("removing " + s.name); }
    void SheetMoved(TSchema& s, int from, int to) override
    {
        sheetEvents.push_back("moved " + s.name + " " + std::to_string(from) + ">" + std::to_string(to));
    }
    void RecentChanged() override { ++recentChanges; }
    std::vector<std::string> messages;
    std::vector<TPrvek*> added, removing;
    bool removedWhileListed = true; // every removal told while its sheet still listed the object
    std::vector<std::string> sheetEvents;
    int recentChanges = 0;
    std::vector<TSchema*> shown;
    std::vector<TOdkaz*> edited;
    int breakpointDialogs = 0;
};

// Builds prototype items tersely.
struct ItemSpec {
    std::string name;
    // The defaults make a 1-bit output shown with format 10.
    int32_t size = 1;
    int32_t format = 10;
    bool input = false;
};

inline TPrototypItem makeItem(const ItemSpec& spec)
{
    TPrototypItem item(spec.name, spec.size, spec.format);
    item.input = spec.input;
    return item;
}

class ModelTest : public ::testing::Test {
protected:
    ModelTest()
    {
        // Events and measurer are set before the first sheet is made, so its creation is recorded
        // and its objects are measured.
        project.SetEvents(&events);
        project.SetMeasurer(&measurer);
        sheet = project.NewSheet();
    }

    // A module of the test library; pins go to the first items in order.
    TPrototyp& module(const std::string& name, std::initializer_list<ItemSpec> items,
                      std::initializer_list<QPoint> pins = {}, QSize symbol = QSize(40, 32))
    {
        auto proto = std::make_unique<TPrototyp>("Test", name);
        for (const ItemSpec& spec : items)
            proto->items.push_back(makeItem(spec));
        proto->pins.assign(pins.begin(), pins.end());
        // The symbol size becomes the element's width and height.
        proto->symbol = QImage(symbol, QImage::Format_RGB32);
        return *library.add(std::move(proto));
    }

    // The usual gate: inputs A, B and output Q, 1 bit each.
    TPrototyp& gate()
    {
        // Reuses AND2 once made, so repeated calls share one prototype.
        if (TPrototyp* found = library.find("AND2"))
            return *found;
        return module("AND2", { { "A", 1, 10, true }, { "B", 1, 10, true }, { "Q", 1, 10, false } },
                      { QPoint(0, 8), QPoint(0, 24), QPoint(40, 16) });
    }

    TPin* pin(TGrafPrvek* element, const std::string& name) { return element->FindItem(name)->pin; }

    // Declared before project, which takes its address, so it is constructed first and destroyed
    // after the project.
    TLibrary library;
    TFixedMeasurer measurer { 6, 12 };
    RecordedEvents events;
    TProjekt project { &library };
    TSchema* sheet = nullptr;
};

} // namespace qx::test
