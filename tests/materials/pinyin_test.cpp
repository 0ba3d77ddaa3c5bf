#include "materials/pinyin.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *name;
    const char *initials;
};

TEST(PinyinInitials, OneUpperCaseInitialPerCharacterOthersKeptOrDropped)
{
    const Case cases[] = {
        {"灯箱布", "DXB"},
        {"铝板", "LB"},
        {"亚克力板", "YKLB"},
        {"不锈钢字", "BXGZ"},
        {"PVC板", "PVCB"},              // Latin letters stay, upper case
        {"3mm 雪弗板", "3MMXFB"},        // digits stay, blanks go
        {"灯箱布（白）", "DXBB"},        // full-width brackets go
        {"", ""},
        {"——", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pinyinInitials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials)) << c.name;
}

} // namespace
