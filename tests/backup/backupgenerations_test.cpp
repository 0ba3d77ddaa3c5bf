/*
 * Tests BackupGenerations::prune on day copies in dated folders under 数据备份 and on safety copies
 * beside the data file, all made as small files by touch. Each table case lays out copies plus
 * foreign files, prunes at its own today, then reads what copies() still lists. It checks that
 * only the expected copies remain and that all of them are marked kept. It also checks that no
 * foreign file goes and that a day's folder exists exactly when its copy was kept. A last test
 * checks the list prune returns and that a folder holding other files stays.
 */
#include "backup/backupgenerations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The literals hold non-ASCII text, so they are read as UTF-8.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Makes any missing parent folders first; on a failed open the assertion returns from this helper
// only, which gtest allows because it returns void.
void touch(const QString &file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("copy");
}

// Day copies by their folder's day (yyyyMMdd), safety copies by their time (yyyyMMdd-HHmmss).
struct PruneCase
{
    // Also used by the generator at the end as the name of the test case.
    const char *name;
    const char *today;
    QStringList days;
    QStringList safety;
    QStringList keptDays;
    QStringList keptSafety;
};

// Gives count dates, stepDays apart, starting at first: range("20261206", 8) gives 20261206
// through 20261213.
QStringList range(const char *first, int count, int stepDays = 1)
{
    QStringList days;
    const QDate start = QDate::fromString(QString::fromLatin1(first), QStringLiteral("yyyyMMdd"));
    for (int i = 0; i < count; ++i)
        days << start.addDays(i * stepDays).toString(QStringLiteral("yyyyMMdd"));
    return days;
}

// Gives count dates on the 15th of successive months: monthly(2025, 11, 14) runs from 20251115 to
// 20261215.
QStringList monthly(int year, int month, int count)
{
    QStringList days;
    for (int i = 0; i < count; ++i)
        days << QDate(year, month, 15).addMonths(i).toString(QStringLiteral("yyyyMMdd"));
    return days;
}

class BackupGenerationsPrune : public ::testing::TestWithParam<PruneCase>
{
};

TEST_P(BackupGenerationsPrune, KeepsTheNewestDaysTheLastOfEachMonthAndTheRecentSafetyCopiesAndNothingElseGoes)
{
    const PruneCase &c = GetParam();
    QTemporaryDir data;
    const QString root = data.filePath(u("数据备份"));
    for (const QString &day : c.days)
        touch(root + QLatin1Char('/') + day + QStringLiteral("/mzbd.mdb"));
    // Safety copies lie in the data folder itself as mzbd-恢复前-<yyyyMMdd-HHmmss>.mdb.
    for (const QString &time : c.safety)
        touch(data.filePath(u("mzbd-恢复前-") + time + QStringLiteral(".mdb")));
    // Files the program did not write as its copies, or of the other engine: never touched.
    const QStringList foreign{
        data.filePath(QStringLiteral("mzbd.mdb")),
        data.filePath(u("mzbd-恢复前-20200101-000000.pgdump")),
        data.filePath(u("mzbd-恢复前-20200101-000000.mdb.part")),
        data.filePath(u("mzbd-恢复前-2020.mdb")),
        root + QStringLiteral("/notes.txt"),
        root + QStringLiteral("/2020010/mzbd.mdb"),
        root + QStringLiteral("/20201301/mzbd.mdb"),
        root + QStringLiteral("/20200102/mzbd.pgdump"),
        root + QStringLiteral("/20200103/mzbd.mdb.part-77"),
        root + QStringLiteral("/20200104/old.mdb"),
        root + QStringLiteral("/my/mzbd.mdb"),
    };
    for (const QString &file : foreign)
        touch(file);

    const QDate today = QDate::fromString(QString::fromLatin1(c.today), QStringLiteral("yyyyMMdd"));
    // Both folder arguments are the same temporary folder, so day copies and safety copies are
    // looked for in one place.
    const BackupGenerations generations(data.path(), data.path(), QStringLiteral("mzbd.mdb"));
    generations.prune(today);

    QStringList days;
    QStringList safety;
    // copies(today) lists what is left after the prune, and each entry must be marked as kept, so
    // a copy that prune should have removed fails here by name.
    for (const BackupGenerations::Copy &copy : generations.copies(today)) {
        EXPECT_NE(copy.kept, BackupGenerations::Kept::No) << copy.file.toStdString();
        if (copy.safety)
            safety << copy.made.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        else
            days << copy.made.toString(QStringLiteral("yyyyMMdd"));
    }
    QStringList keptDays = c.keptDays;
    QStringList keptSafety = c.keptSafety;
    // Both sides are sorted, because the order in which copies() lists them is not part of the
    // check.
    for (QStringList *list : {&days, &safety, &keptDays, &keptSafety})
        list->sort();
    EXPECT_EQ(days, keptDays);
    EXPECT_EQ(safety, keptSafety);
    for (const QString &file : foreign)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    // A day's folder goes with its copy; one that holds more stays.
    for (const QString &day : c.days)
        EXPECT_EQ(QDir(root + QLatin1Char('/') + day).exists(), keptDays.contains(day)) << day.toStdString();
}

