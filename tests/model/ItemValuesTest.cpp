/*
 * Tests how an element's items store, check and convert values, and how their addresses, online
 * reads and declarations depend on the net they sit in. Each test builds prototypes with module,
 * places elements on sheet and connects pins, points and links. Some errors throw and are caught
 * by errorOf, while clamping and writes to constants only add a line to events.messages.
 */
#include "Cp1250.h"
#include "Error.h"
#include "ModelFixture.h"

using namespace qx;
using namespace qx::test;

namespace {

class ItemValues : public ModelTest {
protected:
    // V: an unsigned byte 0..255; N: 4 bits mapped onto V at bit 4;
    // S: a signed byte -100..100; U: 0..100 decimal.
    TGrafPrvek* byteElement()
    {
        TPrototyp& proto = module("BYTE", { { "V", 8 }, { "N", 4 }, { "S", 8, -10 }, { "U", 8 } });
        // N maps onto V starting at bit 4, so N's 4 bits are V's upper nibble and N's range 0..15
        // fits them.
        proto.items[1].mapping = "V+4";
        proto.items[1].low = 0;
        proto.items[1].high = 15;
        proto.items[2].low = -100;
        proto.items[2].high = 100;
        proto.items[3].high = 100;
        return sheet->AddElement(proto, 0, 0);
    }
};

} // namespace

TEST_F(ItemValues, MappedItemReadsAndWritesThroughItsTarget)
{
    TGrafPrvek* element = byteElement();
    TItem& v = *element->FindItem("V");
    TItem& n = *element->FindItem("N");
    v.SetValueText("0x5A");
    // 0x5A has upper nibble 5, so N reads 5; storing 3 replaces only that nibble, giving 0x3A.
    EXPECT_EQ(n.CurrentValue(), 5);
    n.StoreValue(3);
    EXPECT_EQ(v.CurrentValue(), 0x3A);
    // 0x3A is 58 in decimal, the form used when the text is regenerated.
    EXPECT_EQ(v.valueText, "58"); // regenerated, as the value did not come from text
    EXPECT_EQ(n.valueText, "3");
    n.SetValueText("12");
    // 12 is 0xC in the upper nibble, and the lower nibble A is kept, so V becomes 0xCA.
    EXPECT_EQ(v.CurrentValue(), 0xCA);
    EXPECT_EQ(n.valueText, "12");
}

TEST_F(ItemValues, RangeChecksAndClamping)
{
    TGrafPrvek* element = byteElement();
    TItem& v = *element->FindItem("V");
    TItem& s = *element->FindItem("S");
    TItem& u = *element->FindItem("U");

    // Text out of range is clamped to 255 with a message, and the typed text is kept; StoreValue
    // with the same number throws instead and leaves the value as it was.
    v.SetValueText("300");
    EXPECT_EQ(v.value, 255);
    EXPECT_EQ(v.valueText, "300");
    EXPECT_EQ(errorOf([&] { v.StoreValue(300); }), "BYTE.V Value 300 out of range");
    EXPECT_EQ(v.value, 255);

    s.SetValueText("-5");
    EXPECT_EQ(s.value, -5);
    // Unsigned comparison: -5 is 4294967291, above the high bound.
    u.SetValueText("-5");
    EXPECT_EQ(u.value, 100);

    const std::vector<std::string> expected = {
        std::string("BYTE.V Hodnota 300 mimo rozsah bude upravena."_w),
        std::string("BYTE.U Hodnota -5 mimo rozsah bude upravena."_w),
    };
    EXPECT_EQ(events.messages, expected);
    // After an entry has been clamped, textEntry is off.
    EXPECT_FALSE(u.textEntry);
}

