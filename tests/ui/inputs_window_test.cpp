/*
 * Tests four input helpers, DateBox, PickBox, SmartSearch and enterMovesFocus, by driving real
 * widgets with mouse clicks, key presses and input-method commits, then checking their text,
 * parsed values and signals through QSignalSpy. The fixture sets a Chinese default locale before
 * each test so that short dates format as "2026/12/12". It restores the previous default
 * afterwards, so other tests are unaffected. Popups are opened and closed the way a user would, so
 * each check sees the widget's real popup state.
 */
#include "ui/datebox.h"
#include "ui/entermovesfocus.h"
#include "ui/pickbox.h"
#include "ui/smartsearch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The program runs with Chinese as its locale; short dates read "2026/12/12".
class InputsTest : public ::testing::Test
{
protected:
    // m_saved was built before SetUp runs, so it holds the default locale that was in force before
    // this switch, which TearDown puts back.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    void TearDown() override { QLocale::setDefault(m_saved); }

    static void type(QLineEdit *edit, const QString &text)
    {
        // Commits text through the edit's input-method path rather than setText, so the widget
        // sees it as user typing.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(edit, &commit);
    }

private:
    QLocale m_saved;
};

TEST_F(InputsTest, PickingADayWritesItsShortDateIntoTheEmptyBox)
{
    DateBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_TRUE(box.text().isEmpty());
    EXPECT_FALSE(box.date());

    // Seeds only the date the calendar opens on; a box with no text still yields no date.
    box.setPickerDate(QDate(2026, 12, 1));
    EXPECT_TRUE(box.text().isEmpty()) << "the picker's date leaves the text alone";
    QSignalSpy picked(&box, &DateBox::datePicked);
    QTest::mouseClick(box.button(), Qt::LeftButton);
    QCalendarWidget *calendar = box.calendar();
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 12, 1));
    calendar->setSelectedDate(QDate(2026, 12, 12));
    // Return on the calendar's day grid confirms the selected day, which closes the popup and
    // fills the box.
    QTest::keyClick(calendar->findChild<QTableView *>(), Qt::Key_Return);

    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(box.text(), QStringLiteral("2026/12/12"));
    EXPECT_EQ(box.date(), QDate(2026, 12, 12));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.first().first().toDate(), QDate(2026, 12, 12));

    // The calendar opens on a typed date, by keyboard too.
    box.setText(QStringLiteral("2025/3/4"));
    // F4 opens the calendar from the keyboard; the popup starts on the date parsed from the box's
    // text, not on the earlier picker date.
    QTest::keyClick(&box, Qt::Key_F4);
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2025, 3, 4));
    // Closes the popup window that holds the calendar, so no popup is left open when the box is
    // destroyed.
    calendar->parentWidget()->hide();
}

struct DateText
{
    const char *text;
    QDate date;
};

class DateTextTest : public InputsTest, public ::testing::WithParamInterface<DateText>
{
};

TEST_P(DateTextTest, ReadsTheShortFormAndIsoDates)
{
    DateBox box;
    box.setText(QString::fromUtf8(GetParam().text));
    const std::optional<QDate> date = box.date();
    // An invalid QDate in the table means the text must not parse. For example "2026/2/30" names a
    // day that does not exist, and the other two are a word and an empty string.
    if (GetParam().date.isValid()) {
        ASSERT_TRUE(date) << GetParam().text;
        EXPECT_EQ(*date, GetParam().date);
    } else {
        EXPECT_FALSE(date) << GetParam().text;
    }
}

// Covers unpadded short dates, zero-padded ones with surrounding spaces, and ISO dates with
// dashes.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateTextTest,
    ::testing::Values(DateText{"2026/12/12", QDate(2026, 12, 12)}, DateText{"2026/1/5", QDate(2026, 1, 5)},
                      DateText{" 2026/01/05 ", QDate(2026, 1, 5)}, DateText{"2026-01-05", QDate(2026, 1, 5)},
                      DateText{"2026/2/30", QDate()}, DateText{"昨天", QDate()}, DateText{"", QDate()}));

