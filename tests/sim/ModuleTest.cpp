// Every module of the standard library (workspace/) proven by running it:
// for each, a one-element project whose driven inputs come from driver
// elements, compiled, loaded into a simulated controller as a download
// places it, and run loop by loop; each row of a table sets the inputs, lets
// simulated milliseconds pass, runs one Code pass (a step) and checks the
// outputs in RAM.

#include "Cp1250.h"
#include "SimProgram.h"
#include "TCompilation.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TModelEvents.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "TSimRuntime.h"
#include "TTextMeasurer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace qx;
using qx::test::loadImages;
using qx::sim::TProcessImage;
using qx::sim::TSimRuntime;

namespace {

// Drivers: an output of each width and no code; tests write their RAM.
constexpr const char* kDrivers = R"(
group Test {
  module DRV1 ("*48,16;") { outputs: (48,8); bit Q; };
  module DRV8 ("*48,16;") { outputs: (48,8); byte Q; };
  module DRV16 ("*48,16;") { outputs: (48,8); short Q; };
  module DRV32 ("*48,16;") { outputs: (48,8); long Q; };
};
)";

struct Events : TModelEvents {
    void Message(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// One loop: milliseconds that pass before it, the driven values, and the
// outputs expected after it.
struct Row {
    uint32_t ms;
    std::vector<int64_t> in;
    std::vector<int64_t> out;
};

// A module under test. Inputs and outputs are item names; a name that
// starts with "@" is a terminal of the process image ("@DI10", "@AO3").
// Settings are item values given before compiling (inputs left unconnected
// keep them as constants).
struct ModuleCase {
    std::string module;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<Row> rows;
    std::vector<std::pair<std::string, std::string>> settings = {};
};

class ModuleTest : public ::testing::Test {
protected:
    static TLibrary& library()
    {
        static TLibrary* lib = [] {
            auto* l = new TLibrary;
            const auto workspace = std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace";
            const std::string error = loadLibrary(*l, workspace);
            EXPECT_EQ(error, "");
            TLibReader reader(*l, nullptr);
            reader.readText(kDrivers, "drivers.def", workspace);
            return l;
        }();
        return *lib;
    }

    void run(const ModuleCase& c)
    {
        SCOPED_TRACE(c.module);
        QTemporaryDir dir;
        TProjekt project(&library());
        Events events;
        TFixedMeasurer measurer { 6, 12 };
        project.SetEvents(&events);
        project.SetMeasurer(&measurer);
        project.startDir = dir.path().toStdString();
        TSchema* sheet = project.NewSheet();
        TGrafPrvek* m = sheet->AddElement(c.module, 200, 40);
        for (const auto& [item, value] : c.settings) {
            ASSERT_NE(m->FindItem(item), nullptr) << item;
            m->FindItem(item)->SetValueText(value);
        }
        std::vector<TItem*> in, out;
        int32_t y = 0;
        for (const std::string& name : c.inputs) {
            if (name[0] == '@') {
                in.push_back(nullptr);
                continue;
            }
            TItem* item = m->FindItem(name);
            ASSERT_NE(item, nullptr) << name;
            ASSERT_NE(item->pin, nullptr) << name;
            TGrafPrvek* driver = sheet->AddElement("DRV" + std::to_string(item->Size()), 40, y += 32);
            connect(*item->pin, driver->FindItem("Q")->pin);
            in.push_back(driver->FindItem("Q"));
        }
        for (const std::string& name : c.outputs) {
            out.push_back(name[0] == '@' ? nullptr : m->FindItem(name));
            ASSERT_TRUE(name[0] == '@' || out.back()) << name;
        }

        TImages images;
        TCompilation compilation(project, images);
        ASSERT_EQ(compilation.Compile(), "");

        TSimRuntime rt;
        loadImages(rt, images);
        rt.reset();
        ASSERT_EQ(rt.fault(), "");

        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            const Row& row = c.rows[r];
            SCOPED_TRACE("row " + std::to_string(r));
            ASSERT_EQ(row.in.size(), in.size());
            ASSERT_EQ(row.out.size(), out.size());
            for (std::size_t i = 0; i < in.size(); ++i) {
                if (in[i])
                    poke(rt, in[i]->Address(), in[i]->Size(), uint32_t(row.in[i]));
                else
                    rt.setInput(c.inputs[i].substr(1) + "=" + std::to_string(row.in[i]));
            }
            rt.advanceMs(row.ms);
            rt.step();
            ASSERT_EQ(rt.fault(), "");
            for (std::size_t i = 0; i < out.size(); ++i) {
                const TProcessImage::Signal terminal =
                    out[i] ? TProcessImage::Signal {} : TProcessImage::parseName(c.outputs[i].substr(1));
                const int32_t size = out[i] ? out[i]->Size() : (terminal.kind == TProcessImage::Kind::DO ? 1 : 16);
                const uint32_t mask = size >= 32 ? 0xFFFFFFFFu : (1u << size) - 1;
                const uint32_t got =
                    out[i] ? peek(rt, out[i]->Address(), size) : TProcessImage::read(rt.bus(), terminal);
                EXPECT_EQ(got, uint32_t(row.out[i]) & mask) << c.outputs[i];
            }
        }
    }

    static void poke(TSimRuntime& rt, int32_t bitAddress, int32_t size, uint32_t value)
    {
        const uint32_t byte = uint32_t(bitAddress >> 3);
        if (size == 1) {
            const uint8_t old = rt.bus().peek(byte);
            const uint8_t mask = uint8_t(1 << (bitAddress & 7));
            const uint8_t b = value ? uint8_t(old | mask) : uint8_t(old & ~mask);
            rt.bus().load(byte, &b, 1);
            return;
        }
        for (int i = 0; i < size / 8; ++i) {
            const uint8_t b = uint8_t(value >> (8 * i));
            rt.bus().load(byte + uint32_t(i), &b, 1);
        }
    }

    static uint32_t peek(const TSimRuntime& rt, int32_t bitAddress, int32_t size)
    {
        const uint32_t byte = uint32_t(bitAddress >> 3);
        if (size == 1)
            return (rt.bus().peek(byte) >> (bitAddress & 7)) & 1;
        uint32_t value = 0;
        for (int i = size / 8 - 1; i >= 0; --i)
            value = (value << 8) | rt.bus().peek(byte + uint32_t(i));
        return value;
    }
};

// Every combination of the inputs of a gate, in one pass each.
std::vector<Row> truthTable(int inputs, const std::function<bool(unsigned)>& f)
{
    std::vector<Row> rows;
    for (unsigned bits = 0; bits < (1u << inputs); ++bits) {
        Row row { 0, {}, { f(bits) ? 1 : 0 } };
        for (int i = 0; i < inputs; ++i)
            row.in.push_back((bits >> i) & 1);
        rows.push_back(row);
    }
    return rows;
}

TEST_F(ModuleTest, Gates)
{
    struct Gate {
        const char* name;
        int inputs;
        std::function<bool(unsigned, unsigned)> f; // (bits, all ones)
    };
    const Gate gates[] = {
        { "AND2", 2, [](unsigned b, unsigned all) { return b == all; } },
        { "AND3", 3, [](unsigned b, unsigned all) { return b == all; } },
        { "AND4", 4, [](unsigned b, unsigned all) { return b == all; } },
        { "OR2", 2, [](unsigned b, unsigned) { return b != 0; } },
        { "OR3", 3, [](unsigned b, unsigned) { return b != 0; } },
        { "OR4", 4, [](unsigned b, unsigned) { return b != 0; } },
        { "NAND2", 2, [](unsigned b, unsigned all) { return b != all; } },
        { "NAND3", 3, [](unsigned b, unsigned all) { return b != all; } },
        { "NAND4", 4, [](unsigned b, unsigned all) { return b != all; } },
        { "NOR2", 2, [](unsigned b, unsigned) { return b == 0; } },
        { "NOR3", 3, [](unsigned b, unsigned) { return b == 0; } },
        { "NOR4", 4, [](unsigned b, unsigned) { return b == 0; } },
        { "XOR2", 2, [](unsigned b, unsigned) { return b == 1 || b == 2; } },
        { "XNOR2", 2, [](unsigned b, unsigned) { return b == 0 || b == 3; } },
        { "NOT", 1, [](unsigned b, unsigned) { return b == 0; } },
    };
    const std::vector<std::string> names = { "A", "B", "C", "D" };
    for (const Gate& g : gates) {
        const unsigned all = (1u << g.inputs) - 1;
        run({ g.name, std::vector<std::string>(names.begin(), names.begin() + g.inputs), { "Q" },
              truthTable(g.inputs, [&](unsigned b) { return g.f(b, all); }) });
    }
}

TEST_F(ModuleTest, FlipFlopsAndEdges)
{
    run({ "SR", { "S", "R" }, { "Q" },
          { { 0, { 0, 0 }, { 0 } }, { 0, { 1, 0 }, { 1 } }, { 0, { 0, 0 }, { 1 } }, { 0, { 0, 1 }, { 0 } },
            { 0, { 1, 1 }, { 1 } }, { 0, { 0, 0 }, { 1 } } } });
    run({ "RS", { "S", "R" }, { "Q" },
          { { 0, { 0, 0 }, { 0 } }, { 0, { 1, 0 }, { 1 } }, { 0, { 0, 0 }, { 1 } }, { 0, { 1, 1 }, { 0 } },
            { 0, { 1, 0 }, { 1 } }, { 0, { 0, 1 }, { 0 } } } });
    run({ "R_TRIG", { "CLK" }, { "Q" },
          { { 0, { 0 }, { 0 } }, { 0, { 1 }, { 1 } }, { 0, { 1 }, { 0 } }, { 0, { 0 }, { 0 } }, { 0, { 1 }, { 1 } } } });
    run({ "F_TRIG", { "CLK" }, { "Q" },
          { { 0, { 1 }, { 0 } }, { 0, { 0 }, { 1 } }, { 0, { 0 }, { 0 } }, { 0, { 1 }, { 0 } }, { 0, { 0 }, { 1 } } } });
}

TEST_F(ModuleTest, Timers)
{
    // ms before the pass, IN -> Q, ET; PT = 100 ms.
    run({ "TON", { "IN" }, { "Q", "ET" },
          { { 0, { 1 }, { 0, 0 } }, { 50, { 1 }, { 0, 50 } }, { 49, { 1 }, { 0, 99 } }, { 1, { 1 }, { 1, 100 } },
            { 500, { 1 }, { 1, 100 } }, { 0, { 0 }, { 0, 0 } }, { 10, { 1 }, { 0, 0 } }, { 30, { 0 }, { 0, 0 } },
            { 10, { 1 }, { 0, 0 } }, { 100, { 1 }, { 1, 100 } } },
          { { "PT", "100" } } });
    run({ "TOF", { "IN" }, { "Q", "ET" },
          { { 0, { 1 }, { 1, 0 } }, { 10, { 0 }, { 1, 0 } }, { 60, { 0 }, { 1, 60 } }, { 40, { 0 }, { 0, 100 } },
            { 100, { 0 }, { 0, 100 } }, { 0, { 1 }, { 1, 0 } }, { 0, { 0 }, { 1, 0 } }, { 50, { 1 }, { 1, 0 } },
            { 10, { 0 }, { 1, 0 } }, { 99, { 0 }, { 1, 99 } }, { 1, { 0 }, { 0, 100 } } },
          { { "PT", "100" } } });
    run({ "TP", { "IN" }, { "Q", "ET" },
          { { 0, { 1 }, { 1, 0 } }, { 50, { 0 }, { 1, 50 } }, { 30, { 1 }, { 1, 80 } }, { 20, { 1 }, { 0, 100 } },
            { 50, { 1 }, { 0, 100 } }, { 0, { 0 }, { 0, 0 } }, { 5, { 1 }, { 1, 0 } }, { 100, { 1 }, { 0, 100 } } },
          { { "PT", "100" } } });
    // A driven preset time.
    run({ "TON", { "IN", "PT" }, { "Q", "ET" },
          { { 0, { 1, 20 }, { 0, 0 } }, { 20, { 1, 20 }, { 1, 20 } }, { 0, { 1, 40 }, { 0, 20 } },
            { 20, { 1, 40 }, { 1, 40 } } } });
}

TEST_F(ModuleTest, Counters)
{
    run({ "CTU", { "CU", "R" }, { "Q", "CV" },
          { { 0, { 1, 0 }, { 0, 1 } }, { 0, { 1, 0 }, { 0, 1 } }, { 0, { 0, 0 }, { 0, 1 } }, { 0, { 1, 0 }, { 0, 2 } },
            { 0, { 0, 0 }, { 0, 2 } }, { 0, { 1, 0 }, { 1, 3 } }, { 0, { 0, 0 }, { 1, 3 } }, { 0, { 1, 0 }, { 1, 4 } },
            { 0, { 0, 1 }, { 0, 0 } }, { 0, { 1, 1 }, { 0, 0 } }, { 0, { 1, 0 }, { 0, 0 } }, { 0, { 0, 0 }, { 0, 0 } },
            { 0, { 1, 0 }, { 0, 1 } } },
          { { "PV", "3" } } });
    run({ "CTU", { "CU" }, { "CV" }, { { 0, { 1 }, { 32767 } }, { 0, { 0 }, { 32767 } }, { 0, { 1 }, { 32767 } } },
          { { "CV", "32766" } } });
    run({ "CTD", { "CD", "LD" }, { "Q", "CV" },
          { { 0, { 0, 1 }, { 0, 2 } }, { 0, { 1, 0 }, { 0, 1 } }, { 0, { 0, 0 }, { 0, 1 } }, { 0, { 1, 0 }, { 1, 0 } },
            { 0, { 0, 0 }, { 1, 0 } }, { 0, { 1, 0 }, { 1, -1 } }, { 0, { 0, 1 }, { 0, 2 } } },
          { { "PV", "2" } } });
    run({ "CTD", { "CD" }, { "CV" }, { { 0, { 1 }, { -32768 } }, { 0, { 0 }, { -32768 } }, { 0, { 1 }, { -32768 } } },
          { { "CV", "-32767" } } });
    // CU, CD, R, LD -> QU, QD, CV; PV = 2.
    run({ "CTUD", { "CU", "CD", "R", "LD" }, { "QU", "QD", "CV" },
          { { 0, { 1, 0, 0, 0 }, { 0, 0, 1 } }, { 0, { 0, 0, 0, 0 }, { 0, 0, 1 } }, { 0, { 1, 0, 0, 0 }, { 1, 0, 2 } },
            { 0, { 0, 1, 0, 0 }, { 0, 0, 1 } }, { 0, { 1, 1, 0, 0 }, { 1, 0, 2 } }, { 0, { 0, 0, 1, 1 }, { 0, 1, 0 } },
            { 0, { 0, 0, 0, 1 }, { 1, 0, 2 } }, { 0, { 0, 1, 0, 0 }, { 0, 0, 1 } }, { 0, { 0, 0, 0, 0 }, { 0, 0, 1 } },
            { 0, { 0, 1, 0, 0 }, { 0, 1, 0 } }, { 0, { 0, 0, 0, 0 }, { 0, 1, 0 } }, { 0, { 0, 1, 0, 0 }, { 0, 1, -1 } } },
          { { "PV", "2" } } });
}

TEST_F(ModuleTest, Comparisons)
{
    struct Cmp {
        const char* name;
        std::function<bool(int64_t, int64_t)> f;
    };
    const Cmp ops16[] = {
        { "GT16", [](int64_t a, int64_t b) { return a > b; } }, { "GE16", [](int64_t a, int64_t b) { return a >= b; } },
        { "EQ16", [](int64_t a, int64_t b) { return a == b; } }, { "NE16", [](int64_t a, int64_t b) { return a != b; } },
        { "LE16", [](int64_t a, int64_t b) { return a <= b; } }, { "LT16", [](int64_t a, int64_t b) { return a < b; } },
    };
    const std::pair<int64_t, int64_t> pairs16[] = { { 1, 2 }, { 2, 2 }, { 3, 2 }, { -5, 3 }, { 3, -5 }, { -32768, 32767 },
                                                     { 32767, -32768 } };
    for (const Cmp& op : ops16) {
        std::vector<Row> rows;
        for (auto [a, b] : pairs16)
            rows.push_back({ 0, { a, b }, { op.f(a, b) ? 1 : 0 } });
        run({ op.name, { "A", "B" }, { "Q" }, rows });
    }
    const Cmp ops32[] = {
        { "GT32", [](int64_t a, int64_t b) { return a > b; } },
        { "EQ32", [](int64_t a, int64_t b) { return a == b; } },
        { "LT32", [](int64_t a, int64_t b) { return a < b; } },
    };
    const std::pair<int64_t, int64_t> pairs32[] = { { 70000, -70000 }, { -70000, 70000 }, { 65536, 65536 },
                                                    { 65536, 0 }, { -2147483648LL, 2147483647LL } };
    for (const Cmp& op : ops32) {
        std::vector<Row> rows;
        for (auto [a, b] : pairs32)
            rows.push_back({ 0, { a, b }, { op.f(a, b) ? 1 : 0 } });
        run({ op.name, { "A", "B" }, { "Q" }, rows });
    }
    // A constant operand (an unconnected input) compares as well.
    run({ "GT16", { "A" }, { "Q" }, { { 0, { 800 }, { 0 } }, { 0, { 801 }, { 1 } } }, { { "B", "800" } } });
}

TEST_F(ModuleTest, Arithmetic)
{
    run({ "ADD16", { "A", "B" }, { "Q", "V" },
          { { 0, { 100, 23 }, { 123, 0 } }, { 0, { 32767, 1 }, { -32768, 1 } }, { 0, { -1, -1 }, { -2, 0 } } } });
    run({ "SUB16", { "A", "B" }, { "Q", "V" },
          { { 0, { 5, 3 }, { 2, 0 } }, { 0, { -32768, 1 }, { 32767, 1 } }, { 0, { 32767, -1 }, { -32768, 1 } },
            { 0, { 0, 0 }, { 0, 0 } } } });
    run({ "MUL16", { "A", "B" }, { "Q" },
          { { 0, { 300, 300 }, { 90000 } }, { 0, { -7, 6 }, { -42 } }, { 0, { -32768, -32768 }, { 1073741824 } },
            { 0, { 0, 5 }, { 0 } } } });
    run({ "MUL16", { "A" }, { "Q" }, { { 0, { 6 }, { 42 } }, { 0, { -1000 }, { -7000 } } }, { { "B", "7" } } });
    run({ "DIV16", { "A", "B" }, { "Q", "E" },
          { { 0, { 7, 2 }, { 3, 0 } }, { 0, { -7, 2 }, { -3, 0 } }, { 0, { 7, 0 }, { 0, 1 } },
            { 0, { -32768, -1 }, { 32767, 0 } }, { 0, { 100, -7 }, { -14, 0 } } } });
    run({ "DIV16", { "A" }, { "Q", "E" }, { { 0, { 100 }, { 25, 0 } } }, { { "B", "4" } } });
    run({ "ADD32", { "A", "B" }, { "Q", "V" },
          { { 0, { 2147483647, 1 }, { -2147483648LL, 1 } }, { 0, { 70000, 70000 }, { 140000, 0 } } } });
    run({ "SUB32", { "A", "B" }, { "Q", "V" },
          { { 0, { -2147483648LL, 1 }, { 2147483647, 1 } }, { 0, { 5, 70000 }, { -69995, 0 } } } });
}

TEST_F(ModuleTest, MoveSelectLimit)
{
    run({ "MOVE16", { "IN" }, { "Q" }, { { 0, { -5 }, { -5 } }, { 0, { 1234 }, { 1234 } } } });
    run({ "MOVE32", { "IN" }, { "Q" }, { { 0, { 123456789 }, { 123456789 } }, { 0, { -1 }, { -1 } } } });
    run({ "SEL16", { "G", "IN0", "IN1" }, { "Q" }, { { 0, { 0, 1, 2 }, { 1 } }, { 0, { 1, 1, 2 }, { 2 } } } });
    run({ "LIMIT16", { "MN", "IN", "MX" }, { "Q" },
          { { 0, { 0, 50, 100 }, { 50 } }, { 0, { 0, -5, 100 }, { 0 } }, { 0, { 0, 500, 100 }, { 100 } },
            { 0, { 10, 5, 0 }, { 10 } } } });
    run({ "LIMIT16", { "IN" }, { "Q" }, { { 0, { 150 }, { 100 } }, { 0, { -3 }, { 0 } } } }); // defaults 0, 100
    run({ "MIN16", { "A", "B" }, { "Q" }, { { 0, { 3, -4 }, { -4 } }, { 0, { -4, 3 }, { -4 } }, { 0, { 7, 7 }, { 7 } } } });
    run({ "MAX16", { "A", "B" }, { "Q" }, { { 0, { 3, -4 }, { 3 } }, { 0, { -4, 3 }, { 3 } }, { 0, { 7, 7 }, { 7 } } } });
}

TEST_F(ModuleTest, InputsAndOutputs)
{
    run({ "DI", { "@DI10" }, { "Q" }, { { 0, { 1 }, { 1 } }, { 0, { 0 }, { 0 } } }, { { "N", "10" } } });
    run({ "DI", { "@DI63", "@DI0" }, { "Q" }, { { 0, { 1, 0 }, { 1 } }, { 0, { 0, 1 }, { 0 } } }, { { "N", "63" } } });
    run({ "DO", { "A" }, { "@DO9", "@DO8" }, { { 0, { 1 }, { 1, 0 } }, { 0, { 0 }, { 0, 0 } } }, { { "N", "9" } } });
    run({ "AI", { "@AI3" }, { "Q" }, { { 0, { -123 }, { -123 } }, { 0, { 4000 }, { 4000 } } }, { { "N", "3" } } });
    run({ "AO", { "A" }, { "@AO15", "@AO14" }, { { 0, { 777 }, { 777, 0 } } }, { { "N", "15" } } });
}

TEST_F(ModuleTest, Constants)
{
    run({ "CONST1", {}, { "Q" }, { { 0, {}, { 1 } } }, { { "K", "1" } } });
    run({ "CONST16", {}, { "Q" }, { { 0, {}, { -1200 } } }, { { "K", "-1200" } } });
    run({ "CONST32", {}, { "Q" }, { { 0, {}, { -100000 } } }, { { "K", "-100000" } } });
    run({ "CONSTT", {}, { "Q" }, { { 0, {}, { 90000 } } }, { { "K", "1:30" } } });
}

// The list above leaves no module of the library out.
TEST_F(ModuleTest, EveryModuleIsCovered)
{
    const std::set<std::string> covered = { "AND2", "AND3", "AND4", "OR2", "OR3", "OR4", "NAND2", "NAND3", "NAND4",
                                            "NOR2", "NOR3", "NOR4", "XOR2", "XNOR2", "NOT", "SR", "RS", "R_TRIG",
                                            "F_TRIG", "TON", "TOF", "TP", "CTU", "CTD", "CTUD", "GT16", "GE16",
                                            "EQ16", "NE16", "LE16", "LT16", "GT32", "EQ32", "LT32", "ADD16", "SUB16",
                                            "MUL16", "DIV16", "ADD32", "SUB32", "MOVE16", "MOVE32", "SEL16",
                                            "LIMIT16", "MIN16", "MAX16", "DI", "DO", "AI", "AO", "CONST1",
                                            "CONST16", "CONST32", "CONSTT" };
    for (const auto& proto : library().prototypes())
        if (proto->group != "Test")
            EXPECT_TRUE(covered.count(proto->name)) << proto->name;
}

} // namespace