TEST_F(ItemValues, TextThatDoesNotParseChangesNothing)
{
    TGrafPrvek* element = byteElement();
    TItem& v = *element->FindItem("V");
    v.SetValueText("7");
    sheet->SetModified(false);
    // Unparsable text throws and leaves the text, value, textEntry and the sheet's modified flag
    // as they were.
    EXPECT_NE(errorOf([&] { v.SetValueText("7+"); }), "<no error>");
    EXPECT_EQ(v.valueText, "7");
    EXPECT_EQ(v.value, 7);
    EXPECT_FALSE(v.textEntry);
    EXPECT_FALSE(sheet->modified);
    // Names in typed values are the element's items.
    v.SetValueText("U+1");
    // U is still 0 here, so "U+1" gives V the value 1.
    EXPECT_EQ(v.value, 1);
}

TEST_F(ItemValues, Addresses)
{
    TPrototyp& proto = module("ADR", { { "IN", 16, 10, true }, { "W", 16 }, { "H", 8 }, { "F", 8 } }, { QPoint(0, 8) });
    // H is mapped eight bits into W, so its address is W's plus 8, and it stays -1 while W has
    // none.
    proto.items[2].mapping = "W+8";
    proto.items[3].address = 0x400;
    TGrafPrvek* element = sheet->AddElement(proto, 0, 0);
    TItem& in = *element->FindItem("IN");
    TItem& w = *element->FindItem("W");
    TItem& h = *element->FindItem("H");
    EXPECT_EQ(h.Address(), -1); // the target has no address yet
    w.SetAddress(0x100);
    EXPECT_EQ(h.Address(), 0x108);
    EXPECT_EQ(element->FindItem("F")->Address(), 0x400);
    // An item that already has an address rejects a different one until it is cleared with -1; a
    // mapped item rejects any address of its own.
    EXPECT_EQ(errorOf([&] { w.SetAddress(0x120); }), "ADR.W Incorrect write of addr:0x0120");
    EXPECT_EQ(errorOf([&] { h.SetAddress(0x10); }), "ADR.H Incorrect write of addr:0x0010");
    w.SetAddress(-1);
    w.SetAddress(0x120);
    EXPECT_EQ(w.Address(), 0x120);

    // An input takes the address of its net, unless the net has none.
    TBod* point = sheet->AddPoint(-40, 8);
    connect(*in.pin, point);
    // A net holding only a point has no address, so the input keeps its own 0x200; once a link
    // with 0x300 joins the net, the input follows the link.
    in.SetAddress(0x200);
    EXPECT_EQ(in.Address(), 0x200);
    TOdkaz* link = sheet->AddLink(-80, 8, "feed", false);
    connect(*point, link);
    link->SetAddress(0x300);
    EXPECT_EQ(in.Address(), 0x300);
    EXPECT_EQ(errorOf([&] { link->SetAddress(0x20); }), "TOdkaz:feed Incorrect write of addr:0x0020");
}

