/*
 * Drives the material window's workbook import end to end through the scripted UI. Each test
 * queues a file-dialog answer and clicks the import button. It then checks the summary message,
 * the names the list shows and the row count of sp. SetUp stores OLD-1 first, so a workbook that
 * repeats that code always yields one refused row. Cancelling is done by a zero-interval timer
 * that polls for the visible importProgress dialog and clicks its 取消 button. Messages pile up in
 * ui.messages across imports, so their sizes are checked as running totals.
 */
#include "db/database.h"
#include "materials/materialswindow.h"
#include "support/guitest.h"
#include "support/workbooks.h"
#include "ui/datagrid.h"
#include "ui/listpage.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Converts UTF-8 literals so the Chinese SQL, column names and expected texts compare exactly as
// QString.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The material window over one stored material, OLD-1, which the fixture workbooks bring again.
class MaterialImportWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Seeds the one stored material before the window exists. That is why the later counts
        // read 4 (1 seeded + 3 imported) or 1 (nothing imported).
        db().exec(u("INSERT INTO sp (商品编号, 名称) VALUES ('OLD-1', '旧料')"));
        window = std::make_unique<MaterialsWindow>(*ctx);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Clicks 导入物料 with the file dialog answered by `path`.
    void importFile(const QString &path)
    {
        // The answer is queued before the click because the window asks for the file inside the
        // click. In the first test, importFile(QString()) then produces no message at all.
        ui.fileAnswers.enqueue(path);
        auto *button = window->findChild<QPushButton *>(u("importButton"));
        ASSERT_TRUE(button);
        // The & in the text is the button's Qt mnemonic marker, so the comparison includes it.
        EXPECT_EQ(button->text(), u("&I导入物料"));
        button->click();
    }
    QStringList listed()
    {
        // Reads the 名称 cell of every grid row in display order, so the checks reflect what the
        // user sees rather than what sp holds.
        DataGrid *list = window->page()->list();
        QStringList names;
        for (int r = 0; r < list->rowCount(); ++r)
            names << list->value(r, u("名称")).toString();
        return names;
    }
    // Counts sp directly, independent of any filter on the list.
    int count() { return db().scalar(u("SELECT COUNT(*) FROM sp")).toInt(); }

    // Directory handed to the Workbooks helpers and used for files the tests write. QTemporaryDir
    // deletes it together with the fixture.
    QTemporaryDir dir;
    std::unique_ptr<MaterialsWindow> window;
};

TEST_F(MaterialImportWindowTest, ImportsAWorkbookAndSumsUpWhatWasRefusedAndWhy)
{
    // A single emission is expected for the whole import, not one per added row.
    QSignalSpy changed(window.get(), &MaterialsWindow::materialsChanged);
    importFile(Workbooks::materials(Workbooks::Form::Xls, dir.path()));
    ASSERT_EQ(ui.messages.size(), 1);
    // Three rows are added. Row 5 is refused only because SetUp stored OLD-1, and row 4 repeats a
    // code from row 3 of the same sheet. The unknown column 颜色 is reported after the row reasons.
    EXPECT_EQ(ui.messages.last().text, u("导入完成：新增物料 3 条。\n"
                                         "有 4 行没有导入，改正后可以再导入这些行：\n"
                                         "第 4 行：物料编号“LB-02”与第 3 行重复\n"
                                         "第 5 行：物料编号“OLD-1”已存在\n"
                                         "第 6 行：名称为空\n"
                                         "第 7 行：进价不是数字：“abc”\n"
                                         "这些列的标题不在导入格式中，没有导入：颜色"));
    EXPECT_EQ(ui.messages.last().caption, u("信息"));
    // The seeded material comes first, followed by the three new ones.
    EXPECT_EQ(listed(), (QStringList{u("旧料"), u("灯箱布"), u("铝板"), u("亚克力板")}));
    EXPECT_EQ(changed.count(), 1);

    // What is no workbook is told and changes nothing; cancelling the file dialog does nothing.
    const QString text = dir.filePath(u("list.xlsx"));
    // This file is plain text under an .xlsx name; the expected refusal shows that the extension
    // alone does not make it a workbook.
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("物料编号,名称\n");
    f.close();
    importFile(text);
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_TRUE(ui.messages.last().text.contains(u("不是 Excel 工作簿"))) << ui.lastMessage().toStdString();
    // A cancelled dialog adds no message, and the count stays at 1 + 3.
    importFile(QString());
    EXPECT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(count(), 4);
}

