#pragma once

#include <QString>

class Dialect;

// The first day of the month of a date-time expression, comparable like Dialect::dayOf().
QString monthOf(const Dialect &dialect, const QString &expr);
