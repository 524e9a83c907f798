/*
 * Checks the model's drawing objects on one sheet: grid snapping, element creation with item
 * mapping and alias presets, and the connecting, reconnecting and deleting of wires between
 * points, pins and links. It also covers the signal a net reports, comment sizing, pin
 * breakpoints, the modified flag, and the notifications views receive. Each test starts from the
 * ModelTest fixture and its gate and module helpers; contains and isWire are lookups in a sheet's
 * lists.
 */
#include "Cp1250.h"
#include "Error.h"
#include "ModelFixture.h"
#include "TBreakpoint.h"
#include "TKoment.h"

using namespace qx;
using namespace qx::test;

namespace {

class Objects : public ModelTest {};

bool contains(const std::vector<TPrvek*>& list, const TPrvek* object)
{
    return std::find(list.begin(), list.end(), object) != list.end();
}

// A point counts as a wire while it is in the sheet's wires list; destroyed points leave it.
bool isWire(TSchema* sheet, const TBod* object)
{
    return std::find(sheet->wires.begin(), sheet->wires.end(), object) != sheet->wires.end();
}

} // namespace

TEST_F(Objects, Snapping)
{
    TBod* point = sheet->AddPoint(100, 100);
    // Move snaps the anchor, at x + 4 and y + 4, to the nearest multiple of 8: 17 goes to 16 and
    // 25 to 24, leaving x 12 and y 20.
    point->Move(13, 21);
    EXPECT_EQ(point->x, 12);
    EXPECT_EQ(point->y, 20);
    EXPECT_EQ(point->AnchorX(), 16);
    EXPECT_EQ(point->AnchorY(), 24);
    // A point made at an anchor lands on the nearest grid point.
    TBod* made = sheet->AddPoint(-3, 35);
    EXPECT_EQ(made->AnchorX(), 0);
    EXPECT_EQ(made->AnchorY(), 32);

    TPrototyp& odd = module("ODD", { { "I", 1, 10, true } }, { QPoint(3, 10) });
    // The element is placed so its first pin's anchor is on the grid. The pin at (3, 10) from
    // 50,50 lies at 53,60 and snaps to 56,64, which moves the element to 53,54.
    TGrafPrvek* element = sheet->AddElement(odd, 50, 50);
    EXPECT_EQ(element->x, 53);
    EXPECT_EQ(element->y, 54);
    EXPECT_EQ(element->pins[0]->AnchorX(), 56);
    EXPECT_EQ(element->pins[0]->AnchorY(), 64);
    element->Move(60, 61);
    // Pins follow the element, each at its anchor minus 4.
    EXPECT_EQ(element->pins[0]->x, element->x + 3 - 4);
    EXPECT_EQ(element->pins[0]->y, element->y + 10 - 4);

    TPrototyp& bare = module("BARE", { { "V", 8 } });
    // With no pin there is nothing to snap, so the position is kept.
    TGrafPrvek* unpinned = sheet->AddElement(bare, 13, 21);
    EXPECT_EQ(unpinned->x, 13);
    EXPECT_EQ(unpinned->y, 21);
}

