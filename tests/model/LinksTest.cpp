/*
 * Exercises link objects (TOdkaz) through the shared ModelTest fixture. It covers how typed labels
 * become names, and how sources and contributions bind to a same-named definition on any sheet. It
 * also covers duplicate definitions, values, addresses and display text offline and online,
 * renaming, navigation, anchor geometry and the alias list. Each test builds links on the
 * fixture's sheet, sometimes adds a second one with project.NewSheet, and checks the registry in
 * project.links after each step.
 */
#include "Cp1250.h"
#include "Error.h"
#include "ModelFixture.h"
#include "TAliasList.h"

using namespace qx;
using namespace qx::test;

namespace {

class Links : public ModelTest {
protected:
    // Places a source at x 100; y defaults to 0 and a null on means the fixture's sheet, so
    // passing another sheet puts the same name there.
    TOdkaz* source(const std::string& label, int32_t y = 0, TSchema* on = nullptr)
    {
        return (on ? on : sheet)->AddLink(100, y, label, true);
    }
    // Like source, but passes false, which these tests treat as making a definition, or a
    // contribution when the label starts with an operator.
    TOdkaz* target(const std::string& label, int32_t y = 0, TSchema* on = nullptr)
    {
        return (on ? on : sheet)->AddLink(200, y, label, false);
    }
};

} // namespace

TEST_F(Links, LabelsThatCannotNameASignalGetAQuestionMark)
{
    // One row: the text typed, whether it is typed as a source, and the label, contribution flag
    // and name the link should end with.
    struct Case {
        const char* typed;
        bool source;
        const char* label;
        bool contribution;
        const char* name;
    };
    // A non-source label not starting with an identifier character, &, | or ? gets ? prepended. &
    // or | makes a contribution whose name drops the operator. A lone & names nothing, so it is
    // prefixed too. A source such as 5 keeps its text because it is read as an expression.
    const Case cases[] = {
        { "5start", false, "?5start", false, "?5start" },
        { "", false, "?", false, "?" },
        { "#x", false, "?#x", false, "?#x" },
        { "run", false, "run", false, "run" },
        { "&run", false, "&run", true, "run" },
        { "|run", false, "|run", true, "run" },
        { "?x", false, "?x", false, "?x" },
        { "5", true, "5", false, "5" },
        { "&", false, "?&", false, "?&" }, // a contribution without a name
    };
    for (const Case& c : cases) {
        TOdkaz* link = sheet->AddLink(100, 100, c.typed, c.source);
        EXPECT_EQ(link->label, c.label) << c.typed;
        EXPECT_EQ(link->IsContribution(), c.contribution) << c.typed;
        EXPECT_EQ(link->Name(), c.name) << c.typed;
    }
    // Relabelling is not normalised on creation's terms, but a definition
    // must still begin with "?" or an identifier character.
    TOdkaz* link = target("run");
    // Relabel accepts # as an operator, so the link leaves the definitions and is appended to the
    // contributions.
    link->Relabel("#run");
    EXPECT_EQ(link->OperatorChar(), '#');
    EXPECT_EQ(project.links.contributions.back(), link);
    // A digit-led definition name gets ? here as well and the link returns to the end of the
    // definitions.
    link->Relabel("9lives");
    EXPECT_EQ(link->label, "?9lives");
    EXPECT_EQ(project.links.definitions.back(), link);
}

