// The settings file: what is not touched is written back as it was read.

#include "DocumentFixture.h"

#include "TSettingsFile.h"

using namespace qx;
using namespace qx::test;

namespace {

const std::string kIni = "; written by hand\r\n"
                         "[MainSet]\r\n"
                         "Left = 120\r\n"
                         "Maximized=1\r\n"
                         "Unknown=keep me\r\n"
                         "\r\n"
                         "[PrintSet]\r\n"
                         "Logo=C:\\firma\\logo.bmp\r\n"
                         "\r\n"
                         "[Other tool]\r\n"
                         "x=y\r\n";

} // namespace

TEST(SettingsFile, UntouchedContentIsWrittenBackAsRead)
{
    TSettingsFile ini;
    ini.SetText(kIni);
    EXPECT_EQ(ini.Text(), kIni);

    EXPECT_EQ(ini.ReadInteger("mainset", "LEFT", 100), 120);
    EXPECT_TRUE(ini.ReadBool("MainSet", "Maximized", false));
    EXPECT_EQ(ini.ReadString("PrintSet", "Logo"), "C:\\firma\\logo.bmp");
    EXPECT_EQ(ini.ReadString("MainSet", "Top", "none"), "none");
    EXPECT_EQ(ini.Keys("MainSet"), (std::vector<std::string> { "Left", "Maximized", "Unknown" }));

    ini.WriteInteger("MainSet", "left", 7);   // in place
    ini.WriteInteger("MainSet", "Top", 50);   // after the last key, before the blank line
    ini.WriteString("COMSet", "COM", "2");    // a new section at the end
    ini.DeleteKey("MainSet", "Maximized");
    EXPECT_EQ(ini.Text(), "; written by hand\r\n"
                          "[MainSet]\r\n"
                          "Left=7\r\n"
                          "Unknown=keep me\r\n"
                          "Top=50\r\n"
                          "\r\n"
                          "[PrintSet]\r\n"
                          "Logo=C:\\firma\\logo.bmp\r\n"
                          "\r\n"
                          "[Other tool]\r\n"
                          "x=y\r\n"
                          "[COMSet]\r\n"
                          "COM=2\r\n");
}

TEST(SettingsFile, Integers)
{
    TSettingsFile ini;
    ini.SetText("[S]\na=-5\nb=0x1F\nc=$10\nd=12x\ne=\nf=4294967296\n");
    const struct {
        const char* key;
        int32_t value;
    } cases[] = { { "a", -5 }, { "b", 31 }, { "c", 16 }, { "d", 99 }, { "e", 99 }, { "f", 99 }, { "g", 99 } };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadInteger("S", c.key, 99), c.value) << c.key;
}

TEST(SettingsFile, LoadAndSaveKeepTheBytes)
{
    QTemporaryDir temp;
    const std::filesystem::path path = std::filesystem::path(temp.path().toStdString()) / "quorix.ini";
    TSettingsFile ini;
    ini.WriteString("x", "y", "z");
    ini.Load(TFileSystem::Local(), path); // missing: empty
    EXPECT_EQ(ini.Text(), "");

    const std::string bytes = "[LastOpened]\r\nFile0=" + std::string("C:\\Projekty\\Čerpadla.qpr"_w) + "\r\n";
    writeBytes(path, bytes);
    ini.Load(TFileSystem::Local(), path);
    EXPECT_EQ(ini.ReadString("LastOpened", "File0"), std::string("C:\\Projekty\\Čerpadla.qpr"_w));
    ini.WriteBool("MainSet", "Maximized", false);
    ini.Save(TFileSystem::Local(), path);
    EXPECT_EQ(fileBytes(path), bytes + "[MainSet]\r\nMaximized=0\r\n");
}
