#pragma once

#include "ui/Prompts.h"

#include <QList>
#include <QString>
#include <QStringList>

// Answers every box and dialog from queues the test fills, and records what was asked.
// Installed for the lifetime of the object.
class FakePrompts : public velmora::ui::Prompts {
public:
    FakePrompts() { Prompts::install(this); }
    ~FakePrompts() override { Prompts::install(nullptr); }

    QList<Answer> answers; // next answers to confirm/okCancel/confirmWithCancel (default Yes)
    QList<int> choices; // next answers to choose(): a button's index, -1 dismissed (default: the default button)
    QList<QStringList> offered; // the buttons of every choose(), in order
    QStringList fileNames; // next file dialog results (default: cancelled)
    QStringList asked; // every question, in order
    QStringList askedAsLoss; // the questions asked as throwing work away (No is their default)
    QStringList informations;
    QList<QStringList>
        informationLists; // heading and lines of each informationWithList (its text goes to informations)
    QStringList errors;
    QStringList dialogFolders; // the folder each file dialog opened in
    int beeps = 0;

    Answer confirm(QWidget *, const QString &text, Stakes stakes = Stakes::Ordinary) override
    {
        return next(text, stakes);
    }
    Answer confirmWithCancel(QWidget *, const QString &text) override { return next(text, Stakes::Ordinary); }
    Answer okCancel(QWidget *, const QString &text, Stakes stakes = Stakes::Ordinary) override
    {
        return next(text, stakes);
    }
    int choose(QWidget *, const QString &text, const QStringList &buttons, int defaultButton) override
    {
        asked.append(text);
        offered.append(buttons);
        return choices.isEmpty() ? defaultButton : choices.takeFirst();
    }
    void information(QWidget *, const QString &text) override { informations.append(text); }
    void informationWithList(QWidget *, const QString &text, const QString &heading, const QStringList &lines,
                             const QString &) override
    {
        informations.append(text);
        informationLists.append(QStringList{heading} + lines);
    }
    void error(QWidget *, const QString &text) override { errors.append(text); }
    QString openFileName(QWidget *, const QString &, const QString &folder, const QString &) override
    {
        dialogFolders.append(folder);
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
    // The name as if typed into the real dialog, extension rule included.
    QString saveFileName(QWidget *, const QString &, const QString &folder, const QString &,
                         const QString &defaultSuffix) override
    {
        dialogFolders.append(folder);
        return fileNames.isEmpty() ? QString() : withDefaultSuffix(fileNames.takeFirst(), defaultSuffix);
    }
    void beep() override { ++beeps; }

private:
    Answer next(const QString &text, Stakes stakes)
    {
        asked.append(text);
        if (stakes == Stakes::LosesWork)
            askedAsLoss.append(text);
        return answers.isEmpty() ? Answer::Yes : answers.takeFirst();
    }
};
