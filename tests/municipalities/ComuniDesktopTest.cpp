#include "common/FakePrompts.h"
#include "common/RealKeys.h"

#include "addressbook/AddressBook.h"
#include "municipalities/Comuni.h"
#include "municipalities/Comuni_Form.h"
#include "table/SqliteTableFile.h"
#include "ui/TableGrid.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velmora;
using municipalities::Comuni;
using municipalities::TFormComuni;

// The lookup's typing search on a real desktop: keys typed through the Italian layout,
// the accented ones too, on the list the program installs (8,570 rows).
class ComuniDesktopTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakePrompts> m_prompts;
    std::unique_ptr<table::Table> m_clienti;
    std::unique_ptr<TFormComuni> m_window;

    void open(const QString &folder)
    {
        m_clienti =
            std::make_unique<table::Table>(QStringLiteral("Clienti"), addressbook::AddressBook::clientiFields());
        m_clienti->open();
        m_window = std::make_unique<TFormComuni>(*m_clienti, folder);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QVERIFY(m_window->grid()->model()->rowCount() > 8000);
    }
    // Types `text` into the list from its first row, as a new search.
    void typeFromTheTop(const QString &text)
    {
        m_window->comuni().first();
        m_window->grid()->followTable();
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        QVERIFY(realkeys::type(text));
    }
    QString currentName() const { return m_window->comuni().value(QStringLiteral("COMUNE")).toString(); }
    bool currentRowInSight() const
    {
        const QRect row = m_window->grid()->visualRect(m_window->grid()->currentIndex());
        return m_window->grid()->viewport()->rect().contains(row);
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { m_prompts = std::make_unique<FakePrompts>(); }
    void cleanup()
    {
        m_window.reset();
        m_clienti.reset();
        m_prompts.reset();
    }

    // With or without the accent, or an apostrophe for it, the whole name is found before
    // the longer names that begin with it (FORLIMPOPOLI comes first in the list).
    void typedNamesIgnoreAccents_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("forlì") << QString::fromUtf8("forlì") << QString::fromUtf8("FORLÌ");
        QTest::newRow("forli") << "forli" << QString::fromUtf8("FORLÌ");
        QTest::newRow("forli'") << "forli'" << QString::fromUtf8("FORLÌ");
        QTest::newRow("FORLI' in capitals") << "FORLI'" << QString::fromUtf8("FORLÌ");
        QTest::newRow("cantu") << "cantu" << QString::fromUtf8("CANTÙ");
        QTest::newRow("forlimp") << "forlimp"
                                 << "FORLIMPOPOLI";
    }
    void typedNamesIgnoreAccents()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        open(QStringLiteral(VELMORA_PROGRAM_DIR));
        typeFromTheTop(typed);
        QCOMPARE(currentName(), name);
        QVERIFY(currentRowInSight());
        // Enter puts the municipality found into the entry.
        QVERIFY(realkeys::press({QStringLiteral("Return")}));
        QTRY_VERIFY(!m_window->isVisible());
        QCOMPARE(m_clienti->value(QStringLiteral("Citta")).toString(), name);
    }

    // A list that writes the accent as an apostrophe ("FORLI'"), as older lists do: typing
    // the accented letter finds it all the same.
    void aListWithApostrophesForAccents()
    {
        QTemporaryDir dir;
        {
            table::Table shipped(Comuni::tableName(), Comuni::fields());
            QVERIFY(!Comuni::open(shipped, QStringLiteral(VELMORA_PROGRAM_DIR)));
            // Every accented last letter of a word becomes the plain letter and an apostrophe.
            const QRegularExpression accented(QString::fromUtf8("([ÀÈÉÌÒÙ])(?=\\s|$)"));
            QVector<QByteArray> rows;
            for (int r = 0; r < shipped.recordCount(); ++r) {
                QString name = shipped.rowValue(r, 1).toString();
                QRegularExpressionMatch m;
                while ((m = accented.match(name)).hasMatch()) {
                    const QString plain = m.captured(1).normalized(QString::NormalizationForm_D).left(1);
                    name.replace(m.capturedStart(1), 1, plain + QLatin1Char('\''));
                }
                rows.append(shipped.encodeRow({r + 1, name, shipped.rowValue(r, 2), shipped.rowValue(r, 3)}));
            }
            table::Table older(Comuni::tableName(), Comuni::fields());
            older.setRows(rows);
            QVERIFY(!table::SqliteTableFile(QDir(dir.path()).filePath(Comuni::fileName())).writeAll(older));
        }
        open(dir.path());
        typeFromTheTop(QString::fromUtf8("forlì"));
        QCOMPARE(currentName(), QStringLiteral("FORLI'"));
        typeFromTheTop(QString::fromUtf8("cantù"));
        QCOMPARE(currentName(), QStringLiteral("CANTU'"));
        QVERIFY(currentRowInSight());
    }
};

QTEST_MAIN(ComuniDesktopTest)
#include "ComuniDesktopTest.moc"