TEST_F(ItemValues, OnlineReadsAndWritesGoThroughTheRamImage)
{
    TPrototyp& proto = module("ONL", { { "OUT", 16 }, { "K", 8 }, { "BIT", 1 }, { "HIDE", 8 } },
                              { QPoint(40, 8), QPoint(40, 16), QPoint(40, 24), QPoint(40, 32) });
    proto.items[1].isConst = true;
    proto.items[3].isVar = true;
    TGrafPrvek* element = sheet->AddElement(proto, 0, 0);
    TItem& out = *element->FindItem("OUT");
    TItem& k = *element->FindItem("K");
    TItem& bit = *element->FindItem("BIT");
    TItem& hide = *element->FindItem("HIDE");
    k.StoreValue(9);
    hide.StoreValue(4);
    // Addresses count bits: 0x1000 * 8 is bit 0 of byte 0x1000, and bit 3 of byte 0x1002 is given
    // to BIT.
    out.SetAddress(0x1000 * 8);
    bit.SetAddress(0x1002 * 8 + 3);
    hide.SetAddress(0x1003 * 8);
    project.ram.Reset(0x1000, 8);
    project.ram.WriteWord(0x1000 * 8, 0xBEEF);
    project.ram.WriteByte(0x1003 * 8, 0x77);

    TGrafPrvek* unplaced = sheet->AddElement(proto, 200, 0);
    TOdkaz* label = sheet->AddLink(300, 8, "unplaced", false);
    connect(*unplaced->FindItem("OUT")->pin, label);

    project.online = true;
    // Online, OUT reads the word at its address: 0xBEEF is 48879.
    EXPECT_EQ(out.CurrentValue(), 0xBEEF);
    EXPECT_EQ(out.FormattedValue(), "48879");
    EXPECT_EQ(k.CurrentValue(), 9);          // constants answer their stored value
    EXPECT_EQ(hide.CurrentValue(), 4);       // so do var items whose pin is not shown online
    EXPECT_TRUE(hide.pin->HiddenOnline());

    // Online text goes to RAM and to onlineText; value and valueText stay 0 until monitoring reads
    // them back.
    out.SetValueText("0x1234");
    EXPECT_EQ(project.ram.ReadWord(0x1000 * 8), 0x1234u);
    EXPECT_EQ(out.value, 0);                 // the stored value waits for monitoring
    EXPECT_EQ(out.onlineText, "0x1234");
    EXPECT_EQ(out.valueText, "0");
    bit.StoreValue(1);
    EXPECT_EQ(project.ram.ReadBit(0x1002 * 8 + 3), 1u);
    // The pin's bitmap follows the bit it reads from RAM, here 1.
    EXPECT_EQ(bit.pin->PinBitmap(), "PIN1");
    k.SetValueText("1");
    // Writing a constant online is reported as a message, not thrown.
    EXPECT_EQ(events.messages.back(), "ONL.K const can't be written");

    // An item without a place in RAM shows what it holds instead of failing
    // on the address -1.
    out.SetAddress(-1);
    out.value = 7;
    EXPECT_EQ(out.CurrentValue(), 7);
    out.value = 0;
    out.SetAddress(0x1000 * 8);
    // So does a link fed by an output that has none.
    EXPECT_EQ(label->SignalValue(), 0);

    project.ram.Reset(0x2000, 8);
    // After Reset with 0x2000, the word at byte 0x1000 lies outside the image, so the read throws.
    EXPECT_EQ(errorOf([&] { out.CurrentValue(); }), std::string("Čtení wordu mimo RAM:1000"_w));
}

TEST_F(ItemValues, EffectiveTypeFollowsTheNet)
{
    // ADD: mutable input X, output Y inheriting from X; SRC drives it.
    TPrototyp& add = module("ADD", { { "X", 8, 10, true }, { "Y", 0, 10 } }, { QPoint(0, 8), QPoint(40, 8) });
    add.items[0].isMutable = true;
    // Y has size 0 and inherits from item 0, so until X is connected it takes X's 8 bits and
    // format 10.
    add.items[1].inherit = 0;
    TPrototyp& src = module("SRC", { { "O", 16, -16 } }, { QPoint(40, 8) });
    src.items[0].low = -7;
    src.items[0].high = 7;
    TGrafPrvek* adder = sheet->AddElement(add, 100, 0);
    TGrafPrvek* driver = sheet->AddElement(src, 0, 0);
    TItem& x = *adder->FindItem("X");
    TItem& y = *adder->FindItem("Y");

    EXPECT_EQ(x.Size(), 8);
    EXPECT_EQ(y.Size(), 8); // follows its input
    EXPECT_EQ(y.Format(), 10);

    connect(*x.pin, pin(driver, "O"));
    // Once X is driven by SRC's O, both X and Y take O's 16 bits, format -16 and range -7..7.
    for (TItem* item : { &x, &y }) {
        EXPECT_EQ(item->Size(), 16);
        EXPECT_EQ(item->Format(), -16);
        EXPECT_EQ(item->Low(), -7);
        EXPECT_EQ(item->High(), 7);
    }

    // Feedback: two adders feeding each other still answer.
    TGrafPrvek* second = sheet->AddElement(add, 200, 0);
    // X now shares a net with the second adder's Y, whose X is fed from this adder's Y, so the
    // types form a cycle; the sizes still resolve, to 8.
    connect(*x.pin, pin(second, "Y"));
    connect(*second->FindItem("X")->pin, y.pin);
    EXPECT_EQ(x.Size(), 8);
    EXPECT_EQ(second->FindItem("Y")->Size(), 8);
}

