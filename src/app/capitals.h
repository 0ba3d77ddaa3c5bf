#pragma once

#include <QString>

// Writes a money amount in Chinese capital numerals as bills, receipts and cheques need it,
// without a currency word: 12345.67 gives "壹万贰仟叁佰肆拾伍圆陆角柒分", 0 gives "零圆整".
// The amount is rounded to whole cents, half up. A negative amount is written as its absolute
// value after "负" ("负伍圆整"), so a refund or a correction can never be mistaken for a payment.
//
// The four groups of four digits hold whole yuan up to 9999 9999 9999 9999: an amount whose
// whole yuan (after rounding the cents) reach 10^16, and NaN or infinity, cannot be written.
// For those the result is empty — never a wrong amount; callers that store or print the text
// check fitsInCapitals() first and refuse.
QString AmountInCapitals(double amount);
bool fitsInCapitals(double amount);
