/*
 * Drives ReportPreview through its actions, page box, zoom box, find field and dialogs, using a
 * list report of thirty rows. It also tests PageSetupDialog, printing a page range, the design
 * hook, and loading and saving files. PreviewTest loads kList, binds the rows and shows a preview
 * built with a ScriptedUi, which supplies queued file-name answers and records messages and
 * proposed file names. Modal dialogs are handled by callbacks registered with onNextModal before
 * the action that opens them. Widgets and actions are looked up by object name, so those names
 * must match the preview's own.
 */
#include "reports/reportpreview.h"

#include "reports/pagesetupdialog.h"

#include "reports/reporttesting.h"
#include "support/modal.h"
#include "support/scriptedui.h"

#include <QAction>
#include <QDate>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Three pages of ten rows; page n holds 项目(10n-9) to 项目10n.
const char *kList = R"(<report name="清单">
  <page width="148" height="105" left="10" top="10" right="10" bottom="10"/>
  <band kind="dataHeader" height="6"><text x="0" y="0" width="128" height="6" frame="all">名称</text></band>
  <band kind="data" dataset="rows" height="7">
    <text name="row" x="0" y="0" width="128" height="7" frame="all">[rows."名称"]</text>
  </band>
  <band kind="pageFooter" height="8">
    <text x="0" y="2" width="128" height="6" align="center">第 [Page#] 页 共 [TotalPages#] 页</text>
  </band>
</report>)";

class PreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Inside the 105 mm page's 10 mm margins there are 85 mm. Less 6 for the header band and 8
        // for the footer, that leaves 71 mm, which fits ten 7 mm rows, so thirty rows make three
        // pages.
        report = loadReport(QString::fromUtf8(kList));
        ReportDataset rows({QStringLiteral("名称")}, {});
        for (int i = 1; i <= 30; ++i)
            rows.appendRow({QStringLiteral("项目%1").arg(i)});
        report.bindDataset(QStringLiteral("rows"), rows);
        // preview is declared after report and ui, so it is destroyed before the report and ui it
        // was built with.
        preview = std::make_unique<ReportPreview>(report, ui);
        preview->show();
    }

    // Each helper dereferences the found child without a null check, so a renamed widget crashes
    // the test instead of failing it.
    QAction *action(const char *name) { return preview->findChild<QAction *>(QString::fromLatin1(name)); }
    QString pageCountText() { return preview->findChild<QLabel *>(QStringLiteral("pageCount"))->text(); }
    QSpinBox *pageBox() { return preview->findChild<QSpinBox *>(QStringLiteral("pageBox")); }
    // The pixmap size is in device pixels, which is why the zoom test multiplies by
    // devicePixelRatioF when predicting it and divides when comparing with widget space.
    QSize shownSize() { return preview->findChild<QLabel *>(QStringLiteral("pageView"))->pixmap().size(); }

    Report report;
    ScriptedUi ui;
    std::unique_ptr<ReportPreview> preview;
};

// currentPage() counts from 0 while the page box shows 1-based numbers, so page index 1 shows 2.
// PageUp only reaches the scroll area once the window is active and it has focus, hence the wait
// before the key click.
TEST_F(PreviewTest, NavigatesPagesByActionsAndThePageBox)
{
    ASSERT_EQ(preview->pageCount(), 3);
    EXPECT_EQ(pageCountText().trimmed(), QStringLiteral("页 / 共 3 页"));
    EXPECT_EQ(preview->currentPage(), 0);
    action("nextPageAction")->trigger();
    EXPECT_EQ(preview->currentPage(), 1);
    EXPECT_EQ(pageBox()->value(), 2);
    action("lastPageAction")->trigger();
    EXPECT_EQ(preview->currentPage(), 2);
    action("nextPageAction")->trigger();
    EXPECT_EQ(preview->currentPage(), 2) << "no page after the last";
    action("previousPageAction")->trigger();
    EXPECT_EQ(preview->currentPage(), 1);
    action("firstPageAction")->trigger();
    EXPECT_EQ(preview->currentPage(), 0);
    pageBox()->setValue(3);
    EXPECT_EQ(preview->currentPage(), 2);
    auto *pageScroll = preview->findChild<QWidget *>(QStringLiteral("pageScroll"));
    preview->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview.get()));
    pageScroll->setFocus();
    QTest::keyClick(pageScroll, Qt::Key_PageUp);
    EXPECT_EQ(preview->currentPage(), 1);
}

