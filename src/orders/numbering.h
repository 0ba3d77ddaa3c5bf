#pragma once

#include <QDate>
#include <QString>

#include <functional>

class Database;

// How order numbers are made, as the company record sets it.
struct NumberingSettings
{
    QString mode;         // 月天格式: "每月从1开始", "每天从1开始", anything else is the custom prefix
    QString customPrefix; // 自定格式
};

// The sequence part of a number: four digits with leading zeros; from 10000 on it simply grows
// longer, so numbers stay unique and sort by length, then text.
QString formatSequence(int n);
QString orderPrefix(const NumberingSettings &settings, const QDate &today);
// shd.日期 holds the order date as text in this form.
QString orderDateText(const QDate &day);

// Order and purchase numbers over the one counter row of djno. Proposing a number never consumes
// it; the number an order is stored under is fixed by ConfirmOrderNumber inside the saving
// transaction, where the counter row is locked, so two workstations can never store one number
// twice (shd.送货单号 is unique in the database as a last guard).
class OrderNumbering
{
public:
    OrderNumbering(Database &db, NumberingSettings settings, std::function<QDate()> today);

    // Resets the counter when the prefix changed, repairs it from the highest number stored
    // under the prefix (numbers of this mode's length only, whatever their order date), and
    // returns prefix + sequence: a number no order carries yet.
    QString ProposeOrderNumber();
    // Inside the saving transaction: the number to store the order under. It keeps the prefix
    // last proposed (a window left open over midnight saves under the prefix it shows) with the
    // counter's current sequence, skipping numbers already taken.
    QString ConfirmOrderNumber(const QString &displayed);
    // Inside the saving transaction, after the order is written: the counter moves past it.
    void AdvanceOrderCounter();
    // Consumes the next purchase number ("JH" + yyyyMM + sequence), in its own transaction.
    QString NextPurchaseNumber();

    const QString &proposedPrefix() const { return m_prefix; }

private:
    void ensureCounterRow();
    int counter(const QString &column, bool lock);

    Database &m_db;
    NumberingSettings m_settings;
    std::function<QDate()> m_today;
    QString m_prefix;
    int m_confirmed = 0;
};
