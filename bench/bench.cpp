// signshop-bench: times what a user waits for on a generated database, through the program's
// own code and as the same statements run bare, alternately, and prints medians and ratios.

#include "analysis/analysisstore.h"
#include "analysis/profitwindow.h"
#include "app/appcontext.h"
#include "app/mainwindow.h"
#include "app/processsetup.h"
#include "app/programstart.h"
#include "app/workcounters.h"
#include "db/database.h"
#include "history/historylists.h"
#include "import/sheetrows.h"
#include "list/listquery.h"
#include "materials/materialstore.h"
#include "materials/pinyin.h"
#include "money/moneylists.h"
#include "money/moneylistwindow.h"
#include "orders/orderentrywindow.h"
#include "orders/orderrecords.h"
#include "orders/orderrecordspage.h"
#include "production/finishedgoodsstore.h"
#include "production/finishedgoodswindow.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/smartsearch.h"
#include "ui/uiservices.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

void print(const QString &text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
    // Flushing matters twice over: parent processes read these lines as they arrive, and
    // FirstPaint ends the process with std::_Exit, which does not flush stdio buffers.
    std::fflush(stdout);
}

// Takes the list by value, so sorting leaves the caller's list as it was. An empty list gives 0,
// an odd count gives the middle value, and an even count gives the mean of the two middle ones:
// {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives (2 + 3) / 2 = 2.5.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty()
               ? 0
               : (v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2);
}

// Wall-clock time of one call in milliseconds, taken from nanoseconds so that runs under a
// millisecond still show; 1,500,000 ns gives 1.5.
double msOf(const std::function<void()> &run)
{
    QElapsedTimer t;
    t.start();
    run();
    return t.nsecsElapsed() / 1e6;
}

// Runs the two alternately, `runs` times each after one warm-up of each; medians in ms.
QPair<double, double> alternate(int runs, const std::function<void()> &program,
                                const std::function<void()> &bare)
{
    program();
    bare();
    QList<double> p, b;
    // Each pass times one program run and then one bare run, so a change in machine load during
    // the loop falls on both sides alike.
    for (int i = 0; i < runs; ++i) {
        p << msOf(program);
        b << msOf(bare);
    }
    return {median(p), median(b)};
}

// Prints one Markdown table row: both times with one decimal, their ratio with two, and the goal
// text. A bare time of 0 prints a ratio of 0 instead of dividing by zero; 12.0 ms against 8.0 ms
// prints 1.50×.
void row(const QString &measure, double program, double bare, const QString &goal)
{
    print(QStringLiteral("| %1 | %2 ms | %3 ms | %4× | %5 |")
              .arg(measure)
              .arg(program, 0, 'f', 1)
              .arg(bare, 0, 'f', 1)
              .arg(bare > 0 ? program / bare : 0, 0, 'f', 2)
              .arg(goal));
}

// The statement's first page, read bare, as the grid reads it.
void firstPage(Database &db, const ListStatement &s)
{
    QSqlQuery q(db.handle());
    // A forward-only query lets the driver drop rows once they are read instead of keeping them
    // for going back.
    q.setForwardOnly(true);
    // The statement becomes a subquery under the alias t, because orderBy names its columns as
    // t.field, as the sort section builds them. It is then cut to 256 rows.
    q.prepare(QStringLiteral("SELECT * FROM (%1) AS t ORDER BY %2 LIMIT 256").arg(s.select, s.orderBy));
    // Each named parameter is bound with a colon in front, so a params key "from" binds ":from" in
    // the statement.
    for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    q.exec();
    // Every row is stepped through, so the time includes fetching the whole page and not only
    // starting the query.
    while (q.next()) {
    }
}

