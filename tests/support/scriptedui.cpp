/*
 * Records each UI call the code under test makes into public lists the test reads, and answers it
 * from queues the test filled beforehand, taking one entry per call in order. A question or prompt
 * with an empty queue adds a gtest failure and answers No or Cancel. A file dialog with an empty
 * queue answers an empty path, as a cancelled dialog would, and does not fail the test. Opening a
 * document or starting a program is recorded and reports the success flag the test set.
 */
#include "support/scriptedui.h"

#include <gtest/gtest.h>

// The texts are in the order the messages were shown, without captions or icons, so a test can
// compare them with an expected list.
QStringList ScriptedUi::messageTexts() const
{
    QStringList list;
    for (const Shown &m : messages)
        list << m.text;
    return list;
}

QStringList ScriptedUi::questionTexts() const
{
    QStringList list;
    for (const Asked &q : questions)
        list << q.text;
    return list;
}

// Drops earlier calls and pending answers so that a test can script a later step without them in
// the way.
void ScriptedUi::clear()
{
    messages.clear();
    questions.clear();
    prompts.clear();
    answers.clear();
    promptAnswers.clear();
    fileAnswers.clear();
    openFilters.clear();
    openedDocuments.clear();
    startedPrograms.clear();
}

void ScriptedUi::message(QWidget *, const QString &text, const QString &caption, MessageIcon icon)
{
    // A plain message gets empty details, which tells it apart from a messageWithDetails call.
    messages.append({text, caption, icon, {}});
}

void ScriptedUi::messageWithDetails(QWidget *, const QString &text, const QString &details, const QString &caption,
                                    MessageIcon icon)
{
    messages.append({text, caption, icon, details});
}

bool ScriptedUi::ask(QWidget *, const QString &text, const QString &caption)
{
    // The question is recorded before the queue is checked, so questionTexts lists it even when it
    // is unscripted and fails.
    questions.append({text, caption, false});
    if (answers.isEmpty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    return answers.dequeue();
}

bool ScriptedUi::askDefaultNo(QWidget *parent, const QString &text, const QString &caption)
{
    // Goes through ask so recording and answering stay the same; ask always appends exactly one
    // entry, so last() is this question.
    const bool yes = ask(parent, text, caption);
    questions.last().defaultNo = true;
    return yes;
}

std::optional<QString> ScriptedUi::prompt(QWidget *, const QString &caption, const QString &label, const QString &text)
{
    prompts.append({caption, label, text});
    if (promptAnswers.isEmpty()) {
        ADD_FAILURE() << "unexpected prompt: " << label.toStdString();
        return std::nullopt;
    }
    return promptAnswers.dequeue();
}

QString ScriptedUi::openFileName(QWidget *, const QString &, const QString &filter)
{
    openFilters << filter;
    // Open, save and folder dialogs share one queue, so a test queues their paths in the order the
    // dialogs come up.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedUi::saveFileName(QWidget *, const QString &, const QString &fileName, const QString &)
{
    proposedFileNames << fileName;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedUi::existingDirectory(QWidget *, const QString &, const QString &)
{
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

bool ScriptedUi::openDocument(const QUrl &url)
{
    openedDocuments << url;
    return documentsOpen;
}

bool ScriptedUi::startProgram(const QString &program, const QStringList &)
{
    startedPrograms << program;
    return programsStart;
}
