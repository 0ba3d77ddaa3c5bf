#pragma once

#include <QDate>
#include <QString>

#include <optional>

// What a cheque says in its boxes: the date in capitals as banks require it (so that no digit
// can be added in front of the month or the day), the amount in figures for the boxes of the
// form, and the amount as typed, checked to the cent.
struct ChequeDate
{
    QString yearCapitals;  // 贰零贰陆
    QString monthCapitals; // 零壹, 零贰, 叁 … 玖, 零壹拾, 壹拾壹, 壹拾贰
    QString dayCapitals; // 零壹 … 零玖, 零壹拾, 壹拾壹 … 壹拾玖, 零贰拾, 贰拾壹 …, 零叁拾, 叁拾壹
    QString year;  // 2026
    QString month; // 01 … 12
    QString day;   // 01 … 31
};
ChequeDate chequeDate(const QDate &date);

// The currencies of a cheque and their symbols: 人民币 ￥, 美元 USD, 港币 HKD, 欧元 EUR; empty for
// anything else.
QStringList chequeCurrencies();
QString currencySymbol(const QString &currency);

// The amount for the form's boxes: the symbol and the digits of the amount in cents without a
// decimal point, at most 15 digits (123.45 in 人民币: "￥12345"; 0.50: "￥050").
QString chequeFigures(double amount, const QString &currency);
// The amount on the stub: the symbol and the amount with two decimals ("￥1234.50").
QString chequeStubAmount(double amount, const QString &currency);

// The amount typed into the money box (a leading ￥ allowed), in whole cents, read as every
// typed amount is (MoneyInput::chequeAmount()); nullopt with the reason in `error` for a text
// that is not an amount, has more than two decimals, is not above 0 or has more than the nine
// whole digits the form's boxes take (11 digits, cents included).
std::optional<double> parseChequeAmount(const QString &text, QString *error);
