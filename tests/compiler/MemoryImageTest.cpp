// The memory images, vector slots, upgrade files, S-record output and the
// usage report.

#include "Cp1250.h"
#include "Error.h"
#include "SRecord.h"
#include "TImages.h"
#include "TextFile.h"
#include "UpgradeFile.h"
#include "UsageReport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qx {
namespace {

TEST(MemoryImage, ResetImagesReadErasedAndAppendFromTheBase)
{
    TImages images;
    for (const ImageLayout& l : kImageLayouts) {
        const TEPROM& image = images[l.id];
        EXPECT_EQ(image.name, l.name);
        EXPECT_EQ(image.wrPtr, l.base);
        EXPECT_EQ(image.ReadByte(l.base), 0xFF);
        EXPECT_EQ(image.ReadWord(l.base + l.length - 2), 0xFFFF);
        EXPECT_EQ(image.ReadLong(l.base), -1);
    }
    TEPROM& data = images.data();
    data.AppendByte(0x12);
    data.WriteLong(0x700, 0x11223344);
    EXPECT_EQ(data.ReadByte(0x700), 0x44); // least significant byte first
    EXPECT_EQ(data.ReadWord(0x702), 0x1122);
    data.Reset();
    EXPECT_EQ(data.ReadLong(0x700), -1);
    EXPECT_EQ(data.wrPtr, 0x600);
}

TEST(MemoryImage, AccessOutsideTheImageFailsAndWritesNothing)
{
    TImages images;
    TEPROM& code = images.code();
    EXPECT_EQ(qx::test::errorOf([&] { code.WriteWord(0xFEFEFF, 0x1234); }), "Memory Code: Bad addr=FEFEFF");
    EXPECT_EQ(code.ReadByte(0xFEFEFF), 0xFF);
    EXPECT_NO_THROW(code.WriteWord(0xFEFEFE, 0x1234));
    EXPECT_EQ(qx::test::errorOf([&] { code.ReadLong(0xFEFEFD); }), "Memory Code: Bad addr=FEFEFD");
    EXPECT_EQ(qx::test::errorOf([&] { code.WriteByte(0xFE0001, 0); }), "Memory Code: Bad addr=FE0001");
    EXPECT_EQ(qx::test::errorOf([&] { images.data().ReadByte(0x1100); }), "Memory Data: Bad addr=001100");
}

TEST(MemoryImage, VectorSlots)
{
    TImages images;
    TEPROM& v = images.vectors();
    EXPECT_EQ(writeVector(v, 0, 0xFE1234), 0xFEFFFC);
    EXPECT_EQ(v.ReadLong(0xFEFFFC), int32_t(0xFE123463)); // 63, then the address low byte first
    EXPECT_EQ(writeVector(v, 63, 0xFE0002), 0xFEFF00);
    EXPECT_EQ(v.ReadByte(0xFEFF00), 0x63);
    EXPECT_EQ(v.ReadByte(0xFEFF03), 0xFE);
    writeVector(v, 5, 0xFE0010);
    EXPECT_EQ(qx::test::errorOf([&] { writeVector(v, 5, 0xFE0020); }), "Multiple usage vector 5");
    EXPECT_EQ(v.ReadLong(0xFEFFE8), int32_t(0xFE001063));
    EXPECT_EQ(qx::test::errorOf([&] { writeVector(v, 64, 0xFE0020); }), "Memory Vectors: Bad addr=FEFEFC");
}

// --- upgrade files

std::string s2(uint32_t address, const std::string& data)
{
    return sRecord('2', address, 3, data);
}

std::string loadError(TImages& images, const std::vector<std::string>& lines)
{
    return qx::test::errorOf([&] { loadUpgradeLines(images, lines); });
}

TEST(UpgradeFile, LoadsRecordsIntoCodeAndPointsTheEntriesAtIt)
{
    TImages images;
    images.vectors().WriteByte(0xFEFF00, 0x11);
    images.data().WriteByte(0x600, 0x22);
    images.init().WriteByte(0xFF0000, 0x33);
    const std::vector<std::string> lines = {
        "Firmware 2.1", sRecord('0', 0, 2, "hdr"), s2(0xFE0002, "\x01\x02"), s2(0xFF8000, "\xAA"),
        sRecord('8', 0, 3, ""),
    };
    EXPECT_EQ(loadUpgradeLines(images, lines), "Firmware 2.1");
    EXPECT_EQ(images.code().ReadWord(0xFE0002), 0x0201);
    EXPECT_EQ(images.code().ReadByte(0xFE4000), 0xAA); // 0xFF8000 lands 0x14000 lower
    for (int32_t entry : { 0xFF7F00, 0xFF7F04, 0xFF7F08 })
        EXPECT_EQ(images.desc().ReadLong(entry), 0xFE0002);
    EXPECT_EQ(images.init().ReadByte(0xFF0000), 0xFF); // reset
    EXPECT_EQ(images.vectors().ReadByte(0xFEFF00), 0x11); // kept
    EXPECT_EQ(images.data().ReadByte(0x600), 0x22);

    // Every load starts from reset images, so the same file loads again;
    // records of one file that overlap are refused at the record's address.
    EXPECT_EQ(loadError(images, lines), "<no error>");
    EXPECT_EQ(loadError(images, { "t", s2(0xFE0010, "\x01\x02"), s2(0xFE0011, "\x03") }),
              "EPROM data[0xFE0011] has been overwriten!");
    EXPECT_EQ(loadError(images, { "t", s2(0xFF8000, "\x01"), s2(0xFF8000, "\x02") }),
              "EPROM data[0xFF8000] has been overwriten!");
}

TEST(UpgradeFile, MalformedLinesNameTheirLine)
{
    const std::string good = s2(0xFE0002, "\x01\x02");
    std::string badSum = good;
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    const struct {
        std::string line;
        const char* why;
    } cases[] = {
        { badSum, "wrong checksum" },
        { good.substr(0, good.size() - 2), "too short for its count" },
        { good + "00", "too long for its count" },
        { "S203FE0002FF", "count below 4" },
        { "", "empty line" },
        { "S1130000000102030405060708090A0B0C0D0E0F64", "S1 record" },
        { "X2" + good.substr(2), "no S" },
        { "S205FE0002ZZ25", "not hexadecimal" },
    };
    for (const auto& c : cases) {
        TImages images;
        EXPECT_EQ(loadError(images, { "title", sRecord('0', 0, 2, "x"), c.line }),
                  "Invalid content, line 3")
            << c.why;
    }
}

TEST(UpgradeFile, MissingFile)
{
    TImages images;
    EXPECT_EQ(qx::test::errorOf([&] { loadUpgradeFile(images, "/nonexistent/fw.upg"); }), "File /nonexistent/fw.upg not found.");
}

// --- S-records

TEST(SRecords, RecordsCarryCountAddressDataAndChecksum)
{
    EXPECT_EQ(sRecord('2', 0xFE0002, 3, "\xD5"), "S205FE0002D525");
    EXPECT_EQ(sRecord('8', 0, 3, ""), "S804000000FB");
    EXPECT_EQ(sRecord('0', 0, 2, "AB"), "S0050000414277");

    TImages images;
    images.code().WriteByte(0xFE0003, 0x42);
    images.data().WriteByte(0x10FF, 0x07);
    const std::vector<std::string> lines = sRecordLines("t", images);
    ASSERT_EQ(lines.size(), 4u); // rows that are all 0xFF are left out
    EXPECT_EQ(lines[0], sRecord('0', 0, 2, "t"));
    EXPECT_EQ(lines[1], s2(0xFE0002, std::string("\xFF\x42", 2) + std::string(14, '\xFF')));
    EXPECT_EQ(lines[2], s2(0x10F0, std::string(15, '\xFF') + "\x07"));
    EXPECT_EQ(lines[3], "S804000000FB");
    // The last Code row is 14 bytes long (the image is not a multiple of 16).
    images.code().WriteByte(0xFEFEFF, 0x01);
    EXPECT_EQ(sRecordLines("t", images)[2], s2(0xFEFEF2, std::string(13, '\xFF') + "\x01"));
}

// Our records, read back by srec_cat, hold exactly the images' bytes.
TEST(SRecords, AgreeWithSrecCat)
{
    const QString srecCat = QStandardPaths::findExecutable("srec_cat");
    if (srecCat.isEmpty())
        GTEST_SKIP() << "srec_cat not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto path = [&](const char* name) { return (dir.path() + "/" + name).toStdString(); };
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(srecCat, args);
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput().toStdString();
    };

