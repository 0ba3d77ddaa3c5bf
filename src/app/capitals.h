#pragma once

#include <QString>

// Writes a money amount in Chinese capital numerals as bills, receipts and cheques need it,
// without a currency word: 12345.67 gives "壹万贰仟叁佰肆拾伍圆陆角柒分", 0 gives "零圆整".
// The amount is rounded to whole cents, half up. Digits above 10^16 are not represented.
// A negative amount is written as its absolute value after "负" ("负伍圆整"), so a refund or a
// correction can never be mistaken for a payment.
QString AmountInCapitals(double amount);