TEST_F(Links, SourcesBindToTheirDefinitionOnAnySheet)
{
    // Both are made before any definition of run exists, so they start unbound.
    TOdkaz* early = source("run");
    TOdkaz* contribution = target("&run", 40);
    EXPECT_EQ(early->target, nullptr);
    EXPECT_EQ(contribution->definition, nullptr);

    TSchema* other = project.NewSheet();
    // Adding the definition on a second sheet binds the earlier source and contribution at once.
    TOdkaz* definition = target("run", 0, other);
    EXPECT_EQ(early->target, definition);
    EXPECT_EQ(contribution->definition, definition);
    TOdkaz* late = source("run", 80);
    EXPECT_EQ(late->target, definition);
    // Only the two sources are counted in incoming; the contribution is reached through its
    // definition field.
    EXPECT_EQ(definition->incoming.size(), 2u);
    EXPECT_FALSE(late->DrawsWire());

    // Relabelling a source moves it to the new name's definition.
    late->Relabel("stop");
    // stop has no definition, so late is unbound and leaves the definition's incoming list.
    EXPECT_EQ(late->target, nullptr);
    EXPECT_EQ(definition->incoming.size(), 1u);

    // Deleting the definition unbinds everything.
    other->Delete(definition);
    EXPECT_EQ(early->target, nullptr);
    EXPECT_EQ(contribution->definition, nullptr);
    EXPECT_TRUE(project.links.definitions.empty());
}

TEST_F(Links, DuplicateDefinitions)
{
    TOdkaz* s = source("run");
    TOdkaz* first = target("run", 0);
    TOdkaz* second = target("run", 40);
    TOdkaz* third = target("run", 80);
    // Three definitions of one name are all flagged and counted; the source binds to the first,
    // which also has the lowest y.
    EXPECT_TRUE(first->duplicate && second->duplicate && third->duplicate);
    EXPECT_EQ(project.links.duplicates, 3);
    EXPECT_EQ(s->target, first);
    // NextDuplicate steps through the duplicates in order and wraps from the last back to the
    // first.
    EXPECT_EQ(project.links.NextDuplicate(*second), third);
    EXPECT_EQ(project.links.NextDuplicate(*third), first);
    // A duplicated definition and a bound source each expect their own menu list.
    EXPECT_EQ(second->MenuEntries(), (std::vector<std::string> { "OdkazUpravit", "OdkazPrejmenovat", "OdkazCil",
                                         "OdkazDuplicitni", "OdkazPrezdivka", "OdkazFormat" }));
    EXPECT_EQ(s->MenuEntries(), (std::vector<std::string> { "OdkazUpravit", "OdkazPrejmenovat", "OdkazZdroj",
                                    "OdkazPredchozi", "OdkazNasledujici", "OdkazPrezdivka", "OdkazFormat" }));

    sheet->Delete(first);
    EXPECT_EQ(project.links.duplicates, 2);
    EXPECT_EQ(s->target, second); // the remaining definition with the lowest position
    sheet->Delete(second);
    // With one definition left it is no longer a duplicate, the count is 0 and NextDuplicate
    // answers the link itself.
    EXPECT_FALSE(third->duplicate);
    EXPECT_EQ(project.links.duplicates, 0);
    EXPECT_EQ(s->target, third);
    EXPECT_EQ(project.links.NextDuplicate(*third), third);
}

