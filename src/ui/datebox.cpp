/*
 * A line edit that holds a date as text, with a popup calendar behind its drop-down button. date()
 * parses the text on each call, so the text is what counts. m_pickerDate only chooses the day the
 * calendar opens on when the text holds no date. A click or activation in the calendar goes to
 * pick(), which hides the popup, writes the day as text and emits datePicked. dateRange() reads
 * two boxes as a pair.
 */
#include "ui/datebox.h"

#include "app/userdate.h"
#include "list/gridformat.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QLocale>
#include <QScreen>
#include <QVBoxLayout>

DateBox::DateBox(QWidget *parent)
    : DropDownEdit(QStringLiteral("选择日期"), parent), m_popup(new QFrame(this, Qt::Popup)),
      m_calendar(new QCalendarWidget(m_popup)), m_pickerDate(QDate::currentDate())
{
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_calendar);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(true);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateBox::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &DateBox::pick);
}

std::optional<QDate> DateBox::date() const
{
    return parseUserDate(text());
}

void DateBox::setDate(const QDate &date)
{
    if (!date.isValid()) {
        clear();
        return;
    }
    // Moving the picker date as well means that if the text is later emptied, the calendar reopens
    // on the last date written.
    m_pickerDate = date;
    setText(QLocale().toString(date, QLocale::ShortFormat));
}

void DateBox::setPickerDate(const QDate &date)
{
    if (date.isValid())
        m_pickerDate = date;
}

void DateBox::openDropDown()
{
    m_calendar->setSelectedDate(date().value_or(m_pickerDate));
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    // Keep the calendar on the screen when the box sits near its bottom or right edge.
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        // If the popup would run past the bottom of the usable screen area, it flips to sit above
        // the box, its bottom edge at the box's top.
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        // This clamps the popup inside the area horizontally. For example, with the area's right
        // edge at 1919, a popup width of 300 and the box at x 1800, x becomes 1619.
        at.setX(qMax(area.left(), qMin(at.x(), area.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    m_calendar->setFocus();
}

void DateBox::pick(QDate date)
{
    m_popup->hide();
    setDate(date);
    setFocus();
    emit datePicked(date);
}

std::optional<std::pair<QDate, QDate>> dateRange(const DateBox &from, const DateBox &to)
{
    // Either box being empty means there is no range. Text that is present but does not parse also
    // gives nullopt, through the check below.
    if (from.text().isEmpty() || to.text().isEmpty())
        return std::nullopt;
    const std::optional<QDate> a = from.date();
    const std::optional<QDate> b = to.date();
    if (!a || !b)
        return std::nullopt;
    return std::pair<QDate, QDate>(*a, *b);
}
