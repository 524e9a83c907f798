// The texts the window's timer and quorix-cli show, as functions of the link
// state: the first matching line wins.

#include "TLinkState.h"

#include <gtest/gtest.h>

using namespace qx;

TEST(LinkState, ProgressTextFollowsTheFirstMatchingState)
{
    const struct {
        const char* what;
        bool upgrading, compiling, comparing, downloading, connected;
        int32_t blocks;
        std::string_view text;
    } cases[] = {
        { "nothing running", false, false, false, false, false, 5, "" },
        { "upgrade steps left", true, true, false, true, false, 4, "Zbývá kroků:4"_w },
        { "upgrade done", true, false, false, false, false, 0, "Hotovo." },
        { "compiling", false, true, true, true, true, 3, "Kompilace krok 12" },
        { "comparing", false, false, true, true, true, 3, "Rychlé porovnání..."_w },
        { "downloading", false, false, false, true, true, 0, "Zbývá k odeslání:0"_w },
        { "all sent", false, false, false, true, false, -1, "Odesláno vše."_w },
        { "connected", false, false, false, false, true, 9, "Run  Perioda=5000us (Smyčka=258)"_w },
    };
    TStatusBlock status {};
    status[1] = 3;
    status[4] = 0x02;
    status[5] = 0x01;
    status[8] = 0x88;
    status[9] = 0x13;
    for (const auto& c : cases) {
        TLinkState s;
        s.upgrading = c.upgrading;
        s.compiling = c.compiling;
        s.compileStep = 12;
        s.comparing = c.comparing;
        s.downloading = c.downloading;
        s.connected = c.connected;
        s.blocksRemaining = c.blocks;
        s.SetStatus(status);
        EXPECT_EQ(s.ProgressText(), c.text) << c.what;
    }
}

TEST(LinkState, StatusAndFinalTexts)
{
    const std::pair<uint8_t, const char*> states[] = { { 0, "Stop" }, { 2, "Wait" }, { 3, "Run" }, { 1, "???" }, { 255, "???" } };
    for (auto [code, name] : states)
        EXPECT_EQ(TLinkState::StateName(code), name);

    TLinkState s;
    EXPECT_EQ(s.FinalText("O.K."), "O.K.") << "no comparison made";
    s.compareResult = 1;
    EXPECT_EQ(s.FinalText("O.K."), "CRC projektů jsou shodná."_w);
    s.compareResult = 0;
    EXPECT_EQ(s.FinalText("O.K."), "Byl zjištěn rozdíl."_w);
}
