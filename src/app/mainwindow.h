#pragma once

#include "app/rights.h"

#include <QHash>
#include <QMainWindow>

#include <map>
#include <optional>

class AppContext;
class QAction;
class QDialog;
class QLabel;
class QSplitter;
class QMenu;
class QPushButton;
class QTimer;
class QToolBox;
class UsersWindow;
class LoginWindow;
class HelpWindow;
class CompanyWindow;
class SettingsWindow;
class BankAccountsWindow;
class StaffWindow;
class UnitsWindow;
class FinishedGoodsWindow;
class CustomerRegisterWindow;
class ExpenseEntryWindow;
class ReceiptsWindow;
class StatementWindow;
class MoneyListWindow;
class WriteOffWindow;
class MaterialsWindow;
class MaterialUsageWindow;
class PurchaseWindow;
class PurchaseStatementWindow;
class StockAlarmWindow;
class ProductionWindow;
class OrderEntryWindow;
class BackupWindow;
class RestoreWindow;
class HistoryLogWindow;
class ChequeWindow;
class MaterialStatisticsWindow;
class DeliveryStatisticsWindow;
class ProfitWindow;

// The main window: menu, toolbar, group bar, the flow panel with the shop's work flow and the
// three counters of open work. Every other window is opened modally from here.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The program's name, the main window's caption.
    static QString programTitle() { return QStringLiteral("岚峤广告招牌制作管理软件 D2012 专业版"); }
    // Where an entry of the menu, toolbar, group bar, flow panel or pop-ups leads.
    enum class Target
    {
        OrderIntake,
        OrderRecords,
        Receipts,
        WriteOff,
        MaterialMaster,
        MaterialMasterWithDiscount,
        Production,
        ProductionRecords,
        MaterialUsage,
        Purchase,
        PurchaseRecords,
        FinishedGoods,
        Expenses,
        CustomerRegister,
        MaterialStatistics,
        Profit,
        PurchaseStatement,
        StockAlarm,
        CustomerStatement,
        ReceiptList,
        ExpenseList,
        PerformanceDetail,
        PerformanceSummary,
        HandlerList,
        Company,
        Staff,
        Users,
        Units,
        BankAccounts,
        Settings,
        Backup,
        Restore,
        About,
        Help,
        HelpFromSystemMenu,
        Calculator,
        Cheques,
        HistoryLog,
    };

    explicit MainWindow(AppContext &ctx, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The program's start: the login window, drawn first (the user waits for it), this window
    // maximised behind it as soon as the login is on screen, then the work after the login.
    // False when the user quit from the login; the window has then been closed (and the day's
    // copy made).
    bool start();
    // Shows the login window; false when the user chose to quit.
    bool runLogin();
    // What follows a successful login: counters, the day's backup folder.
    void afterLogin();
    // Asks A once to become the manager of a database where nobody has the right 管理.
    void offerFirstManager();
    // Whether showing the window starts the login (tests log in themselves).
    void setLoginOnShow(bool on) { m_loginOnShow = on; }

    void RefreshWorkCounters();
    // Opens what an entry leads to, after the entry's own rights check.
    void openEntry(Target target, std::optional<Guarded> guard = std::nullopt);
    bool isAvailable(Target target) const;

    QTimer *timer3() const { return m_timer3; }
    QMenu *statisticsPopup() const { return m_statisticsPopup; }
    MaterialStatisticsWindow *materialStatisticsWindow();
    // The delivery statistics of a report-menu kind ("制作统计报表(客户)" …), made when first
    // asked for; null for another kind.
    DeliveryStatisticsWindow *deliveryStatisticsWindow(const QString &reportKind);
    QMenu *systemPopup() const { return m_systemPopup; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *entry(const QString &text, Target target, std::optional<Guarded> guard = std::nullopt);
    void buildMenu();
    void buildToolbar();
    QWidget *buildGroupBar();
    QWidget *buildFlowPanel();
    // The menus, the tool bar, the group bar and the flow panel, made once: when the login
    // window is on screen (the user waits for the login, not for these), or at once when the
    // window is shown without a login; and by anything that needs them first.
    void buildPanels();
    void open(Target target);
    // A window is made when first opened, then kept for the run with its state: a start makes
    // none the user may never open, and none of their lists is read before the login.
    template <class W> W *made(W *&window);
    MoneyListWindow *moneyList(Target target);
    void showListWindow(QDialog *window);
    void openHelp(const QString &fileName, const QString &otherName);
    // Until the company's name is set, the flow panel says where a new shop begins.
    void updateFirstSteps();
    void startCalculator();
    void showStatisticsPopup();
    void showSystemPopup();
    // The copy into the day's backup folder as the program ends.
    void backupOnExit();

    AppContext &m_ctx;
    LoginWindow *m_login;
    UsersWindow *m_users = nullptr;
    CompanyWindow *m_company = nullptr;
    SettingsWindow *m_settings = nullptr;
    BankAccountsWindow *m_banks = nullptr;
    StaffWindow *m_staff = nullptr;
    UnitsWindow *m_units = nullptr;
    ProductionWindow *m_production = nullptr;
    FinishedGoodsWindow *m_finishedGoods = nullptr;
    WriteOffWindow *m_writeOff = nullptr;
    QLabel *m_where = nullptr;
    QLabel *m_firstSteps = nullptr;
    HelpWindow *m_help = nullptr;
    ReceiptsWindow *m_receipts = nullptr;
    StatementWindow *m_statement = nullptr;
    CustomerRegisterWindow *m_register = nullptr;
    ExpenseEntryWindow *m_expenses = nullptr;
    MaterialsWindow *m_materials = nullptr;
    MaterialUsageWindow *m_materialUsage = nullptr;
    OrderEntryWindow *m_orders = nullptr;
    BackupWindow *m_backup = nullptr;
    RestoreWindow *m_restore = nullptr;
    HistoryLogWindow *m_historyLog = nullptr;
    ChequeWindow *m_cheques = nullptr;
    PurchaseWindow *m_purchase = nullptr;
    StockAlarmWindow *m_stockAlarm = nullptr;
    PurchaseStatementWindow *m_purchaseStatement = nullptr;
    MaterialStatisticsWindow *m_materialStatistics = nullptr;
    QHash<QString, DeliveryStatisticsWindow *> m_deliveryStatistics; // by report kind
    ProfitWindow *m_profit = nullptr;
    // The money lists and summaries, by their entry.
    std::map<Target, MoneyListWindow *> m_moneyLists;
    QLabel *m_wzz;
    QLabel *m_wscp;
    QLabel *m_wsk;
    QTimer *m_timer3;
    QMenu *m_statisticsPopup = nullptr;
    QMenu *m_systemPopup = nullptr;
    QPushButton *m_statisticsButton = nullptr;
    QPushButton *m_systemButton = nullptr;
    bool m_loginOnShow = true;
    QSplitter *m_splitter = nullptr;
    bool m_panelsBuilt = false;
    bool m_started = false;
};
