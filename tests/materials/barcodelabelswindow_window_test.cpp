/*
 * Drives the label window that the material window opens, over two materials: one whose code has
 * thirteen digits and one whose code has letters. printWith types a count and presses print while
 * a handler keeps a copy of each report shown; visibleLabels counts the label slots shown whole.
 * The second test exports the report to PDF, renders it with pdftoppm and reads it back with
 * zbarimg.
 */
#include "db/database.h"
#include "materials/barcodelabelswindow.h"
#include "materials/labelcount.h"
#include "materials/materialswindow.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "support/guitest.h"
#include "support/modal.h"
#include "ui/datagrid.h"
#include "ui/listpage.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The label window of the material window, on a material with an EAN-13 code and one with a
// code of letters.
class BarcodeLabelsWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The first code is read back as EAN-13 and the second as CODE-128 in the decoding test.
        db().exec(u("INSERT INTO sp (商品编号, 名称, 售价) VALUES ('6901234567892', '灯箱布', 15), ('LB-02', '铝板', 60)"));
        materials = std::make_unique<MaterialsWindow>(*ctx);
        materials->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(materials.get()));
        labels = materials->labels();
    }
    QSqlRecord material(int row) { return materials->page()->list()->record(row); }
    // Prints with the count typed; the reports shown, or none.
    QList<std::shared_ptr<Report>> printWith(const QString &typed)
    {
        QList<std::shared_ptr<Report>> shown;
        // A copy is kept, so the report can be examined after the handler is gone.
        ScopedShowReportHandler handler([&](Report &r) { shown << std::make_shared<Report>(r); });
        labels->findChild<QLineEdit *>(u("fsedit"))->setText(typed);
        labels->findChild<QPushButton *>(u("printButton"))->click();
        return shown;
    }
    static int visibleLabels(const Report &r)
    {
        int n = 0;
        // Slots are numbered from 1 to kLabelSlots.
        for (int i = 1; i <= kLabelSlots; ++i) {
            int parts = 0;
            for (const char *prefix : {"barcode", "sj", "je", "y", "mc"}) {
                const ReportObject *o = r.layout().findObject(QString::fromLatin1(prefix) + QString::number(i));
                parts += o && o->visible;
            }
            // A slot whose five objects are only partly visible would print a broken label.
            EXPECT_TRUE(parts == 0 || parts == 5) << "slot " << i << " is shown whole or not at all";
            n += parts == 5;
        }
        return n;
    }

    std::unique_ptr<MaterialsWindow> materials;
    BarcodeLabelsWindow *labels = nullptr;
};

TEST_F(BarcodeLabelsWindowTest, TheCountSaysHowManySlotsPrintAndWrongCountsAreTold)
{
    // Opened from the material window on its current material.
    ASSERT_TRUE(materials->page()->list()->setCurrentRow(1));
    // The window that opens must be the label form; it is closed so the test goes on.
    bool opened = false;
    onNextModal([&](QWidget *w) {
        opened = w->objectName() == u("TtmForm");
        w->close();
    });
    materials->findChild<QPushButton *>(u("labelsButton"))->click();
    EXPECT_TRUE(opened);

    const struct
    {
        const char *typed;
        // 61 is listed to print 60 labels, so counts above 60 are held to 60 slots.
        int labels; // -1: nothing printed
        const char *message;
    } cases[] = {
        {"1", 1, nullptr},   {"60", 60, nullptr},  {"61", 60, nullptr}, {"12", 12, nullptr},
        {"", -1, "请先输入打印条码数量!"}, {"0", -1, "打印条码数量“0”不对，请输入 1~60 的整数。"},
        {"abc", -1, "打印条码数量“abc”不对，请输入 1~60 的整数。"},
    };
    for (const auto &c : cases) {
        // Messages of the case before are cleared so lastMessage and the empty check see only this
        // case.
        ui.clear();
        const QList<std::shared_ptr<Report>> shown = printWith(u(c.typed));
        if (c.labels < 0) {
            EXPECT_TRUE(shown.isEmpty()) << c.typed;
            EXPECT_EQ(ui.lastMessage(), u(c.message)) << c.typed;
            continue;
        }
        ASSERT_EQ(shown.size(), 1) << c.typed;
        EXPECT_TRUE(ui.messages.isEmpty()) << c.typed;
        EXPECT_EQ(visibleLabels(*shown.first()), c.labels) << c.typed;
        // The dataset's first row must be the current material, row 1 of the list, not row 0.
        const ReportDataset *data = shown.first()->data().dataset(u("tmbdst"));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->value(0, u("名称")).toString(), u("铝板"));
        // The title ends with the context's date, as yyyy-MM-dd.
        EXPECT_EQ(shown.first()->fileTitle(), u("条码 铝板 ") + ctx->today().toString(u("yyyy-MM-dd")))
            << "a PDF is offered under the material's name";
    }
}

// The labels as printed: the preview's PDF turned into a picture, read back by a barcode reader.
TEST_F(BarcodeLabelsWindowTest, PrintedBarcodesDecodeBackToTheMaterialsCode)
{
    const QString zbarimg = QStandardPaths::findExecutable(u("zbarimg"));
    const QString pdftoppm = QStandardPaths::findExecutable(u("pdftoppm"));
    // Both tools must be on the PATH; without them the test fails rather than skips.
    ASSERT_FALSE(zbarimg.isEmpty()) << "zbar-tools is needed (scripts/setup.sh installs it)";
    ASSERT_FALSE(pdftoppm.isEmpty()) << "poppler-utils is needed";
    const struct
    {
        int row;
        const char *decoded;
    } cases[] = {{0, "EAN-13:6901234567892"}, {1, "CODE-128:LB-02"}};
    for (const auto &c : cases) {
        Report report;
        // Two labels of the same material are printed, yet one symbol is expected back.
        ASSERT_TRUE(BarcodeLabelsWindow::prepare(report, labels->templatePath(), material(c.row), 2));
        const QString pdf = QDir(m_dir.path()).filePath(QStringLiteral("labels%1.pdf").arg(c.row));
        ASSERT_TRUE(report.exportPdf(pdf));
        const QString png = QDir(m_dir.path()).filePath(QStringLiteral("labels%1").arg(c.row));
        // The page is rendered at 300 dpi into one file, which pdftoppm names by adding .png to
        // the given path.
        ASSERT_EQ(QProcess::execute(pdftoppm, {u("-r"), u("300"), u("-png"), u("-singlefile"), pdf, png}), 0);
        QProcess reader;
        reader.start(zbarimg, {u("--quiet"), png + u(".png")});
        // The reader is given up to 30 seconds.
        ASSERT_TRUE(reader.waitForFinished(30000));
        // The reader names each different symbol it finds once.
        const QStringList decoded = QString::fromUtf8(reader.readAllStandardOutput()).split(u("\n"), Qt::SkipEmptyParts);
        // Each output line is the symbol type and the decoded text, and only the material's code
        // may appear.
        EXPECT_EQ(decoded, QStringList{u(c.decoded)});
    }
}

} // namespace