TEST_F(Links, ValuesOfLinks)
{
    // A source label is evaluated as an expression (2*3+1 = 7); a bare name or a ?-label gives 0
    // offline.
    EXPECT_EQ(source("5")->SignalValue(), 5);
    EXPECT_EQ(source("2*3+1")->SignalValue(), 7);
    EXPECT_EQ(source("run")->SignalValue(), 0);
    EXPECT_EQ(source("?x")->SignalValue(), 0);
    // A faulty expression answers 0 without a word (painting asks for it);
    // the user hears of it when typing the label.
    TOdkaz* faulty = source("5+");
    EXPECT_EQ(faulty->SignalValue(), 0);
    // DisplayText pads the label with a space on each side; with showValues on it shows the value
    // instead.
    EXPECT_EQ(faulty->DisplayText(), " 5+ ");
    project.showValues = true;
    EXPECT_EQ(faulty->DisplayText(), "0");
    project.showValues = false;
    EXPECT_TRUE(events.messages.empty());
    EXPECT_EQ(faulty->ExpressionError(), "Chybný výraz(Incomplete expression):5+"_w);
    EXPECT_EQ(source("run")->ExpressionError(), "");
    EXPECT_EQ(source("2*3")->ExpressionError(), "");
    // EditDone with a faulty expression is what reports it through the events.
    faulty->EditDone("6*");
    EXPECT_EQ(events.messages, std::vector<std::string> { std::string("Chybný výraz(Incomplete expression):6*"_w) });

    // A definition fed by an output shows the output's value; online it is
    // read at the output's address with the link's size.
    TPrototyp& proto = module("OUT8", { { "O", 8, -10 } }, { QPoint(40, 8) });
    TGrafPrvek* element = sheet->AddElement(proto, 0, 200);
    TItem& out = *element->items[0];
    TOdkaz* definition = target("level", 200);
    TOdkaz* use = source("level", 300);
    // Wiring the output pin to the definition gives the definition and its source the output's
    // size of 8.
    connect(*out.pin, definition);
    out.StoreValue(-2);
    EXPECT_EQ(definition->SignalSize(), 8);
    EXPECT_EQ(use->SignalSize(), 8);
    EXPECT_EQ(use->SignalValue(), 0); // offline, a definition reports no value of its own
    // -1 stands for no address, as before compilation.
    EXPECT_EQ(use->SignalAddress(), -1);
    // Compilation gives the output and its definition one address.
    out.SetAddress(0x41 * 8);
    definition->SetAddress(0x41 * 8);
    EXPECT_EQ(use->SignalAddress(), 0x41 * 8);
    project.ram.Reset(0x40, 4);
    project.ram.WriteByte(0x41 * 8, 0xF0);
    project.online = true;
    // Online the use reads the byte written at the definition's address, 0xF0.
    EXPECT_EQ(use->SignalValue(), 0xF0);
    project.showValues = true;
    definition->SetFormat(-10);
    // With format -10 the 8-bit 0xF0 is read as signed: 240 - 256 = -16.
    EXPECT_EQ(definition->DisplayText(), "-16");
    EXPECT_EQ(use->DisplayText(), "-16"); // the use follows the definition's format

    // The format menu: "Float" leaves the format as it is.
    definition->ChooseFormat(3);
    EXPECT_EQ(definition->format, 16);
    definition->ChooseFormat(6);
    EXPECT_EQ(definition->format, 16);

    TOdkaz* lonely = target("empty", 400);
    // Fed only by a plain point, the definition has no size, so SignalValue throws this text.
    connect(*sheet->AddPoint(150, 400), lonely);
    EXPECT_EQ(errorOf([&] { lonely->SignalValue(); }), "TOdkaz:Hodnota: unknown size");
}

TEST_F(Links, EditingWritesOnlineAndRelabelsOffline)
{
    TPrototyp& proto = module("OUT16", { { "O", 16 } }, { QPoint(40, 8) });
    TGrafPrvek* element = sheet->AddElement(proto, 0, 0);
    TItem& out = *element->items[0];
    TOdkaz* definition = target("flow", 0);
    connect(*out.pin, definition);
    target("spare", 40);
    source("other", 80);
    source("7", 120);

    EXPECT_TRUE(definition->CanEdit());
    EXPECT_EQ(definition->EditorText(), "flow");
    // A definition's list offers its own name and the source names, leaving out the numeric source
    // 7; a source's list offers the definition names.
    EXPECT_EQ(definition->EditorList(), (std::vector<std::string> { "flow", "other" }));
    EXPECT_EQ(source("x", 160)->EditorList(), (std::vector<std::string> { "flow", "spare" }));
    // An empty edit leaves the label unchanged.
    definition->EditDone("");
    EXPECT_EQ(definition->label, "flow");
    definition->EditDone("flux");
    EXPECT_EQ(definition->label, "flux");

    project.online = true;
    // Online an edit writes memory, so it needs an address first.
    EXPECT_FALSE(definition->CanEdit()); // no address yet
    out.SetAddress(0x80 * 8);
    definition->SetAddress(0x80 * 8);
    project.ram.Reset(0x80, 4);
    EXPECT_TRUE(definition->CanEdit());
    // Online the text is parsed as a value and written as a word; EditorText shows it in decimal,
    // 0x1234 = 4660.
    definition->EditDone("0x1234");
    EXPECT_EQ(project.ram.ReadWord(0x80 * 8), 0x1234u);
    EXPECT_EQ(definition->EditorText(), "4660");
    EXPECT_EQ(errorOf([&] { definition->EditDone("zz"); }),
              std::string("Chybná hodnota(TTokens::Hodnota: Neznámé jméno:zz):zz"_w));
    // Upravit asks the events to open the link editor.
    definition->Activate("Upravit");
    EXPECT_EQ(events.edited, std::vector<TOdkaz*> { definition });
}

