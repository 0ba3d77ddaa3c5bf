#pragma once

#include <QDate>
#include <QString>

#include <optional>

// Dates as people type and read them: the locale's short date ("2026/12/12" in zh_CN), also
// ISO "2026-12-12", "2026.12.12" and "2026年12月12日". Nullopt for anything else, including
// half-typed text.
std::optional<QDate> parseUserDate(const QString &text);
QString shortDateText(const QDate &date);
