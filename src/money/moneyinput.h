#pragma once

#include <QString>
#include <QVariant>

#include <optional>

struct ColumnDef;

// Money as the user types it, read one way wherever it is typed: the receipt entry, an edit
// row, a grid cell, the cheque form, a credit limit. A typed amount is digits with an optional
// sign, decimal point and thousands separators ("1,234.5", "-3", ".5"), never an exponent
// ("1e5" is no amount); it has at most the 15 whole digits a money column holds; it is rounded
// to the field's places (cents, or the four places of a price), halves to even, so that both
// engines store the same value. A number handed over by the program (a computed amount) is
// held to the same limit and places. A field may ask for more: an amount above zero or not
// below it, fewer whole digits, no more decimals than it keeps.
namespace MoneyInput {

// The money columns hold 15 whole digits (ValueCheck::kMoneyLimit).
inline constexpr int kWholeDigits = 15;

struct Field
{
    QString name;            // as the user knows the field, for the messages: "收款金额"
    int places = 2;          // 2: cents; 4: a price
    bool aboveZero = false;  // more than 0 once rounded; an empty field is refused
    bool notNegative = false;
    bool exact = false;      // more decimals than `places` are refused, not rounded
    int wholeDigits = kWholeDigits;
};

enum class Refusal
{
    None,
    Empty,      // only where the field must hold an amount (aboveZero)
    NotANumber,
    TooLarge,
    NotAboveZero,
    Negative,
    TooManyPlaces,
};

struct Reading
{
    // The amount to store, rounded to the field's places; null for an empty field that may
    // stay empty.
    QVariant value;
    // The amount in cents (for a field of cents).
    qint64 cents = 0;
    Refusal refusal = Refusal::None;
    QString message; // why the input is refused, for the user; empty when it is taken

    bool ok() const { return refusal == Refusal::None; }
};

// A typed text, or a number the program computed.
Reading read(const QVariant &input, const Field &field);

// The message of a refusal for the field (caption "信息").
QString message(Refusal refusal, const Field &field);

// The fields with rules of their own.
Field receiptAmount(); // 收款金额: above zero, and no more than the receipt's capitals can write
Field chequeAmount();  // the cheque's 金额: above zero, to the cent exactly, nine whole digits
Field creditLimit();   // 信用额度: not below zero

// Whether a column of the program's tables holds money: an amount kept to the cent, or a price
// in a money column.
bool isMoney(const ColumnDef &column);
// The field a money column is typed into, wherever it is edited: its own rules for a column that
// has them (a receipt's amount), else the column's places and `shownAs` (the title the user
// sees it under; the column's name when empty).
Field columnField(const QString &table, const ColumnDef &column, const QString &shownAs = {});

// Why a computed amount, `product` = one number × another, is no amount of money (`what`
// names it for the user: "金额（数量 × 单价）"): empty when it is one. NaN and infinity are no
// amount.
QString productRefusal(double product, const QString &what);

} // namespace MoneyInput
