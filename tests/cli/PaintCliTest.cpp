// quorix-cli render and print: pictures and PDF files of sheets.

#include <QImage>
#include <QProcess>

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using qx::test::ProcessRun;
using qx::test::TempFiles;

ProcessRun cli(const QStringList& args) { return qx::test::runProgram(QUORIX_CLI, args); }

const QString kWorkspace = QString(QUORIX_SOURCE_DIR) + "/workspace";
const QString kDemo = kWorkspace + "/demo.qpr";

// Three sheets with a comment each.
const QByteArray kThreeSheets = "project \"Tri\"{\r\n loop=10;\r\n pbadr=1;\r\n"
                                " scheme A{\r\n  remark(16,16){\r\n   >first\r\n  }\r\n  title A\r\n }\r\n"
                                " scheme B{\r\n  remark(16,16){\r\n   >second\r\n  }\r\n  title B\r\n }\r\n"
                                " scheme C{\r\n  remark(16,16){\r\n   >third\r\n  }\r\n  title C\r\n }\r\n"
                                "}\r\n";

int pdfPages(const QString& file)
{
    QProcess p;
    p.start("pdfinfo", { file });
    p.waitForFinished(60000);
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QString pdfSize(const QString& file)
{
    QProcess p;
    p.start("pdfinfo", { file });
    p.waitForFinished(60000);
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Page size:"))
            return QString::fromLatin1(line.mid(10).trimmed());
    return {};
}

} // namespace

TEST(CliRender, PngAndSvgOfADemoSheet)
{
    TempFiles temp;
    ProcessRun r = cli({ "render", kDemo, "--dir", kWorkspace, "--sheet", "2", "--png", temp.path("demo.png") });
    ASSERT_EQ(r.status, 0) << r.err;
    QImage image(temp.path("demo.png"));
    ASSERT_FALSE(image.isNull());
    // Links left of the page are in the picture too: the page ends a line
    // in from the right edge.
    ASSERT_GT(image.width(), 1085);
    EXPECT_EQ(image.height(), 757);
    EXPECT_EQ(image.pixel(image.width() - 1, 10), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(image.width() - 2, 10), qRgb(255, 255, 255));

    const QString project = temp.write("tri.qpr", kThreeSheets);
    r = cli({ "render", project, "--dir", kWorkspace, "--png", temp.path("page.png") });
    ASSERT_EQ(r.status, 0) << r.err;
    image.load(temp.path("page.png"));
    EXPECT_EQ(image.size(), QSize(1085, 757)) << "the page and its border";
    EXPECT_EQ(image.pixel(1084, 10), qRgb(0, 0, 0));

    r = cli({ "render", project, "--dir", kWorkspace, "--sheet", "3", "--scale", "2", "--values", "--png",
              temp.path("x2.png") });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(QImage(temp.path("x2.png")).size(), QSize(2170, 1514));

    r = cli({ "render", kDemo, "--dir", kWorkspace, "--svg", temp.path("demo.svg") });
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = temp.read("demo.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("viewBox=\"0 0 "), std::string::npos);
    EXPECT_NE(svg.find(" 757\""), std::string::npos) << "the page's height";
    EXPECT_NE(svg.find("hladina"), std::string::npos) << "texts stay texts";
}

TEST(CliRender, Refusals)
{
    TempFiles temp;
    struct Case {
        QStringList args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        { { "render", kDemo, "--dir", kWorkspace }, 2, "--png FILE or --svg FILE" },
        { { "render", kDemo, "--dir", kWorkspace, "--png", "a.png", "--svg", "a.svg" }, 2, "--png FILE or --svg FILE" },
        { { "render", kDemo, "--dir", kWorkspace, "--sheet", "3", "--png", temp.path("a.png") }, 2, "sheet" },
        { { "render", kDemo, "--dir", kWorkspace, "--scale", "0", "--png", temp.path("a.png") }, 2, "--scale" },
        { { "render", kDemo, "--dir", kWorkspace, "--png", temp.path("missing/a.png") }, 1, "cannot write" },
        { { "print", kDemo, "--dir", kWorkspace }, 2, "--pdf" },
        { { "print", kDemo, "--dir", kWorkspace, "--pdf", temp.path("a.pdf"), "--page", "letter" }, 2, "--page" },
        { { "print", kDemo, "--dir", kWorkspace, "--pdf", temp.path("a.pdf"), "--margins", "1,2,3" }, 2, "--margins" },
        { { "print", kDemo, "--dir", kWorkspace, "--pdf", temp.path("a.pdf"), "--logo", temp.path("none.bmp") }, 1,
          "logo" },
    };
    for (const Case& c : cases) {
        const ProcessRun r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(CliPrint, OnePagePerSheet)
{
    TempFiles temp;
    const QString project = temp.write("tri.qpr", kThreeSheets);
    ProcessRun r = cli({ "print", project, "--dir", kWorkspace, "--pdf", temp.path("tri.pdf") });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pdfPages(temp.path("tri.pdf")), 3);
    EXPECT_TRUE(pdfSize(temp.path("tri.pdf")).startsWith("842 x 595")) << pdfSize(temp.path("tri.pdf")).toStdString();

    r = cli({ "print", project, "--dir", kWorkspace, "--sheet", "2", "--page", "a3-portrait", "--margins", "10,10,10,10",
              "--pdf", temp.path("one.pdf") });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pdfPages(temp.path("one.pdf")), 1);
    EXPECT_TRUE(pdfSize(temp.path("one.pdf")).startsWith("842 x 1191")) << pdfSize(temp.path("one.pdf")).toStdString();
}
