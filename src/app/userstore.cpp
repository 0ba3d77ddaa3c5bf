/*
 * Reads and writes the accounts in usertable and decides logins. Each write runs in a Transaction
 * that locks the rows it depends on, and it reads the actor's right inside that lock, so a right
 * removed on another workstation counts at once. save writes only the columns that changed,
 * guarded by a WHERE clause that requires their loaded values, and turns a missed update into
 * UserChangedMeanwhile. Names are compared by loginNameKey, the same key checkLogin uses.
 * Passwords are stored hashed, and a readable one is hashed at its first matching login.
 */
#include "app/userstore.h"

#include "app/passwords.h"
#include "app/rights.h"
#include "db/database.h"
#include "db/history.h"

namespace {

const QString kColumns = QStringLiteral("SELECT rid, 用户, 职务, 权限, 密码 FROM usertable ");

UserRecord readUser(SqlQuery &q)
{
    UserRecord u;
    u.id = q.value(0).toInt();
    u.name = q.value(1).toString();
    u.job = q.value(2).toString();
    u.right = q.value(3).toString();
    // Only whether a password is set leaves the store; a value of blanks only counts as none.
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
    // Ordering by 用户, then 权限, then rid gives equal names a stable order. checkLogin without a
    // pick takes the first match in this order.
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
    // A missing row or a NULL right gives an empty text, which checkRight refuses.
    return m_db
        .scalar(QStringLiteral("SELECT 权限 FROM usertable WHERE rid = :id"), {{QStringLiteral("id"), id}})
        .toString();
}

UserRecord UserStore::save(int actorId, const UserRecord &loaded, const UserRecord &edited,
                           const std::optional<QString> &password)
{
    // A null string variant, so an absent or removed password is bound as NULL rather than as ''.
    const QVariant noPassword{QMetaType(QMetaType::QString)};
    // Hashed before the transaction: the hash takes a while and the lock need not wait for it.
    std::optional<QVariant> storedPassword;
    if (password) {
        const QString typed = password->trimmed();
        // A password of blanks only removes the stored one; any other text is trimmed and then
        // hashed.
        storedPassword = typed.isEmpty() ? noPassword : QVariant(hashPassword(typed));
    }
    Transaction tx(m_db);
    UserRecord named = edited;
    // The id comes from `loaded`, so the row's own current name is not counted as taken.
    named.id = loaded.id;
    refuseTakenName(named);
    // Read now, under the lock refuseTakenName took: a right taken away a moment ago counts.
    const bool manager = !checkRight(Guarded::OpenUsers, rightOf(actorId));
    int id = loaded.id;
    if (id == 0) {
        if (!manager)
            throw UserSaveRefused(QStringLiteral("您没有权限增加用户！"));
        id = m_db.scalar(
                     QStringLiteral(
                         "INSERT INTO usertable (用户, 职务, 权限, 密码, 提示) VALUES (:n, :j, :r, :p, :f) "
                         "RETURNING rid"),
                     {{QStringLiteral("n"), edited.name},
                      {QStringLiteral("j"), edited.job},
                      {QStringLiteral("r"), edited.right},
                      {QStringLiteral("p"), storedPassword.value_or(noPassword)},
                      {QStringLiteral("f"), false}})
                 .toInt();
        History::record(
            m_db, {History::user, edited.name, History::created, QStringLiteral("权限"), {}, edited.right});
    } else {
        // Without 管理, only the actor's own row may be changed.
        if (!manager && id != actorId)
            throw UserSaveRefused(QStringLiteral("您没有权限修改其他用户的资料！"));
        QStringList sets;
        QStringList stillAsLoaded{QStringLiteral("rid = :id")};
        QVariantMap params{{QStringLiteral("id"), id}};
        // Column names are the program's own; the values are bound.
        const auto change = [&](const QString &column, const QString &key, const QString &was,
                                const QString &now) {
            if (now == was)
                return;
            sets << QStringLiteral("%1 = :%2").arg(column, key);
            stillAsLoaded << QStringLiteral("COALESCE(%1, '') = COALESCE(:%2_was, '')").arg(column, key);
            params.insert(key, now);
            params.insert(key + QStringLiteral("_was"), was);
        };
        change(QStringLiteral("用户"), QStringLiteral("n"), loaded.name, edited.name);
        // Without 管理, the edited 职务 and 权限 are ignored, as if unchanged.
        if (manager) {
            change(QStringLiteral("职务"), QStringLiteral("j"), loaded.job, edited.job);
            change(QStringLiteral("权限"), QStringLiteral("r"), loaded.right, edited.right);
        }
        // The password has no guard: a new one overwrites whatever is stored.
        if (storedPassword) {
            sets << QStringLiteral("密码 = :p");
            params.insert(QStringLiteral("p"), *storedPassword);
        }
        if (!sets.isEmpty()) {
            const int touched = m_db.execCount(
                QStringLiteral("UPDATE usertable SET %1 WHERE %2")
                    .arg(sets.join(QStringLiteral(", ")), stillAsLoaded.join(QStringLiteral(" AND "))),
                params);
            // One touched row means success. Otherwise the row changed, which is refused here, or
            // it is gone, which the byId read after the branch reports.
            if (touched != 1 && byId(id))
                throw UserChangedMeanwhile(QStringLiteral("这个用户已在其他电脑上修改，请看过后再保存。"));
            // The key "r" is present only when 权限 actually changed.
            if (params.contains(QStringLiteral("r")))
                History::record(m_db, {History::user, edited.name, History::rightsChanged,
                                       QStringLiteral("权限"), loaded.right, edited.right});
        }
    }
    // The row is read back inside the transaction. A throw before commit leaves the transaction
    // uncommitted.
    const std::optional<UserRecord> stored = byId(id);
    if (!stored)
        throw UserChangedMeanwhile(QStringLiteral("这个用户已在其他电脑上删除，没有保存。"));
    tx.commit();
    return *stored;
}

void UserStore::refuseTakenName(const UserRecord &user)
{
    // Every account row is locked first (SQLite's transaction holds the whole file already), so
    // a save on another workstation waits for this one. The names are read by a second
    // statement, which on PostgreSQL also sees an account the other save added meanwhile.
    SqlQuery(m_db, QStringLiteral("SELECT rid FROM usertable ORDER BY rid") + m_db.dialect().forUpdate())
        .exec();
    const QString key = loginNameKey(user.name);
    SqlQuery q(m_db, QStringLiteral("SELECT rid, 用户 FROM usertable ORDER BY rid"));
    q.exec();
    std::optional<QString> taken;
    while (q.next()) {
        const int id = q.value(0).toInt();
        const QString name = q.value(1).toString();
        // The loop does not stop at a match. If the row's own stored name already has this key, it
        // returns without refusing, even when another row shares the key.
        if (id == user.id) {
            // Rows that already shared a name before (an older database) keep it; only a new
            // name is checked.
            if (loginNameKey(name) == key)
                return;
        } else if (!taken && loginNameKey(name) == key) {
            // The first other account in rid order with the same key is kept for the message.
            taken = name;
        }
    }
    if (taken)
        throw UserNameTaken(
            QStringLiteral("已有用户“%1”(用户名不分大小写和前后空格),请换一个用户名!").arg(*taken));
}

void UserStore::remove(int actorId, int id)
{
    Transaction tx(m_db);
    // The row is locked and read before the delete, so its name and right can go into the history.
    SqlQuery row(m_db, QStringLiteral("SELECT 用户, 权限 FROM usertable WHERE rid = :id") +
                           m_db.dialect().forUpdate());
    row.bind(QStringLiteral("id"), id).exec();
    const bool found = row.next();
    // Only a manager deletes accounts; the right is the one stored when the statement runs.
    const int deleted = m_db.execCount(
        QStringLiteral("DELETE FROM usertable WHERE rid = :id AND EXISTS (SELECT 1 FROM usertable m "
                       "WHERE m.rid = :actor AND m.权限 = '管理')"),
        {{QStringLiteral("id"), id}, {QStringLiteral("actor"), actorId}});
    // Zero deleted rows mean a refusal only when the actor now lacks 管理. Otherwise the row was
    // already gone, which is no error.
    if (deleted == 0 && checkRight(Guarded::OpenUsers, rightOf(actorId)))
        throw UserSaveRefused(QStringLiteral("您没有权限删除用户！"));
    if (deleted > 0 && found)
        History::record(m_db, {History::user,
                               row.value(0).toString(),
                               History::deleted,
                               QStringLiteral("权限"),
                               row.value(1),
                               {}});
    tx.commit();
}

bool UserStore::passwordMatches(int id, const QString &typed)
{
    const QVariant stored = m_db.scalar(QStringLiteral("SELECT 密码 FROM usertable WHERE rid = :id"),
                                        {{QStringLiteral("id"), id}});
    // This calls the free function from passwords.h, not this method.
    if (!::passwordMatches(stored, typed))
        return false;
    // An account carried over with a readable password is hashed at its first login.
    const QString value = stored.toString().trimmed();
    // After a match, a stored value that is not a hash must be the plain password, so storing its
    // hash keeps the same password working.
    if (!value.isEmpty() && !isPasswordHash(value))
        m_db.exec(QStringLiteral("UPDATE usertable SET 密码 = :p WHERE rid = :id"),
                  {{QStringLiteral("p"), hashPassword(value)}, {QStringLiteral("id"), id}});
    return true;
}

QString loginNameKey(const QString &name)
{
    // " admin " and "ADMIN" give the same key.
    return name.trimmed().toUpper();
}

LoginResult checkLogin(UserStore &users, std::optional<int> chosenId, const QString &typedName,
                       const QString &typedPassword)
{
    const QString name = loginNameKey(typedName);
    // Only fully empty text counts as no name. A name of blanks gives an empty key that is looked
    // up like any other.
    if (typedName.isEmpty())
        return {LoginOutcome::NoName};
    std::optional<UserRecord> account;
    if (chosenId) {
        account = users.byId(*chosenId);
        // A picked account whose name differs from the typed one is dropped, so the login fails as
        // a wrong password.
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
    // An unknown name and a wrong password give the same outcome.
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
    Transaction tx(m_db);
    SqlQuery row(m_db, QStringLiteral("SELECT 用户, 权限 FROM usertable WHERE rid = :id") +
                           m_db.dialect().forUpdate());
    row.bind(QStringLiteral("id"), id).exec();
    // The update runs whatever the row held. The history is written only when the row existed and
    // was not already 管理.
    m_db.exec(QStringLiteral("UPDATE usertable SET 权限 = '管理' WHERE rid = :id"),
              {{QStringLiteral("id"), id}});
    if (row.next() && row.value(1).toString() != QStringLiteral("管理"))
        History::record(m_db, {History::user, row.value(0).toString(), History::rightsChanged,
                               QStringLiteral("权限"), row.value(1), QStringLiteral("管理")});
    tx.commit();
}

bool UserStore::firstManagerWithoutPassword()
{
    // The name is compared exactly, so "a" or " A" does not count.
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM usertable WHERE 用户 = 'A' AND 权限 = '管理' AND "
                                      "(密码 IS NULL OR 密码 = '')"))
               .toInt() > 0;
}
