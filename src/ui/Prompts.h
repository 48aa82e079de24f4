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

    virtual ~Prompts() = default;

    // Yes/No question. A box closed without an answer (Esc, its title-bar close) gives
    // Dismissed; what a dismissal means is up to the kind of question (see below).
    virtual Answer confirm(QWidget *parent, const QString &text) = 0;
    // Yes/No/Cancel question.
    virtual Answer confirmWithCancel(QWidget *parent, const QString &text) = 0;
    // OK/Annulla question; Yes stands for OK.
    virtual Answer okCancel(QWidget *parent, const QString &text) = 0;

    // A question asked before work is thrown away (closing the program with unsaved
    // letters, emptying the set, deleting an entry, loading over unsaved letters).
    // Only an explicit Yes (or OK) goes ahead; a dismissed box keeps the work.
    bool confirmLoss(QWidget *parent, const QString &text) { return confirm(parent, text) == Answer::Yes; }
    bool confirmLossOkCancel(QWidget *parent, const QString &text)
    {
        return okCancel(parent, text) == Answer::Yes;
    }
    // A question answered with buttons of its own ("Sostituire", "Aggiungere", "Annulla"):
    // the index of the button clicked, or -1 for a box closed without an answer. Enter
    // clicks `defaultButton`; Esc dismisses.
    virtual int choose(QWidget *parent, const QString &text, const QStringList &buttons, int defaultButton) = 0;

    virtual void information(QWidget *parent, const QString &text) = 0;
    virtual void error(QWidget *parent, const QString &text) = 0;
    // File dialogs: filter in Qt form ("Testo (*.bck)"); an empty result means cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter) = 0;
    // Save dialog. A name typed without an extension gets `defaultSuffix` only when no
    // file of exactly that name exists (withDefaultSuffix()); an existing file is chosen
    // as it is, to be replaced. `folder` may end in a file name, which is then proposed.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter, const QString &defaultSuffix) = 0;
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
