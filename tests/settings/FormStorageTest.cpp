/*
 * Tests of the settings layer. StoredText converts values to and from the texts kept in the store.
 * FormStorage restores and saves a table of StoredValue entries under one ini section, each entry
 * being a control name, a property suffix, a kind, a getter and a setter. RememberedFolder keeps a
 * dialog's folder, and PlacementText writes and chooses a window's place. MainWindowValues binds
 * twelve table entries to plain fields and logs the order in which restore calls their setters.
 * init points SettingsFile at a new temporary file for each test. The store and stored helpers
 * plant or read raw texts with QSettings under "section/control_property" keys, bypassing
 * FormStorage.
 */
#include "settings/FormStorage.h"
#include "settings/RememberedFolder.h"
#include "settings/SettingsFile.h"
#include "settings/StoredText.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora::settings;

// The main window's twelve values on plain variables, as a window binds its controls.
struct MainWindowValues {
    // The designed defaults, which restore has to leave as they are when the file holds nothing
    // for a value.
    double marTop = 1.0, marLeftMittente = 1.0, marLeft = 1.0, marTopMittente = 50.0, marLeftDestina = 1.0,
           marTopDestina = 50.0;
    int sistematoMittente = 1, sistematoDestina = 1, raccomandata = 0;
    bool internazionale = false, raccomanda = false, raccomanda1 = false;
    QStringList restoredOrder; // names of the values set by a restore, in order

    // Each getter and setter captures a pointer into this object, and the setters also capture
    // this, so the table must not outlive the object it was built from. Every setter returns true.
    QList<StoredValue> table()
    {
        QList<StoredValue> t;
        // Fractions are kept under the property "Value", whole numbers under "ItemIndex" and
        // checks under "Checked"; the file key joins control and property, e.g. "MarTop_Value".
        auto fraction = [&](const char *name, double *v) {
            t.append({QLatin1String(name), QStringLiteral("Value"), StoredKind::Fraction, [v] { return QVariant(*v); },
                      [this, v, name](const QVariant &x) {
                          *v = x.toDouble();
                          restoredOrder << QLatin1String(name);
                          return true;
                      }});
        };
        auto whole = [&](const char *name, int *v) {
            t.append({QLatin1String(name), QStringLiteral("ItemIndex"), StoredKind::WholeNumber,
                      [v] { return QVariant(*v); },
                      [this, v, name](const QVariant &x) {
                          *v = x.toInt();
                          restoredOrder << QLatin1String(name);
                          return true;
                      }});
        };
        auto check = [&](const char *name, bool *v) {
            t.append({QLatin1String(name), QStringLiteral("Checked"), StoredKind::Check, [v] { return QVariant(*v); },
                      [this, v, name](const QVariant &x) {
                          *v = x.toBool();
                          restoredOrder << QLatin1String(name);
                          return true;
                      }});
        };
        // The order of these calls is the order of the table, which restoresInOrder expects
        // restore to follow.
        fraction("MarTop", &marTop);
        fraction("MarLeftMittente", &marLeftMittente);
        fraction("MarLeft", &marLeft);
        fraction("MarTopMittente", &marTopMittente);
        fraction("MarLeftDestina", &marLeftDestina);
        fraction("MarTopDestina", &marTopDestina);
        whole("TeRadioSistematoMittente", &sistematoMittente);
        whole("TeRadioSistematoDestina", &sistematoDestina);
        whole("TeRadioRaccomandata", &raccomandata);
        check("RadioInternazionale", &internazionale);
        check("RadioRaccomanda", &raccomanda);
        check("RadioRaccomanda1", &raccomanda1);
        return t;
    }
};

class TestFormStorage : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;

    // Each helper opens its own QSettings on the test's file; the write reaches the file when s is
    // destroyed at the end of the call.
    void store(const QString &name, const QString &text, const QString &section = QStringLiteral("TFormPrincipale"))
    {
        QSettings s(m_file, QSettings::IniFormat);
        s.setValue(section + QLatin1Char('/') + name, text);
    }
    QVariant stored(const QString &name, const QString &section = QStringLiteral("TFormPrincipale")) const
    {
        QSettings s(m_file, QSettings::IniFormat);
        return s.value(section + QLatin1Char('/') + name);
    }

