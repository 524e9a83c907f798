// Compiled projects run in the simulated controller's CPU core: the images
// are loaded as a download would place them, Init and Code are called as the
// firmware calls them, and the results are read from RAM.

#include "CompileFixture.h"

#include "Cpu.h"
#include "MemoryMap.h"

#include <filesystem>

using namespace qx;
using namespace qx::test;

namespace {

constexpr uint32_t kReturn = 0xFEFEF0; // a return address inside the Code flash, never executed

class CoreTest : public CompileTest {
public:
    // Loads the images into a fresh controller (RAM from the Data image).
    void load()
    {
        bus.clear();
        cpu.reset();
        for (const TEPROM& image : images.all())
            bus.load(uint32_t(image.base), image.bytes());
    }

    void call(int32_t descEntry)
    {
        cpu.regs().ssp = uint16_t(cpu::kControllerStackTop);
        cpu.enterCall(uint32_t(images.desc().ReadLong(descEntry)), kReturn);
        ASSERT_EQ(cpu.runUntil(kReturn, 100000), cpu::Cpu::RunResult::Reached) << cpu.haltMessage();
    }

    // A value of 1, 8, 16 or 32 bits at a bit address in RAM.
    void poke(int32_t bitAddress, int32_t size, uint32_t value)
    {
        const uint32_t byte = uint32_t(bitAddress >> 3);
        if (size == 1) {
            const uint8_t old = bus.read8(byte);
            const uint8_t mask = uint8_t(1 << (bitAddress & 7));
            bus.write8(byte, value ? old | mask : old & ~mask);
        } else {
            for (int i = 0; i < size / 8; ++i)
                bus.write8(byte + uint32_t(i), uint8_t(value >> (8 * i)));
        }
    }
    uint32_t peek(int32_t bitAddress, int32_t size)
    {
        const uint32_t byte = uint32_t(bitAddress >> 3);
        if (size == 1)
            return (bus.read8(byte) >> (bitAddress & 7)) & 1;
        uint32_t value = 0;
        for (int i = size / 8 - 1; i >= 0; --i)
            value = (value << 8) | bus.read8(byte + uint32_t(i));
        return value;
    }

    // A source output, a target output named "t" by a definition link, and
    // the contribution link op + "t" fed by the source.
    struct Contribution {
        TItem* source;
        TItem* target;
    };
    Contribution contribution(char op, int32_t sourceSize, int32_t targetSize)
    {
        project.Close();
        TSchema* sheet = newSheet();
        TGrafPrvek* from = place(sheet, "OUT" + std::to_string(sourceSize), 0, 0);
        TGrafPrvek* to = place(sheet, "OUT" + std::to_string(targetSize), 0, 64);
        connect(*link(sheet, 120, 72, "t", false), pin(to, "Q"));
        connect(*link(sheet, 120, 8, std::string(1, op) + "t", false), pin(from, "Q"));
        return { &item(from, "Q"), &item(to, "Q") };
    }

    cpu::Bus bus;
    cpu::Cpu cpu { bus };
};

} // namespace

TEST_F(CoreTest, AContributionIntoABitSeesEveryBitOfItsSource)
{
    const std::vector<uint32_t> values = { 0, 1, 0x80, 0x100, 0x8000, 0x10000, 0x1000000, 0x80000000 };
    for (int32_t size : { 1, 8, 16, 32 })
        for (char op : { '=', '&', '|', '^' }) {
            const Contribution c = contribution(op, size, 1);
            ASSERT_EQ(compile(), "") << size << op;
            load();
            for (uint32_t value : values) {
                if (size < 32 && value >> size != 0)
                    continue;
                for (uint32_t before : { 0u, 1u }) {
                    poke(c.source->Address(), size, value);
                    poke(c.target->Address(), 1, before);
                    call(desc::kCodeEntry);
                    const uint32_t truth = value != 0;
                    const uint32_t expected = op == '=' ? truth
                                              : op == '&' ? (before & truth)
                                              : op == '|' ? (before | truth)
                                                          : (before ^ truth);
                    EXPECT_EQ(peek(c.target->Address(), 1), expected)
                        << "size " << size << " op " << op << " value " << value << " before " << before;
                }
            }
        }
}

TEST_F(CoreTest, ArithmeticContributions)
{
    struct Case {
        char op;
        int32_t sourceSize, targetSize;
        uint32_t source, before, after;
    };
    const Case cases[] = {
        { '+', 8, 16, 0xF0, 0x1234, 0x1324 },
        { '-', 16, 32, 300, 1000, 700 },
        { '-', 32, 32, 5, 3, 0xFFFFFFFE },
        { '+', 1, 32, 1, 41, 42 },
        { '=', 1, 8, 1, 0x55, 1 },
        { '&', 16, 8, 0x0F0F, 0x3C, 0x0C },
        { '|', 32, 16, 0x12340001, 0x0100, 0x0101 },
        { '=', 8, 32, 0xAB, 0xFFFFFFFF, 0xAB },
    };
    for (const Case& c : cases) {
        const Contribution wires = contribution(c.op, c.sourceSize, c.targetSize);
        ASSERT_EQ(compile(), "") << c.op;
        load();
        poke(wires.source->Address(), c.sourceSize, c.source);
        poke(wires.target->Address(), c.targetSize, c.before);
        call(desc::kCodeEntry);
        EXPECT_EQ(peek(wires.target->Address(), c.targetSize), c.after)
            << c.op << " " << c.sourceSize << " -> " << c.targetSize;
    }
}