TEST_F(PreviewTest, ZoomScalesThePageShown)
{
    preview->setZoom(1.0);
    const QSize normal = shownSize();
    // 148 mm at the screen's resolution.
    EXPECT_NEAR(normal.width(), 148 / 25.4 * preview->logicalDpiX() * preview->devicePixelRatioF(), 2);
    action("zoomInAction")->trigger();
    EXPECT_DOUBLE_EQ(preview->zoom(), 1.25);
    EXPECT_NEAR(shownSize().width(), normal.width() * 1.25, 2);
    auto *zoomBox = preview->findChild<QComboBox *>(QStringLiteral("zoomBox"));
    zoomBox->setCurrentIndex(zoomBox->findText(QStringLiteral("200%")));
    // setCurrentIndex alone does not emit activated, which Qt reserves for user choices, so the
    // signal is emitted by hand to reach the preview's handler.
    emit zoomBox->activated(zoomBox->currentIndex());
    EXPECT_DOUBLE_EQ(preview->zoom(), 2.0);
    zoomBox->setCurrentIndex(zoomBox->findText(QStringLiteral("整页")));
    emit zoomBox->activated(zoomBox->currentIndex());
    const QSize room = preview->findChild<QWidget *>(QStringLiteral("pageScroll"))->size();
    EXPECT_LE(shownSize().height() / preview->devicePixelRatioF(), room.height());
}

TEST_F(PreviewTest, SavesAllPagesAsPdf)
{
    QTemporaryDir dir;
    // The answer has no suffix, and the saved file is expected at the same path with .pdf added.
    // The expected strings are written without the footer's spaces, matching the squeezed text.
    ui.fileAnswers << dir.filePath(QStringLiteral("清单"));
    action("savePdfAction")->trigger();
    const QString text = squeezed(pdfText(dir.filePath(QStringLiteral("清单.pdf"))));
    for (const char *expected : {"项目1", "项目30", "第1页共3页", "第3页共3页"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    ASSERT_EQ(ui.messages.size(), 1) << "saving says where";
    EXPECT_TRUE(ui.messages[0].text.contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("清单.pdf")))));
    ui.clear();

    // An empty answer counts as cancelled and returns false with no message. An unwritable path
    // also returns false, with exactly one message naming the path.
    ui.fileAnswers << QString(); // cancelled
    EXPECT_FALSE(preview->savePdf());
    ui.fileAnswers << QStringLiteral("/nonexistent-folder/x.pdf");
    EXPECT_FALSE(preview->savePdf());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("/nonexistent-folder/x.pdf")));
}

TEST_F(PreviewTest, ThePdfIsOfferedUnderTheDocumentsTitle)
{
    preview->savePdf(); // cancelled
    report.setFileTitle(QStringLiteral("制作合同 S2026/001"));
    preview->savePdf();
    // Both save attempts record the name they offered, although no file answer was queued and
    // neither saves. The first offer uses the layout's name and today's date; once a title is set,
    // it is offered with its '/' turned into '_'.
    ASSERT_EQ(ui.proposedFileNames.size(), 2);
    EXPECT_EQ(ui.proposedFileNames[0], QStringLiteral("清单 ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                           QStringLiteral(".pdf"));
    EXPECT_EQ(ui.proposedFileNames[1], QStringLiteral("制作合同 S2026_001.pdf")) << "no folder hidden in a title";
}

TEST_F(PreviewTest, TheZoomBoxShowsTheZoomInUse)
{
    auto *zoomBox = preview->findChild<QComboBox *>(QStringLiteral("zoomBox"));
    preview->setZoom(1.0);
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("100%"));
    action("zoomInAction")->trigger();
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("125%"));
    zoomBox->setCurrentIndex(zoomBox->findText(QStringLiteral("整页")));
    emit zoomBox->activated(zoomBox->currentIndex());
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("整页"));
    // Typing a bare number and pressing Return sets that percentage as the zoom, and the box then
    // shows it in the normalised "80%" form.
    zoomBox->lineEdit()->setText(QStringLiteral("80"));
    QTest::keyClick(zoomBox->lineEdit(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(preview->zoom(), 0.8);
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("80%"));
}

