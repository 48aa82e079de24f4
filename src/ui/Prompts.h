#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace velmora::ui {

// Every message box and file dialog of the program goes through this seam, so
// tests can answer them without a modal box ever blocking.
class Prompts {
public:
    enum class Answer { Yes, No, Cancel, Dismissed };
    // What a question puts at stake. The default button of a question that throws work
    // away when answered Yes is No (or Annulla), so an Enter pressed by reflex keeps the work.
    enum class Stakes { Ordinary, LosesWork };

    virtual ~Prompts() = default;

    // Yes/No question. A box closed without an answer (Esc, its title-bar close) gives
    // Dismissed; what a dismissal means is up to the kind of question (see below).
    virtual Answer confirm(QWidget *parent, const QString &text, Stakes stakes = Stakes::Ordinary) = 0;
    // Yes/No/Cancel question.
    virtual Answer confirmWithCancel(QWidget *parent, const QString &text) = 0;
    // OK/Annulla question; Yes stands for OK. Annulla is the default button whatever the stakes.
    virtual Answer okCancel(QWidget *parent, const QString &text, Stakes stakes = Stakes::Ordinary) = 0;

    // A question asked before work is thrown away (closing the program with unsaved
    // letters, emptying the set, deleting an entry, loading or importing over what is
    // there, replacing a kept profile). No is the default button; only an explicit Yes
    // (or OK) goes ahead, and a dismissed box keeps the work.
    bool confirmLoss(QWidget *parent, const QString &text)
    {
        return confirm(parent, text, Stakes::LosesWork) == Answer::Yes;
    }
    bool confirmLossOkCancel(QWidget *parent, const QString &text)
    {
        return okCancel(parent, text, Stakes::LosesWork) == Answer::Yes;
    }
    // A question answered with buttons of its own ("Sostituire", "Aggiungere", "Annulla"):
    // the index of the button clicked, or -1 for a box closed without an answer. Enter
    // clicks `defaultButton`; Esc dismisses.
    virtual int choose(QWidget *parent, const QString &text, const QStringList &buttons, int defaultButton) = 0;

    virtual void information(QWidget *parent, const QString &text) = 0;
    // An information followed by a list the user may want to keep (the rows an import left
    // out, with their reasons): the list is shown read-only under `listHeading`, with
    // "Copia" (to the clipboard) and "Salva..." (a save dialog of this seam, proposing
    // `saveName`; the file is written whole or not at all). Without such a window, the list
    // follows the text in a plain information.
    virtual void informationWithList(QWidget *parent, const QString &text, const QString &listHeading,
                                     const QStringList &lines, const QString &saveName)
    {
        Q_UNUSED(saveName);
        information(parent,
                    text + QStringLiteral("\n\n") + listHeading + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
    }
    virtual void error(QWidget *parent, const QString &text) = 0;
    // File dialogs: filter in Qt form ("Testo (*.bck)"); an empty result means cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter) = 0;
    // Save dialog. A name typed without an extension gets `defaultSuffix` only when no
    // file of exactly that name exists (withDefaultSuffix()); an existing file is chosen
    // as it is, to be replaced. `folder` may end in a file name, which is then proposed.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                                 const QString &defaultSuffix) = 0;
    static QString withDefaultSuffix(const QString &file, const QString &suffix);
    // A beep for a refused key.
    virtual void beep() = 0;

    // The program's prompts; the real boxes unless a test installed others.
    static Prompts &current();
    static void install(Prompts *prompts); // nullptr restores the real boxes
};

// The rule of an ordinary confirmation, where nothing is lost either way: only an
// explicit No stops, a dismissed box goes ahead as Yes does. Questions before a loss
// use confirmLoss() instead.
inline bool goesAhead(Prompts::Answer a)
{
    return a != Prompts::Answer::No;
}

} // namespace velmora::ui