private slots:
    // Every test gets an empty temporary folder and a C default locale, so earlier tests leave no
    // file and no locale behind.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_file = m_dir->filePath(QStringLiteral("velmora.conf"));
        SettingsFile::useFile(m_file);
        QLocale::setDefault(QLocale::c());
    }
    void cleanup()
    {
        SettingsFile::useFile(QString());
        QLocale::setDefault(QLocale::c());
    }

    // Each text is the shortest one that reads back to the same double, written with a dot; -0.0
    // is written as "0".
    void fractionTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1.0 << "1";
        QTest::newRow("negative half") << -2.5 << "-2.5";
        QTest::newRow("receipt top") << 50.0 << "50";
        QTest::newRow("typed tenth") << 2.3 << "2.3"; // not 2.29999999999999982
        QTest::newRow("minus zero") << -0.0 << "0";
        QTest::newRow("many digits") << 123.456789012345 << "123.456789012345";
    }
    void fractionTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        // Italian and German use a comma as decimal separator and English a dot, yet the text and
        // the value read back must not change; value_or(999) makes a failed read show as 999.
        for (const QLocale &l : {QLocale(QLocale::Italian), QLocale(QLocale::German), QLocale(QLocale::English)}) {
            QLocale::setDefault(l);
            QCOMPARE(StoredText::fromFraction(value), text);
            QCOMPARE(StoredText::toFraction(text).value_or(999), value);
        }
    }

    // toFraction rejects letters, empty text, "inf" and group separators. toWholeNumber gives 0
    // for anything it cannot read, "1.5" included. toCheck accepts true and false in any case but
    // not "1".
    void readingTexts()
    {
        QCOMPARE(StoredText::toFraction(QStringLiteral("abc")), std::nullopt);
        QCOMPARE(StoredText::toFraction(QString()), std::nullopt);
        QCOMPARE(StoredText::toFraction(QStringLiteral("inf")), std::nullopt);
        // A group separator is not a number of this store.
        QCOMPARE(StoredText::toFraction(QStringLiteral("1,000.5"), QLocale(QLocale::English)), std::nullopt);
        QCOMPARE(StoredText::toWholeNumber(QStringLiteral("-3")), -3);
        QCOMPARE(StoredText::toWholeNumber(QStringLiteral("uno")), 0);
        QCOMPARE(StoredText::toWholeNumber(QStringLiteral("1.5")), 0);
        QCOMPARE(StoredText::toCheck(QStringLiteral("TRUE")), std::optional<bool>(true));
        QCOMPARE(StoredText::toCheck(QStringLiteral("false")), std::optional<bool>(false));
        QCOMPARE(StoredText::toCheck(QStringLiteral("1")), std::nullopt);
        QCOMPARE(StoredText::fromText(QStringLiteral("   B  ")), QStringLiteral("B"));
    }

    // First run: nothing stored, the values stay as designed; a save writes all twelve
    // values and "FormVersion", with the texts of their types.
    void firstRunAndSave()
    {
        MainWindowValues w;
        FormStorage storage(QStringLiteral("TFormPrincipale"), w.table());
        storage.restore();
        QVERIFY(w.restoredOrder.isEmpty());
        QCOMPARE(w.marTop, 1.0);
        QCOMPARE(w.marTopDestina, 50.0);
        QCOMPARE(w.sistematoMittente, 1);
        QCOMPARE(w.raccomandata, 0);
        QVERIFY(!QFile::exists(m_file)); // reading creates nothing

        w.marTop = -2.5;
        w.internazionale = true;
        QVERIFY(storage.save().ok);
        QVERIFY(storage.isSaved());
        QSettings s(m_file, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("TFormPrincipale"));
        QCOMPARE(s.childKeys().size(), 13);
        const QList<std::pair<const char *, const char *>> expected = {{"FormVersion", "0"},
                                                                       {"MarTop_Value", "-2.5"},
                                                                       {"MarLeftMittente_Value", "1"},
                                                                       {"MarLeft_Value", "1"},
                                                                       {"MarTopMittente_Value", "50"},
                                                                       {"MarLeftDestina_Value", "1"},
                                                                       {"MarTopDestina_Value", "50"},
                                                                       {"TeRadioSistematoMittente_ItemIndex", "1"},
                                                                       {"TeRadioSistematoDestina_ItemIndex", "1"},
                                                                       {"TeRadioRaccomandata_ItemIndex", "0"},
                                                                       {"RadioInternazionale_Checked", "True"},
                                                                       {"RadioRaccomanda_Checked", "False"},
                                                                       {"RadioRaccomanda1_Checked", "False"}};
        for (const auto &[name, text] : expected)
            QCOMPARE(s.value(QLatin1String(name)).toString(), QLatin1String(text));
    }

    // Restored in the order of the table, whatever the order in the file.
    void restoresInOrder()
    {
        {
            MainWindowValues w;
            FormStorage storage(QStringLiteral("TFormPrincipale"), w.table());
            storage.restore();
            QVERIFY(storage.save().ok);
        }
        MainWindowValues w;
        FormStorage storage(QStringLiteral("TFormPrincipale"), w.table());
        storage.restore();
        QStringList names;
        for (const StoredValue &v : storage.values())
            names << v.control;
        QCOMPARE(w.restoredOrder, names);
    }

    void marginUnderEveryLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("Italian") << QLocale(QLocale::Italian, QLocale::Italy);
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    }
    // Under each default locale, -2.5 is written as "-2.5" and read back as -2.5.
    void marginUnderEveryLocale()
    {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        {
            MainWindowValues w;
            FormStorage storage(QStringLiteral("TFormPrincipale"), w.table());
            storage.restore();
            w.marLeft = -2.5;
            QVERIFY(storage.save().ok);
        }
        QCOMPARE(stored(QStringLiteral("MarLeft_Value")).toString(), QStringLiteral("-2.5"));
        MainWindowValues w;
        FormStorage storage(QStringLiteral("TFormPrincipale"), w.table());
        storage.restore();
        QCOMPARE(w.marLeft, -2.5);
    }

    // Texts that cannot be read back: ignored without a word, a bad whole number is 0.
    void unreadableValues()
    {
        store(QStringLiteral("MarTop_Value"), QStringLiteral("uno virgola due"));
        store(QStringLiteral("MarLeft_Value"), QStringLiteral("  3.5  "));
        store(QStringLiteral("TeRadioSistematoMittente_ItemIndex"), QStringLiteral("orizzontale"));
        store(QStringLiteral("TeRadioSistematoDestina_ItemIndex"), QStringLiteral(" 0 "));
        store(QStringLiteral("RadioRaccomanda_Checked"), QStringLiteral("forse"));
        store(QStringLiteral("RadioRaccomanda1_Checked"), QStringLiteral(" tRuE"));
        MainWindowValues w;
        // Set before restoring, so the result shows that the unreadable "forse" leaves the field
        // untouched rather than clearing it.
        w.raccomanda = true;
        FormStorage storage(QStringLiteral("TFormPrincipale"), w.table());
        storage.restore();
        QCOMPARE(w.marTop, 1.0);
        QCOMPARE(w.marLeft, 3.5);
        QCOMPARE(w.sistematoMittente, 0);
        QCOMPARE(w.sistematoDestina, 0);
        QCOMPARE(w.raccomanda, true);
        QCOMPARE(w.raccomanda1, true);
    }

    // A damaged file: nothing read from it, and the next save writes it anew without an error.
    void damagedFile()
    {
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The section header is never closed, so not even the MarTop_Value line after it may be
        // read.
        f.write("[TFormPrincipale\n\x01\x02=\"senza fine\nMarTop_Value=7\n");
        f.close();
        MainWindowValues w;
        FormStorage storage(QStringLiteral("TFormPrincipale"), w.table());
        storage.restore();
        QCOMPARE(w.marTop, 1.0);
        w.marTop = 4.5;
        QVERIFY(storage.save().ok);
        MainWindowValues again;
        FormStorage next(QStringLiteral("TFormPrincipale"), again.table());
        next.restore();
        QCOMPARE(again.marTop, 4.5);
    }

    // A negative FormVersion makes restore skip every value, though the storage still counts as
    // restored.
    void negativeVersionRestoresNothing()
    {
        store(QStringLiteral("FormVersion"), QStringLiteral("-1"));
        store(QStringLiteral("MarTop_Value"), QStringLiteral("7"));
        MainWindowValues w;
        FormStorage storage(QStringLiteral("TFormPrincipale"), w.table());
        storage.restore();
        QCOMPARE(w.marTop, 1.0);
        QVERIFY(storage.isRestored());
    }

    // Texts lose their surrounding spaces on the way in and out.
    void textsAreTrimmed()
    {
        QString cap = QStringLiteral("   C  ");
        // The table captures cap by reference; the section "TAnagaClienti" is used only by this
        // test.
        auto table = [&cap] {
            return QList<StoredValue>{{QStringLiteral("IDCap"), QStringLiteral("Text"), StoredKind::Text,
                                       [&cap] { return QVariant(cap); },
                                       [&cap](const QVariant &v) {
                                           cap = v.toString();
                                           return true;
                                       }}};
        };
        FormStorage storage(QStringLiteral("TAnagaClienti"), table());
        storage.restore();
        QVERIFY(storage.save().ok);
        QCOMPARE(stored(QStringLiteral("IDCap_Text"), QStringLiteral("TAnagaClienti")).toString(), QStringLiteral("C"));
        // A second restore on the same storage reads the newly planted text, trimmed to "D".
        store(QStringLiteral("IDCap_Text"), QStringLiteral("  D "), QStringLiteral("TAnagaClienti"));
        storage.restore();
        QCOMPARE(cap, QStringLiteral("D"));
    }

    // save without a restore reports success, writes no file and leaves nothing to save.
    void neverShownWritesNothing()
    {
        MainWindowValues w;
        FormStorage storage(QStringLiteral("TFormPrincipale"), w.table());
        QVERIFY(storage.save().ok);
        QVERIFY(!storage.needsSave());
        QVERIFY(!QFile::exists(m_file));
    }

    // A store that cannot be written gives an Italian error naming it, once.
    void unwritableStore()
    {
        // A plain file named "file" stands where the store's parent folder would have to be
        // created, so the save cannot be written.
        QFile blocker(m_dir->filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString file = m_dir->filePath(QStringLiteral("file/velmora.conf"));
        SettingsFile::useFile(file);
        MainWindowValues w;
        FormStorage storage(QStringLiteral("TFormPrincipale"), w.table());
        storage.restore();
        const SaveResult r = storage.save();
        QVERIFY(!r.ok);
        QVERIFY2(r.error.startsWith(QStringLiteral("Impossibile salvare le impostazioni")), qPrintable(r.error));
        QVERIFY(r.error.contains(QDir::toNativeSeparators(file)));
        // After the failure nothing is left to save, so the same error is not reported again.
        QVERIFY(!storage.needsSave());
    }

    // Under the test mode of QStandardPaths the program keeps nothing unless a file is named.
    void testModeKeepsNothing()
    {
        SettingsFile::useFile(QString());
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(!SettingsFile::open());
        QStandardPaths::setTestModeEnabled(false);
    }

    // A dialog with nothing remembered opens at home. remember takes a file path and keeps its
    // folder under "<dialog>_InitialDir". Each dialog name is kept apart, and a remembered folder
    // that no longer exists gives home again.
    void rememberedFolders()
    {
        QCOMPARE(RememberedFolder::folder(QStringLiteral("TFormPrincipale"), QStringLiteral("TeSaveDialog1")),
                 QDir::homePath());
        RememberedFolder::remember(QStringLiteral("TFormPrincipale"), QStringLiteral("TeSaveDialog1"),
                                   m_dir->filePath(QStringLiteral("lettere.bck")));
        QCOMPARE(RememberedFolder::folder(QStringLiteral("TFormPrincipale"), QStringLiteral("TeSaveDialog1")),
                 m_dir->path());
        QCOMPARE(stored(QStringLiteral("TeSaveDialog1_InitialDir")).toString(), m_dir->path());
        QCOMPARE(RememberedFolder::folder(QStringLiteral("TFormPrincipale"), QStringLiteral("TeOpenDialog1")),
                 QDir::homePath());
        // A folder that has gone sends the dialog home.
        store(QStringLiteral("TeOpenDialog1_InitialDir"), m_dir->filePath(QStringLiteral("sparita")));
        QCOMPARE(RememberedFolder::folder(QStringLiteral("TFormPrincipale"), QStringLiteral("TeOpenDialog1")),
                 QDir::homePath());
    }

    // The batch window's place: written under both names, followed when found at the
    // same pixels per inch, centred otherwise.
    void placementValues()
    {
        WindowPlacement p;
        p.left = 100;
        p.top = 80;
        p.right = 700;
        p.bottom = 580;
        p.pixelsPerInch = 96;
        p.screen = QSize(1600, 1000);
        const auto values = PlacementText::values(p);
        QStringList names;
        for (const auto &v : values)
            names << v.first + QLatin1Char('=') + v.second;
        QCOMPARE(names,
                 QStringList({"Flags=0", "ShowCmd=1", "PixelsPerInch=96", "MinMaxPos=-1,-1,-1,-1",
                              "MinMaxPos(1600x1000)=-1,-1,-1,-1", "NormPos=100,80,700,580",
                              "NormPos(1600x1000)=100,80,700,580"}));
    }

    // A stored place is used only with the same 96 pixels per inch and a NormPos under this
    // screen's size or the plain name, the sized one winning. In "bad numbers" only the 5 can be
    // read, so the top comes from now's 40.
    void placementChoice_data()
    {
        QTest::addColumn<QStringList>("stored"); // name=text
        QTest::addColumn<bool>("useStored");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<int>("state");
        const QString ppi = QStringLiteral("PixelsPerInch=96");
        QTest::newRow("nothing stored") << QStringList() << false << QPoint() << 1;
        QTest::newRow("moved") << QStringList{ppi, "NormPos(1600x1000)=300,200,900,700"} << true << QPoint(300, 200)
                               << 1;
        QTest::newRow("other pixels per inch")
            << QStringList{"PixelsPerInch=144", "NormPos=300,200,900,700"} << false << QPoint() << 1;
        QTest::newRow("plain name") << QStringList{ppi, "NormPos=30,20,90,70"} << true << QPoint(30, 20) << 1;
        // The name of this screen's size wins over the plain one.
        QTest::newRow("sized first") << QStringList{ppi, "NormPos=30,20,90,70", "NormPos(1600x1000)=31,21,91,71"}
                                     << true << QPoint(31, 21) << 1;
        QTest::newRow("other screen's size")
            << QStringList{ppi, "NormPos(800x600)=31,21,91,71"} << false << QPoint() << 1;
        // Numbers missing or unreadable: the window's edge now.
        QTest::newRow("bad numbers") << QStringList{ppi, "NormPos=5,x"} << true << QPoint(5, 40) << 1;
        QTest::newRow("only MinMaxPos") << QStringList{ppi, "MinMaxPos=-1,-1,-1,-1"} << true << QPoint(10, 40) << 1;
        // ShowCmd 3 gives state 3, 6 and 7 give state 2, and an unreadable ShowCmd gives 1; the
        // top-left still comes from NormPos.
        QTest::newRow("maximized") << QStringList{ppi, "NormPos=1,2,3,4", "ShowCmd=3"} << true << QPoint(1, 2) << 3;
        QTest::newRow("minimized 6") << QStringList{ppi, "NormPos=1,2,3,4", "ShowCmd=6"} << true << QPoint(1, 2) << 2;
        QTest::newRow("minimized 7") << QStringList{ppi, "NormPos=1,2,3,4", "ShowCmd=7"} << true << QPoint(1, 2) << 2;
        QTest::newRow("odd show") << QStringList{ppi, "NormPos=1,2,3,4", "ShowCmd=x"} << true << QPoint(1, 2) << 1;
    }
    // The lookup answers nullopt for names not planted, so a missing name differs from an empty
    // text; now stands for the window's current place on a 1600 × 1000 screen at 96 pixels per
    // inch.
    void placementChoice()
    {
        QFETCH(QStringList, stored);
        QFETCH(bool, useStored);
        QFETCH(QPoint, topLeft);
        QFETCH(int, state);
        QHash<QString, QString> values;
        for (const QString &s : stored)
            values.insert(s.section(QLatin1Char('='), 0, 0), s.section(QLatin1Char('='), 1));
        WindowPlacement now;
        now.left = 10;
        now.top = 40;
        now.pixelsPerInch = 96;
        now.screen = QSize(1600, 1000);
        const PlacementChoice c = PlacementText::choose(
            [&values](const QString &name) -> std::optional<QString> {
                if (!values.contains(name))
                    return std::nullopt;
                return values.value(name);
            },
            now);
        QCOMPARE(c.useStored, useStored);
        if (useStored) {
            QCOMPARE(c.topLeft, topLeft);
            QCOMPARE(int(c.state), state);
        }
    }

    // A window's frame at a place off the screens attached now comes onto the screen it
    // overlaps most, or the nearest, moved no more than it takes.
    void placementOnScreen_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("on the first screen") << QRect(100, 50, 900, 600) << QPoint(100, 50);
        QTest::newRow("on the second screen") << QRect(2000, 300, 900, 600) << QPoint(2000, 300);
        // The nearest screen is the second, spanning x 1600 to 3520 and y 0 to 1200, so a 900 ×
        // 600 frame is pushed to (3520 − 900, 1200 − 600) = (2620, 600).
        QTest::newRow("beyond both") << QRect(5000, 3000, 900, 600) << QPoint(2620, 600);
        QTest::newRow("above and left") << QRect(-2500, -1800, 900, 600) << QPoint(0, 0);
        // x 1200 to 1800 lies 400 pixels on the first screen and 200 on the second, so it is moved
        // left to 1600 − 600 = 1000. Starting at 1500 it lies 500 pixels on the second and moves
        // to 1600.
        QTest::newRow("across the edge, mostly on the first") << QRect(1200, 100, 600, 400) << QPoint(1000, 100);
        QTest::newRow("across the edge, mostly on the second") << QRect(1500, 100, 600, 400) << QPoint(1600, 100);
        // The first screen's usable height ends at 960, so a 200-high frame is lifted to 960 − 200
        // = 760. A frame larger than the screen goes to that screen's corner.
        QTest::newRow("under the panel") << QRect(200, 950, 300, 200) << QPoint(200, 760);
        QTest::newRow("larger than the screen") << QRect(-40, -30, 2000, 1400) << QPoint(0, 0);
    }
    void placementOnScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(QPoint, topLeft);
        // 1600 x 1000 with a panel of 40 below it; 1920 x 1200 on its right.
        const QList<QRect> screens{QRect(0, 0, 1600, 960), QRect(1600, 0, 1920, 1200)};
        QCOMPARE(PlacementText::onScreen(frame, screens), topLeft);
        // With no screens, the frame keeps its own top-left.
        QCOMPARE(PlacementText::onScreen(frame, {}), frame.topLeft());
    }

    // Through the store: the place written at closing comes back at the next showing,
    // and is ignored after a change of pixels per inch.
    void placementThroughTheStore()
    {
        WindowPlacement now;
        now.left = 300;
        now.top = 250;
        now.right = 900;
        now.bottom = 650;
        now.pixelsPerInch = 96;
        now.screen = QSize(1600, 1000);
        std::optional<PlacementChoice> applied;
        // Each call builds a FormStorage with an empty table and only a placement. now is captured
        // by reference, so changes to it reach later storages, and applied keeps the last choice
        // made.
        auto storage = [&] {
            FormStorage s(QStringLiteral("TFormCreaAutomatico"), {});
            s.setPlacement({[&now] { return now; }, [&applied](const PlacementChoice &c) { applied = c; }});
            return s;
        };
        FormStorage first = storage();
        first.restore();
        QVERIFY(applied && !applied->useStored);
        QVERIFY(first.save().ok);
        // The window has moved before the second showing, yet restore applies the place saved at
        // closing, (300, 250).
        now.left = now.top = 0;
        FormStorage second = storage();
        second.restore();
        QVERIFY(applied->useStored);
        QCOMPARE(applied->topLeft, QPoint(300, 250));
        // After a change of pixels per inch, the stored place is no longer used.
        now.pixelsPerInch = 144;
        FormStorage third = storage();
        third.restore();
        QVERIFY(!applied->useStored);
    }
};

// A core application without widgets is enough, since these tests touch only settings and numbers.
QTEST_GUILESS_MAIN(TestFormStorage)
#include "FormStorageTest.moc"
