/*
 * Checks the real dialogs that DialogUiServices shows. Before each blocking call, onNextModal
 * registers a callback that inspects the next modal widget and closes it so the call can return.
 * The checked flag proves the callback actually ran.
 */
#include "support/modal.h"
#include "ui/uiservices.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(UiServicesTest, AMessageWithALongListKeepsItsSizeAndScrollsTheList)
{
    QStringList lines;
    // i runs from 2 to 299, giving 298 lines to match the count in the message.
    for (int i = 2; i < 300; ++i)
        lines << QString::fromUtf8("第 %1 行：名称为空").arg(i);
    bool checked = false;
    onNextModal([&](QWidget *w) {
        auto *box = qobject_cast<QDialog *>(w);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8("信息"));
        auto *details = box->findChild<QPlainTextEdit *>(QStringLiteral("details"));
        ASSERT_TRUE(details);
        EXPECT_TRUE(details->isReadOnly());
        EXPECT_EQ(details->toPlainText(), lines.join(QLatin1Char('\n')));
        // A maximum above 0 means the list overflows and scrolls instead of growing the box, which
        // the height check below confirms.
        EXPECT_GT(details->verticalScrollBar()->maximum(), 0);
        EXPECT_LT(box->height(), 600);
        bool textShown = false;
        for (QLabel *l : box->findChildren<QLabel *>())
            textShown = textShown || l->text() == QString::fromUtf8("有 298 行没有导入。");
        EXPECT_TRUE(textShown);
        // Clicking Ok closes the modal so messageWithDetails returns.
        box->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        checked = true;
    });
    DialogUiServices().messageWithDetails(nullptr, QString::fromUtf8("有 298 行没有导入。"),
                                          lines.join(QLatin1Char('\n')), QString::fromUtf8("信息"),
                                          MessageIcon::Warning);
    EXPECT_TRUE(checked);
}

TEST(UiServicesTest, AQuestionWhoseSafeAnswerIsNoTakesNoFromEnter)
{
    bool checked = false;
    onNextModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8("提示"));
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        // Enter activates the default No button, so askDefaultNo returns false.
        QTest::keyClick(box, Qt::Key_Return);
        checked = true;
    });
    EXPECT_FALSE(DialogUiServices().askDefaultNo(nullptr, QString::fromUtf8("库存将为负数，是否继续？"),
                                                 QString::fromUtf8("提示")));
    EXPECT_TRUE(checked);
}

} // namespace
