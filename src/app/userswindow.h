#pragma once

#include "app/userstore.h"

#include <QDialog>
#include <QList>

#include <optional>

class AppContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The user window: accounts with their job, right and password. A user with the right 管理
// edits every account; anyone else only the name and password of the own account.
class UsersWindow : public QDialog
{
    Q_OBJECT

public:
    explicit UsersWindow(AppContext &ctx, QWidget *parent = nullptr);

    // Closing writes a pending row first; a failing write keeps the window open.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Mode
    {
        Browse,
        Edit,   // the current row, after 修改
        Insert, // an appended row not stored yet
    };

    void buildUi();
    void refresh();
    void reloadStaffNames();
    void showRow(int row);
    void setRowCells(int row, const UserRecord &user);
    void setEditing(Mode mode);
    void updateButtons();
    void updatePasswordHint();
    // The inputs in the order Enter walks through them.
    QList<QWidget *> inputChain() const;
    int currentRow() const;

    void addRow();
    void editRow();
    void saveRow();
    void deleteRow();

    // Writes the pending row. A taken name or a failing write shows its message and keeps the
    // row in edit; a save the store refuses otherwise (the row changed on another workstation,
    // a right taken away) shows its message and then the row as it is stored now.
    bool post();
    void showSavedRow(int row, const UserRecord &user);
    void showStoredRow(int row);
    // Takes a row off the list, the cursor moving on to the next one.
    void dropRow(int row);
    // Ends editing before the cursor leaves the row: a changed row is written, an untouched
    // one dropped, like a data-aware grid does.
    bool leaveEditing();
    void cancelEditing();
    bool mayLeaveRow(int target);
    void onCurrentRowChanged(int row);

    void pendingChanged();
    void moveToNextInput(QWidget *from);

    AppContext &m_ctx;
    QList<UserRecord> m_rows; // as stored, in grid order
    Mode m_mode = Mode::Browse;
    int m_editRow = -1;
    UserRecord m_pending;
    std::optional<QString> m_newPassword; // set only when the password box was edited
    bool m_dirty = false;
    bool m_filling = false;
    bool m_manager = false;
    int m_lastId = 0; // the row to return to at the next showing

    QTableView *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_staff = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_jobLabel = nullptr;
    QLineEdit *m_job = nullptr;
    QLabel *m_rightLabel = nullptr;
    QComboBox *m_right = nullptr;
    QPushButton *m_addBtn = nullptr;
    QPushButton *m_editBtn = nullptr;
    QPushButton *m_saveBtn = nullptr;
    QPushButton *m_delBtn = nullptr;
    QPushButton *m_closeBtn = nullptr;
};
