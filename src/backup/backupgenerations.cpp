/*
 * Finds the program's backup copies on disk by their names, decides which ones to keep, and
 * deletes the rest. copies scans the day folders below the data folder and the safety copies in
 * the safety folder, and dates each copy from its name. decide marks every copy with the reason it
 * is kept, or with No. prune removes the files marked No, together with any day folder left empty.
 */
#include "backup/backupgenerations.h"

#include "backup/databackup.h"
#include "db/database.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// Seven newest days that have a copy, twelve newest months that have a copy, and safety copies
// from the last seven calendar days.
constexpr int kDays = 7;
constexpr int kMonths = 12;
constexpr int kSafetyDays = 7;

const QString kRoot = QStringLiteral("数据备份");
const QString kSafetyPrefix = QStringLiteral("mzbd-恢复前-");

} // namespace

BackupGenerations::BackupGenerations(const QString &dataDir, const QString &safetyFolder,
                                     const QString &copyName)
    : m_dataDir(dataDir), m_safetyFolder(safetyFolder), m_copyName(copyName)
{
}

BackupGenerations BackupGenerations::of(const Database &db, const QString &dataDir)
{
    // An SQLite database keeps its safety copies in its own file's folder; PostgreSQL uses the
    // data folder.
    const QString safety = db.engine() == Engine::SQLite ? QFileInfo(db.target().sqliteFile).absolutePath()
                                                         : QDir(dataDir).absolutePath();
    return BackupGenerations(dataDir, safety, DataBackup::fileName(db));
}

QString BackupGenerations::dayFolder(const QString &dataDir, const QDate &day)
{
    return QDir(dataDir).filePath(kRoot + QLatin1Char('/') + day.toString(QStringLiteral("yyyyMMdd")));
}

QString BackupGenerations::safetyCopyName(const QDateTime &when, const QString &extension)
{
    return kSafetyPrefix + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('.') + extension;
}

QList<BackupGenerations::Copy> BackupGenerations::copies(const QDate &today) const
{
    QList<Copy> found;
    auto add = [&](const QFileInfo &info, bool safety, const QDateTime &made) {
        // A folder with the copy's name, or a name that is not a real date such as 20261332, is
        // skipped.
        if (!info.isFile() || !made.isValid())
            return;
        found << Copy{info.absoluteFilePath(), safety, made, info.size(), info.lastModified(), Kept::No};
    };
    if (!m_dataDir.isEmpty()) {
        const QDir root(QDir(m_dataDir).filePath(kRoot));
        // Only folders named with exactly eight digits are day folders, and the copy inside must
        // carry m_copyName.
        static const QRegularExpression dayName(QStringLiteral("^\\d{8}$"));
        for (const QString &day : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (dayName.match(day).hasMatch())
                add(QFileInfo(root.filePath(day + QLatin1Char('/') + m_copyName)), false,
                    QDateTime(QDate::fromString(day, QStringLiteral("yyyyMMdd")), QTime(0, 0)));
    }
    if (!m_safetyFolder.isEmpty()) {
        const QString extension = QFileInfo(m_copyName).suffix();
        // The whole name must match: the prefix, the timestamp and the day copy's extension. So a
        // safety copy made for the other engine is not counted.
        const QRegularExpression safetyName(
            QStringLiteral("^%1(\\d{8}-\\d{6})\\.%2$")
                .arg(QRegularExpression::escape(kSafetyPrefix), QRegularExpression::escape(extension)));
        const QDir folder(m_safetyFolder);
        for (const QString &name : folder.entryList({kSafetyPrefix + QLatin1Char('*')}, QDir::Files)) {
            const QRegularExpressionMatch m = safetyName.match(name);
            if (m.hasMatch())
                add(QFileInfo(folder.filePath(name)), true,
                    QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss")));
        }
    }
    decide(found, today);
    // Sorted newest first for the caller; decide sorts its own pointers.
    std::sort(found.begin(), found.end(), [](const Copy &a, const Copy &b) { return a.made > b.made; });
    return found;
}

void BackupGenerations::decide(QList<Copy> &copies, const QDate &today)
{
    QList<Copy *> days;
    for (Copy &c : copies) {
        c.kept = Kept::No;
        if (c.safety) {
            // A safety copy is kept while it is younger than seven days. With today the 10th,
            // copies from the 4th onward stay and a copy from the 3rd goes.
            if (c.made.date() > today.addDays(-kSafetyDays))
                c.kept = Kept::BeforeRestore;
        } else {
            days << &c;
        }
    }
    std::sort(days.begin(), days.end(), [](const Copy *a, const Copy *b) { return a->made > b->made; });
    QSet<int> months;
    for (int i = 0; i < days.size(); ++i) {
        Copy &c = *days[i];
        // Turns year and month into one number, so each calendar month gets its own key.
        const int month = c.made.date().year() * 12 + c.made.date().month();
        const bool newestOfMonth = !months.contains(month);
        if (newestOfMonth)
            months.insert(month);
        // Going newest first, the first seven day copies are Day, and so is any copy dated today
        // or later. Otherwise the first copy seen in each of the twelve newest months is Month.
        // For example, with daily copies up to the 20th, the 14th to the 20th are Day. The 13th is
        // not Month, because the 20th already claimed its month, so the last copy of the previous
        // month is that month's Month copy.
        if (i < kDays || c.made.date() >= today)
            c.kept = Kept::Day;
        else if (newestOfMonth && months.size() <= kMonths)
            c.kept = Kept::Month;
    }
}

QStringList BackupGenerations::prune(const QDate &today) const
{
    QStringList removed;
    for (const Copy &c : copies(today)) {
        // Kept copies are skipped. A file that cannot be removed stays on disk and is not
        // reported.
        if (c.kept != Kept::No || !QFile::remove(c.file))
            continue;
        removed << c.file;
        // The day's folder goes when the copy was all it held.
        if (!c.safety)
            QDir().rmdir(QFileInfo(c.file).absolutePath());
    }
    return removed;
}
