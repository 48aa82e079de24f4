/*
 * Drives settings::WindowStorage through real dialogs and checks the INI file it writes. Each test
 * points SettingsFile at a new temporary file and builds a KeptDialog, whose line edit and check
 * box are stored under the TAnagaClienti group. It then shows, closes, destroys or moves the
 * dialog and reads the keys back with a separate QSettings reader. The tests fix when saving
 * happens, when values come back, how a failed save is reported and when a stored position is
 * used.
 */
#include "settings/WindowStorage.h"
#include "common/FakePrompts.h"
#include "settings/SettingsFile.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace velmora;

// A modal window of the program's kind: an import column box and a check box kept,
// and, for the batch window, its place on the screen.
class KeptDialog : public QDialog {
public:
    // The fixed size lets placementFollowedAndIgnored expect 420 by 240 after a restore. The
    // object names IDCap and CheckAzzera begin the stored keys, as in IDCap_Text and
    // CheckAzzera_Checked.
    explicit KeptDialog(bool keepPlacement)
    {
        setFixedSize(420, 240);
        auto *layout = new QVBoxLayout(this);
        column = new QLineEdit(this);
        column->setObjectName(QStringLiteral("IDCap"));
        layout->addWidget(column);
        azzera = new QCheckBox(QStringLiteral("Azzera anagrafiche"), this);
        azzera->setObjectName(QStringLiteral("CheckAzzera"));
        layout->addWidget(azzera);
        storage =
            new settings::WindowStorage(this, QStringLiteral("TAnagaClienti"),
                                        {settings::storedText(column), settings::storedChecked(azzera)}, keepPlacement);
    }
    QLineEdit *column;
    QCheckBox *azzera;
    settings::WindowStorage *storage;
};

class TestWindowStorage : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;

    // Opens a fresh QSettings on the file for each read, so the value is what has reached the
    // disk, read as a string from the TAnagaClienti group.
    QString stored(const QString &name) const
    {
        return QSettings(m_file, QSettings::IniFormat).value(QStringLiteral("TAnagaClienti/") + name).toString();
    }
    static void open(QDialog &d)
    {
        // Waiting for exposure makes sure the show has happened, which is when stored values come
        // back, before any key or mouse input is sent.
        d.open();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
    }

private slots:
    void init()
    {
        // Each test gets a new temporary directory, so no test sees keys left by another.
        m_dir = std::make_unique<QTemporaryDir>();
        m_file = m_dir->filePath(QStringLiteral("velmora.conf"));
        settings::SettingsFile::useFile(m_file);
    }
    void cleanup() { settings::SettingsFile::useFile(QString()); }

    // Typed with spaces around, kept without them; Esc closes and saves; the next
    // window of the kind comes back with the values.
    void closedDialogSavesAndTheNextRestores()
    {
        {
            KeptDialog d(false);
            open(d);
            d.column->setFocus();
            QTest::keyClicks(d.column, QStringLiteral("  B "));
            // Clicks near the left edge at half height to toggle the box.
            QTest::mouseClick(d.azzera, Qt::LeftButton, {}, QPoint(6, d.azzera->height() / 2));
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(!d.isVisible());
            QCOMPARE(stored(QStringLiteral("IDCap_Text")), QStringLiteral("B"));
            QCOMPARE(stored(QStringLiteral("CheckAzzera_Checked")), QStringLiteral("True"));
            QCOMPARE(stored(QStringLiteral("FormVersion")), QStringLiteral("0"));
        }
        KeptDialog again(false);
        QCOMPARE(again.column->text(), QString()); // restored when shown, not before
        open(again);
        QCOMPARE(again.column->text(), QStringLiteral("B"));
        QVERIFY(again.azzera->isChecked());
    }

    void neverShownWritesNothing()
    {
        {
            KeptDialog d(false);
            d.column->setText(QStringLiteral("C"));
        }
        QVERIFY(!QFile::exists(m_file));
    }

    // Shown and destroyed without a close: saved on the way out.
    void destroyedOpenSaves()
    {
        {
            KeptDialog d(false);
            open(d);
            d.column->setText(QStringLiteral("D"));
        }
        QCOMPARE(stored(QStringLiteral("IDCap_Text")), QStringLiteral("D"));
    }

    void failedSaveIsShownAndTheWindowCloses()
    {
        // A plain file named file sits where a directory would be needed, so file/velmora.conf
        // cannot be created and the save fails.
        QFile blocker(m_dir->filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        settings::SettingsFile::useFile(m_dir->filePath(QStringLiteral("file/velmora.conf")));
        FakePrompts prompts;
        {
            KeptDialog d(false);
            open(d);
            d.reject();
            QVERIFY(!d.isVisible());
        }
        QCOMPARE(prompts.errors.size(), 1); // once, not again when the window goes
        QVERIFY(prompts.errors.first().startsWith(QStringLiteral("Impossibile salvare le impostazioni")));
    }

    // The place of a moved window comes back; after a change of pixels per inch the
    // window opens centred on the desktop again.
    void placementFollowedAndIgnored()
    {
        const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
        {
            KeptDialog d(true);
            open(d);
            // On the first opening, with nothing stored, the window is centred horizontally on the
            // available desktop area, within one pixel.
            QVERIFY(qAbs(d.frameGeometry().center().x() - desktop.center().x()) <= 1);
            d.move(120, 90);
            d.accept();
        }
        const QString ppi = stored(QStringLiteral("PixelsPerInch"));
        QVERIFY(!ppi.isEmpty());
        // The position is stored as text that begins with the x and y of the frame, here 120 and
        // 90.
        QVERIFY(stored(QStringLiteral("NormPos")).startsWith(QStringLiteral("120,90,")));
        {
            KeptDialog d(true);
            open(d);
            QCOMPARE(d.frameGeometry().topLeft(), QPoint(120, 90));
            QCOMPARE(d.size(), QSize(420, 240));
            d.accept();
        }
        // The temporary QSettings writes when it is destroyed at the end of the statement. The
        // next dialog therefore reads a pixels-per-inch value 48 above the saved one, and that
        // makes it ignore the stored position.
        QSettings(m_file, QSettings::IniFormat)
            .setValue(QStringLiteral("TAnagaClienti/PixelsPerInch"), QString::number(ppi.toInt() + 48));
        KeptDialog d(true);
        open(d);
        QVERIFY(qAbs(d.frameGeometry().center().x() - desktop.center().x()) <= 1);
    }
};

QTEST_MAIN(TestWindowStorage)
#include "WindowStorageTest.moc"