long peakKb()
{
    // ru_maxrss is the peak resident size of this process so far; on Linux it is in kilobytes,
    // which the memory section divides by 1024 to get MB.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void settle(DataGrid *grid)
{
    // Pending events run first, so that work the grid has just queued is started. Then the grid's
    // totals get up to 60 s; a timeout only prints a note, and the measurement goes on with them
    // unfinished.
    QApplication::processEvents();
    if (!QTest::qWaitFor([&] { return !grid->totalsPending(); }, 60000))
        print(QStringLiteral("(totals still pending)"));
}

// A process of its own, so that its peak memory is the records tab's and nothing else's.
int memoryRun(Database &db, AppContext &ctx, bool program)
{
    // The program side opens the records page and waits for its totals, then types a search and
    // waits again, so the peak covers both the full list and a filtered one.
    if (program) {
        OrderEntryWindow window(ctx);
        window.showPage(1);
        window.show();
        auto *page = window.findChild<OrderRecordsPage *>();
        settle(page->orderGrid());
        page->smartSearch()->setText(QStringLiteral("广告"));
        settle(page->orderGrid());
    } else {
        // The bare side shows an empty dialog, so the GUI's own memory is counted too. It then
        // reads what the records tab first needs: the first page, plus one row of a count and two
        // sums over shd.
        QDialog dialog;
        dialog.show();
        QApplication::processEvents();
        firstPage(db, allOrdersStatement());
        db.scalar(QStringLiteral("SELECT COUNT(*), SUM(总金额), SUM(已收金额) FROM shd"));
    }
    // The parent reads the whole of this process's stdout as one number of kilobytes.
    print(QString::number(peakKb()));
    return 0;
}

// Ends the process with a line on stdout when the window it waits for is first painted.
class FirstPaint : public QObject
{
public:
    // Chooses which painted top-level window ends the run; it must be set before the filter is
    // installed.
    std::function<bool(QWidget *)> awaited;

protected:
    // Installed on the application, this filter sees every object's events. It always returns
    // false, so no event is swallowed; only a Paint on a window that awaited accepts ends the
    // process.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Paint && widget && widget->isWindow() && awaited(widget)) {
            print(QStringLiteral("shown"));
            // _Exit ends the process at once, without destructors or exit handlers, so the
            // parent's timing stops at the first paint and nothing after it runs.
            std::_Exit(0);
        }
        return false;
    }
};

