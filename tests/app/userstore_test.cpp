#include "app/passwords.h"
#include "app/userstore.h"
#include "support/testdb.h"

#include <QThread>

#include <atomic>
#include <thread>

namespace {

class UserStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_test = TestDb::make(Engine::SQLite);
        ASSERT_TRUE(m_test);
        users = std::make_unique<UserStore>(m_test->db());
        for (const UserRecord &u : users->all())
            ids[u.name] = u.id;
    }
    QVariant storedPassword(int id)
    {
        return m_test->db().scalar(QStringLiteral("SELECT 密码 FROM usertable WHERE rid = :id"), {{QStringLiteral("id"), id}});
    }
    std::unique_ptr<TestDb> m_test;
    std::unique_ptr<UserStore> users;
    QMap<QString, int> ids;
};

struct LoginCase
{
    const char *what;
    bool chooseA; // A picked from the drop-down
    const char *name;
    const char *password;
    LoginOutcome outcome;
    const char *account; // who is logged in when accepted
};

class LoginTest : public UserStoreTest, public ::testing::WithParamInterface<LoginCase>
{
};

TEST_P(LoginTest, ChecksNameAndPassword)
{
    // B gets a password; A keeps none, as in a new database.
    UserRecord b = *users->byId(ids[QStringLiteral("B")]);
    users->save(b, QStringLiteral("Secret1"));
    const LoginCase c = GetParam();
    const std::optional<int> chosen = c.chooseA ? std::optional<int>(ids[QStringLiteral("A")]) : std::nullopt;
    const LoginResult r = checkLogin(*users, chosen, QString::fromUtf8(c.name), QString::fromUtf8(c.password));
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    if (c.outcome == LoginOutcome::Accepted) {
        EXPECT_EQ(r.userId, ids[QString::fromUtf8(c.account)]) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginTest,
    ::testing::Values(LoginCase{"empty name", true, "", "", LoginOutcome::NoName, ""},
                      LoginCase{"A chosen, empty password", true, "A", "", LoginOutcome::Accepted, "A"},
                      LoginCase{"name ignores case and blanks", true, " a ", "", LoginOutcome::Accepted, "A"},
                      LoginCase{"blanks around an empty password", true, "A", "   ", LoginOutcome::Accepted, "A"},
                      LoginCase{"password where none is set", true, "A", "x", LoginOutcome::WrongPassword, ""},
                      LoginCase{"typed name differs from the chosen one", true, "B", "Secret1",
                                LoginOutcome::WrongPassword, ""},
                      LoginCase{"typed name without a pick", false, "b", " Secret1 ", LoginOutcome::Accepted, "B"},
                      LoginCase{"password compares with case", false, "B", "secret1", LoginOutcome::WrongPassword, ""},
                      LoginCase{"empty password for a protected account", false, "B", "", LoginOutcome::WrongPassword,
                                ""},
                      LoginCase{"unknown name", false, "C", "", LoginOutcome::WrongPassword, ""}));

TEST_F(UserStoreTest, PasswordsAreStoredAsHashesOnly)
{
    const int b = ids[QStringLiteral("B")];
    users->save(*users->byId(b), QStringLiteral("  Pa55 word "));
    const QString stored = storedPassword(b).toString();
    EXPECT_TRUE(isPasswordHash(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("Pa55")));
    EXPECT_TRUE(users->passwordMatches(b, QStringLiteral("Pa55 word")));
    EXPECT_TRUE(users->byId(b)->hasPassword);

    // Saving without touching the password keeps it; an empty one removes it.
    UserRecord renamed = *users->byId(b);
    renamed.job = QStringLiteral("会计");
    users->save(renamed, std::nullopt);
    EXPECT_EQ(storedPassword(b).toString(), stored);
    users->save(renamed, QStringLiteral(""));
    EXPECT_TRUE(storedPassword(b).isNull());
    EXPECT_TRUE(users->passwordMatches(b, QString()));
}

TEST_F(UserStoreTest, ReadablePasswordFromAnOldDatabaseIsHashedAtLogin)
{
    const int a = ids[QStringLiteral("A")];
    m_test->db().exec(QStringLiteral("UPDATE usertable SET 密码 = 'old' WHERE rid = :id"), {{QStringLiteral("id"), a}});
    EXPECT_FALSE(users->passwordMatches(a, QStringLiteral("OLD")));
    EXPECT_TRUE(users->passwordMatches(a, QStringLiteral("old")));
    EXPECT_TRUE(isPasswordHash(storedPassword(a).toString()));
    EXPECT_TRUE(users->passwordMatches(a, QStringLiteral("old")));
}

TEST_F(UserStoreTest, AddsFindsAndRemovesAccounts)
{
    UserRecord u;
    u.name = QStringLiteral("王芳");
    u.job = QStringLiteral("出纳");
    u.right = QStringLiteral("财务");
    const int id = users->save(u, QStringLiteral("1234"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(users->rightOf(id), QStringLiteral("财务"));
    ASSERT_TRUE(users->byId(id));
    EXPECT_EQ(users->byId(id)->name, QStringLiteral("王芳"));
    EXPECT_EQ(users->byId(id)->job, QStringLiteral("出纳"));
    EXPECT_EQ(users->all().size(), 3);
    users->remove(id);
    EXPECT_FALSE(users->byId(id));
    EXPECT_TRUE(users->rightOf(id).isEmpty());
}

// No account may take a name another account already has: two rows the login cannot tell apart
// let one user open the other's account.
class UserNames : public EngineTest
{
protected:
    UserRecord account(const QString &name)
    {
        for (const UserRecord &u : UserStore(db()).all())
            if (u.name == name)
                return u;
        ADD_FAILURE() << "no account " << name.toStdString();
        return {};
    }
    int holdersOf(const QString &name)
    {
        int n = 0;
        for (const UserRecord &u : UserStore(db()).all())
            n += loginNameKey(u.name) == loginNameKey(name);
        return n;
    }
};

TEST_P(UserNames, ANameTakenAsTheLoginComparesItIsRefused)
{
    UserStore users(db());
    const UserRecord b = account(QStringLiteral("B"));
    for (const char *taken : {"A", "a", " a ", "A\t"}) {
        const QString name = QString::fromUtf8(taken);
        UserRecord renamed = b;
        renamed.name = name;
        try {
            users.save(renamed, QStringLiteral("pw"));
            ADD_FAILURE() << "renamed to " << taken;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("“A”"))) << e.message().toStdString();
        }
        UserRecord added;
        added.name = name;
        EXPECT_THROW(users.save(added, std::nullopt), DbError) << taken;
    }
    const UserRecord kept = *users.byId(b.id);
    EXPECT_EQ(kept.name, QStringLiteral("B"));
    EXPECT_FALSE(kept.hasPassword);
    EXPECT_EQ(users.all().size(), 2);

    // The own name in another spelling and a free name are no one else's.
    for (const char *free : {" b", "C"}) {
        UserRecord renamed = b;
        renamed.name = QString::fromUtf8(free);
        EXPECT_NO_THROW(users.save(renamed, std::nullopt)) << free;
    }
}

TEST_P(UserNames, RowsAlreadySharingANameStillSaveUnderIt)
{
    // An older database may hold two rows of one name; changing a password there is no rename.
    db().exec(QStringLiteral("INSERT INTO usertable (用户, 权限) VALUES ('b ', '操作')"));
    UserStore users(db());
    const UserRecord b = account(QStringLiteral("B"));
    EXPECT_NO_THROW(users.save(b, QStringLiteral("pw")));
    EXPECT_TRUE(users.byId(b.id)->hasPassword);
}

TEST_P(UserNames, HoldAgainstAnotherWorkstationSavingAtTheSameTime)
{
    // This workstation adds "C" and has not committed when another one adds " c".
    std::atomic<bool> ready{false}, go{false};
    QString outcome;
    std::thread other([&] {
        std::unique_ptr<Database> second = m_test->reopen();
        ready = true;
        while (!go)
            QThread::msleep(5);
        UserRecord added;
        added.name = QStringLiteral(" c");
        try {
            UserStore(*second).save(added, std::nullopt);
            outcome = QStringLiteral("saved");
        } catch (const DbError &e) {
            outcome = e.message();
        }
    });
    while (!ready)
        QThread::msleep(5);
    {
        Transaction tx(db());
        UserRecord added;
        added.name = QStringLiteral("C");
        UserStore(db()).save(added, std::nullopt);
        go = true;
        QThread::msleep(500); // the other save is waiting for this transaction now
        tx.commit();
    }
    other.join();
    EXPECT_NE(outcome, QStringLiteral("saved"));
    EXPECT_EQ(holdersOf(QStringLiteral("C")), 1);
}

INSTANTIATE_ENGINES(UserNames);

} // namespace
