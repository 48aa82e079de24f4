#pragma once

#include "recovery/LetterJournal.h"

#include <QHash>
#include <QList>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace velmora::letters {
class WorkingSet;
}
namespace velmora::ui {
class BoundLineEdit;
}

namespace velmora::app {

// The main window's working set kept in the recovery journal, from start-up
// to a clean exit. At start, the letters of a run that did not end cleanly
// are offered back before the window takes input.
class WorkingSetRecovery : public QObject {
    Q_OBJECT
public:
    // `folder` is the data folder the program runs on; the journal and its lock live there.
    WorkingSetRecovery(letters::WorkingSet &set, const QString &folder, QWidget *window, QObject *parent = nullptr);
    ~WorkingSetRecovery() override;

    // Offers the letters of an unclean end, then follows the set and the letter being
    // typed in the window. A copy of the program that finds the journal taken by
    // another copy keeps none and says so.
    void start();
    // The program ends cleanly: the journal goes.
    void finish();

    QString journalPath() const;
    bool isJournaling() const { return m_journal != nullptr; }

    static QString question(int letters);
    static const QString &journalName();

private:
    // Returns the letters known to be saved to a file (number -> CRC-32 of their values).
    QHash<qint32, quint32> offerRecovered();
    void setAside();
    void followTyping();
    recovery::LetterJournal::PendingLetter pendingLetter() const;

    letters::WorkingSet &m_set;
    QString m_folder;
    QWidget *m_window = nullptr;
    QLockFile m_lock;
    recovery::LetterJournal *m_journal = nullptr;
    QList<QPointer<ui::BoundLineEdit>> m_boxes;
};

} // namespace velmora::app
