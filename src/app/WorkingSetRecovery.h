#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace velmora::letters {
class Raccomanda;
}
namespace velmora::recovery {
class LetterJournal;
}

namespace velmora::app {

// The main window's working set kept in the recovery journal, from start-up
// to a clean exit. At start, the letters of a run that did not end cleanly
// are offered back before the window takes input.
class WorkingSetRecovery : public QObject {
    Q_OBJECT
public:
    // `folder` is the user's data folder (the program's QStandardPaths::AppDataLocation).
    WorkingSetRecovery(letters::Raccomanda &set, const QString &folder, QWidget *window,
                       QObject *parent = nullptr);
    ~WorkingSetRecovery() override;

    // Offers the letters of an unclean end, then follows the set. A second copy of
    // the program running at the same time keeps no journal of its own.
    void start();
    // The program ends cleanly: the journal goes.
    void finish();

    QString journalPath() const;
    bool isJournaling() const { return m_journal != nullptr; }

    static QString question(int letters);
    static const QString &journalName();

private:
    void offerRecovered();
    void setAside();

    letters::Raccomanda &m_set;
    QString m_folder;
    QWidget *m_window = nullptr;
    QLockFile m_lock;
    recovery::LetterJournal *m_journal = nullptr;
};

} // namespace velmora::app