TEST_F(Links, RenameKeepsOperatorsAndConnections)
{
    TOdkaz* use = source("run");
    TOdkaz* contribution = target("&run", 40);
    TSchema* other = project.NewSheet();
    TOdkaz* definition = target("run", 0, other);
    TOdkaz* unrelated = source("stop", 80);
    // Flags are cleared so the later check shows Rename marked both sheets.
    sheet->SetModified(false);
    other->SetModified(false);

    // Every link of the old name is relabelled, keeping its & operator, and bindings survive;
    // other names are untouched.
    EXPECT_TRUE(project.links.Rename("run", "go"));
    EXPECT_EQ(use->label, "go");
    EXPECT_EQ(contribution->label, "&go");
    EXPECT_EQ(definition->label, "go");
    EXPECT_EQ(unrelated->label, "stop");
    EXPECT_EQ(use->target, definition);
    EXPECT_EQ(contribution->definition, definition);
    EXPECT_TRUE(sheet->modified && other->modified);
    // Renaming to the same name returns false.
    EXPECT_FALSE(project.links.Rename("go", "go"));
}

TEST_F(Links, Navigation)
{
    TOdkaz* s1 = source("run", 0);
    TOdkaz* s2 = source("run", 40);
    TOdkaz* lone = source("stop", 80);
    TSchema* other = project.NewSheet();
    TOdkaz* c = target("+run", 0, other);
    TOdkaz* d = target("run", 40, other);
    TOdkaz* backward = target("stop", 80, other);
    auto& links = project.links;

    // Next walks one name's sources and contributions across sheets: s1, s2, c, then back to s1;
    // Previous goes the other way.
    EXPECT_EQ(links.Next(*s1), s2);
    EXPECT_EQ(links.Next(*s2), c);
    EXPECT_EQ(links.Next(*c), s1); // from a contribution the search starts over
    EXPECT_EQ(links.Previous(*s2), s1);
    EXPECT_EQ(links.Previous(*s1), c);
    // A name with one source answers the link itself.
    EXPECT_EQ(links.Next(*lone), lone);
    EXPECT_EQ(links.Previous(*lone), lone);
    // Source jumps to the definition; Target jumps from a definition or contribution to a source.
    EXPECT_EQ(links.Source(*s1), d);
    EXPECT_EQ(links.Target(*d), s2);
    EXPECT_EQ(links.Target(*c), s2);
    TOdkaz* nowhere = source("nowhere", 120);
    // With no definition, Source answers the link itself.
    EXPECT_EQ(links.Source(*nowhere), nowhere);

    project.ShowSheet(sheet);
    d->SetSelected(false);
    other->all.front()->SetSelected(true);
    // GoTo makes the link's sheet current, replaces its selection with the link and asks the
    // events to show that sheet.
    project.GoTo(*backward);
    EXPECT_EQ(project.current, other);
    EXPECT_EQ(other->selection, std::vector<TPrvek*> { backward });
    EXPECT_EQ(events.shown.back(), other);

    // FindLink gives the definition when there is one, else a source, else nullptr.
    EXPECT_EQ(links.FindLink("run"), d);
    EXPECT_EQ(links.FindLink("nowhere"), nowhere);
    EXPECT_EQ(links.FindLink("absent"), nullptr);
    source("42", 160);
    source("?odd", 200);
    // Names come sorted; the numeric 42 is left out while ?odd is kept.
    EXPECT_EQ(links.FindLinkNames(), (std::vector<std::string> { "?odd", "nowhere", "run", "stop" }));
}

