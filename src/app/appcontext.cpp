/*
 * Holds the per-run state every window shares: the database, the UI services, the folders, a
 * session id made once per run, the logged-in user, the company row and a cache of past column
 * values keyed by "table.column". attempt turns a DbError thrown by a user action into a message
 * box and false; allowed runs the right check through it. company() rereads the row on each call
 * after the first, keeping the settings from the first full read. pastValues fills the cache only
 * for columns not read yet, in one statement.
 */
#include "app/appcontext.h"

#include <QUuid>

#include "app/userstore.h"
#include "backup/filecheck.h"
#include "db/database.h"
#include "ui/uiservices.h"

AppContext::AppContext(Database &db, UiServices &ui, const QString &programDir, const QString &dataDir)
    : m_db(db), m_ui(ui), m_programDir(programDir), m_dataDir(dataDir),
      m_session(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

void AppContext::setCurrentUser(int userId, const QString &loginName)
{
    m_userId = userId;
    m_loginName = loginName;
    // The history names the account as stored, however its name was typed at the login.
    QString stored;
    // A failed read or an unknown account leaves the name empty, and the typed name is used
    // instead, trimmed; e.g. typed " admin " with stored "Admin" gives the actor "Admin".
    try {
        stored = currentUserName();
    } catch (const DbError &) {
    }
    m_db.setActor(stored.isEmpty() ? loginName.trimmed() : stored);
}

bool AppContext::fileFoundDamaged() const
{
    // False while no check was started, while it still runs, or when it ended with an empty
    // result.
    return m_fileCheck && m_fileCheck->isFinished() && !m_fileCheck->result().isEmpty();
}

QString AppContext::currentUserName()
{
    // An id with no account gives an empty name.
    const auto user = UserStore(m_db).byId(m_userId);
    return user ? user->name : QString();
}

QString AppContext::currentRight()
{
    return UserStore(m_db).rightOf(m_userId);
}

bool AppContext::attempt(QWidget *parent, const std::function<void()> &action)
{
    try {
        // Only DbError is caught; any other exception goes on to the caller.
        action();
        return true;
    } catch (const DbError &e) {
        m_ui.message(parent, e.message(), QStringLiteral("信息"), MessageIcon::Critical);
        return false;
    }
}

bool AppContext::allowed(Guarded function, QWidget *parent)
{
    std::optional<Refusal> refusal;
    // The right is read inside attempt, so a failed read is shown and counts as a refusal.
    if (!attempt(parent, [&] { refusal = checkRight(function, currentRight()); }))
        return false;
    if (!refusal)
        return true;
    m_ui.message(parent, refusal->message, QStringLiteral("信息"),
                 refusal->warning ? MessageIcon::Warning : MessageIcon::None);
    return false;
}

const CompanyRecord &AppContext::company()
{
    // The first call reads the whole row, settings included; a failure here is not caught and
    // reaches the caller.
    if (!m_companyLoaded) {
        reloadCompany();
        return m_company;
    }
    CompanyRecord current;
    try {
        current = CompanyStore(m_db).load();
    } catch (const DbError &) {
        // Printing windows ask outside their database action too; they go on with the data read
        // last, and the action's own statements report the failure.
        return m_company;
    }
    // Settings come from the copy read earlier, so a run keeps numbering one way while the company
    // data and logo are fresh.
    current.takeSettingsFrom(m_company);
    m_company = current;
    return m_company;
}

void AppContext::reloadCompany()
{
    m_company = CompanyStore(m_db).load();
    m_companyLoaded = true;
}

QList<QStringList> AppContext::pastValues(const QString &table, const QStringList &columns)
{
    auto keyOf = [&](const QString &column) { return table + QLatin1Char('.') + column; };
    QStringList missing;
    // A column asked twice in one call is read once.
    for (const QString &column : columns)
        if (!m_pastValues.contains(keyOf(column)) && !missing.contains(column))
            missing << column;
    if (!missing.isEmpty()) {
        // distinctTexts gives one list per missing column in the same order; if it throws, nothing
        // is cached.
        const QList<QStringList> read = m_db.distinctTexts(table, missing);
        for (int i = 0; i < missing.size(); ++i)
            m_pastValues.insert(keyOf(missing.at(i)), read.at(i));
    }
    QList<QStringList> lists;
    for (const QString &column : columns)
        lists << m_pastValues.value(keyOf(column));
    return lists;
}

std::optional<QList<QStringList>> AppContext::knownPastValues(const QString &table, const QStringList &columns) const
{
    QList<QStringList> lists;
    for (const QString &column : columns) {
        const auto it = m_pastValues.constFind(table + QLatin1Char('.') + column);
        // All or nothing: one column not yet read makes the whole answer nullopt, and no statement
        // runs.
        if (it == m_pastValues.cend())
            return std::nullopt;
        lists << *it;
    }
    return lists;
}

void AppContext::rememberPastValues(const QString &table, const QStringList &columns, const QList<QStringList> &lists)
{
    // Pairs up to the shorter of the two lists; a column read before is overwritten.
    for (int i = 0; i < columns.size() && i < lists.size(); ++i)
        m_pastValues.insert(table + QLatin1Char('.') + columns.at(i), lists.at(i));
}
