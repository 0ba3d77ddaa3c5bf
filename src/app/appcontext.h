#pragma once

#include "app/companystore.h"
#include "app/rights.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Database;
class FileCheck;
class QWidget;
class UiServices;

// What every window needs from the shell: the connection, the current user, the company
// record, the UI services and the clock. The main window owns it and hands it to each window.
class AppContext
{
public:
    AppContext(Database &db, UiServices &ui, const QString &programDir, const QString &dataDir);

    Database &db() { return m_db; }
    UiServices &ui() { return m_ui; }
    // The folder of the program file, and the folder that holds mzbd.mdb, the backups and the
    // layout files (the same unless --data-dir or --database says otherwise).
    const QString &programDir() const { return m_programDir; }
    const QString &dataDir() const { return m_dataDir; }

    // The account chosen at login and the name as typed there (the stamp on new orders).
    void setCurrentUser(int userId, const QString &loginName);
    int currentUserId() const { return m_userId; }
    const QString &loginName() const { return m_loginName; }
    // The account's 用户 as stored now.
    QString currentUserName();
    // The account's 权限 as stored at this moment: rights are never cached.
    QString currentRight();
    // Checks the current user's right; a refusal is shown and false returned.
    bool allowed(Guarded function, QWidget *parent);
    // Runs one user action; a database failure is shown with the database's message and
    // false returned. Every slot that touches the database goes through here.
    bool attempt(QWidget *parent, const std::function<void()> &action);

    // The company row for printing and numbering. Its company data and logo are read anew at
    // each call, so what 公司资料 saved (here or on another workstation) is on the next
    // printout. The settings of 系统设置 (numbering, clearing the working list after printing)
    // keep the values read at the start of the run, so all of a run numbers one way.
    const CompanyRecord &company();
    // Reads the whole row, settings included, as the start of a run does.
    void reloadCompany();

    // This run of the program: the owner of the rows it ticks in lists, so that two
    // workstations never act on each other's ticks.
    const QString &session() const { return m_session; }

    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    QDate today() const { return now().date(); }
    // Tests move the clock.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The values already used in columns of a table, for the drop-downs of past values: read
    // the first time a window asks (several columns in one pass) and kept for the run, as the
    // shop's windows always did (throws DbError).
    QList<QStringList> pastValues(const QString &table, const QStringList &columns);
    // The same when every column was read already (no statement runs), else nullopt; and the
    // lists a window read elsewhere (off the screen's thread), kept for the next window.
    std::optional<QList<QStringList>> knownPastValues(const QString &table, const QStringList &columns) const;
    void rememberPastValues(const QString &table, const QStringList &columns, const QList<QStringList> &lists);
    // After a restore the stored values are those of the restored data.
    void forgetPastValues() { m_pastValues.clear(); }

    // The check of the database file's pages that start-up left running, or null when none
    // runs (the file was checked when it was opened). The login waits for it.
    FileCheck *fileCheck() const { return m_fileCheck; }
    void setFileCheck(FileCheck *check) { m_fileCheck = check; }
    // Whether that check has ended finding the file damaged.
    bool fileFoundDamaged() const;

    const QString &dayBackupFolder() const { return m_dayBackupFolder; }
    void setDayBackupFolder(const QString &folder) { m_dayBackupFolder = folder; }

private:
    Database &m_db;
    UiServices &m_ui;
    QString m_programDir;
    QString m_dataDir;
    int m_userId = 0;
    QString m_loginName;
    bool m_companyLoaded = false;
    CompanyRecord m_company;
    std::function<QDateTime()> m_clock;
    QString m_dayBackupFolder;
    FileCheck *m_fileCheck = nullptr;
    QString m_session;
    QHash<QString, QStringList> m_pastValues; // by "table.column"
};