TEST_F(Links, GeometryKeepsTheAnchorOnTheGrid)
{
    // 6 pixels a character, 12 a line: " run " is 30 wide, the box 39 x 12.
    TOdkaz* s = sheet->AddLink(101, 50, "run", true);
    EXPECT_EQ(s->width, 39);
    EXPECT_EQ(s->height, 12);
    // 101,50 snaps to the nearest multiples of 8, 104,48; a source's anchor is at x + width - 5,
    // so its x is 70.
    EXPECT_EQ(s->AnchorX(), 104);
    EXPECT_EQ(s->AnchorY(), 48);
    EXPECT_EQ(s->x + s->width - 5, 104);
    TOdkaz* t = sheet->AddLink(101, 50, "run", false);
    EXPECT_EQ(t->AnchorX(), 104);
    EXPECT_EQ(t->AnchorY(), 48);
    // A definition's anchor is at x + 4.
    EXPECT_EQ(t->x, 100);

    s->Relabel("running");
    // " running " is 9 characters: 9 * 6 + 9 = 63.
    EXPECT_EQ(s->width, 63);
    EXPECT_EQ(s->AnchorX(), 104); // grew to the left
    t->Relabel("running");
    EXPECT_EQ(t->x, 100);          // grew to the right
    EXPECT_EQ(t->AnchorX(), 104);

    // After a move the anchor is snapped back onto the 8-pixel grid.
    s->Move(s->x + 13, s->y - 3);
    EXPECT_EQ(s->AnchorX() % 8, 0);
    EXPECT_EQ(s->AnchorY() % 8, 0);

    // The clipboard copy is offset by 8,16 and is not registered until pasted onto a sheet.
    TOdkaz* copy = project.Clipboard().CopyLink(*s, 8, 16);
    EXPECT_FALSE(copy->registered);
    EXPECT_EQ(copy->AnchorX(), s->AnchorX() + 8);
    TOdkaz* pasted = sheet->CopyLink(*copy, 0, 0);
    EXPECT_TRUE(pasted->registered);
    EXPECT_EQ(pasted->label, "running");
}

TEST_F(Links, AliasList)
{
    TPrototyp& proto = module("AL", { { "IN", 8, 10, true }, { "P", 8 } }, { QPoint(0, 8) });
    TGrafPrvek* element = sheet->AddElement(proto, 0, 0);
    TItem& in = *element->FindItem("IN");
    TItem& p = *element->FindItem("P");
    in.alias = "zeta";
    p.alias = "alpha";
    TOdkaz* link = source("run", 100);
    link->SetAlias("mid");
    TOdkaz* driven = target("feed", 200);
    connect(*in.pin, driven);

    TAliasList list(project);
    // One row per alias, sorted by caption.
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[0].caption, "alpha :");
    EXPECT_EQ(list.rows[1].caption, "mid :");
    EXPECT_EQ(list.rows[2].caption, "zeta :");
    EXPECT_FALSE(list.rows[0].readOnly);
    EXPECT_FALSE(list.rows[0].connected);
    EXPECT_EQ(list.rows[1].text, "run");
    // zeta's input is fed from the net, so its row is read-only and marked connected.
    EXPECT_TRUE(list.rows[2].readOnly); // its value comes from the net
    EXPECT_TRUE(list.rows[2].connected);

    // Apply sets P's value and relabels the link, while the read-only row leaves in.value at 0.
    list.Apply(0, "17");
    list.Apply(1, "walk");
    list.Apply(2, "99");
    EXPECT_EQ(p.CurrentValue(), 17);
    EXPECT_EQ(link->label, "walk");
    EXPECT_EQ(in.value, 0);
}
