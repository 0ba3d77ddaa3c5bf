#pragma once

#include <QString>

// The initials of a name's pinyin, upper case, as the shop types them to find a material:
// 灯箱布 → "DXB". Letters and digits that are no Chinese characters are kept (upper case),
// everything else is left out. A character with several readings gets the reading the
// Unicode transliteration gives it, so the user may still overwrite the result.
QString pinyinInitials(const QString &name);
