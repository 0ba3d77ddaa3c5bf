#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class QSettings;
class QWidget;

enum class MessageIcon
{
    None,
    Information,
    Warning,
    Critical,
};

// Every message box, question, input prompt, file or folder dialog and desktop hand-off of the
// program goes through this one service, so tests can answer and read them.
class UiServices
{
public:
    virtual ~UiServices() = default;

    virtual void message(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("信息"),
                         MessageIcon icon = MessageIcon::None) = 0;
    // A message with a long list under it (the rows an import refused, with why), shown in a
    // box that scrolls, so the window never grows past the screen.
    virtual void messageWithDetails(QWidget *parent, const QString &text, const QString &details,
                                    const QString &caption = QStringLiteral("信息"),
                                    MessageIcon icon = MessageIcon::None) = 0;
    // A Yes/No question; true for Yes.
    virtual bool ask(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("信息")) = 0;
    // A Yes/No question before a step the user may not mean (stock going below zero): No is
    // the default button, so Enter does not pass it. True for Yes.
    virtual bool askDefaultNo(QWidget *parent, const QString &text,
                              const QString &caption = QStringLiteral("提示")) = 0;
    // An input prompt; nullopt when cancelled.
    virtual std::optional<QString> prompt(QWidget *parent, const QString &caption, const QString &label,
                                          const QString &text = {}) = 0;
    // File and folder dialogs; an empty string when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &filter) = 0;
    // The filter of an open dialog for pictures: every format this Qt can read, then all files.
    static QString imageFilter();
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &fileName,
                                 const QString &filter) = 0;
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &start) = 0;
    // Opens a document with the desktop's program for it; false when none could.
    virtual bool openDocument(const QUrl &url) = 0;
    // Starts a program detached; false when it could not start.
    virtual bool startProgram(const QString &program, const QStringList &args = {}) = 0;
    // What this workstation's user keeps between runs (column widths and the like); kept in
    // memory for the run unless the services store them.
    virtual QVariant setting(const QString &key) const { return m_settings.value(key); }
    virtual void setSetting(const QString &key, const QVariant &value) { m_settings.insert(key, value); }

private:
    QVariantMap m_settings;
};

// The real dialogs and desktop services.
class DialogUiServices : public UiServices
{
public:
    DialogUiServices();
    ~DialogUiServices() override;
    void message(QWidget *parent, const QString &text, const QString &caption, MessageIcon icon) override;
    void messageWithDetails(QWidget *parent, const QString &text, const QString &details, const QString &caption,
                            MessageIcon icon) override;
    bool ask(QWidget *parent, const QString &text, const QString &caption) override;
    bool askDefaultNo(QWidget *parent, const QString &text, const QString &caption) override;
    std::optional<QString> prompt(QWidget *parent, const QString &caption, const QString &label,
                                  const QString &text) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &fileName,
                         const QString &filter) override;
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &start) override;
    bool openDocument(const QUrl &url) override;
    bool startProgram(const QString &program, const QStringList &args) override;
    // In the user's own settings file of the program. One settings object for the run: a
    // column dragged wider sets a value on every step, which then stays in memory and reaches the
    // file when Qt writes it back, not once per step.
    QVariant setting(const QString &key) const override;
    void setSetting(const QString &key, const QVariant &value) override;

private:
    QSettings &store() const;
    mutable std::unique_ptr<QSettings> m_store;
};
