#include "app/WorkingSetRecovery.h"
#include "app/Form_Principale.h"
#include "common/FakePrompts.h"
#include "letters/WorkingSet.h"
#include "recovery/JournalReader.h"
#include "recovery/LetterJournal.h"
#include "settings/SettingsFile.h"
#include "ui/BoundLineEdit.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace velmora;
using app::TFormPrincipale;
using app::WorkingSetRecovery;
using Answer = ui::Prompts::Answer;

// Start-up after a run that did not end cleanly: the question, the letters put
// back in the main window, the journal kept aside on No.
class TestWorkingSetRecovery : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakePrompts> m_prompts;
    std::unique_ptr<TFormPrincipale> m_form;
    QVector<QByteArray> m_leftRows; // the letters the "crashed" run had

    QString journalPath() const { return m_dir->filePath(WorkingSetRecovery::journalName()); }

    // A run that journals three letters (one of four deleted) and never ends cleanly.
    void leaveJournalBehind()
    {
        letters::WorkingSet set;
        set.open();
        recovery::LetterJournal journal(journalPath());
        QVERIFY(journal.attach(set));
        for (const char *name : {"ROSSI MARIO", "BIANCHI ANNA", "VERDI LUCA", "NERI SARA"}) {
            set.newLetter();
            set.setValue(QStringLiteral("Destinatario"), QString::fromLatin1(name));
            set.setValue(QStringLiteral("AR"), true);
            QVERIFY(set.confirm());
        }
        set.moveTo(1);
        set.remove();
        m_leftRows = set.rows();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        settings::SettingsFile::useFile(m_dir->filePath(QStringLiteral("velmora.conf")));
        m_prompts = std::make_unique<FakePrompts>();
        m_form = std::make_unique<TFormPrincipale>();
    }

    void cleanup()
    {
        m_form.reset();
        m_prompts.reset();
        settings::SettingsFile::useFile(QString());
        m_dir.reset();
    }

    void restoresUnlessTheAnswerIsNo_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("Sì") << Answer::Yes;
        QTest::newRow("box closed") << Answer::Dismissed;
    }

    void restoresUnlessTheAnswerIsNo()
    {
        QFETCH(Answer, answer);
        leaveJournalBehind();
        m_prompts->answers = {answer};
        WorkingSetRecovery recovery(*m_form->workingSet(), m_dir->path(), m_form.get());
        recovery.start();
        QCOMPARE(m_prompts->asked,
                 QStringList{QStringLiteral("Il programma non era stato chiuso correttamente: sono state ritrovate 3 "
                                            "raccomandate non salvate. Ripristinarle?")});
        letters::WorkingSet &set = *m_form->workingSet();
        QCOMPARE(set.rows(), m_leftRows);
        QVERIFY(set.hasUnsavedLetters());

        // The clerk goes on typing: the new letter is number 5 and is journaled too.
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QTest::mouseClick(m_form->newLetterButton(), Qt::LeftButton);
        ui::BoundLineEdit *name = m_form->letterEdit(QStringLiteral("Destinatario"));
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("GIALLI PIA"));
        QTest::mouseClick(m_form->confirmButton(), Qt::LeftButton);
        QCOMPARE(set.value(QStringLiteral("RecId")).toInt(), 5);
        const auto journaled = recovery::JournalReader::read(journalPath());
        QCOMPARE(journaled.count(), 4);
        QCOMPARE(journaled.value(journaled.count() - 1, QStringLiteral("Destinatario")).toString(),
                 QStringLiteral("GIALLI PIA"));

        recovery.finish();
        QVERIFY(!QFile::exists(journalPath()));
    }

    void noKeepsTheLettersAsideWithADate()
    {
        leaveJournalBehind();
        m_prompts->answers = {Answer::No};
        WorkingSetRecovery recovery(*m_form->workingSet(), m_dir->path(), m_form.get());
        recovery.start();
        QVERIFY(m_form->workingSet()->isEmpty());
        QVERIFY(!QFile::exists(journalPath()));
        const QStringList aside = QDir(m_dir->path()).entryList({QStringLiteral("recupero-*.journal")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(aside.first().contains(QDate::currentDate().toString(Qt::ISODate)));
        QCOMPARE(recovery::JournalReader::read(m_dir->filePath(aside.first())).count(), 3);

        // The next start after a clean exit asks nothing.
        recovery.finish();
        m_prompts->asked.clear();
        WorkingSetRecovery next(*m_form->workingSet(), m_dir->path(), m_form.get());
        next.start();
        QVERIFY(m_prompts->asked.isEmpty());
        QVERIFY(next.isJournaling());
    }

    // A journal that cannot be read is said and kept aside, never removed.
    void unreadableJournalIsKeptAside()
    {
        QVERIFY(QDir(m_dir->path()).mkdir(WorkingSetRecovery::journalName()));
        QFile inside(QDir(journalPath()).filePath(QStringLiteral("lettere")));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.close();
        WorkingSetRecovery recovery(*m_form->workingSet(), m_dir->path(), m_form.get());
        recovery.start();
        QCOMPARE(m_prompts->errors.size(), 1);
        QVERIFY2(m_prompts->errors.first().contains(QDir::toNativeSeparators(journalPath())),
                 qPrintable(m_prompts->errors.first()));
        const QStringList aside = QDir(m_dir->path()).entryList({QStringLiteral("recupero-*.journal")}, QDir::Dirs);
        QCOMPARE(aside.size(), 1);
        QVERIFY(QFile::exists(m_dir->filePath(aside.first() + QStringLiteral("/lettere"))));
        QVERIFY(recovery.isJournaling());
        recovery.finish();
    }

    // A second copy of the program must not take over the first one's journal, and
    // its clerk is told that its letters are not protected.
    void secondCopyKeepsNoJournal()
    {
        WorkingSetRecovery first(*m_form->workingSet(), m_dir->path(), m_form.get());
        first.start();
        letters::WorkingSet other;
        other.open();
        WorkingSetRecovery second(other, m_dir->path(), nullptr);
        second.start();
        QVERIFY(first.isJournaling());
        QVERIFY(!second.isJournaling());
        QVERIFY(m_prompts->asked.isEmpty());
        QCOMPARE(m_prompts->errors.size(), 1);
        QVERIFY2(m_prompts->errors.first().contains(QStringLiteral("un'altra copia del programma")),
                 qPrintable(m_prompts->errors.first()));
    }

    // The question counts the letters a crash would have lost: those saved to a file
    // as they stood are not counted, and with none left nothing is asked.
    void questionCountsOnlyUnsavedLetters()
    {
        leaveJournalBehind(); // letters 1, 3 and 4, none saved
        {
            letters::WorkingSet set;
            recovery::JournalReader::restore(recovery::JournalReader::read(journalPath()), set);
            recovery::LetterJournal journal(journalPath());
            QVERIFY(journal.attach(set));
            set.markSaved();
            set.newLetter();
            set.setValue(QStringLiteral("Destinatario"), QStringLiteral("GIALLI PIA"));
            QVERIFY(set.confirm());
        }
        m_prompts->answers = {Answer::Yes};
        {
            WorkingSetRecovery recovery(*m_form->workingSet(), m_dir->path(), m_form.get());
            recovery.start();
            QCOMPARE(m_prompts->asked, QStringList{WorkingSetRecovery::question(1)});
            QCOMPARE(m_form->workingSet()->recordCount(), 4);
            // Saved again, then the program dies.
            m_form->workingSet()->markSaved();
        }
        m_prompts->asked.clear();
        TFormPrincipale next;
        WorkingSetRecovery nextRun(*next.workingSet(), m_dir->path(), &next);
        nextRun.start();
        QVERIFY(m_prompts->asked.isEmpty());
        QVERIFY(next.workingSet()->isEmpty());
        QVERIFY(!QFile::exists(journalPath()));
        nextRun.finish();
    }

    // Text typed in a box of the window, not yet handed to the letter nor confirmed,
    // is journaled as it is typed and comes back in the box after a crash.
    void typedTextComesBack()
    {
        {
            WorkingSetRecovery recovery(*m_form->workingSet(), m_dir->path(), m_form.get());
            recovery.start();
            m_form->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
            QTest::mouseClick(m_form->newLetterButton(), Qt::LeftButton);
            ui::BoundLineEdit *name = m_form->letterEdit(QStringLiteral("Destinatario"));
            name->setFocus();
            QTest::keyClicks(name, QStringLiteral("ROSSI MARIO"));
            QVERIFY(name->isDirty());
            QTRY_COMPARE_WITH_TIMEOUT(recovery::JournalReader::read(journalPath()).pending.value(2).toString(),
                                      QStringLiteral("ROSSI MARIO"), 3000);
            // The program dies here: no clean exit.
        }
        m_form = std::make_unique<TFormPrincipale>();
        m_prompts->answers = {Answer::Yes};
        WorkingSetRecovery recovery(*m_form->workingSet(), m_dir->path(), m_form.get());
        recovery.start();
        QCOMPARE(m_prompts->asked, QStringList{WorkingSetRecovery::question(1)});
        letters::WorkingSet &set = *m_form->workingSet();
        QCOMPARE(set.state(), letters::WorkingSet::State::Insert);
        QCOMPARE(m_form->letterEdit(QStringLiteral("Destinatario"))->text(), QStringLiteral("ROSSI MARIO"));
        QTest::mouseClick(m_form->confirmButton(), Qt::LeftButton);
        QCOMPARE(set.recordCount(), 1);
        QCOMPARE(set.value(QStringLiteral("Destinatario")).toString(), QStringLiteral("ROSSI MARIO"));
        recovery.finish();
    }
};

QTEST_MAIN(TestWorkingSetRecovery)
#include "WorkingSetRecoveryTest.moc"
