#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class QDate;

namespace GridFormat {

// A number written with a display pattern exactly as reports print it (formatNumber); a
// pattern without digit placeholders shows the number as it is.
QString number(double value, const QString &pattern);

// The text a grid shows for a stored value: dates in the locale's short form (with the time
// when there is one), numbers with the pattern (or as they are without one).
QString display(const QVariant &value, const QString &pattern = {});

bool isNumber(const QVariant &value);

// An amount as a pattern of two decimals shows it, in cents: the decimal value as written,
// halves away from zero (2.675 shows 2.68). Footers add these up, so that they are the sum of
// what the rows show.
qint64 centsAsShown(double value);
// Whether a pattern shows two decimals (",0.00", "###,###,###.##"): an amount to the cent.
bool showsCents(const QString &pattern);

// A text in the canonical form that dates are stored in (yyyy-MM-dd, optionally with
// HH:mm:ss) becomes a date or date-time, so lists show and hand out dates alike whatever the
// engine returned. Anything else is returned unchanged.
QVariant fromStorage(const QVariant &value);

} // namespace GridFormat