TEST_F(Objects, ElementCreation)
{
    TPrototyp& proto = module("MIX", { { "I", 1, 10, true }, { "O", 16, 16 }, { "P", 8, -10 } },
                              { QPoint(0, 8), QPoint(40, 8) }, QSize(40, 24));
    proto.items[1].init = 10;
    proto.items[2].init = -3;
    proto.upper = 2;
    TGrafPrvek* element = sheet->AddElement(proto, 0, 0);

    EXPECT_EQ(element->KindName(), "TPrvek");
    EXPECT_EQ(element->Name(), "MIX");
    EXPECT_EQ(element->width, 40);
    EXPECT_EQ(element->height, 24);
    ASSERT_EQ(element->items.size(), 3u);
    ASSERT_EQ(element->pins.size(), 2u);
    // O is 16 bits with format 16, so init 10 shows as 0x000A; P with format -10 shows -3.
    EXPECT_EQ(element->items[1]->valueText, "0x000A");
    EXPECT_EQ(element->items[2]->valueText, "-3");
    EXPECT_EQ(element->items[2]->CurrentValue(), -3);
    EXPECT_EQ(element->pins[1]->item, element->items[1].get());
    EXPECT_EQ(element->items[1]->pin, element->pins[1].get());
    // The prototype lists two pin positions, so only the first two items get pins.
    EXPECT_EQ(element->items[2]->pin, nullptr);
    EXPECT_EQ(element->pins[1]->Name(), "O");
    EXPECT_EQ(element->pins[1]->KindName(), "TPin");
    // Pins are listed among the sheet's wires.
    EXPECT_TRUE(isWire(sheet, element->pins[0].get()));
    // upper 2 puts item P in the upper label; -1 means no lower label.
    EXPECT_EQ(element->upperLabel, 2);
    EXPECT_EQ(element->lowerLabel, -1);
    EXPECT_EQ(element->LabelText(true), "P=-3 ");
    // The label shows the instance alias in place of the name, and the current value.
    element->items[2]->alias = "speed";
    EXPECT_EQ(element->LabelText(true), "speed=-3 ");
    element->items[2]->StoreValue(5);
    EXPECT_EQ(element->LabelText(true), "speed=5 ");
    EXPECT_EQ(sheet->elements.size(), 1u);
    EXPECT_TRUE(element->shown);
    EXPECT_TRUE(element->pins[0]->shown);
}

TEST_F(Objects, MappingErrorsLeaveTheSheetUnchanged)
{
    struct Case {
        const char* mapping;
        std::string message;
    };
    // N is 4 bits inside the 8-bit V, so offset 4 fits (4 + 4 = 8) but 5 does not (5 + 4 = 9).
    const Case cases[] = {
        { "Z", "BAD.N Invalid mapping:Z" },
        { "N", "BAD.N Invalid mapping:N" },
        { "V+5", "BAD.N Invalid bit offset:5 for V" },
        { "V+-1", "BAD.N Invalid bit offset:-1 for V" },
        { "V+x", "'x' is not a valid integer value" },
    };
    for (const Case& c : cases) {
        // Clearing lets each case register a fresh BAD.
        library.clear();
        TPrototyp& proto = module("BAD", { { "V", 8 }, { "N", 4 } });
        proto.items[1].mapping = c.mapping;
        EXPECT_EQ(errorOf([&] { sheet->AddElement(proto, 0, 0); }), c.message) << c.mapping;
        // A failed mapping must leave no element or object behind.
        EXPECT_TRUE(sheet->elements.empty());
        EXPECT_TRUE(sheet->all.empty());
    }

    TPrototyp& good = module("GOOD", { { "V", 8 }, { "N", 4 } });
    good.items[1].mapping = "V+4";
    TGrafPrvek* element = sheet->AddElement(good, 0, 0);
    TItem& n = *element->items[1];
    EXPECT_EQ(n.mapTarget, element->items[0].get());
    EXPECT_EQ(n.bitOffset, 4);
    EXPECT_EQ(element->items[0]->bitOffset, 0);
    // Mapping target and bit offset can each be set once only.
    EXPECT_EQ(errorOf([&] { n.MapOnto(*element->items[0]); }), "Redefinition of MapItem:N");
    EXPECT_EQ(errorOf([&] { n.SetBitOffset(1); }), "Redefinition of MapBit:N");
}

