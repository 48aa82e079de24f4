// The column panel and the spreadsheet import, driven through the address-book window.
#include "AddressBookFixture.h"
#include "common/FakePrompts.h"
#include "addressbook/AnagraficaClienti.h"
#include "addressbook/ColumnPanel.h"
#include "settings/SettingsFile.h"
#include "ui/TableGrid.h"

#include <QStandardPaths>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <memory>

using namespace velmora;
using addressbook::ColumnPanel;
using addressbook::TAnagaClienti;
using addressbook::TDataModule1;

class ColumnPanelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDataModule1> m_data;
    std::unique_ptr<FakePrompts> m_prompts;
    QPointer<TAnagaClienti> m_window;

    QString bookPath() const { return QDir(m_dir->path()).filePath(QStringLiteral("Clienti.d")); }
    ColumnPanel *panel() { return m_window->columnPanel(); }

    void open(int entries)
    {
        m_prompts = std::make_unique<FakePrompts>();
        m_dir = std::make_unique<QTemporaryDir>();
        QList<fixture::Person> people;
        for (int i = 1; i <= entries; ++i)
            people.append({QStringLiteral("Voce %1").arg(i), QStringLiteral("Roma"), {}, {}});
        fixture::writeBook(m_dir->path(), people);
        m_data = std::make_unique<TDataModule1>(m_dir->path());
        QVERIFY(!m_data->DataModuleCreate());
        m_window = new TAnagaClienti(*m_data, m_dir->path());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void menu(const char *objectName)
    {
        QAction *a = m_window->importMenu()->findChild<QAction *>(QLatin1String(objectName));
        QVERIFY(a);
        a->trigger();
    }

    void typeBox(const char *objectName, const QString &text)
    {
        QLineEdit *box = panel()->box(QLatin1String(objectName));
        QVERIFY(box);
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(box, text);
    }

    QString writeSheet(const QByteArray &content)
    {
        const QString path = QDir(m_dir->path()).filePath(QStringLiteral("foglio.csv"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }

private slots:
    // Nothing typed into the column boxes by one test comes back in the next.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup()
    {
        delete m_window;
        m_prompts.reset();
    }

    void showAndHide()
    {
        open(2);
        QVERIFY(!panel()->isVisible());
        const int listHeight = m_window->list()->height();
        menu("ConfiguracolonneExcel1");
        QVERIFY(panel()->isVisible());
        QTest::qWait(0);
        QVERIFY(m_window->list()->height() < listHeight);
        // Every label has its room: none is drawn narrower than its text.
        for (QLabel *label : panel()->findChildren<QLabel *>())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        QVERIFY(panel()->emptyFirstBox()->width() >= panel()->emptyFirstBox()->sizeHint().width());
        QCOMPARE(panel()->firstRowBox()->value(), 2);
        QVERIFY(!panel()->emptyFirstBox()->isChecked());
        QTest::mouseClick(panel()->closeButton(), Qt::LeftButton);
        QVERIFY(!panel()->isVisible());
    }

    // The column letters and "Azzera anagrafiche" come back at the next opening; Importo,
    // Note and the first row do not.
    void columnsComeBackAtTheNextOpening()
    {
        QTemporaryDir settingsDir;
        settings::SettingsFile::useFile(settingsDir.filePath(QStringLiteral("velmora.conf")));
        open(0);
        menu("ConfiguracolonneExcel1");
        typeBox("IDDescrizione", QStringLiteral("b"));
        typeBox("IDNCivico", QStringLiteral("d"));
        typeBox("IDNote", QStringLiteral("k"));
        QTest::mouseClick(panel()->emptyFirstBox(), Qt::LeftButton, {}, QPoint(6, panel()->emptyFirstBox()->height() / 2));
        QVERIFY(panel()->emptyFirstBox()->isChecked());
        m_window->close();
        delete m_window;

        m_window = new TAnagaClienti(*m_data, m_dir->path());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        settings::SettingsFile::useFile(QString());
        QCOMPARE(panel()->box(QStringLiteral("IDDescrizione"))->text(), QStringLiteral("B"));
        QCOMPARE(panel()->box(QStringLiteral("IDNCivico"))->text(), QStringLiteral("D"));
        QCOMPARE(panel()->box(QStringLiteral("IDNote"))->text(), QString());
        QVERIFY(panel()->emptyFirstBox()->isChecked());
        QVERIFY(!panel()->isVisible());
    }

    void boxesTakeCapitalsUpToFour()
    {
        open(0);
        menu("ConfiguracolonneExcel1");
        typeBox("IDDescrizione", QStringLiteral("ab"));
        typeBox("IDNote", QStringLiteral("xyzwv"));
        QCOMPARE(panel()->box(QStringLiteral("IDDescrizione"))->text(), QStringLiteral("AB"));
        QCOMPARE(panel()->box(QStringLiteral("IDNote"))->text(), QStringLiteral("XYZW"));
        // Tab order: Numero, Descrizione, Indirizzo, N° Civico, Cap, Città ...
        QLineEdit *numero = panel()->box(QStringLiteral("IDCodice"));
        QTest::mouseClick(numero, Qt::LeftButton);
        QStringList order;
        for (int i = 0; i < 14; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(order.mid(0, 6), QStringList({"IDCodice", "IDDescrizione", "IDIndirizzo", "IDNCivico", "IDCap", "IDCitta"}));
        QCOMPARE(order.mid(10, 4), QStringList({"IDImporto", "IDContatto", "CurrencyEdit1", "CheckAzzera"}));
    }

    // Small letters in a box, empty rows skipped, the first entry current, the message with the count.
    void importFromTheWindow_data()
    {
        QTest::addColumn<bool>("emptyFirst");
        QTest::newRow("append") << false;
        QTest::newRow("Azzera") << true;
    }
    void importFromTheWindow()
    {
        QFETCH(bool, emptyFirst);
        open(10);
        menu("ConfiguracolonneExcel1");
        typeBox("IDDescrizione", QStringLiteral("b"));
        if (emptyFirst)
            QTest::mouseClick(panel()->emptyFirstBox(), Qt::LeftButton, {}, QPoint(5, panel()->emptyFirstBox()->height() / 2));
        QCOMPARE(panel()->emptyFirstBox()->isChecked(), emptyFirst);
        m_data->clienti().last();
        m_prompts->fileNames << writeSheet("N;Nome\n1;Uno\n;\n2;Due\n\n3;Tre\n");
        menu("Importadatidaexcel1");
        QCOMPARE(m_prompts->asked, QStringList{"Sei sicuro di importare le anagrafiche da file excel?"});
        QCOMPARE(m_prompts->informations, QStringList{"Sono stati importati n° 3 anagrafiche"});
        QCOMPARE(m_data->clienti().recordCount(), emptyFirst ? 3 : 13);
        QCOMPARE(m_data->clienti().recNo(), 0);
        QCOMPARE(m_window->list()->model()->rowCount(), emptyFirst ? 3 : 13);
        m_data->clienti().last();
        QCOMPARE(m_data->clienti().value(QStringLiteral("Codice")).toInt(), emptyFirst ? 3 : 13);
        QCOMPARE(m_data->clienti().value(QStringLiteral("Descrizione")).toString(), QStringLiteral("Tre"));
        QVERIFY(!m_data->clienti().hasUncommittedChanges());
    }

    void nothingHappensWhenRefused_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("box");
        QTest::newRow("No to the question") << int(ui::Prompts::Answer::No) << "B";
        QTest::newRow("file dialog cancelled") << int(ui::Prompts::Answer::Yes) << "B";
        QTest::newRow("box not a column") << int(ui::Prompts::Answer::Yes) << "B2";
    }
    void nothingHappensWhenRefused()
    {
        QFETCH(int, answer);
        QFETCH(QString, box);
        open(4);
        const QByteArray before = fixture::fileBytes(bookPath());
        menu("ConfiguracolonneExcel1");
        typeBox("IDIndirizzo", box);
        QTest::mouseClick(panel()->emptyFirstBox(), Qt::LeftButton, {}, QPoint(5, panel()->emptyFirstBox()->height() / 2));
        m_prompts->answers << ui::Prompts::Answer(answer);
        menu("Importadatidaexcel1");
        QVERIFY(m_prompts->informations.isEmpty());
        if (box == QLatin1String("B2")) {
            QVERIFY(m_prompts->dialogFolders.isEmpty());
            QCOMPARE(m_prompts->errors.size(), 1);
            QVERIFY(m_prompts->errors.first().contains(QStringLiteral("\"Indirizzo\"")));
        }
        QCOMPARE(m_data->clienti().recordCount(), 4);
        QCOMPARE(fixture::fileBytes(bookPath()), before);
    }

    // An unreadable file with Azzera ticked: the book and its file stay exactly as they were.
    void unreadableFileWithAzzera()
    {
        open(4);
        const QByteArray before = fixture::fileBytes(bookPath());
        menu("ConfiguracolonneExcel1");
        typeBox("IDDescrizione", QStringLiteral("A"));
        QTest::mouseClick(panel()->emptyFirstBox(), Qt::LeftButton, {}, QPoint(5, panel()->emptyFirstBox()->height() / 2));
        QVERIFY(panel()->emptyFirstBox()->isChecked());
        m_prompts->fileNames << QStringLiteral(VELMORA_TEST_DATA "/spreadsheet/damaged.xls");
        menu("Importadatidaexcel1");
        QVERIFY(m_prompts->informations.isEmpty());
        QCOMPARE(m_prompts->errors.size(), 1);
        QVERIFY2(m_prompts->errors.first().startsWith(QStringLiteral("Impossibile leggere il file \"damaged.xls\"")),
                 qPrintable(m_prompts->errors.first()));
        QCOMPARE(m_data->clienti().recordCount(), 4);
        QCOMPARE(m_window->list()->model()->rowCount(), 4);
        QCOMPARE(fixture::fileBytes(bookPath()), before);
        QVERIFY(!m_data->write());
        QCOMPARE(fixture::fileBytes(bookPath()), before);
    }

    // The cancel button of the progress window stops the import; what was added stays and is reported.
    void cancelInTheProgressWindow()
    {
        open(2);
        QByteArray sheet = "descrizione\n";
        for (int i = 0; i < 2000; ++i)
            sheet += "Riga " + QByteArray::number(i) + "\n";
        m_prompts->fileNames << writeSheet(sheet);
        bool clicked = false;
        QTimer poll;
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, [&] {
            auto *progress = m_window->findChild<QProgressDialog *>(QStringLiteral("ImportProgress"));
            QPushButton *cancel = progress ? progress->findChild<QPushButton *>() : nullptr;
            if (!clicked && cancel && cancel->isVisible()) {
                QTest::mouseClick(cancel, Qt::LeftButton);
                clicked = true;
            }
        });
        poll.start();
        // With every box empty the columns go by the heading in the first row.
        menu("Importadatidaexcel1");
        poll.stop();
        QVERIFY(clicked);
        QCOMPARE(m_prompts->informations.size(), 1);
        const int added = m_data->clienti().recordCount() - 2;
        QVERIFY(added >= 1 && added < 2000);
        QCOMPARE(m_prompts->informations.first(), QStringLiteral("Sono stati importati n° %1 anagrafiche").arg(added));
        TDataModule1 reopened(m_dir->path());
        QVERIFY(!reopened.DataModuleCreate());
        QCOMPARE(reopened.clienti().recordCount(), 2 + added);
    }
};

QTEST_MAIN(ColumnPanelTest)
#include "ColumnPanelTest.moc"
