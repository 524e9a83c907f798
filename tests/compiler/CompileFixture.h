#pragma once
// Projects built in code for compilation tests: a small module library read
// from definition text (plus modules made in code where a test needs them),
// one project with its six images and its compilation, and helpers to place
// elements, wires and links and to read the images back.

#include "Cp1250.h"
#include "Error.h"
#include "Hex.h"
#include "TBod.h"
#include "TCompilation.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TModelEvents.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TPrototyp.h"
#include "TSchema.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx::test {

// Modules of the tests: outputs and inputs of each width, variables without
// pins, constants, and code in the phases.
inline constexpr const char* kTestModules = R"(
group Test {
  module OUT1 ("*48,16;") { outputs: (48,8); bit Q; };
  module OUT8 ("*48,16;") { outputs: (48,8); byte Q; };
  module OUT16 ("*48,16;") { outputs: (48,8); word Q; };
  module OUT32 ("*48,16;") { outputs: (48,8); dword Q; };
  module IN1 ("*48,16;") { inputs: (0,8); bit *A; };
  module IN8 ("*48,16;") { inputs: (0,8); byte *A; };
  module IN16 ("*48,16;") { inputs: (0,8); word *A; };
  module IN32 ("*48,16;") { inputs: (0,8); dword *A; };
  module BITS ("*48,16;") { bit X, Y, Z; };
  module BYTE ("*48,16;") { byte V; };
  module WORD ("*48,16;") { word V; };
  module TABLE ("*48,16;") { dword T[64]; };
  module K8 ("*48,16;") { const byte K; };
  module K16 ("*48,16;") { const word K; };
  module KBIT ("*48,16;") { const bit K; };
  module NOTK ("*48,16;") { const word K !const; };
  module NOT5 ("*48,16;") { const word K !const(5); };
  module OPT ("*48,16;") { outputs: (48,8); var byte Q; };
  module FIXED ("*48,16;") { byte F $ 0x1080*8; };
  module PHASES ("*48,16;") {
    load(1) {
	.data.b 0x11
    };
    load {
	.data.b 0x10
    };
    run {
	.data.b 0x20
    };
    run(2) {
	.data.b 0x22
    };
    store {
	.data.b 0x30
    };
    store(2) {
	.data.b 0x32
    };
  };
  module INIT ("*48,16;") {
    init {
	.data.b 0x99
    };
  };
};
)";

struct RecordingEvents : TModelEvents {
    void ShowSheet(TSchema& sheet) override { shown.push_back(&sheet); }
    void Message(const std::string& text) override { messages.push_back(text); }
    std::vector<TSchema*> shown;
    std::vector<std::string> messages;
};

class CompileTest : public ::testing::Test {
public: // the helpers are used by lambdas of table-driven tests
    CompileTest()
    {
        TLibReader reader(library);
        reader.readText(kTestModules, "test.def");
        project.SetEvents(&events);
        project.SetMeasurer(&measurer);
        project.startDir = textPath(startDir.path().toStdString()); // the work file goes there
    }

    // A module made in code: items (name, size, input) and one pin per
    // input, then per output, in item order.
    struct ItemDecl {
        std::string name;
        int32_t size;
        bool input = false;
        bool output = false;
    };
    TPrototyp& module(const std::string& name, std::initializer_list<ItemDecl> items)
    {
        auto proto = std::make_unique<TPrototyp>("Test", name);
        int32_t y = 8;
        for (const ItemDecl& decl : items) {
            TPrototypItem item(decl.name, decl.size, 10);
            item.input = decl.input;
            proto->items.push_back(item);
            if (decl.input || decl.output)
                proto->pins.emplace_back(decl.input ? 0 : 48, y += 16);
            (decl.input ? proto->inputs : decl.output ? proto->outputs : proto->params)++;
        }
        proto->symbol = QImage(48, 16 * int(items.size()) + 16, QImage::Format_RGB32);
        proto->symbolName = "*";
        return *library.add(std::move(proto));
    }

    TSchema* newSheet(const std::string& name = {})
    {
        TSchema* sheet = project.NewSheet();
        if (!name.empty())
            sheet->SetName(name);
        return sheet;
    }
    TGrafPrvek* place(TSchema* sheet, const std::string& type, int32_t x, int32_t y)
    {
        return sheet->AddElement(type, x, y);
    }
    static TPin* pin(TGrafPrvek* element, const std::string& item) { return element->FindItem(item)->pin; }
    static TItem& item(TGrafPrvek* element, const std::string& name) { return *element->FindItem(name); }
    TOdkaz* link(TSchema* sheet, int32_t x, int32_t y, const std::string& label, bool source)
    {
        return sheet->AddLink(x, y, label, source);
    }

    std::string compile() { return compilation.Compile(); }

    // Bytes of an image from an address.
    std::vector<int> bytes(const TEPROM& image, int32_t from, int32_t count) const
    {
        std::vector<int> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(image.ReadByte(from + i));
        return out;
    }
    // The image bytes from its base to its write pointer.
    std::vector<int> written(const TEPROM& image) const { return bytes(image, image.base, image.used()); }

    QTemporaryDir startDir;
    TLibrary library;
    TFixedMeasurer measurer { 6, 12 };
    RecordingEvents events;
    TProjekt project { &library };
    TImages images;
    TCompilation compilation { project, images };
};

} // namespace qx::test
