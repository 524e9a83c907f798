// The lines generated for contribution links, in both modes.

#include "CompileFixture.h"

#include "ContributionCode.h"
#include "Cp1250.h"

using namespace qx;
using namespace qx::test;

namespace {

using Lines = std::vector<std::string>;

class ContributionTest : public CompileTest {
public:
    // Source output (OUT + size) whose item sits at bit address `from`,
    // target output named "t" at bit address `to`, and the contribution
    // link `label` fed by the source.
    TOdkaz* build(const std::string& label, int32_t sourceSize, int32_t targetSize, int32_t from = 0x12 * 8 + 3,
                  int32_t to = 0x20 * 8 + 5)
    {
        project.Close();
        TSchema* sheet = newSheet();
        source = place(sheet, "OUT" + std::to_string(sourceSize), 0, 0);
        target = place(sheet, "OUT" + std::to_string(targetSize), 0, 64);
        item(source, "Q").SetAddress(from);
        item(target, "Q").SetAddress(to);
        definition = link(sheet, 120, 72, "t", false);
        connect(*definition, pin(target, "Q"));
        TOdkaz* contribution = link(sheet, 120, 8, "+t", false);
        contribution->Relabel(label);
        connect(*contribution, pin(source, "Q"));
        return contribution;
    }

    Lines generate(const TOdkaz& link, ContributionMode mode = ContributionMode::Compile)
    {
        Lines lines;
        GenerateContributionCode(link, lines, mode);
        return lines;
    }

    TGrafPrvek* source = nullptr;
    TGrafPrvek* target = nullptr;
    TOdkaz* definition = nullptr;
};

} // namespace

TEST_F(ContributionTest, LinesByOperatorAndSizes)
{
    struct Case {
        const char* label;
        int32_t sourceSize, targetSize;
        Lines lines;
    };
    const Case cases[] = {
        { "&t", 1, 1, { "movb a,[0x12:3]", "movb a,[0x20:5]", "andw wa", "movb [0x20:5],a" } },
        { "=t", 1, 1, { "movb a,[0x12:3]", "movb [0x20:5],a" } },
        // Wider sources become 0x00 or 0xFF, as a bit load gives them.
        { "|t", 8, 1, { "mov a,[0x12]", "bz truth1", "mov a,#0xFF", "truth1:", "movb a,[0x20:5]", "orw wa",
                        "movb [0x20:5],a" } },
        { "=t", 16, 1, { "movw wa,[0x12]", "bz truth1", "mov a,#0xFF", "truth1:", "movb [0x20:5],a" } },
        { "^t", 32, 1,
          { "movl xwa,[0x12]", "bz truth1", "mov a,#0xFF", "truth1:", "movb a,[0x20:5]", "xorw wa",
            "movb [0x20:5],a" } },
        { "=t", 1, 8, { "movb a,[0x12:3]", "and a,#1", "mov [0x20],a" } },
        { "-t", 16, 8, { "mov a,[0x12]", "sub [0x20],a" } },
        { "+t", 8, 16, { "mov a,[0x12]", "addw [0x20],wa" } },
        { "&t", 1, 16, { "movb a,[0x12:3]", "and a,#1", "andw [0x20],wa" } },
        { "|t", 32, 16, { "movw wa,[0x12]", "orw [0x20],wa" } },
        { "-t", 16, 32,
          { "mov a,#0", "movw wa,[0x12]", "movl rl0,xwa", "movl xwa,[0x20]", "subl xwa,rl0", "movl [0x20],xwa" } },
        { "+t", 1, 32, { "mov a,#0", "movb a,[0x12:3]", "and a,#1", "addl xwa,[0x20]", "movl [0x20],xwa" } },
        { "=t", 8, 32, { "mov a,#0", "mov a,[0x12]", "movl [0x20],xwa" } },
        { "=t", 32, 32, { "movl xwa,[0x12]", "movl [0x20],xwa" } },
        { "+t", 32, 32, { "movl xwa,[0x20]", "addl xwa,[0x12]", "movl [0x20],xwa" } },
    };
    for (const Case& c : cases) {
        const TOdkaz* contribution = build(c.label, c.sourceSize, c.targetSize);
        EXPECT_EQ(generate(*contribution), c.lines) << c.label << " " << c.sourceSize << " -> " << c.targetSize;
    }
}

TEST_F(ContributionTest, AddressesAboveAByteGetMoreDigits)
{
    const TOdkaz* contribution = build("=t", 8, 8, 0x1A2 * 8, 0x1000 * 8);
    EXPECT_EQ(generate(*contribution), (Lines { "mov a,[0x1A2]", "mov [0x1000],a" }));
}

TEST_F(ContributionTest, Failures)
{
    EXPECT_EQ(errorOf([&] { generate(*build("+t", 1, 1)); }), std::string("Operátor + nelze aplikovat na bit"_w));
    EXPECT_EQ(errorOf([&] { generate(*build("-t", 8, 1)); }), std::string("Operátor - nelze aplikovat na bit"_w));
    EXPECT_EQ(errorOf([&] { generate(*build("*t", 8, 8)); }), std::string("Neznámý operátor před t"_w));
    // Labels stay unique when lines are appended to others.
    Lines more { "x" };
    GenerateContributionCode(*build("=t", 8, 1), more, ContributionMode::Compile);
    EXPECT_EQ(more, (Lines { "x", "mov a,[0x12]", "bz truth2", "mov a,#0xFF", "truth2:", "movb [0x20:5],a" }));

    // A contribution whose source net has no storage; nothing is appended.
    TOdkaz* open = build("=t", 8, 8);
    connect(*open, nullptr);
    Lines lines { "kept" };
    EXPECT_EQ(errorOf([&] { GenerateContributionCode(*open, lines, ContributionMode::Compile); }),
              std::string("Vadný Odkaz"_w));
    EXPECT_EQ(lines, Lines { "kept" });
}

TEST_F(ContributionTest, ExportNamesTheItemsAtTheChainEnds)
{
    TOdkaz* contribution = build("+t", 8, 16);
    EXPECT_EQ(generate(*contribution, ContributionMode::Export), (Lines { "mov a,[_.Q_0_0]", "addw [_.Q_0_1],wa" }));
    item(source, "Q").alias = "suma";
    EXPECT_EQ(generate(*contribution, ContributionMode::Export), (Lines { "mov a,[_suma]", "addw [_.Q_0_1],wa" }));

    // A chain that ends in a junction point instead of a pin.
    TBod* point = contribution->sheet->AddPoint(200, 200);
    connect(*contribution, point);
    EXPECT_EQ(errorOf([&] { generate(*contribution, ContributionMode::Export); }),
              std::string("Label t musí být připojen k pinu"_w));
    connect(*contribution, pin(source, "Q")); // the point goes with its last wire
    connect(*definition, contribution->sheet->AddPoint(200, 240));
    EXPECT_EQ(errorOf([&] { generate(*contribution, ContributionMode::Export); }),
              std::string("Label t musí být připojen k pinu"_w));
}