    TImages images;
    images.code().WriteLong(0xFE0002, 0x12345678);
    images.code().WriteByte(0xFE0040, 0xFF);
    images.code().WriteByte(0xFE0041, 0x00);
    writeVector(images.vectors(), 3, 0xFE0002);
    images.constants().WriteLong(0xFF4004, 1);
    images.data().WriteWord(0x1000, 0xBEEF);
    images.desc().WriteByte(0xFF7FFF, 0x5A);
    for (int32_t a = 0xFF0000; a < 0xFF0100; ++a)
        images.init().WriteByte(a, a & 0xFF);

    {
        std::ofstream out(path("ours.srec"), std::ios::binary);
        out << joinLines(sRecordLines("Quorix test", images));
    }
    QStringList reference;
    for (const TEPROM& image : images.all()) {
        const std::string file = path((image.name + ".bin").c_str());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.bytes().data()), image.length);
        reference << QString::fromStdString(file) << "-binary" << "-offset" << QString::number(image.base);
    }
    run(reference + QStringList { "-o", QString::fromStdString(path("reference.srec")) });

    const QStringList dump = { "-unfill", "0xFF", "1", "-o", "-", "-hex_dump" };
    const std::string ours = run(QStringList { QString::fromStdString(path("ours.srec")) } + dump);
    const std::string theirs = run(QStringList { QString::fromStdString(path("reference.srec")) } + dump);
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(ours, theirs);
}

// --- usage report

TEST(UsageReport, LinesAndPercentages)
{
    TImages images;
    images.code().wrPtr += 6527;
    images.init().wrPtr += 0x400;
    ResourceTable resources = { { "RegisterBank", 11, 2, 6, 15, { 6, 7 } }, { "Timer", 4, 0, 0, 3, {} } };
    const char* expected[] = {
        "",
        "Projekt: Linka",
        "",
        "Použitá paměť:",
        " sekce Data: 128 bajtů (5%)",
        " sekce Code: 6527 bajtů (9%)",
        " sekce Init: 1024 bajtů (6%)",
        " sekce Const: 0 bajtů (0%)",
        "",
        "Použité prostředky:",
        " RegisterBank: 2 [6,7] / zbývá:9",
        "",
        "<konec výpisu>",
    };
    std::vector<std::string> report;
    for (const std::string& line : usageReport("Linka", 128, images, resources))
        report.push_back(toUtf8(line));
    EXPECT_EQ(report, std::vector<std::string>(std::begin(expected), std::end(expected)));
}

} // namespace
} // namespace qx
