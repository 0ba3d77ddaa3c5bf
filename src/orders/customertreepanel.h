#pragma once

#include <QWidget>

#include <array>

class AppContext;
class CustomerTreeModel;
class QAction;
class QGridLayout;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTreeView;

// The windows that show the customer tree. The host decides the tree's name, the captions and
// prompts of the commands, which commands it offers at first and how the find box selects.
enum class CustomerTreeHost
{
    OrderIntake,      // OrderEntryWindow: trv; new, sub-customer, rename
    CustomerRegister, // TaddcustForm: trv; new, sub-customer, rename, delete
    Production,       // TywzzForm: trvz; no commands; the find box ends on the last match
    Receipts,         // TskdjForm: trvz; no commands
};

enum class CustomerCommand
{
    NewCustomer,
    SubCustomer,
    Rename,
    Delete,
};

// The customer tree panel: the find box "查找客户：" (Lnode) above the tree, the host's command
// buttons below it. Customers are added, renamed, deleted and moved (by dragging one onto
// another) here; the host follows through the signals. The host calls reload() each time it
// is shown.
class CustomerTreePanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PsidRole = Qt::UserRole + 1;

    CustomerTreePanel(AppContext &ctx, CustomerTreeHost host, QWidget *parent = nullptr);
    ~CustomerTreePanel() override;

    // Rebuilds the tree from the database, focuses it and selects the first leaf (the first
    // top-level customer, then its first child, and so on). customerChanged follows once.
    void reload();

    // The selected customer; 0 and an empty name when nothing is selected.
    int currentPsid() const;
    QString currentName() const;
    // Selects the customer's node, expanding its parents; false when it is not in the tree.
    bool selectCustomer(int psid);

    // Shows or hides a command's button and menu entry.
    void setCommandAvailable(CustomerCommand command, bool available);
    bool isCommandAvailable(CustomerCommand command) const;

    QTreeView *tree() const { return m_tree; }
    QLineEdit *findBox() const { return m_find; }
    QPushButton *commandButton(CustomerCommand command) const { return m_buttons[index(command)]; }

public slots:
    void newCustomer();
    void newSubCustomer();
    void renameCustomer();
    void deleteCustomer();
    // The find box's step: selects the first customer whose name contains the text (the last
    // one in the production window). False when none matched; nothing changes then.
    bool find(const QString &text);

signals:
    // The selection moved (also after reload; psid 0 when the tree is empty).
    void customerChanged(int psid, const QString &name);
    // The user picked a customer: a mouse click in the tree, or Enter on a node.
    void customerChosen(int psid, const QString &name);
    // The find text matched a customer; hosts that filter their lists by it do so now.
    void findMatched(const QString &text);
    void customerAdded(int psid, const QString &name);
    void customerRenamed(int psid, const QString &oldName, const QString &newName);
    void customerDeleted(int psid);
    void customerMoved(int psid, int newFatherId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Texts
    {
        QString caption;
        QString promptCaption;
        QString promptLabel;
    };

    static constexpr std::size_t index(CustomerCommand c) { return std::size_t(c); }
    static Texts textsFor(CustomerTreeHost host, CustomerCommand command);

    void buildUi();
    void layoutButtons();
    void updateCommands();
    void addCustomer(bool asChild);
    // The model's drop: stores the move, then moves the node.
    bool moveCustomer(int psid, int targetPsid);
    void select(const QModelIndex &index);
    void onCurrentChanged(const QModelIndex &current);

    AppContext &m_ctx;
    CustomerTreeHost m_host;
    CustomerTreeModel *m_model = nullptr;
    QTreeView *m_tree = nullptr;
    QLineEdit *m_find = nullptr;
    QGridLayout *m_buttonGrid = nullptr;
    std::array<QPushButton *, 4> m_buttons{};
    std::array<QAction *, 4> m_actions{};
    std::array<bool, 4> m_available{};
    bool m_quiet = false; // no customerChanged while the tree is rebuilt
};