TEST_F(Objects, AliasPresetsAndLookup)
{
    TPrototyp& proto = module("TIMER", { { "EN", 1, 10, true }, { "T", 32, 60 }, { "K", 16 } });
    proto.items[1].aliases.push_back({ "Delay", "" });
    // TIMER5 sets T, then K from it: 5000 / 1000 + 1 = 6.
    proto.aliases.push_back({ "TIMER5", "T=5000, K = T/1000+1" });
    proto.aliases.push_back({ "BADITEM", "Z=1" });
    proto.aliases.push_back({ "NOEQ", "K 1" });

    // Adding by preset name finds the TIMER prototype that owns it.
    TGrafPrvek* element = sheet->AddElement("TIMER5", 0, 0);
    EXPECT_EQ(element->prototype, &proto);
    EXPECT_EQ(element->FindItem("T")->CurrentValue(), 5000);
    EXPECT_EQ(element->FindItem("T")->valueText, "5.0");
    EXPECT_EQ(element->FindItem("K")->CurrentValue(), 6);
    // Items are found by their prototype item's name or alias, not by the instance alias.
    EXPECT_EQ(element->FindItem("Delay"), element->items[1].get());
    element->items[2]->alias = "count";
    EXPECT_EQ(element->FindItem("count"), nullptr);
    // The resolver knows prototype item names and aliases; Q is neither.
    EXPECT_EQ(errorOf([&] { evaluate("Delay+Q", element->Resolver()); }), "Unknown item name:Q");
    EXPECT_EQ(evaluate("Delay*2", element->Resolver()), 10000);

    EXPECT_EQ(errorOf([&] { sheet->AddElement("BADITEM", 0, 0); }), "Invalid item:Z");
    EXPECT_EQ(errorOf([&] { sheet->AddElement("NOEQ", 0, 0); }), "Expect =");
    EXPECT_EQ(errorOf([&] { element->ApplyAlias("NONE"); }), "Invalid alias:NONE");
    EXPECT_EQ(errorOf([&] { sheet->AddElement("NOSUCH", 0, 0); }), "Unknown module type:NOSUCH");
    // The failing additions leave only the first element.
    EXPECT_EQ(sheet->elements.size(), 1u);
}

TEST_F(Objects, ConnectingToItselfFails)
{
    TBod* a = sheet->AddPoint(8, 8);
    EXPECT_EQ(errorOf([&] { connect(*a, a); }), "TBod:Odkaz=this");
    EXPECT_EQ(errorOf([&] { a->AddIncoming(a); }), "TBod:Reference=this");
    EXPECT_EQ(a->target, nullptr);
}

TEST_F(Objects, ReconnectingAwayDestroysAnOrphanedPoint)
{
    TGrafPrvek* g1 = sheet->AddElement(gate(), 0, 0);
    TGrafPrvek* g2 = sheet->AddElement(gate(), 200, 0);
    TPin* in = pin(g2, "A");
    TPin* out = pin(g1, "Q");
    TBod* bend = sheet->AddPoint(100, 16);
    TBod* other = sheet->AddPoint(100, 80);
    connect(*in, bend);
    connect(*bend, out);

    // Retargeting in to other leaves bend with nothing entering it, so bend is destroyed along
    // with its wire to out.
    connect(*in, other);
    EXPECT_FALSE(isWire(sheet, bend));
    EXPECT_EQ(sheet->wires.size(), 7u); // six pins and the other point
    EXPECT_TRUE(out->incoming.empty()); // the bend's own wire went with it

    // A link in the same place stays.
    TOdkaz* link = sheet->AddLink(120, 40, "x", false);
    // other loses its only wire and goes, but the link is kept; with six pins and the link the
    // count stays 7.
    connect(*in, link); // the other point is left without wires and goes
    EXPECT_EQ(sheet->wires.size(), 7u);
    connect(*link, out);
    TBod* spare = sheet->AddPoint(100, 120);
    // spare takes over from link as in's target; link keeps its own wire to out and stays.
    connect(*in, spare);
    EXPECT_TRUE(isWire(sheet, link));
    EXPECT_EQ(link->target, out);

    // Reconnecting to the same point keeps it.
    connect(*in, spare);
    EXPECT_TRUE(isWire(sheet, spare));
    EXPECT_EQ(in->target, spare);
    EXPECT_EQ(spare->incoming.size(), 1u);
}

TEST_F(Objects, ReconnectingOntoTheEndOfTheOldWireKeepsIt)
{
    // s -> r -> t: moving s onto t destroys r, but t now has s and stays.
    TBod* s = sheet->AddPoint(8, 8);
    TBod* r = sheet->AddPoint(16, 8);
    TBod* t = sheet->AddPoint(24, 8);
    connect(*r, t);
    connect(*s, r);
    connect(*s, t);
    EXPECT_FALSE(isWire(sheet, r));
    ASSERT_TRUE(isWire(sheet, t));
    EXPECT_EQ(s->target, t);
    EXPECT_EQ(t->incoming, std::vector<TBod*> { s });

    // The point being wired from is kept as well.
    TBod* u = sheet->AddPoint(32, 8);
    connect(*u, t);
    // wiring marks the point being wired from; t keeps it even after u, its last incoming point,
    // is disconnected.
    sheet->wiring = t;
    connect(*s, u);
    connect(*u, nullptr);
    EXPECT_TRUE(isWire(sheet, t));
}