// A process of its own, from its start until the login window is painted (or, bare, an empty
// dialog with two boxes): prints a line then and ends at once. Both are taken when their
// window's first painting starts; what the program does after that (the main window's panels
// are made behind the drawn login) is not counted.
int startupRun(QApplication &app, const ConnectionSpec &target, const QString &dataDir, bool program)
{
    // bare starts out null and the lambda below captures it by reference, so the lambda matches
    // the dialog only once it exists; before that, w == bare is false for any real widget.
    QDialog *bare = nullptr;
    FirstPaint firstPaint;
    // The program side matches by class through inherits, so a window of class LoginWindow or of a
    // class derived from it ends the run.
    firstPaint.awaited = [&](QWidget *w) { return program ? w->inherits("LoginWindow") : w == bare; };
    app.installEventFilter(&firstPaint);
    if (program) {
        speakChinese();
        AppOptions options;
        options.connection = target;
        // With a PostgreSQL target, dataDir is empty and the executable's folder is used instead.
        options.dataDir = dataDir.isEmpty() ? QCoreApplication::applicationDirPath() : dataDir;
        // runProgram runs the real program. This process does not come back from it unless the
        // login window is never painted, because the filter ends the process at that paint.
        return runProgram(app, options);
    }
    // The bare side opens the same database through Qt's own driver, chosen by engine, and runs
    // none of the program's code.
    QSqlDatabase file = QSqlDatabase::addDatabase(target.engine == Engine::SQLite ? QStringLiteral("QSQLITE")
                                                                                  : QStringLiteral("QPSQL"));
    if (target.engine == Engine::SQLite) {
        file.setDatabaseName(target.sqliteFile);
    } else {
        file.setHostName(target.host);
        file.setPort(target.port);
        file.setUserName(target.user);
        file.setDatabaseName(target.dbName);
    }
    file.open();
    // The dialog is made after the filter is installed and has no parent. It is never deleted,
    // because the process ends at the dialog's first paint, which happens inside exec.
    bare = new QDialog;
    auto *form = new QFormLayout(bare);
    form->addRow(QStringLiteral("用 户："), new QLineEdit);
    form->addRow(QStringLiteral("密 码："), new QLineEdit);
    form->addRow(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    bare->show();
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    setUpProcess();
    // Without a platform named in the environment, the offscreen one is used, so windows are
    // created and painted without a display; a value that is already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication is built only after the variable is set, because it reads the platform when it
    // is constructed.
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("在生成的数据库上测量本软件的速度和内存。"));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("SQLite 数据文件夹"),
                                     QStringLiteral("DIR"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("PostgreSQL 数据库 URL"),
                                      QStringLiteral("URL"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("每项测量次数（默认 7）"),
                                  QStringLiteral("N"), QStringLiteral("7"));
    const QCommandLineOption memory(QStringLiteral("memory"), QStringLiteral("（内部）测量峰值内存"),
                                    QStringLiteral("program|bare"));
    const QCommandLineOption only(
        QStringLiteral("only"),
        QStringLiteral("只测这几项（逗号分隔：startup,memory,tab,keystroke,goods,sort,summary,import,counters,profit,"
                       "history）"),
        QStringLiteral("LIST"));
    const QCommandLineOption startup(QStringLiteral("startup"), QStringLiteral("（内部）测量启动时间"),
                                     QStringLiteral("program|bare"));
    parser.addOptions({dataDir, database, runs, memory, only, startup});
    parser.process(app);
    // Exactly one of --data-dir and --database must be given; both or neither end the run with
    // code 2.
    if (parser.isSet(dataDir) == parser.isSet(database)) {
        std::fprintf(stderr, "--data-dir DIR or --database URL\n");
        return 2;
    }
    ConnectionSpec target;
    if (parser.isSet(dataDir)) {
        target = ConnectionSpec::sqlite(parser.value(dataDir));
    } else {
        QString error;
        if (!ConnectionSpec::fromUrl(parser.value(database), &target, &error)) {
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            return 2;
        }
    }
    // Start-up children branch off here, before the locale is set and before this process opens
    // the database. Their timed path therefore holds only what startupRun does.
    if (parser.isSet(startup))
        return startupRun(app, target, parser.value(dataDir),
                          parser.value(startup) == QLatin1String("program"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    std::unique_ptr<Database> db;
    try {
        db = Database::open(target, Database::PageCheck::Later);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    DialogUiServices ui;
    AppContext ctx(*db, ui, QCoreApplication::applicationDirPath(), parser.value(dataDir));
    ctx.setCurrentUser(1, QStringLiteral("A"));
    // Memory children branch off after the database and the context exist: the bare side needs db,
    // and the program side also needs ctx.
    if (parser.isSet(memory))
        return memoryRun(*db, ctx, parser.value(memory) == QLatin1String("program"));

    // toInt gives 0 for text that is not a number, so a bad --runs value, or one below 1, gives a
    // single run.
    const int n = qMax(1, parser.value(runs).toInt());
    // An empty or missing --only selects every section. Otherwise only the names listed are run:
    // "tab,,sort" runs tab and sort, because the empty item is dropped.
    const QStringList chosen = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);
    auto wanted = [&](const char *part) { return chosen.isEmpty() || chosen.contains(QLatin1String(part)); };
    // pg only chooses the goal text printed for the counters.
    const bool pg = target.engine == Engine::PostgreSQL;
    print(QStringLiteral("%1, %2 orders, median of %3 runs each, alternately")
              .arg(target.describe())
              .arg(db->scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toInt())
              .arg(n));
    print(QStringLiteral("| measure | program | bare | ratio | goal |"));
    print(QStringLiteral("|---|---|---|---|---|"));

    // Start-up: from the start of a process to the login window on screen, against a process
    // that opens the database file and shows an empty dialog with two boxes.
    if (wanted("startup")) {
        // Starts this same executable with the parent's own arguments plus --startup and the mode.
        // The time runs from just before the start until the child has a whole line ready (its
        // "shown") or has ended.
        auto startOnce = [&](const char *mode) {
            QProcess child;
            // mid(1) drops the program's path, which QProcess::start takes on its own.
            QStringList args = QCoreApplication::arguments().mid(1);
            args << QStringLiteral("--startup") << QString::fromLatin1(mode);
            QElapsedTimer t;
            t.start();
            child.start(QCoreApplication::applicationFilePath(), args);
            // This is a loop because waitForReadyRead can return with only part of a line. A child
            // that ends without printing also ends the loop, and its time is still recorded.
            while (!child.canReadLine() && child.state() != QProcess::NotRunning)
                child.waitForReadyRead(60000);
            const double ms = t.nsecsElapsed() / 1e6;
            // The exit is awaited untimed, so the next child never starts while this one is still
            // running.
            child.waitForFinished(60000);
            return ms;
        };
        startOnce("program"); // warm-up of each, as everywhere
        startOnce("bare");
        QList<double> program, bare;
        for (int i = 0; i < n; ++i) {
            program << startOnce("program");
            bare << startOnce("bare");
        }
        row(QStringLiteral("start-up to the login window (vs. a process showing an empty dialog)"),
            median(program), median(bare), QStringLiteral("≤ 1.3×"));
    }

    // Peak memory with the records tab open, each in a process of its own.
    if (wanted("memory")) {
        // The child prints its peak in kilobytes, and dividing by 1024 gives MB. A child that
        // prints nothing gives 0, and then the ratio is printed as 0.
        auto peak = [&](const char *mode) {
            QProcess child;
            QStringList args = QCoreApplication::arguments().mid(1);
            args << QStringLiteral("--memory") << QString::fromLatin1(mode);
            child.start(QCoreApplication::applicationFilePath(), args);
            child.waitForFinished(300000);
            return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble() / 1024;
        };
        // Memory is taken once per side, without n runs or a warm-up, since a process's peak does
        // not vary with timing.
        const double p = peak("program"), b = peak("bare");
        print(QStringLiteral("| peak memory, records tab open (vs. the bare first page and sums) | %1 MB | "
                             "%2 MB | %3× | ≤ 120 MB |")
                  .arg(p, 0, 'f', 0)
                  .arg(b, 0, 'f', 0)
                  .arg(b > 0 ? p / b : 0, 0, 'f', 2));
    }

    // The records tab shown: what the screen's thread does until the first rows are in.
    OrderEntryWindow window(ctx);
    // One window serves the tab, keystroke and sort sections; page is its records page.
    auto *page = window.findChild<OrderRecordsPage *>();
    if (wanted("tab")) {
        QList<double> shown, bare;
        for (int i = 0; i < n; ++i) {
            // Times showing page 1 and a single round of events, which is the GUI thread's share
            // before control comes back; totals finished later in the background are not counted.
            shown << msOf([&] {
                window.showPage(1);
                window.show();
                QApplication::processEvents();
            });
            bare << msOf([&] { firstPage(*db, allOrdersStatement()); });
            // Hiding after each run makes every timed run a show from hidden.
            window.hide();
        }
        row(QStringLiteral("records tab shown, first rows (screen's thread)"), median(shown), median(bare),
            QStringLiteral("≤ 300 ms"));
    }
    // The window is shown and its totals are allowed to finish here even when the tab section is
    // skipped, so the keystroke and sort sections start from a settled list.
    window.showPage(1);
    window.show();
    settle(page->orderGrid());

    const ListQuery records = orderRecordsQuery();
    auto keystroke = [&](const QString &text, const QString &measure, const QString &goal, bool scanToo) {
        // This statement is built with the live database and is the one the grid runs for the
        // text. The one built from a bare Dialect further down is what the row calls the LIKE
        // scan.
        const ListStatement s = records.statement(*db, {{QStringLiteral("smartSearch"), text}});
        // The box is cleared untimed before each keystroke; the first rows are timed.
        auto type = [&] {
            page->smartSearch()->clear();
            settle(page->orderGrid());
            return msOf([&] {
                page->smartSearch()->setText(text);
                QApplication::processEvents();
            });
        };
        // One untimed typing and one untimed bare read act as the warm-ups.
        type();
        firstPage(*db, s);
        QList<double> typed, bare;
        for (int i = 0; i < n; ++i) {
            typed << type();
            bare << msOf([&] { firstPage(*db, s); });
        }
        const double p = median(typed), b = median(bare);
        row(measure, p, b, goal);
        // Only the rare-text case also compares the indexed statement with the scan, each run bare
        // through alternate; the medians come back as i and l.
        if (scanToo) {
            const ListStatement scan =
                records.statement(Dialect(db->engine()), {{QStringLiteral("smartSearch"), text}});
            const auto [i, l] = alternate(
                n, [&] { firstPage(*db, s); }, [&] { firstPage(*db, scan); });
            row(QStringLiteral("  the same, bare: through the index vs. the LIKE scan"), i, l,
                QStringLiteral("≤ 50 ms"));
        }
    };
    if (wanted("keystroke")) {
        keystroke(QStringLiteral("有限公司"),
                  QStringLiteral("keystroke in the smart search, first rows (\"有限公司\")"),
                  QStringLiteral("≤ bare + 5 ms"), false);
        keystroke(QStringLiteral("13912345"),
                  QStringLiteral("a rare text in the smart search (\"13912345\")"), QStringLiteral("≤ 50 ms"),
                  true);
    }

    // A rare text in the smart search of 成品管理 (nearly a million products), until its first
    // rows are in the grid, against the statement bare; and bare, through the index against
    // the LIKE scan.
    if (wanted("goods")) {
        FinishedGoodsWindow goods(ctx);
        // A fixed window size keeps the visible grid the same on every run.
        goods.resize(1366, 768);
        goods.show();
        DataGrid *grid = goods.page()->list();
        settle(grid);
        // The box is the filter whose key "cploc" is also the key in values, so the typed search
        // and the bare statement s search for the same text.
        auto *box = goods.page()->filters()->control<QLineEdit>(QStringLiteral("cploc"));
        const ListQuery query = FinishedGoodsStore::goodsQuery();
        // The newest product by rid that has a non-null name; the dialect supplies the LIMIT text
        // for one row.
        const QString text =
            db->scalar(
                  QStringLiteral("SELECT 成品名称 FROM cp WHERE 成品名称 IS NOT NULL ORDER BY rid DESC") +
                  db->dialect().limit(1))
                .toString();
        // The name of the newest product with a character more: a text few or no products hold.
        const QString rare = text.right(3) + QStringLiteral("字");
        const QVariantMap values{{QStringLiteral("cploc"), rare}};
        const ListStatement s = query.statement(*db, values);
        auto type = [&] {
            box->clear();
            settle(grid);
            return msOf([&] {
                box->setText(rare);
                QApplication::processEvents();
            });
        };
        type();
        firstPage(*db, s);
        QList<double> typed, bare;
        for (int i = 0; i < n; ++i) {
            typed << type();
            bare << msOf([&] { firstPage(*db, s); });
        }
        row(QStringLiteral("a rare text in 成品管理's smart search (\"%1\"), first rows").arg(rare),
            median(typed), median(bare), QStringLiteral("≤ 50 ms"));
        // Building from a bare Dialect instead of the database gives the statement that the row
        // below labels the LIKE scan.
        const ListStatement scan = query.statement(Dialect(db->engine()), values);
        const auto [i, l] = alternate(
            n, [&] { firstPage(*db, s); }, [&] { firstPage(*db, scan); });
        row(QStringLiteral("  the same, bare: through the index vs. the LIKE scan"), i, l,
            QStringLiteral("≤ 50 ms"));
    }

    // A click on a column title of the whole order book, each way, against the grid's page
    // statement in that order run bare.
    if (wanted("sort")) {
        DataGrid *grid = page->orderGrid();
        // Clearing the search makes the sort run over the whole order book.
        page->smartSearch()->clear();
        settle(grid);
        QHeaderView *header = grid->view()->horizontalHeader();
        for (const QString &field :
             {QStringLiteral("客户名称"), QStringLiteral("总金额"), QStringLiteral("日期")}) {
            // column stays -1 if no grid column shows the field; if several do, the last one found
            // wins.
            int column = -1;
            for (int c = 0; c < header->count(); ++c)
                if (grid->columns().value(c).field == field)
                    column = c;
            // Both copies keep allOrdersStatement's select and change only the order. Ties break
            // on 送货单号, and nulls come first going up and last going down.
            ListStatement up = allOrdersStatement(), down = up;
            up.orderBy = QStringLiteral("t.%1 ASC NULLS FIRST, t.送货单号").arg(field);
            down.orderBy = QStringLiteral("t.%1 DESC NULLS LAST, t.送货单号 DESC").arg(field);
            auto click = [&] {
                return msOf([&] {
                    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                      QPoint(header->sectionViewportPosition(column) + 5, 5));
                    QApplication::processEvents();
                });
            };
            QList<double> clickedUp, clickedDown, bareUp, bareDown;
            // Each click on the same title flips the sort direction. Two untimed clicks warm up
            // both directions, and the timed clicks then pair in turn with the up and down
            // statements.
            click();
            click();
            for (int i = 0; i < n; ++i) {
                clickedUp << click();
                bareUp << msOf([&] { firstPage(*db, up); });
                clickedDown << click();
                bareDown << msOf([&] { firstPage(*db, down); });
            }
            row(QStringLiteral("sort by a column title, first rows (%1 ↑)").arg(field), median(clickedUp),
                median(bareUp), QStringLiteral("≈ bare"));
            row(QStringLiteral("sort by a column title, first rows (%1 ↓)").arg(field), median(clickedDown),
                median(bareDown), QStringLiteral("≈ bare"));
        }
    }

    // The daily summaries over a year and over three: a range set in the window until its first
    // rows are on screen, and until its count, sums and chart are in too, against the grouped
    // statement's first page run bare. Each run moves the range by a day, so that nothing is
    // read from a cache of the program's own.
    if (wanted("summary")) {
        // The newest 日期2 anchors every range, so the ranges end at the last order in the data.
        const QDate last = db->scalar(QStringLiteral("SELECT MAX(日期2) FROM shd")).toDate();
        for (const auto &[member, years] : {std::pair{MoneyLists::Member::PerformanceSummary, 1},
                                            std::pair{MoneyLists::Member::PerformanceSummary, 3},
                                            std::pair{MoneyLists::Member::Handlers, 1}}) {
            MoneyListWindow summary(ctx, member);
            summary.resize(1366, 768);
            summary.show();
            DataGrid *grid = summary.page()->list();
            auto *fromBox = summary.page()->filters()->control<QLineEdit>(QStringLiteral("fedit"));
            auto *toBox = summary.page()->filters()->control<QLineEdit>(QStringLiteral("tedit"));
            const ListQuery query = MoneyLists::definition(member).query;
            auto rangeOf = [&](int shift) {
                // For years = 1, to is last minus shift days and from is one year before to plus a
                // day, so the range holds exactly one year of days ending at to.
                const QDate to = last.addDays(-shift);
                return QVariantMap{
                    {QStringLiteral("fedit"), to.addYears(-years).addDays(1).toString(Qt::ISODate)},
                    {QStringLiteral("tedit"), to.toString(Qt::ISODate)}};
            };
            auto allIn = [&] {
                settle(grid);
                if (!QTest::qWaitFor([&] { return !summary.chartPending(); }, 60000))
                    print(QStringLiteral("(chart still pending)"));
            };
            int shift = 0;
            // The first box untimed and unheard; the second completes the range and is timed.
            auto setRange = [&](const std::function<void()> &waitFor) {
                // ++shift % 2 gives 1, 0, 1, 0 …, so each call sets a range one day off from the
                // one before.
                const QVariantMap range = rangeOf(++shift % 2);
                {
                    // Blocking fromBox's signals keeps a half-set range from starting a search;
                    // the box gets its new text silently.
                    const QSignalBlocker quiet(fromBox);
                    fromBox->setText(range.value(QStringLiteral("fedit")).toString());
                }
                return msOf([&] {
                    toBox->setText(range.value(QStringLiteral("tedit")).toString());
                    QApplication::processEvents();
                    waitFor();
                });
            };
            // This statement, for shift 0, serves only the warm-up. In the loop, the bare
            // statement is rebuilt inside the timing for i % 2, so building it counts on the bare
            // side.
            const ListStatement bare = query.statement(*db, rangeOf(0));
            QList<double> firstRows, everything, bareRuns;
            setRange([] {});
            allIn();
            firstPage(*db, bare);
            for (int i = 0; i < n; ++i) {
                // Each pass sets the range twice. The first time is timed only until the first
                // rows, and the rest is then awaited untimed; the second time is timed until the
                // count, sums and chart are in too.
                firstRows << setRange([] {});
                allIn();
                everything << setRange(allIn);
                bareRuns << msOf([&] { firstPage(*db, query.statement(*db, rangeOf(i % 2))); });
            }
            const QString what = QStringLiteral("%1 over %2 year%3")
                                     .arg(MoneyLists::definition(member).caption)
                                     .arg(years)
                                     .arg(years > 1 ? QStringLiteral("s") : QString());
            row(what + QStringLiteral(", range set until the first rows (vs. the grouped statement bare)"),
                median(firstRows), median(bareRuns), QStringLiteral("≤ 1.3×"));
            row(what + QStringLiteral(", until the count, sums and chart are in too"), median(everything),
                median(bareRuns), QStringLiteral("in the background"));
        }
    }

    // The material import of a workbook's rows (20,000 materials, 400 names among them) into a
    // database of its own, against a prepared INSERT run once per row over the same values in
    // one transaction. Each run starts from an empty material list.
    if (wanted("import")) {
        // The scratch database sits in a temporary folder that is removed when dir goes out of
        // scope, so the measured database is left untouched.
        QTemporaryDir dir;
        const ConnectionSpec scratchTarget = ConnectionSpec::sqlite(dir.path());
        std::unique_ptr<Database> scratch = Database::create(scratchTarget);
        const QStringList titles{QStringLiteral("物料编号/条码"), QStringLiteral("名称"),
                                 QStringLiteral("类别"),          QStringLiteral("规格型号"),
                                 QStringLiteral("单位"),          QStringLiteral("进价"),
                                 QStringLiteral("售价"),          QStringLiteral("库存")};
        const QStringList kinds{QStringLiteral("亚克力板"), QStringLiteral("铝塑板"),
                                QStringLiteral("LED模组"),  QStringLiteral("不锈钢管"),
                                QStringLiteral("开关电源"), QStringLiteral("写真布"),
                                QStringLiteral("灯箱片"),   QStringLiteral("结构胶")};
        Sheet sheet;
        // Row 1 holds the titles, and data rows are numbered from 2, as in a worksheet.
        sheet.rows << SheetRow{1, QVariantList(titles.cbegin(), titles.cend())};
        constexpr int kRows = 20000;
        for (int i = 0; i < kRows; ++i) {
            // Eight kinds times 50 numbers make 400 distinct names; i = 58 gives kinds[2] followed
            // by "8号". Codes run from B000000 to B019999, one per row.
            const QString name = kinds.at(i % kinds.size()) + QStringLiteral("%1号").arg(i % 50);
            sheet.rows << SheetRow{i + 2,
                                   {QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0')), name,
                                    QStringLiteral("材料"), QStringLiteral("%1mm").arg(i % 30 + 1),
                                    QStringLiteral("张"), 10.0 + i % 90, 20.5 + i % 90, double(i % 7)}};
        }
        QSqlQuery bareInsert(scratch->handle());
        bareInsert.prepare(
            QStringLiteral("INSERT INTO sp (商品编号, 名称, 类别, 规格型号, 单位, 进价, 售价, 库存, 拼音码) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Initials are worked out before any timing, so the bare side's time holds only the
        // inserts; entry r - 1 belongs to sheet row r, since row 0 is the titles.
        QList<QString> initials;
        for (int i = 1; i < sheet.rows.size(); ++i)
            initials << pinyinInitials(sheet.rows.at(i).cells.at(1).toString());
        auto empty = [&] { scratch->exec(QStringLiteral("DELETE FROM sp")); };
        QList<double> program, bare;
        int added = 0;
        // i <= n gives n + 1 rounds, and the first one, i = 0, is thrown away.
        for (int i = 0; i <= n; ++i) {
            empty();
            // A new MaterialStore is made in every round, inside the timing. added keeps the last
            // round's count for the check below.
            const double p = msOf([&] { added = MaterialStore(*scratch).importSheet(sheet).added; });
            empty();
            const double b = msOf([&] {
                // BEGIN IMMEDIATE is SQLite's form, which fits because scratch is always an SQLite
                // database here.
                scratch->exec(QStringLiteral("BEGIN IMMEDIATE"));
                for (int r = 1; r < sheet.rows.size(); ++r) {
                    const QVariantList &cells = sheet.rows.at(r).cells;
                    for (int c = 0; c < cells.size(); ++c)
                        bareInsert.bindValue(c, cells.at(c));
                    // The ninth placeholder, at index cells.size() = 8, takes the pinyin code.
                    bareInsert.bindValue(int(cells.size()), initials.at(r - 1));
                    bareInsert.exec();
                }
                scratch->exec(QStringLiteral("COMMIT"));
            });
            if (i > 0) { // the first of each is a warm-up
                program << p;
                bare << b;
            }
        }
        if (added != kRows)
            print(QStringLiteral("(the import added %1 of %2 materials)").arg(added).arg(kRows));
        row(QStringLiteral("material import of %1 rows (vs. a prepared INSERT per row bare)").arg(kRows),
            median(program), median(bare), QStringLiteral("≤ 2×"));
    }

    if (wanted("counters")) {
        // countOpenWork against three bare counts written with OR and <>; the goal printed depends
        // on the engine.
        const auto [p, b] = alternate(
            n, [&] { countOpenWork(*db); },
            [&] {
                db->scalar(
                    QStringLiteral("SELECT count(*) FROM shd WHERE 订单制作 IS NULL OR 订单制作 = ''"));
                db->scalar(QStringLiteral("SELECT count(*) FROM cp WHERE 送货 IS NULL OR 送货 = ''"));
                db->scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 状态 <> '已收款' AND 状态 <> "
                                          "'已过账' AND 状态 <> '已作废'"));
            });
        row(QStringLiteral("the three counters (vs. the OR form bare)"), p, b,
            pg ? QStringLiteral("≤ 5 ms") : QStringLiteral("as fast"));
    }

    // 利润统计 over the last year of orders: from 确定 to the first rows and the footer's sums, against
    // the same statement's first page and sums run bare.
    if (wanted("profit")) {
        const QDate last = db->scalar(QStringLiteral("SELECT MAX(日期2) FROM shd")).toDate();
        // One year ending at the newest 日期2. The same map builds s and fills the window's boxes by
        // key, so both sides read the same range.
        const QVariantMap year{{QStringLiteral("Fqedit"), last.addYears(-1).addDays(1).toString(Qt::ISODate)},
                               {QStringLiteral("TqEdit"), last.toString(Qt::ISODate)}};
        const ListStatement s = AnalysisStore::profitQuery().statement(db->dialect(), year);
        ProfitWindow window(ctx);
        window.show();
        for (auto it = year.cbegin(); it != year.cend(); ++it)
            window.page()->filters()->control<QLineEdit>(it.key())->setText(it.value().toString());
        DataGrid *grid = window.page()->list();
        const auto [p, b] = alternate(
            n,
            [&] {
                // The program side is the search that 确定 starts, waited on until its totals are
                // in.
                window.page()->runSearch(0);
                settle(grid);
            },
            [&] {
                firstPage(*db, s);
                // The bare side's sums run over s.select without its order, with the same
                // parameters.
                db->scalar(
                    QStringLiteral("SELECT COUNT(*), SUM(t.数量), SUM(t.利润) FROM (%1) AS t").arg(s.select),
                    s.params);
            });
        // rowCount is read after the last run and shows how many lines the year holds.
        row(QStringLiteral("利润统计, one year: first rows and footer sums (%1 lines)").arg(grid->rowCount()),
            p, b, QStringLiteral("≤ 1.3×"));
    }

    // The history: one order's rows as the pane beside its lines reads them, and a month of
    // the log (all users, then one), through a grid as the windows fill it, against the bare
    // first page of the same statement.
    if (wanted("history")) {
        const int rows = db->scalar(QStringLiteral("SELECT count(*) FROM history")).toInt();
        const QString order =
            db->scalar(QStringLiteral("SELECT MIN(object_key) FROM history WHERE object_kind = '业务单' AND "
                                      "action = '状态' AND new_value = '已收款'"))
                .toString();
        const QDate last = db->scalar(QStringLiteral("SELECT MAX(changed_at) FROM history")).toDate();
        // from is the first day of the month before the one holding last, and the range ends on
        // that month's last day. With last in month M, the log covers all of month M − 1.
        const QDate from = QDate(last.year(), last.month(), 1).addMonths(-1);
        const QVariantMap month{
            {QStringLiteral("logFrom"), from.toString(Qt::ISODate)},
            {QStringLiteral("logTo"), from.addMonths(1).addDays(-1).toString(Qt::ISODate)}};
        QVariantMap oneUser = month;
        // oneUser is month plus logUser, the user name on one row of 收款单 history.
        oneUser.insert(
            QStringLiteral("logUser"),
            db->scalar(QStringLiteral("SELECT user_name FROM history WHERE object_kind = '收款单' ") +
                       db->dialect().limit(1)));
        // The pane counts its few rows at once; the log, like every long list, in the background.
        DataGrid pane(ui);
        DataGrid log(ui);
        log.setTotalsInBackground(true);
        struct Read
        {
            QString measure;
            ListStatement statement;
            DataGrid *grid;
        };
        // Each read pairs a row label with its statement and the grid that shows it; the pane
        // takes the order's rows, and the log grid takes both month statements.
        const QList<Read> reads = {
            {QStringLiteral("an order's history beside its lines (%1 history rows)").arg(rows),
             HistoryLists::ofOrder(order), &pane},
            {QStringLiteral("a month's log (操作日志, %1), first rows")
                 .arg(from.toString(QStringLiteral("yyyy-MM"))),
             HistoryLists::logQuery().statement(*db, month), &log},
            {QStringLiteral("a month's log of one user, first rows"),
             HistoryLists::logQuery().statement(*db, oneUser), &log},
        };
        for (const Read &read : reads) {
            const ListStatement s = read.statement;
            DataGrid *grid = read.grid;
            const auto [p, b] = alternate(
                n,
                [&, s, grid] {
                    grid->setQuery(*db, s.select, s.params, s.orderBy, s.key);
                    QApplication::processEvents();
                },
                [&, s] { firstPage(*db, s); });
            row(read.measure, p, b, QStringLiteral("≤ 50 ms"));
        }
    }
    return 0;
}
