#pragma once

#include "ui/dropdownedit.h"

#include <QDate>

#include <optional>
#include <utility>

class QCalendarWidget;
class QFrame;

// A date typed as text, with a narrow button that opens a calendar. Picking a day writes it as
// the locale's short date into the edit; the edit starts empty, and the calendar opens on its
// own date (setPickerDate) until the text holds one.
class DateBox : public DropDownEdit
{
    Q_OBJECT

public:
    explicit DateBox(QWidget *parent = nullptr);

    // The date the text holds (short date or yyyy-MM-dd); nullopt when empty or no date.
    std::optional<QDate> date() const;
    // Writes the date as text; an invalid date empties the edit.
    void setDate(const QDate &date);
    // The calendar's date, without touching the text.
    QDate pickerDate() const { return m_pickerDate; }
    void setPickerDate(const QDate &date);

    // Opens the calendar.
    void openDropDown() override;
    QCalendarWidget *calendar() const { return m_calendar; }

signals:
    void datePicked(const QDate &date);

private:
    void pick(QDate date);

    QFrame *m_popup;
    QCalendarWidget *m_calendar;
    QDate m_pickerDate;
};

// The range of two date boxes, only when both hold text (and both are dates).
std::optional<std::pair<QDate, QDate>> dateRange(const DateBox &from, const DateBox &to);
