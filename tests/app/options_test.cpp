/*
 * Tests startup-option parsing and the PostgreSQL connection URL parser. `parseOptions` takes the
 * argument list and the program folder, and fills an `AppOptions` whose SQLite file lies in the
 * data folder. `ConnectionSpec::fromUrl` is driven by a table of URLs: accepted ones fill host,
 * port, user, database and options, and refused ones must leave a non-empty error.
 */
#include "app/options.h"

#include <gtest/gtest.h>

namespace {

TEST(Options, DataFolderDefaultsToProgramFolder)
{
    AppOptions o;
    QString error;
    // With no `--data-dir`, the SQLite file is put in the folder passed as the second argument:
    // "/opt/shop" gives "/opt/shop/mzbd.mdb". `init` stays false.
    ASSERT_TRUE(parseOptions({QStringLiteral("signshop")}, QStringLiteral("/opt/shop"), &o, &error));
    EXPECT_EQ(o.connection.engine, Engine::SQLite);
    EXPECT_EQ(o.connection.sqliteFile, QStringLiteral("/opt/shop/mzbd.mdb"));
    EXPECT_FALSE(o.init);

    // Reuses `o` from the first call. `--data-dir` replaces the program folder as the file's
    // folder, and `--init` sets `init`.
    ASSERT_TRUE(parseOptions({QStringLiteral("signshop"), QStringLiteral("--data-dir"), QStringLiteral("/srv/d"),
                              QStringLiteral("--init")},
                             QStringLiteral("/opt/shop"), &o, &error));
    EXPECT_EQ(o.connection.sqliteFile, QStringLiteral("/srv/d/mzbd.mdb"));
    EXPECT_TRUE(o.init);
}

// One row of the URL table. The fields after `ok` are compared only when the URL is accepted.
struct UrlCase
{
    const char *url;
    bool ok;
    const char *host;
    int port;
    const char *user;
    const char *db;
    const char *options;
};

class UrlTest : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(UrlTest, ParsesPostgresUrl)
{
    const UrlCase c = GetParam();
    ConnectionSpec target;
    QString error;
    const bool ok = ConnectionSpec::fromUrl(QString::fromUtf8(c.url), &target, &error);
    ASSERT_EQ(ok, c.ok) << c.url << " " << error.toStdString();
    if (!ok) {
        EXPECT_FALSE(error.isEmpty());
        // Refused cases carry the password "secret" in the user part or the query, so finding that
        // word in the error means the password was repeated.
        EXPECT_FALSE(error.contains(QStringLiteral("secret"))) << "a refused password must not be echoed";
        return;
    }
    EXPECT_EQ(target.engine, Engine::PostgreSQL);
    EXPECT_EQ(target.host.toStdString(), c.host);
    EXPECT_EQ(target.port, c.port);
    EXPECT_EQ(target.user.toStdString(), c.user);
    EXPECT_EQ(target.dbName.toStdString(), c.db);
    EXPECT_EQ(target.options.toStdString(), c.options);
}

// Accepted cases: an explicit port is kept, a missing port becomes 5432, and the "postgres" scheme
// is accepted with its query kept as `options`. Refused cases: a password anywhere (even after
// ';'), another scheme, and an empty database name.
INSTANTIATE_TEST_SUITE_P(
    Urls, UrlTest,
    ::testing::Values(UrlCase{"postgresql://shop@db.local:5433/signs", true, "db.local", 5433, "shop", "signs", ""},
                      UrlCase{"postgresql://shop@10.0.0.5/signs", true, "10.0.0.5", 5432, "shop", "signs", ""},
                      UrlCase{"postgres://shop@h/signs?sslmode=require", true, "h", 5432, "shop", "signs",
                              "sslmode=require"},
                      UrlCase{"postgresql://shop:secret@h/signs", false, "", 0, "", "", ""},
                      UrlCase{"postgresql://shop@h/signs?password=secret", false, "", 0, "", "", ""},
                      UrlCase{"postgresql://shop@h/signs?sslmode=x;password=secret", false, "", 0, "", "", ""},
                      UrlCase{"mysql://shop@h/signs", false, "", 0, "", "", ""},
                      UrlCase{"postgresql://shop@h/", false, "", 0, "", "", ""}));

TEST(Options, DescriptionNeverShowsPassword)
{
    ConnectionSpec target;
    QString error;
    ASSERT_TRUE(ConnectionSpec::fromUrl(QStringLiteral("postgresql://shop@h:5433/signs"), &target, &error));
    // With no password given, `describe` rebuilds exactly the URL that was parsed.
    EXPECT_EQ(target.describe(), QStringLiteral("postgresql://shop@h:5433/signs"));
}

} // namespace
