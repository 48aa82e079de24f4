#include "app/WorkingSetRecovery.h"

#include "files/DiskOps.h"
#include "files/SystemReason.h"
#include "letters/WorkingSet.h"
#include "recovery/JournalReader.h"
#include "recovery/LetterJournal.h"
#include "ui/BoundLineEdit.h"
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

WorkingSetRecovery::WorkingSetRecovery(letters::WorkingSet &set, const QString &folder, QWidget *window,
                                       QObject *parent)
    : QObject(parent)
    , m_set(set)
    , m_folder(folder)
    , m_window(window)
    , m_lock(QDir(folder).filePath(QStringLiteral("recupero.lock")))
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
        // Another copy of the program keeps this journal (start-up lets only one copy
        // run on a data folder, so this one could not be kept out): its letters would
        // be lost in a crash, and the clerk must know.
        const int saved = errno;
        ui::Prompts::current().error(
            m_window,
            unprotected(m_lock.error() == QLockFile::LockFailedError
                            ? QStringLiteral("il file di recupero è già usato da un'altra copia del "
                                             "programma aperta sulla stessa cartella")
                            : files::systemReason(saved ? saved : EACCES)));
        return;
    }
    const QHash<qint32, quint32> saved = offerRecovered();
    m_journal = new recovery::LetterJournal(journalPath(), this);
    connect(m_journal, &recovery::LetterJournal::failed, this,
            [this](const QString &message) { ui::Prompts::current().error(m_window, message); });
    followTyping();
    m_journal->attach(m_set, saved);
}

// The boxes of the window keep typed text until the letter is stored; the letter being
// typed is journaled with it, so a crash in the middle of a letter loses nothing typed.
void WorkingSetRecovery::followTyping()
{
    if (m_window) {
        const QList<ui::BoundLineEdit *> boxes = m_window->findChildren<ui::BoundLineEdit *>();
        for (ui::BoundLineEdit *box : boxes) {
            if (box->table() != &m_set)
                continue;
            m_boxes.append(box);
            connect(box, &QLineEdit::textEdited, m_journal, &recovery::LetterJournal::pendingChanged);
        }
    }
    m_journal->setPendingSource([this] { return pendingLetter(); });
}

recovery::LetterJournal::PendingLetter WorkingSetRecovery::pendingLetter() const
{
    if (!m_set.isEditing())
        return {};
    bool typed = m_set.isModified();
    recovery::LetterJournal::PendingLetter pending;
    pending.isNew = m_set.state() == table::Table::State::Insert;
    for (int i = 0; i < m_set.fieldCount(); ++i)
        pending.values.append(m_set.value(i));
    for (const QPointer<ui::BoundLineEdit> &box : m_boxes) {
        if (!box || !box->isDirty())
            continue;
        typed = true;
        // Text that does not read yet (half a date) keeps the letter's value.
        const table::FieldValue value = box->typedValue();
        if (value.ok())
            pending.values[box->fieldIndex()] = value.value;
    }
    if (!typed)
        return {};
    return pending;
}

QHash<qint32, quint32> WorkingSetRecovery::offerRecovered()
{
    recovery::RecoveredLetters found = recovery::JournalReader::read(journalPath());
    if (!found.found)
        return {};
    // A journal that cannot be read may still hold letters: it is said, and kept aside.
    if (!found.error.isEmpty() && found.count() == 0 && !found.hasPending()) {
        ui::Prompts::current().error(m_window, found.error);
        setAside();
        return {};
    }
    if (found.count() == 0 && !found.hasPending()) {
        // Nothing that was whole: keep the bytes aside rather than lose them silently.
        if (found.droppedBytes > 0)
            setAside();
        else
            QFile::remove(journalPath());
        return {};
    }
    // Every letter was saved to a file as it stood: there is nothing to offer.
    if (found.unsaved == 0) {
        QFile::remove(journalPath());
        return {};
    }
    // Only an explicit No leaves the letters out; they stay in the file set aside.
    if (ui::Prompts::current().confirm(m_window, question(found.unsaved)) == ui::Prompts::Answer::No) {
        setAside();
        return {};
    }
    QHash<qint32, quint32> saved = found.saved;
    // The letters read go to the set as they are, not copied.
    recovery::JournalReader::restore(std::move(found), m_set);
    return saved;
}

void WorkingSetRecovery::setAside()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString target = QDir(m_folder).filePath(QStringLiteral("recupero-%1.journal").arg(stamp));
    for (int n = 2; QFile::exists(target); ++n)
        target = QDir(m_folder).filePath(QStringLiteral("recupero-%1-%2.journal").arg(stamp).arg(n));
    QString reason;
    if (!files::renameFile(journalPath(), target, &reason)) {
        ui::Prompts::current().error(m_window,
                                     QStringLiteral("Impossibile mettere da parte il file di recupero %1: %2.")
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
