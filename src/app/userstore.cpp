#include "app/userstore.h"

#include "app/passwords.h"
#include "db/database.h"

namespace {

const QString kColumns = QStringLiteral("SELECT rid, 用户, 职务, 权限, 密码 FROM usertable ");

UserRecord readUser(SqlQuery &q)
{
    UserRecord u;
    u.id = q.value(0).toInt();
    u.name = q.value(1).toString();
    u.job = q.value(2).toString();
    u.right = q.value(3).toString();
    u.hasPassword = !q.value(4).toString().trimmed().isEmpty();
    return u;
}

QList<UserRecord> readUsers(SqlQuery &q)
{
    QList<UserRecord> list;
    q.exec();
    while (q.next())
        list << readUser(q);
    return list;
}

} // namespace

QList<UserRecord> UserStore::all()
{
    SqlQuery q(m_db, kColumns + QStringLiteral("ORDER BY 用户, 权限, rid"));
    return readUsers(q);
}

std::optional<UserRecord> UserStore::byId(int id)
{
    SqlQuery q(m_db, kColumns + QStringLiteral("WHERE rid = :id"));
    q.bind(QStringLiteral("id"), id);
    const QList<UserRecord> list = readUsers(q);
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

QString UserStore::rightOf(int id)
{
    return m_db.scalar(QStringLiteral("SELECT 权限 FROM usertable WHERE rid = :id"), {{QStringLiteral("id"), id}})
        .toString();
}

int UserStore::save(const UserRecord &user, const std::optional<QString> &password)
{
    QVariantMap params{{QStringLiteral("n"), user.name},
                       {QStringLiteral("j"), user.job},
                       {QStringLiteral("r"), user.right}};
    const QVariant noPassword{QMetaType(QMetaType::QString)};
    // Hashed before the transaction: the hash takes a while and the lock need not wait for it.
    if (password) {
        const QString typed = password->trimmed();
        params.insert(QStringLiteral("p"), typed.isEmpty() ? noPassword : QVariant(hashPassword(typed)));
    }
    Transaction tx(m_db);
    refuseTakenName(user);
    int id = user.id;
    if (id == 0) {
        params.insert(QStringLiteral("p"), params.value(QStringLiteral("p"), noPassword));
        params.insert(QStringLiteral("f"), false);
        id = m_db
                 .scalar(QStringLiteral("INSERT INTO usertable (用户, 职务, 权限, 密码, 提示) VALUES (:n, :j, :r, :p, :f) "
                                        "RETURNING rid"),
                         params)
                 .toInt();
    } else {
        params.insert(QStringLiteral("id"), id);
        const QString setPassword = password ? QStringLiteral(", 密码 = :p") : QString();
        m_db.exec(QStringLiteral("UPDATE usertable SET 用户 = :n, 职务 = :j, 权限 = :r%1 WHERE rid = :id").arg(setPassword),
                  params);
    }
    tx.commit();
    return id;
}

void UserStore::refuseTakenName(const UserRecord &user)
{
    // Every account row is locked first (SQLite's transaction holds the whole file already), so
    // a save on another workstation waits for this one. The names are read by a second
    // statement, which on PostgreSQL also sees an account the other save added meanwhile.
    SqlQuery(m_db, QStringLiteral("SELECT rid FROM usertable ORDER BY rid") + m_db.dialect().forUpdate()).exec();
    const QString key = loginNameKey(user.name);
    SqlQuery q(m_db, QStringLiteral("SELECT rid, 用户 FROM usertable ORDER BY rid"));
    q.exec();
    std::optional<QString> taken;
    while (q.next()) {
        const int id = q.value(0).toInt();
        const QString name = q.value(1).toString();
        if (id == user.id) {
            // Rows that already shared a name before (an older database) keep it; only a new
            // name is checked.
            if (loginNameKey(name) == key)
                return;
        } else if (!taken && loginNameKey(name) == key) {
            taken = name;
        }
    }
    if (taken)
        throw UserNameTaken(QStringLiteral("已有用户“%1”(用户名不分大小写和前后空格),请换一个用户名!").arg(*taken));
}

void UserStore::remove(int id)
{
    m_db.exec(QStringLiteral("DELETE FROM usertable WHERE rid = :id"), {{QStringLiteral("id"), id}});
}

bool UserStore::passwordMatches(int id, const QString &typed)
{
    const QVariant stored =
        m_db.scalar(QStringLiteral("SELECT 密码 FROM usertable WHERE rid = :id"), {{QStringLiteral("id"), id}});
    if (!::passwordMatches(stored, typed))
        return false;
    // An account carried over with a readable password is hashed at its first login.
    const QString value = stored.toString().trimmed();
    if (!value.isEmpty() && !isPasswordHash(value))
        m_db.exec(QStringLiteral("UPDATE usertable SET 密码 = :p WHERE rid = :id"),
                  {{QStringLiteral("p"), hashPassword(value)}, {QStringLiteral("id"), id}});
    return true;
}

QString loginNameKey(const QString &name)
{
    return name.trimmed().toUpper();
}

LoginResult checkLogin(UserStore &users, std::optional<int> chosenId, const QString &typedName,
                       const QString &typedPassword)
{
    const QString name = loginNameKey(typedName);
    if (typedName.isEmpty())
        return {LoginOutcome::NoName};
    std::optional<UserRecord> account;
    if (chosenId) {
        account = users.byId(*chosenId);
        if (account && loginNameKey(account->name) != name)
            account.reset();
    } else {
        for (const UserRecord &u : users.all()) {
            if (loginNameKey(u.name) == name) {
                account = u;
                break;
            }
        }
    }
    if (!account || !users.passwordMatches(account->id, typedPassword))
        return {LoginOutcome::WrongPassword};
    return {LoginOutcome::Accepted, account->id};
}

QStringList UserStore::staffNames()
{
    return m_db.distinctTexts(QStringLiteral("ygzl"), QStringLiteral("员工姓名"));
}

bool UserStore::hasManager()
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM usertable WHERE 权限 = '管理'")).toInt() > 0;
}

void UserStore::makeManager(int id)
{
    m_db.exec(QStringLiteral("UPDATE usertable SET 权限 = '管理' WHERE rid = :id"), {{QStringLiteral("id"), id}});
}

bool UserStore::firstManagerWithoutPassword()
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM usertable WHERE 用户 = 'A' AND 权限 = '管理' AND "
                                      "(密码 IS NULL OR 密码 = '')"))
               .toInt() > 0;
}
