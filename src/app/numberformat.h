#pragma once

#include <QString>
#include <QVariant>

// A number written with a display pattern in the style of the shop's old reports and lists:
// '0' a digit always shown, '#' a digit shown only when significant, ',' in the integer part
// groups thousands, '.' the decimal point, any literal text before or after the digits. Up to
// three sections separated by ';' give the forms of positive, negative and zero values.
// Rounding is half away from zero on the decimal value as written (2.675 under "0.00" is
// 2.68). 1234.5 under "0.00" is "1234.50", under ",#.00" "1,234.50"; 0.5 under ",#.00" is
// ".50"; zero under "###,###,###.##" is "".
QString formatNumber(double value, const QString &format);

// A number with no declared format: the fewest decimals that give the value to four places,
// so that sums of stored quantities read as typed (47108.9, not 47108.8999999999).
QString plainNumber(double value);

// A format with a digit placeholder: a number format.
bool isNumberFormat(const QString &format);

// A value held as a number type (not text that reads as one).
bool isNumericValue(const QVariant &value);