TEST_F(PreviewTest, FindShowsThePagesHoldingTheText)
{
    auto *find = preview->findChild<QLineEdit *>(QStringLiteral("findEdit"));
    find->setText(QStringLiteral("项目25"));
    // Return in the find field jumps to the first page holding the text; 项目25 sits on the third
    // page, index 2.
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(preview->currentPage(), 2);
    // "项目1" is on page 1 (项目1, 项目10) and page 2 (项目11 to 项目19): repeating moves on, round.
    EXPECT_TRUE(preview->findNext(QStringLiteral("项目1")));
    EXPECT_EQ(preview->currentPage(), 0);
    EXPECT_TRUE(preview->findNext(QStringLiteral("项目1")));
    EXPECT_EQ(preview->currentPage(), 1);
    EXPECT_TRUE(preview->findNext(QStringLiteral("项目1")));
    EXPECT_EQ(preview->currentPage(), 0);
    // A miss reports through the ui and leaves the current page where the previous find put it.
    find->setText(QStringLiteral("没有的"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("找不到“没有的”"));
    EXPECT_EQ(preview->currentPage(), 0);
}

TEST_F(PreviewTest, PageSetupChangesThePaperAndLaysTheReportOutAgain)
{
    bool turned = false;
    // The callback is registered before the trigger because the dialog is modal and runs inside
    // trigger(). Any other widget is closed so an unexpected dialog cannot block the test, and
    // turned shows the expected dialog really appeared. In landscape the page is 148 mm tall: 148
    // − 20 − 6 − 8 = 114 mm, and thirty rows need two pages.
    onNextModal([&turned](QWidget *w) {
        auto *dialog = qobject_cast<PageSetupDialog *>(w);
        auto *landscape = w->findChild<QRadioButton *>(QStringLiteral("landscape"));
        if (dialog && landscape) {
            landscape->click();
            turned = true;
            dialog->accept();
        } else {
            w->close();
        }
    });
    action("pageSetupAction")->trigger();
    ASSERT_TRUE(turned);
    EXPECT_EQ(report.layout().page.orientation, QPageLayout::Landscape);
    EXPECT_EQ(preview->prepared().page.pageSize(), QSizeF(105, 148));
    // 148 mm tall: room for 16 rows on a page.
    EXPECT_EQ(preview->pageCount(), 2);
    EXPECT_EQ(pageCountText().trimmed(), QStringLiteral("页 / 共 2 页"));

    // Closing the dialog counts as a cancel, so the page count from the landscape layout stays at
    // 2.
    onNextModal([](QWidget *w) { w->close(); });
    action("pageSetupAction")->trigger();
    EXPECT_EQ(preview->pageCount(), 2) << "a cancelled page setup changes nothing";
}

TEST_F(PreviewTest, PrintOffersEveryPageOnTheReportsPaper)
{
    int minPage = 0;
    int maxPage = 0;
    QSizeF paper;
    // Reads the dialog's page range and paper, then rejects it so nothing is printed. The empty
    // message list shows a rejected print is silent.
    onNextModal([&](QWidget *w) {
        if (auto *dialog = qobject_cast<QPrintDialog *>(w)) {
            minPage = dialog->minPage();
            maxPage = dialog->maxPage();
            paper = dialog->printer()->pageLayout().fullRect(QPageLayout::Millimeter).size();
            dialog->reject();
        } else {
            w->close();
        }
    });
    action("printAction")->trigger();
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 3);
    EXPECT_NEAR(paper.width(), 148, 0.5);
    EXPECT_NEAR(paper.height(), 105, 0.5);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST(PageSetup, OffersContinuousFormsAndKeepsCustomSizes)
{
    ReportPageSetup custom;
    custom.paperSize = QSizeF(230, 127);
    custom.margins = QMarginsF(5, 6, 7, 8);
    PageSetupDialog dialog(custom);
    auto *paper = dialog.findChild<QComboBox *>(QStringLiteral("paper"));
    // A 230×127 sheet matches no listed paper, so the box shows the 自定义 entry and setup() returns
    // the custom values unchanged.
    EXPECT_EQ(paper->currentText(), QStringLiteral("自定义"));
    EXPECT_TRUE(dialog.setup() == custom);

    paper->setCurrentIndex(paper->findText(QStringLiteral("二等分 (241 × 140)")));
    emit paper->activated(paper->currentIndex());
    EXPECT_EQ(dialog.setup().paperSize, QSizeF(241, 140));
    dialog.findChild<QDoubleSpinBox *>(QStringLiteral("paperWidth"))->setValue(210);
    dialog.findChild<QDoubleSpinBox *>(QStringLiteral("paperHeight"))->setValue(297);
    // Typing 210×297 into the size boxes selects the matching A4 entry, so the box follows sizes
    // typed by hand as well as choices from the list.
    EXPECT_EQ(paper->currentText(), QStringLiteral("A4 (210 × 297)"));

    auto *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    EXPECT_TRUE(ok->isEnabled());
    dialog.findChild<QDoubleSpinBox *>(QStringLiteral("leftMargin"))->setValue(150);
    dialog.findChild<QDoubleSpinBox *>(QStringLiteral("rightMargin"))->setValue(60);
    // A 150 mm left margin plus a 60 mm right margin adds up to the full 210 mm width, leaving
    // nothing to print on, so OK is disabled.
    EXPECT_FALSE(ok->isEnabled()) << "no room left between the margins";
}

TEST(ReportPrinting, PrintsTheChosenPageRangeFromThePaperEdge)
{
    Report report = loadReport(QString::fromUtf8(kList));
    ReportDataset rows({QStringLiteral("名称")}, {});
    for (int i = 1; i <= 30; ++i)
        rows.appendRow({QStringLiteral("项目%1").arg(i)});
    report.bindDataset(QStringLiteral("rows"), rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPrintRange(QPrinter::PageRange);
    // Printing from 2 to 2 should produce only the second page; the footer text of the other pages
    // must be absent. The printer is expected to take the report's 148×105 paper and fullPage, so
    // positions count from the paper edge rather than the printable area.
    printer.setFromTo(2, 2);
    ASSERT_TRUE(report.print(printer));
    const QString text = squeezed(pdfText(path));
    EXPECT_TRUE(text.contains(QStringLiteral("第2页共3页"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("第1页"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("第3页"))) << text.toStdString();
    EXPECT_EQ(printer.pageLayout().fullRect(QPageLayout::Millimeter).size().toSize(), QSize(148, 105));
    EXPECT_TRUE(printer.fullPage());
}

TEST(ReportDesign, CallsTheInstalledDesignerWithTheReport)
{
    Report report = loadReport(QString::fromUtf8(kList));
    // With no design function installed, design() returns false. The installed function gets the
    // same Report by reference, and its change to the layout name persists.
    Report::setDesignFunction({});
    EXPECT_FALSE(report.design(nullptr));
    Report *designed = nullptr;
    Report::setDesignFunction([&designed](Report &r, QWidget *) {
        designed = &r;
        r.layout().name = QStringLiteral("改过");
        return true;
    });
    EXPECT_TRUE(report.design(nullptr));
    // The design function is process-wide, so it is cleared right after use to keep it from
    // reaching later tests.
    Report::setDesignFunction({});
    EXPECT_EQ(designed, &report);
    EXPECT_EQ(report.layout().name, QStringLiteral("改过"));
}

TEST(ReportFiles, LoadAndSaveFiles)
{
    QTemporaryDir dir;
    Report report = loadReport(QString::fromUtf8(kList));
    const QString path = dir.filePath(QStringLiteral("清单.xml"));
    ASSERT_TRUE(report.saveToFile(path));
    Report again;
    ASSERT_TRUE(again.loadFromFile(path));
    EXPECT_TRUE(again.layout() == report.layout());
    // A failed load of a missing file leaves the Report empty even after an earlier successful
    // load, and the error string names the file.
    EXPECT_FALSE(again.loadFromFile(dir.filePath(QStringLiteral("没有.xml"))));
    EXPECT_TRUE(again.isEmpty());
    EXPECT_TRUE(again.errorString().contains(QStringLiteral("没有.xml")));
}

} // namespace