// In EightDaysInARow, copies from 1206 to 1213 with today at 1213 keep 1207 to 1213, so only the
// oldest goes. In TwelveMonths, the fourteen monthly copies lose November and December 2025. In
// SafetyCopiesOfSevenDays, 20261207-000000 stays and 20261206-235959 goes, so safety copies reach
// back to midnight six days before today.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackupGenerationsPrune,
    ::testing::Values(
        PruneCase{"EightDaysInARow", "20261213", range("20261206", 8), {}, range("20261207", 7), {}},
        // Beyond the newest seven days only the last copy of each month stays.
        PruneCase{"LastOfEachMonth",
                  "20261213",
                  range("20261207", 7) +
                      QStringList{"20261130", "20261129", "20261031", "20261015", "20261001"},
                  {},
                  range("20261207", 7) + QStringList{"20261130", "20261031"},
                  {}},
        // The month copies reach twelve months, this one included.
        PruneCase{"TwelveMonths", "20261215", monthly(2025, 11, 14), {}, monthly(2026, 1, 12), {}},
        // Days are counted where there are copies: after a closed month the last week before it stays.
        PruneCase{"AfterAClosedMonth",
                  "20261213",
                  range("20261101", 8) + QStringList{"20261213"},
                  {},
                  range("20261103", 6) + QStringList{"20261213"},
                  {}},
        // A wrong clock once wrote copies of days to come: today's copy stays all the same.
        PruneCase{"DaysToCome",
                  "20261213",
                  range("20301201", 8) + QStringList{"20261213"},
                  {},
                  range("20301201", 8) + QStringList{"20261213"},
                  {}},
        PruneCase{"SafetyCopiesOfSevenDays",
                  "20261213",
                  {"20261213"},
                  {"20261213-093015", "20261207-000000", "20261206-235959", "20250101-120000"},
                  {"20261213"},
                  {"20261213-093015", "20261207-000000"}}),
    [](const ::testing::TestParamInfo<PruneCase> &info) { return std::string(info.param.name); });

// Copies run from 1201 to 1208 with today at 1208. Only 1201 falls outside the newest seven, and
// December's last copy is 1208, so prune removes that one file and returns its absolute path.
// readme.txt keeps the folder.
TEST(BackupGenerations, AFolderThatHeldMoreThanTheCopyStaysWithWhatElseItHolds)
{
    QTemporaryDir data;
    const QString root = data.filePath(u("数据备份"));
    for (const QString &day : range("20261201", 8))
        touch(root + QLatin1Char('/') + day + QStringLiteral("/mzbd.mdb"));
    touch(root + QStringLiteral("/20261201/readme.txt"));
    const QStringList removed =
        BackupGenerations(data.path(), data.path(), QStringLiteral("mzbd.mdb")).prune(QDate(2026, 12, 8));
    EXPECT_EQ(removed, QStringList{QDir(root).absoluteFilePath(QStringLiteral("20261201/mzbd.mdb"))});
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/20261201/readme.txt")));
}

} // namespace