TEST_F(ItemValues, ConstancyReferenceNamesAndDeclarations)
{
    TPrototyp& proto = module("DEC", { { "I", 16, -16, true }, { "O", 16, -16 }, { "C", 8 }, { "B", 1 }, { "D", 1 } },
                              { QPoint(0, 8), QPoint(40, 8) });
    proto.items[2].isConst = true;
    proto.items[3].mapping = "O+3";
    proto.items[3].debugOnly = true;
    proto.items[2].listed = false;
    // debugSwitch 4 names item index 4, D, as the switch that lists debug-only items such as B.
    proto.debugSwitch = 4;
    TGrafPrvek* element = sheet->AddElement(proto, 0, 0);
    TItem& i = *element->FindItem("I");
    TItem& o = *element->FindItem("O");
    TItem& c = *element->FindItem("C");
    TItem& b = *element->FindItem("B");

    EXPECT_TRUE(i.IsConst()); // an unconnected input without alias
    EXPECT_FALSE(o.IsConst());
    EXPECT_TRUE(c.IsConst());
    EXPECT_EQ(o.ReferenceName(), ".O_0_0");
    o.alias = "A";
    // A 16-bit item with format -16 is declared as "hex short"; once a value is stored it is added
    // as "=-3".
    EXPECT_EQ(o.DeclarationText(), "hex short A;");
    o.StoreValue(-3);
    EXPECT_EQ(o.DeclarationText(), "hex short A=-3;");
    EXPECT_EQ(c.DeclarationText(), "const byte \".C_0_0\"#;");
    // B is mapped onto O at bit 3, so its declaration points at O's alias with "@A+3".
    EXPECT_EQ(b.DeclarationText(), "bit \".B_0_0\"=1#@A+3;");
    EXPECT_EQ(element->FindItem("D")->DeclarationText(), "bit \".D_0_0\"#=0;");
    // A debug-only item is listed while the element's DebugSwitch is on.
    EXPECT_FALSE(b.IsListed());
    EXPECT_FALSE(c.IsListed());
    EXPECT_TRUE(o.IsListed());
    element->FindItem("D")->StoreValue(1);
    // Storing 1 in D turns the debug switch on, so B becomes listed; C stays unlisted because its
    // prototype item has listed off.
    EXPECT_TRUE(b.IsListed());

    // An input takes the name of what its net ends in.
    TOdkaz* link = sheet->AddLink(-40, 8, "speed", false);
    connect(*i.pin, link);
    EXPECT_FALSE(i.IsConst());
    EXPECT_EQ(i.ReferenceName(), "speed");
    link->SetAlias("fast");
    EXPECT_EQ(i.ReferenceName(), "fast");
    i.alias = "in";
    // A connected input is declared as a pointer to the name its net ends in, here the link's
    // alias, not its own alias "in".
    EXPECT_EQ(i.DeclarationText(), "hex short *fast;");
    TGrafPrvek* other = sheet->AddElement(proto, 0, 100);
    connect(*link, pin(other, "O"));
    // Once the link is driven by the other element's O, the input takes that output's reference
    // name, whose suffix differs from the element at 0,0.
    EXPECT_EQ(i.ReferenceName(), ".O_0_1");

    TPrototyp& odd = module("ODD", { { "T", 16, 3 } });
    // Format 3 has no declaration form, so DeclarationText throws.
    EXPECT_EQ(errorOf([&] { sheet->AddElement(odd, 0, 0)->items[0]->DeclarationText(); }),
              std::string("Neznámý formát"_w));
}
