/*
 * Checks two label helpers against tables of typed input. labelSlots turns typed text into a slot
 * count capped at 60, and gives no value for zero, negative, fractional, empty or overflowing
 * text. isEan13 accepts only thirteen digits whose last is the right check digit.
 */
#include "materials/labelcount.h"

#include <gtest/gtest.h>

namespace {

TEST(LabelCount, SlotsFromATypedCount)
{
    const struct
    {
        const char *typed;
        std::optional<int> shown;
    } cases[] = {{"1", 1},           {"60", 60},          {"61", 60},          {"1000", 60},
                 {" 7 ", 7},         {"0", std::nullopt}, {"-3", std::nullopt}, {"abc", std::nullopt},
                 {"1.5", std::nullopt}, {"", std::nullopt}, {"99999999999999999999", std::nullopt}};
    // Each failure prints its input, so the failing case is named.
    for (const auto &c : cases)
        EXPECT_EQ(labelSlots(QString::fromLatin1(c.typed)), c.shown) << c.typed;
}

TEST(LabelCount, Ean13NeedsThirteenDigitsWithTheirCheckDigit)
{
    const struct
    {
        const char *code;
        bool ean;
    } cases[] = {{"6901234567892", true},  {"4006381333931", true},  {"6901234567893", false},
                 {"690123456789", false},  {"69012345678920", false}, {"A901234567892", false},
                 {"LB-02", false},         {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(isEan13(QString::fromLatin1(c.code)), c.ean) << c.code;
}

} // namespace