TEST_F(Objects, DeletingAPointJoinsItsWires)
{
    TBod* a = sheet->AddPoint(8, 8);
    TBod* b = sheet->AddPoint(16, 8);
    TBod* c = sheet->AddPoint(24, 8);
    TBod* hub = sheet->AddPoint(40, 40);
    TBod* end = sheet->AddPoint(80, 40);
    for (TBod* p : { a, b, c })
        connect(*p, hub);
    connect(*hub, end);
    sheet->wiring = hub;

    // Offline, Upravit deletes the hub and retargets each incoming point to the hub's target. end
    // then lists them as c, b, a, and wiring moves to a.
    hub->Activate("Upravit");
    EXPECT_FALSE(isWire(sheet, hub));
    EXPECT_EQ(a->target, end);
    EXPECT_EQ(b->target, end);
    EXPECT_EQ(c->target, end);
    EXPECT_EQ(end->incoming, (std::vector<TBod*> { c, b, a }));
    EXPECT_EQ(sheet->wiring, a);

    // A point in a two-point loop is not pointed at itself: it is left
    // without wires and goes too.
    const std::size_t before = sheet->wires.size();
    TBod* p = sheet->AddPoint(8, 80);
    TBod* q = sheet->AddPoint(16, 80);
    connect(*p, q);
    // Deleting p would point q at itself, so q is left unwired and removed as well, restoring the
    // earlier count.
    connect(*q, p);
    sheet->Delete(p);
    EXPECT_EQ(sheet->wires.size(), before);
}

TEST_F(Objects, CyclesAnswerDefaults)
{
    TBod* a = sheet->AddPoint(8, 8);
    TBod* b = sheet->AddPoint(16, 8);
    TBod* c = sheet->AddPoint(24, 8);
    connect(*a, b);
    connect(*b, c);
    connect(*c, a);
    // On a loop, chainEnd and chainStart answer the point they start from.
    EXPECT_EQ(chainEnd(a), a);
    EXPECT_EQ(chainStart(a), a);
    for (TBod* p : { a, b, c }) {
        EXPECT_FALSE(p->SignalKind());
        // The defaults are size 32, range 0 to 2147483647, format -10, value 0 and address -1.
        EXPECT_EQ(p->SignalSize(), 32);
        EXPECT_EQ(p->SignalLow(), 0);
        EXPECT_EQ(p->SignalHigh(), 2147483647);
        EXPECT_EQ(p->SignalFormat(), -10);
        EXPECT_EQ(p->SignalValue(), 0);
        EXPECT_EQ(p->SignalAddress(), -1);
    }
    // An open wire of plain points answers defaults too.
    TBod* d = sheet->AddPoint(8, 40);
    TBod* e = sheet->AddPoint(16, 40);
    connect(*d, e);
    for (TBod* p : { d, e }) {
        EXPECT_FALSE(p->SignalKind());
        EXPECT_EQ(p->SignalFormat(), -10);
        // An open wire of plain points reports size 0 but the other defaults.
        EXPECT_EQ(p->SignalSize(), 0);
    }
}

