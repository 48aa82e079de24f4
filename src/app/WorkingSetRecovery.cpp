#include "app/WorkingSetRecovery.h"

#include "files/DiskOps.h"
#include "files/SystemReason.h"
#include "letters/Raccomanda.h"
#include "recovery/JournalReader.h"
#include "recovery/LetterJournal.h"
#include "ui/Prompts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>

namespace velmora::app {

namespace {

QString unprotected(const QString &reason)
{
    return QStringLiteral("Le raccomandate non salvate non potranno essere ritrovate se il programma si chiude "
                          "all'improvviso: %1. Salvare spesso il lavoro.")
        .arg(reason);
}

} // namespace

const QString &WorkingSetRecovery::journalName()
{
    static const QString name = QStringLiteral("recupero.journal");
    return name;
}

QString WorkingSetRecovery::question(int letters)
{
    return QStringLiteral("Il programma non era stato chiuso correttamente: sono state ritrovate %1 raccomandate "
                          "non salvate. Ripristinarle?")
        .arg(letters);
}

WorkingSetRecovery::WorkingSetRecovery(letters::Raccomanda &set, const QString &folder, QWidget *window,
                                       QObject *parent)
    : QObject(parent), m_set(set), m_folder(folder), m_window(window),
      m_lock(QDir(folder).filePath(QStringLiteral("recupero.lock")))
{
}

WorkingSetRecovery::~WorkingSetRecovery() = default;

QString WorkingSetRecovery::journalPath() const
{
    return QDir(m_folder).filePath(journalName());
}

void WorkingSetRecovery::start()
{
    QString reason;
    if (!files::makeFolder(m_folder, &reason)) {
        ui::Prompts::current().error(m_window, unprotected(reason));
        return;
    }
    // The journal belongs to the copy of the program that holds the lock; a lock
    // left by a killed program is taken over.
    m_lock.setStaleLockTime(0);
    errno = 0;
    if (!m_lock.tryLock(0)) {
        // Another copy of the program keeps the journal: nothing to say. Any other
        // failure leaves the letters unprotected, and the clerk must know.
        const int saved = errno;
        if (m_lock.error() != QLockFile::LockFailedError)
            ui::Prompts::current().error(m_window, unprotected(files::systemReason(saved ? saved : EACCES)));
        return;
    }
    offerRecovered();
    m_journal = new recovery::LetterJournal(journalPath(), this);
    connect(m_journal, &recovery::LetterJournal::failed, this,
            [this](const QString &message) { ui::Prompts::current().error(m_window, message); });
    m_journal->attach(m_set);
}

void WorkingSetRecovery::offerRecovered()
{
    const recovery::RecoveredLetters found = recovery::JournalReader::read(journalPath());
    if (!found.found)
        return;
    if (found.count() == 0) {
        // Nothing that was whole: keep the bytes aside rather than lose them silently.
        if (found.droppedBytes > 0)
            setAside();
        else
            QFile::remove(journalPath());
        return;
    }
    // Only an explicit No leaves the letters out; they stay in the file set aside.
    if (ui::Prompts::current().confirm(m_window, question(found.count())) == ui::Prompts::Answer::No) {
        setAside();
        return;
    }
    recovery::JournalReader::restore(found, m_set);
}

void WorkingSetRecovery::setAside()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString target = QDir(m_folder).filePath(QStringLiteral("recupero-%1.journal").arg(stamp));
    for (int n = 2; QFile::exists(target); ++n)
        target = QDir(m_folder).filePath(QStringLiteral("recupero-%1-%2.journal").arg(stamp).arg(n));
    QString reason;
    if (!files::renameFile(journalPath(), target, &reason)) {
        ui::Prompts::current().error(
            m_window, QStringLiteral("Impossibile mettere da parte il file di recupero %1: %2.")
                          .arg(QDir::toNativeSeparators(journalPath()), reason));
    }
}

void WorkingSetRecovery::finish()
{
    if (m_journal)
        m_journal->finish();
    if (m_lock.isLocked())
        m_lock.unlock();
}

} // namespace velmora::app