TEST_F(MaterialImportWindowTest, ALongListOfRefusedRowsScrollsUnderTheSummary)
{
    const QString path = dir.filePath(u("many.xlsx"));
    // Writes 12 materials with codes M-1 to M-12. The details checked below place them on sheet
    // rows 2 to 13.
    ASSERT_TRUE(Workbooks::writeManyMaterials(path, 12, u("M-")));
    importFile(path);
    EXPECT_EQ(ui.lastMessage(), u("导入完成：新增物料 12 条。"));
    // The second import of the same file finds every code already stored, so all 12 rows are
    // refused. Here the summary only points below, and the reasons move into the message's
    // details.
    importFile(path);
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages.last().text,
              u("导入完成：新增物料 0 条。有 12 行没有导入，原因见下，改正后可以再导入这些行。"));
    const QStringList details = ui.messages.last().details.split(u("\n"));
    ASSERT_EQ(details.size(), 12);
    EXPECT_EQ(details.first(), u("第 2 行：物料编号“M-1”已存在"));
    EXPECT_EQ(details.last(), u("第 13 行：物料编号“M-12”已存在"));
    // 1 seeded + 12 from the first import; the second import added nothing.
    EXPECT_EQ(count(), 13);
}

TEST_F(MaterialImportWindowTest, CancellingTheProgressStoresNothing)
{
    // The progress dialog is found and cancelled as a user would, once it is on screen.
    bool cancelled = false;
    // With a zero interval the timer fires on every event-loop pass, including those that run
    // while click() is still inside the import. That is how the dialog can be reached before
    // importFile returns.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *progress = window->findChild<QProgressDialog *>(u("importProgress"));
        if (!progress || !progress->isVisible())
            return;
        EXPECT_EQ(progress->windowTitle(), u("导入物料"));
        for (QPushButton *b : progress->findChildren<QPushButton *>())
            if (b->text() == u("取消")) {
                b->click();
                cancelled = true;
            }
        // Polling stops at the first visible sighting so that 取消 is clicked at most once. If no
        // such button exists, cancelled stays false and the test fails.
        poll.stop();
    });
    poll.start();
    importFile(Workbooks::materials(Workbooks::Form::SharedStrings, dir.path()));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(ui.lastMessage(), u("已取消导入，没有导入任何物料。"));
    // Only OLD-1 remains; no partly read rows were kept.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(listed(), QStringList{u("旧料")});
}

// A workbook too big for the reader is refused in words before anything is read or stored.
TEST_F(MaterialImportWindowTest, AWorkbookPastTheLimitsIsRefusedInWords)
{
    // Beside the checked-in .xls fixture.
    importFile(
        QFileInfo(Workbooks::materials(Workbooks::Form::Xls, dir.path())).dir().filePath(u("far.xls")));
    // Exactly one message: the refusal comes before any reading, so no progress or summary
    // follows.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(
        ui.lastMessage().startsWith(u("这个 .xls 工作簿的第 2 张工作表范围太大（65536 行 × 256 列）")))
        << ui.lastMessage().toStdString();
    EXPECT_EQ(count(), 1);
}

// The import runs beside the window: its progress tells how many rows are read, and 取消
// pressed halfway stops it with nothing stored.
TEST_F(MaterialImportWindowTest, ProgressTellsTheRowsReadAndACancelHalfwayStoresNothing)
{
    const QString path = dir.filePath(u("many.xlsx"));
    // 30000 rows keep the import running long enough for the label to reach its rows-read text
    // before the end.
    ASSERT_TRUE(Workbooks::writeManyMaterials(path, 30000, u("M-")));
    QStringList labels;
    bool cancelled = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *progress = window->findChild<QProgressDialog *>(u("importProgress"));
        if (!progress || !progress->isVisible())
            return;
        auto *label = progress->findChild<QLabel *>();
        // Only changed texts are appended, so labels holds each distinct text once and in the
        // order seen.
        if (label && (labels.isEmpty() || labels.last() != label->text()))
            labels << label->text();
        // Cancels only once the label reports rows read, so the cancel lands mid-read rather than
        // before reading starts.
        if (!label || !label->text().contains(u("已读")))
            return;
        for (QPushButton *b : progress->findChildren<QPushButton *>())
            if (b->text() == u("取消")) {
                b->click();
                cancelled = true;
            }
        // The dialog stays while the import stops, and says so.
        EXPECT_TRUE(progress->isVisible());
        EXPECT_EQ(label->text(), u("正在取消导入……"));
        poll.stop();
    });
    poll.start();
    importFile(path);
    // If the test fails, it prints every label seen.
    EXPECT_TRUE(cancelled) << labels.join(u(" / ")).toStdString();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first(), u("正在读取工作簿……"));
    // The last entry is the rows-read text, not 正在取消导入……, because polling stopped right after the
    // cancel and never recorded the later label.
    EXPECT_TRUE(labels.last().startsWith(u("正在读取并检查工作簿：已读 "))) << labels.last().toStdString();
    EXPECT_EQ(ui.lastMessage(), u("已取消导入，没有导入任何物料。"));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(listed(), QStringList{u("旧料")});
}

} // namespace
