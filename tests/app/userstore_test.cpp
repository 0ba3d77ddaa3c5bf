#include "app/passwords.h"
#include "app/userstore.h"
#include "support/testdb.h"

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
    ASSERT_EQ(users->named(QStringLiteral("王芳")).size(), 1);
    EXPECT_EQ(users->named(QStringLiteral("王芳")).first().job, QStringLiteral("出纳"));
    EXPECT_EQ(users->all().size(), 3);
    users->remove(id);
    EXPECT_FALSE(users->byId(id));
    EXPECT_TRUE(users->rightOf(id).isEmpty());
}

} // namespace
