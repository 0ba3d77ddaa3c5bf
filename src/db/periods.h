#pragma once

#include <QString>

class Dialect;

// The first day of the month of a date-time expression, comparable like Dialect::dayOf().
QString monthOf(const Dialect &dialect, const QString &expr);
// The month of a date-time expression as text, "2026-11": a label that sorts as the months do.
QString monthText(const Dialect &dialect, const QString &expr);
