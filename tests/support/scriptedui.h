#pragma once

#include "ui/uiservices.h"

#include <QList>
#include <QQueue>

// UI services for tests: records every message, question and prompt with its caption, and
// answers questions, prompts and file dialogs from queues the test fills. An unscripted
// question or prompt fails the test and answers No or Cancel.
class ScriptedUi : public UiServices
{
public:
    struct Shown
    {
        QString text;
        QString caption;
        MessageIcon icon;
        QString details; // the scrolling list under the text, if any
    };

    struct Asked
    {
        QString text;
        QString caption;
        bool defaultNo; // asked with No as the default answer
    };

    struct Prompted
    {
        QString caption;
        QString label;
        QString text; // what the answer box started with
    };

    QList<Shown> messages;
    QList<Asked> questions;
    QList<Prompted> prompts;
    QQueue<bool> answers;
    QQueue<std::optional<QString>> promptAnswers;
    QQueue<QString> fileAnswers;
    QStringList proposedFileNames; // what each save dialog offered
    QStringList openFilters;       // the file types each open dialog offered
    QList<QUrl> openedDocuments;
    QList<QString> startedPrograms;
    bool documentsOpen = true;
    bool programsStart = true;

    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last().text; }
    QStringList messageTexts() const;
    QString lastQuestion() const { return questions.isEmpty() ? QString() : questions.last().text; }
    QStringList questionTexts() const;
    void clear();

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
};