TEST_F(Objects, NetsEndingInPins)
{
    TPrototyp& source = module("SRC", { { "OUT", 16, -16 } }, { QPoint(40, 8) });
    TPrototyp& sink = module("SNK", { { "IN", 16, 10, true }, { "BIT", 1, 10, true } }, { QPoint(0, 8), QPoint(0, 24) });
    TGrafPrvek* driver = sheet->AddElement(source, 0, 0);
    TGrafPrvek* user = sheet->AddElement(sink, 200, 0);
    TItem& out = *driver->items[0];
    out.StoreValue(0x1234);
    out.SetAddress(0x80);

    TBod* bend = sheet->AddPoint(100, 8);
    connect(*pin(user, "IN"), bend);
    connect(*bend, pin(driver, "OUT"));

    // The net ends at the output pin, which supplies its size, format, address and value.
    EXPECT_EQ(chainEnd(bend), out.pin);
    EXPECT_FALSE(bend->SignalKind());
    EXPECT_EQ(bend->SignalSize(), 16);
    EXPECT_EQ(bend->SignalFormat(), -16);
    EXPECT_EQ(bend->SignalAddress(), 0x80);
    EXPECT_EQ(bend->SignalValue(), 0x1234);
    // The input reads the net.
    TItem& in = *user->FindItem("IN");
    EXPECT_EQ(in.CurrentValue(), 0x1234);
    EXPECT_EQ(in.Address(), 0x80);
    EXPECT_EQ(out.pin->SignalSize(), 16);

    // A net whose end is an input pin reports that input.
    TBod* open = sheet->AddPoint(100, 100);
    connect(*open, pin(user, "BIT"));
    // Ending at an input pin, the net reports that input's kind, size and format.
    EXPECT_TRUE(open->SignalKind());
    EXPECT_EQ(open->SignalSize(), 1);
    EXPECT_EQ(open->SignalFormat(), 10);
    // A point without a forward target is as wide as the widest pin entering it.
    TBod* hub = sheet->AddPoint(300, 300);
    connect(*open, hub);
    connect(*pin(user, "BIT"), hub);
    EXPECT_EQ(hub->SignalSize(), 1);
    connect(*pin(driver, "OUT"), hub);
    EXPECT_EQ(hub->SignalSize(), 16);
}

TEST_F(Objects, DestroyingAnElement)
{
    TGrafPrvek* g1 = sheet->AddElement(gate(), 0, 0);
    TGrafPrvek* g2 = sheet->AddElement(gate(), 200, 0);
    TBod* bend = sheet->AddPoint(100, 16);
    connect(*pin(g2, "A"), pin(g1, "Q"));
    connect(*bend, pin(g1, "Q"));
    sheet->wiring = pin(g1, "Q");

    // Deleting g1 removes its three pins and clears references to them. This leaves g2's three
    // pins and the bend as wires, plus g2 in all, and moves wiring to g2's A.
    sheet->Delete(g1);
    EXPECT_EQ(sheet->elements.size(), 1u);
    EXPECT_EQ(sheet->wires.size(), 4u); // g2's pins and the bend
    EXPECT_EQ(pin(g2, "A")->target, nullptr);
    EXPECT_EQ(bend->target, nullptr);
    EXPECT_EQ(sheet->wiring, pin(g2, "A"));
    EXPECT_EQ(sheet->all.size(), 5u);
}

TEST_F(Objects, CommentsSizeAndDisappearWhenEmptied)
{
    // Width comes from the longest line, 4 * 6 + 8 = 32; height from two lines, 2 * 12 + 6 = 30.
    TKoment* comment = sheet->AddComment(13, 21, "ab\ncdef");
    EXPECT_EQ(comment->x, 13);
    EXPECT_EQ(comment->width, 4 * 6 + 8);
    EXPECT_EQ(comment->height, 2 * 12 + 6);
    EXPECT_EQ(comment->Name(), "ab\ncdef");
    EXPECT_TRUE(comment->EditDone("x"));
    EXPECT_EQ(comment->width, 6 + 8);
    EXPECT_EQ(comment->height, 12 + 6);
    TKoment* empty = sheet->AddComment(0, 0, "");
    EXPECT_EQ(empty->width, 18);
    EXPECT_EQ(empty->height, 16);

    // Emptying by edit returns false and removes the comment; the one created empty remains.
    EXPECT_FALSE(comment->EditDone(""));
    EXPECT_EQ(sheet->comments.size(), 1u);
    EXPECT_FALSE(contains(sheet->all, comment));
}