TEST_F(InputsTest, DateRangeOnlyWhenBothBoxesHoldText)
{
    DateBox from, to;
    from.setPickerDate(QDate(2026, 1, 1));
    to.setPickerDate(QDate(2026, 1, 31));
    // dateRange reads only each box's text, so dates that only seed the pickers never count.
    EXPECT_FALSE(dateRange(from, to)) << "pickers alone set no range";
    from.setText(QStringLiteral("2026/1/1"));
    EXPECT_FALSE(dateRange(from, to));
    // setDate writes the short form, so 31 January 2026 appears as "2026/1/31", and this completes
    // the range.
    to.setDate(QDate(2026, 1, 31));
    EXPECT_EQ(to.text(), QStringLiteral("2026/1/31"));
    const auto range = dateRange(from, to);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, QDate(2026, 1, 1));
    EXPECT_EQ(range->second, QDate(2026, 1, 31));
    to.setText(QStringLiteral("月底"));
    // One box holding unparsable text is enough to drop the range.
    EXPECT_FALSE(dateRange(from, to));
    from.clear();
    to.setDate(QDate(2026, 1, 31));
    // After clearing the first box, only the second holds a date, so there is still no range.
    EXPECT_FALSE(dateRange(from, to));
}

TEST_F(InputsTest, PickBoxCopiesTheChosenValueAndLeavesTypingFree)
{
    PickBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QSignalSpy picked(&box, &PickBox::picked);
    QTest::mouseClick(box.button(), Qt::LeftButton);
    // With no values set, the button opens nothing.
    EXPECT_FALSE(box.list()->isVisible()) << "nothing to offer";

    box.setValues({QStringLiteral("东方广告"), QStringLiteral("西城装饰"), QStringLiteral("南山")});
    EXPECT_EQ(box.values().size(), 3);
    type(&box, QStringLiteral("西"));
    EXPECT_FALSE(box.list()->isVisible()) << "typing opens no list";
    EXPECT_EQ(picked.count(), 0);

    QTest::mouseClick(box.button(), Qt::LeftButton);
    QAbstractItemView *list = box.list();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->model()->rowCount(), 3) << "the whole list, whatever was typed";
    const QModelIndex south = list->model()->index(2, 0);
    list->setCurrentIndex(south);
    // Clicks the centre of row 2's cell, which picks "南山" and closes the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(south).center());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(box.text(), QStringLiteral("南山"));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.first().first().toString(), QStringLiteral("南山"));

    // By keyboard: Alt+Down opens the list on the box's value; the open list takes the keys.
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(list->isVisible());
    // The list opens with the box's current value, "南山" at row 2, already current.
    EXPECT_EQ(list->currentIndex().row(), 2);
    QTest::keyClick(list, Qt::Key_Up); // selects the value the list opened on
    QTest::keyClick(list, Qt::Key_Up);
    // Return commits row 1, "西城装饰", as the second pick.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(box.text(), QStringLiteral("西城装饰"));
    EXPECT_EQ(picked.count(), 2);
}

TEST_F(InputsTest, SmartSearchWrapsEveryChangeInPercentSigns)
{
    SmartSearch box;
    QSignalSpy changed(&box, &SmartSearch::searchChanged);
    type(&box, QStringLiteral("广告"));
    box.setText(QStringLiteral(" 广告 "));
    box.clear();
    // Each change emits once: the typed text, setText and clear give three signals.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(0).first().toString(), QStringLiteral("%广告%"));
    EXPECT_EQ(changed.at(1).first().toString(), QStringLiteral("% 广告 %")) << "not trimmed";
    EXPECT_EQ(changed.at(2).first().toString(), QStringLiteral("%%"));
    EXPECT_EQ(box.pattern(), QStringLiteral("%%"));
}

TEST_F(InputsTest, EnterMovesThroughAFormAndPressesAFocusedButton)
{
    QDialog form;
    auto *name = new QLineEdit(&form);
    auto *kind = new QComboBox(&form);
    kind->setEditable(true);
    kind->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
    auto *count = new QSpinBox(&form);
    auto *day = new DateBox(&form);
    auto *ok = new QPushButton(QStringLiteral("确定"), &form);
    auto *layout = new QVBoxLayout(&form);
    for (QWidget *w : std::initializer_list<QWidget *>{name, kind, count, day, ok})
        layout->addWidget(w);
    ok->setDefault(true);
    int presses = 0;
    QObject::connect(ok, &QPushButton::clicked, [&presses] { ++presses; });
    // Must be installed before Enter is pressed, so that Return and keypad Enter move focus
    // instead of reaching the dialog's default button.
    enterMovesFocus(&form);
    form.show();
    // The form has to be the active window, or key clicks sent to the focus widget would not be
    // delivered as intended.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    name->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(kind->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(count->hasFocus());
    // Keypad Enter carries KeypadModifier and is handled the same as Return.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(day->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(ok->hasFocus());
    EXPECT_EQ(presses, 0) << "no default button took Enter on the way";
    // Once focus is on the button, Enter presses it exactly once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(form.isVisible());
}

} // namespace