// A bit test of an input fed by a long saves and restores the accumulator
// around its load of the long.
TEST_F(CoreTest, ABitTestOfALongKeepsTheAccumulator)
{
    TLibReader reader(library);
    reader.readText(R"(
group Core {
  module KEEP ("*48,16;") {
    inputs: (0,8);
    bit *A;
    dword R;
    run {
	movl	xwa,#0x12345678
	bbs	[_A],keep_set
	movl	xwa,#0
keep_set:
	movl	[_R],xwa
    };
  };
};
)",
                    "core.def");
    TSchema* sheet = newSheet();
    TGrafPrvek* source = place(sheet, "OUT32", 0, 0);
    TGrafPrvek* keep = place(sheet, "KEEP", 100, 0);
    connect(*pin(keep, "A"), pin(source, "Q"));
    ASSERT_EQ(compile(), "");
    load();
    for (uint32_t value : { 0x89ABCDEFu, 0x00010000u, 0u }) {
        poke(item(source, "Q").Address(), 32, value);
        call(desc::kCodeEntry);
        EXPECT_EQ(peek(item(keep, "R").Address(), 32), value ? 0x12345678u : 0u) << std::hex << value;
    }
}

TEST_F(CoreTest, TheStandardModulesRun)
{
    ASSERT_EQ(loadLibrary(library, std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace"), "");
    TSchema* sheet = newSheet();
    TGrafPrvek* k1 = place(sheet, "CONST16", 0, 0);
    TGrafPrvek* k2 = place(sheet, "CONST16", 0, 48);
    TGrafPrvek* adder = place(sheet, "ADD16", 120, 0);
    item(k1, "K").SetValueText("1200");
    item(k2, "K").SetValueText("-200");
    connect(*pin(adder, "A"), pin(k1, "Q"));
    connect(*pin(adder, "B"), pin(k2, "Q"));

    TGrafPrvek* s = place(sheet, "OUT1", 0, 120);
    TGrafPrvek* r = place(sheet, "OUT1", 0, 160);
    TGrafPrvek* latch = place(sheet, "SR", 120, 120);
    connect(*pin(latch, "S"), pin(s, "Q"));
    connect(*pin(latch, "R"), pin(r, "Q"));
    struct Gate {
        const char* type;
        TGrafPrvek* element = nullptr;
    };
    Gate gates[] = { { "AND2" }, { "OR2" }, { "XOR2" } };
    int32_t y = 240;
    for (Gate& gate : gates) {
        gate.element = place(sheet, gate.type, 120, y);
        connect(*pin(gate.element, "A"), pin(s, "Q"));
        connect(*pin(gate.element, "B"), pin(r, "Q"));
        y += 48;
    }
    TGrafPrvek* inverter = place(sheet, "NOT", 120, y);
    connect(*pin(inverter, "A"), pin(s, "Q"));
    ASSERT_EQ(compile(), "");
    load();
    call(desc::kInitEntry);

    auto bit = [&](TGrafPrvek* element, const char* name) { return peek(item(element, name).Address(), 1); };
    auto set = [&](TGrafPrvek* element, uint32_t v) { poke(item(element, "Q").Address(), 1, v); };
    for (auto [sv, rv] : { std::pair { 1u, 0u }, { 0u, 0u }, { 0u, 1u }, { 1u, 1u } }) {
        const uint32_t held = bit(latch, "Q");
        set(s, sv);
        set(r, rv);
        call(desc::kCodeEntry);
        EXPECT_EQ(peek(item(adder, "Q").Address(), 16), 1000u);
        EXPECT_EQ(bit(adder, "V"), 0u);
        EXPECT_EQ(bit(latch, "Q"), sv ? 1u : rv ? 0u : held) << sv << rv;
        EXPECT_EQ(bit(gates[0].element, "Q"), sv & rv);
        EXPECT_EQ(bit(gates[1].element, "Q"), sv | rv);
        EXPECT_EQ(bit(gates[2].element, "Q"), sv ^ rv);
        EXPECT_EQ(bit(inverter, "Q"), sv ^ 1u);
    }
}

// A project of three sheets on the workspace's modules, read from its file,
// runs as designed.
TEST_F(CoreTest, TheDemoProjectRuns)
{
    const std::filesystem::path workspace = std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace";
    ASSERT_EQ(loadLibrary(library, workspace), "");
    ASSERT_EQ(project.Open(pathText(std::filesystem::path(QUORIX_TEST_DATA) / "compile-demo.qpr")), "");
    ASSERT_EQ(compile(), "");
    EXPECT_FALSE(project.Unsaved()); // compiling changes nothing to save
    load();
    call(desc::kInitEntry);
    for (int cycle = 0; cycle < 3; ++cycle)
        call(desc::kCodeEntry);

    auto signal = [&](const char* name) {
        TOdkaz* definition = project.links.FindDefinition(name);
        return peek(definition->SignalAddress(), definition->SignalSize());
    };
    EXPECT_EQ(signal("suma"), 1200u - 200u + 5u); // the sum, then the contribution's step
    EXPECT_EQ(signal("pretok"), 0u);
    EXPECT_EQ(signal("run"), 1u);
    EXPECT_EQ(signal("stop"), 1u);
    EXPECT_EQ(signal("lampa"), 1u);
}