TEST_F(Objects, PinActivation)
{
    TGrafPrvek* g1 = sheet->AddElement(gate(), 0, 0);
    TGrafPrvek* g2 = sheet->AddElement(gate(), 200, 0);
    TPin* q = pin(g1, "Q");
    connect(*pin(g2, "A"), q);
    connect(*pin(g2, "B"), q);
    // Offline, Upravit on a pin removes the wires entering it.
    q->Activate("Upravit");
    EXPECT_TRUE(q->incoming.empty());

    std::vector<TGrafPrvek*> gates;
    for (int i = 0; i < 3; ++i)
        gates.push_back(sheet->AddElement(gate(), 0, 100 * (i + 1)));
    project.online = true;
    // Online, activating a pin adds a breakpoint. Nine pins ask, eight get one, the ninth gets
    // none, and a single message is sent.
    for (TGrafPrvek* g : gates)
        for (const auto& p : g->pins)
            p->Activate("");
    EXPECT_EQ(project.breakpoints.size(), 8u);
    EXPECT_EQ(events.breakpointDialogs, 8);
    EXPECT_EQ(events.messages, std::vector<std::string> { std::string("Breakpointy vyčerpány."_w) });
    EXPECT_EQ(gates[2]->pins[2]->breakpoint, nullptr);
    EXPECT_EQ(gates[0]->pins[0]->BreakpointBitmap(), "PINBRKW");

    project.online = false;
    sheet->Delete(gates[0]);
    // Deleting gates[0] frees its three breakpoints, and the next one takes the lowest free slot.
    EXPECT_EQ(project.breakpoints.size(), 5u);
    EXPECT_EQ(project.AddBreakpoint(*q)->slot, 0); // the lowest free slot
}

TEST_F(Objects, ModificationState)
{
    EXPECT_FALSE(sheet->modified);
    // Adding an object marks the sheet modified and clears compiled.
    project.compiled = true;
    TBod* point = sheet->AddPoint(8, 8);
    EXPECT_TRUE(sheet->modified);
    EXPECT_FALSE(project.compiled);
    EXPECT_TRUE(project.Unsaved());

    sheet->SetModified(false);
    project.online = true;
    // Online, the move still snaps (36 + 4 = 40) but does not mark the sheet modified.
    point->Move(36, 36);
    EXPECT_FALSE(sheet->modified); // moving while online is not an edit
    EXPECT_EQ(point->AnchorX(), 40);
    point->Activate("Upravit");
    EXPECT_TRUE(isWire(sheet, point)); // nor can points be deleted online

    TSchema* second = project.NewSheet();
    // The new sheet is named List2 and becomes current.
    EXPECT_EQ(second->name, "List2");
    EXPECT_EQ(second->title, "List2");
    EXPECT_EQ(project.current, second);
}

// A view keeps a record per object: it hears of each one added, and of each
// one about to go, those the model removes on its own included.
TEST_F(Objects, ViewsHearOfObjectsAddedAndOfObjectsAboutToGo)
{
    TGrafPrvek* gate1 = sheet->AddElement(gate(), 0, 0);
    TBod* point = sheet->AddPoint(200, 100);
    TOdkaz* link = sheet->AddLink(300, 100, "x", false);
    TKoment* comment = sheet->AddComment(0, 200, "note");
    // Additions are announced in creation order.
    EXPECT_EQ(events.added, (std::vector<TPrvek*> { gate1, point, link, comment }));

    connect(*pin(gate1, "Q"), point);
    // Retargeting Q leaves the point without wires, so it is removed and announced.
    connect(*pin(gate1, "Q"), link); // the point is left without wires
    EXPECT_FALSE(isWire(sheet, point));
    comment->EditDone("");
    EXPECT_EQ(events.removing, (std::vector<TPrvek*> { point, comment }));

    sheet->Delete(gate1);
    ASSERT_GE(events.removing.size(), 3u);
    // gate1 is announced third, before its pins, and each removal is announced while the object is
    // still listed.
    EXPECT_EQ(events.removing[2], gate1) << "the element first, then what goes with it";
    EXPECT_TRUE(events.removedWhileListed);
}

TEST_F(Objects, ViewsHearOfSheetsAndOfTheRecentList)
{
    TSchema* second = project.NewSheet();
    // Moving by -1 takes the second sheet from index 1 to 0.
    project.MoveSheet(second, -1);
    project.DeleteSheet(sheet);
    EXPECT_EQ(events.sheetEvents, (std::vector<std::string> { "added List1", "added List2", "moved List2 1>0", "removing List1" }));

    // Opening a missing file returns an error text, yet the path goes to the front of the recent
    // list and one change is announced.
    EXPECT_NE(project.Open(QUORIX_BINARY_DIR "/no-such-project.qpr"), "");
    EXPECT_EQ(events.recentChanges, 1);
    EXPECT_EQ(project.recent.Entries().front(), QUORIX_BINARY_DIR "/no-such-project.qpr");
}