// The demo of the workspace: a tank filled by a pump between two levels,
// with a start delay and a counter of pump starts, on a model of the tank.
TEST(DemoMachine, FillsAndDrainsTheTankAndCountsThePumpStarts)
{
    const auto workspace = std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace";
    TLibrary library;
    ASSERT_EQ(loadLibrary(library, workspace), "");
    QTemporaryDir dir;
    Events events;
    TFixedMeasurer measurer { 6, 12 };
    TProjekt project(&library);
    project.SetEvents(&events);
    project.SetMeasurer(&measurer);
    project.startDir = dir.path().toStdString();
    ASSERT_EQ(project.Open(pathText(workspace / "demo.qpr")), "");
    TImages images;
    TCompilation compilation(project, images);
    ASSERT_EQ(compilation.Compile(), "");

    TSimRuntime rt;
    loadImages(rt, images);
    rt.setLoopMs(project.loop);
    rt.reset();
    const auto signal = [&](const char* name) {
        const TOdkaz* definition = project.links.FindDefinition(name);
        EXPECT_NE(definition, nullptr) << name;
        const int32_t a = definition->SignalAddress();
        if (definition->SignalSize() == 1)
            return int32_t((rt.bus().peek(uint32_t(a >> 3)) >> (a & 7)) & 1);
        return int32_t(int16_t(rt.bus().peek16(uint32_t(a >> 3))));
    };
    const auto terminal = [&](const char* name) { return TProcessImage::read(rt.bus(), TProcessImage::parseName(name)); };

    rt.run();
    rt.advanceMs(1000);
    EXPECT_EQ(signal("cerpadlo"), 0); // not started: the tank stays empty
    EXPECT_EQ(signal("hladina"), 0);

    rt.setInput("DI0=1"); // start
    // A breakpoint on the pump (a bit: its mask in the word, value = mask)
    // stops the program after the pass that starts it; Step runs one loop.
    const TOdkaz* pumpLink = project.links.FindDefinition("cerpadlo");
    const int32_t pumpBit = pumpLink->SignalAddress();
    const uint16_t mask = uint16_t(1u << (pumpBit % 16));
    rt.setSlot(2, { 1, mask, uint16_t((pumpBit >> 3) & ~1), mask });
    rt.advanceMs(2000);
    EXPECT_EQ(rt.state(), TSimRuntime::State::Wait);
    EXPECT_EQ(signal("cerpadlo"), 1);
    EXPECT_EQ(rt.slot(2).passes, 0u);
    const uint32_t stoppedAt = rt.loopCounter();
    const int32_t levelAt = signal("hladina");
    rt.advanceMs(500); // waiting: the program stands
    EXPECT_EQ(rt.loopCounter(), stoppedAt);
    EXPECT_EQ(signal("hladina"), levelAt);
    rt.step();
    EXPECT_EQ(rt.loopCounter(), stoppedAt + 1);
    EXPECT_EQ(signal("hladina"), levelAt + 3); // one loop of filling
    rt.run();
    int32_t highest = 0, lowest = 1000, pumpOn = 0, pumpMs = 0;
    bool wasOn = false;
    for (int ms = 0; ms < 20000; ms += 10) {
        rt.advanceMs(10);
        ASSERT_EQ(rt.fault(), "");
        const int32_t level = signal("hladina");
        const bool on = signal("cerpadlo") != 0;
        EXPECT_EQ(terminal("DO0"), on ? 1 : 0);
        EXPECT_EQ(int16_t(terminal("AO0")), int16_t(level));
        if (ms > 5000) {
            highest = std::max(highest, level);
            lowest = std::min(lowest, level);
        }
        pumpOn += on && !wasOn;
        pumpMs += on ? 10 : 0;
        wasOn = on;
    }
    EXPECT_GT(highest, 800); // the pump stops above the high level
    EXPECT_LT(highest, 830);
    EXPECT_LT(lowest, 200); // and starts again 0.5 s after the low level
    EXPECT_GT(lowest, 80);
    EXPECT_GE(pumpOn, 3);
    EXPECT_EQ(signal("starty"), pumpOn);
    EXPECT_EQ(terminal("DO1"), pumpOn >= 5 ? 1 : 0);
    EXPECT_GT(pumpMs, 5000);

    rt.setInput("DI0=0");
    rt.setInput("DI1=1"); // stop: the pump stays off, the counter is cleared
    rt.advanceMs(5000);
    EXPECT_EQ(signal("cerpadlo"), 0);
    EXPECT_EQ(signal("starty"), 0);
    EXPECT_EQ(signal("hladina"), 0);
}
