/*
 * Exercises DataFolder. choose picks the data and shipped folders from where the program runs, and
 * writable probes a folder. prepare copies shipped files into the data folder and reports errors,
 * copied files and changed templates; newerQuestion words that offer and answerNewer takes or
 * declines it. init builds a fresh shipped folder before each test, with four files at top and one
 * under Stampe. data() names a folder that does not yet exist in the same temporary directory. The
 * rules checked: nothing the user has is overwritten, files the user never changed follow the
 * program, and changed templates are only offered.
 */
#include "app/DataFolder.h"
#include "addressbook/AddressBook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using velmora::app::DataFolder;

// The user's data folder of an installed program, filled from a small shipped folder:
// what the first start copies, what is never overwritten, and what a newer version of
// the program offers or brings along.
class DataFolderTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void choosesTheFolder_data();
    void choosesTheFolder();
    void writableIsTried();
    void firstStartFillsTheFolder();
    void neverOverwritesWhatTheUserHas();
    void newerVersionOffersTemplates_data();
    void newerVersionOffersTemplates();
    void aLostAddressBookIsNotMadeAgain();
    void unusableFolderIsReported();

private:
    // Creates missing parent folders first, so paths under Stampe or an absent data folder can be
    // written; an existing file is truncated.
    static void write(const QString &path, const QByteArray &bytes);
    static QByteArray read(const QString &path);
    QString shipped() const { return m_dir->filePath(QStringLiteral("share/velmora")); }
    QString data() const { return m_dir->filePath(QStringLiteral("home/dati")); }
    QString inData(const QString &name) const { return QDir(data()).filePath(name); }
    QString inShipped(const QString &name) const { return QDir(shipped()).filePath(name); }

    // Replaced in init before every test function, which drops and removes the previous temporary
    // folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void DataFolderTest::write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A missing file reads as "<assente>" rather than as empty bytes, so a missing copy never compares
// equal to an empty file.
QByteArray DataFolderTest::read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

void DataFolderTest::init()
{
    // A new temporary folder each time, so files one test leaves are never seen by the next.
    m_dir = std::make_unique<QTemporaryDir>();
    write(inShipped(QStringLiteral("StampaRaccomandata.fr3")), "<lettera v1/>");
    write(inShipped(QStringLiteral("AvvisoRicevimentoMittente.fr3")), "<avviso v1/>");
    write(inShipped(QStringLiteral("Stampe/ElencoClienti.fr3")), "<elenco v1/>");
    write(inShipped(QStringLiteral("Comuni.d")), "comuni v1");
    write(inShipped(QStringLiteral("Dorvanto.html")), "<p>guida v1</p>");
}

void DataFolderTest::choosesTheFolder_data()
{
    QTest::addColumn<bool>("installed"); // share/velmora beside bin/
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("userFolder");
    QTest::addColumn<QString>("shippedFrom"); // "bin" or "share"
    // Not installed and writable: data and shipped files both stay beside the program.
    QTest::newRow("build or portable copy") << false << true << false << "bin";
    // Not installed but read-only: the data move to the user's folder, while shipped files are
    // still read beside the program.
    QTest::newRow("read-only portable copy") << false << false << true << "bin";
    // Installed: shipped files come from share and the data go to the user's folder.
    QTest::newRow("installed") << true << false << true << "share";
    // root can write /usr/bin: the data still go to the user's folder, never beside the program
    QTest::newRow("installed, run by root") << true << true << true << "share";
}

void DataFolderTest::choosesTheFolder()
{
    QFETCH(bool, installed);
    QFETCH(bool, writable);
    QFETCH(bool, userFolder);
    QFETCH(QString, shippedFrom);
    // bin is prefix/bin, so "../share/velmora" from it reaches prefix/share/velmora, which exists
    // only for the installed rows.
    const QString bin = m_dir->filePath(QStringLiteral("prefix/bin"));
    QVERIFY(QDir().mkpath(bin));
    if (installed)
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("prefix/share/velmora"))));

    const DataFolder::Choice c = DataFolder::choose(bin, writable, QStringLiteral("../share/velmora"), data());
    QCOMPARE(c.userFolder, userFolder);
    QCOMPARE(c.data, userFolder ? data() : bin);
    QCOMPARE(c.shipped,
             shippedFrom == QLatin1String("bin") ? bin : m_dir->filePath(QStringLiteral("prefix/share/velmora")));
}

void DataFolderTest::writableIsTried()
{
    QVERIFY(DataFolder::writable(m_dir->path()));
    QVERIFY(!DataFolder::writable(inShipped(QStringLiteral("Comuni.d")))); // a file, not a folder
    // A folder that does not exist is not writable either.
    QVERIFY(!DataFolder::writable(m_dir->filePath(QStringLiteral("nessuna"))));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList()); // the probe is gone
}

void DataFolderTest::firstStartFillsTheFolder()
{
    // data() does not exist yet, so prepare has to create it.
    const DataFolder::Outcome out = DataFolder::prepare(shipped(), data());
    QVERIFY2(out.errors.isEmpty(), qPrintable(out.errors.join('\n')));
    // Nothing is offered on a first start, as there is no earlier copy to differ from.
    QVERIFY(out.newer.isEmpty());
    for (const char *name : {"StampaRaccomandata.fr3", "AvvisoRicevimentoMittente.fr3", "Stampe/ElencoClienti.fr3",
                             "Comuni.d", "Dorvanto.html"})
        QCOMPARE(read(inData(QString::fromLatin1(name))), read(inShipped(QString::fromLatin1(name))));

    // The address book is an empty one the program opens.
    velmora::addressbook::AddressBook book(data());
    // DataModuleCreate gives a false value on success; otherwise its message is shown.
    QVERIFY2(!book.DataModuleCreate(), qPrintable(book.DataModuleCreate().message));
    QCOMPARE(book.clienti().recordCount(), 0);

    // A second start finds nothing to do.
    const DataFolder::Outcome again = DataFolder::prepare(shipped(), data());
    // Every file is already there, so nothing is copied.
    QVERIFY(again.copied.isEmpty());
    QVERIFY(again.newer.isEmpty());
}

void DataFolderTest::neverOverwritesWhatTheUserHas()
{
    // Files the user put in the folder before the program ever ran there.
    write(inData(QStringLiteral("StampaRaccomandata.fr3")), "<lettera dell'ufficio/>");
    // The user's own address book must not be replaced by the empty one a first start would make.
    write(inData(QStringLiteral("Clienti.d")), "la rubrica dell'ufficio");
    write(inData(QStringLiteral("Comuni.d")), "comuni dell'ufficio");

    const DataFolder::Outcome out = DataFolder::prepare(shipped(), data());
    QVERIFY2(out.errors.isEmpty(), qPrintable(out.errors.join('\n')));
    QVERIFY2(out.newer.isEmpty(), "a template of the user's own is not offered over");
    QCOMPARE(read(inData(QStringLiteral("StampaRaccomandata.fr3"))), QByteArray("<lettera dell'ufficio/>"));
    QCOMPARE(read(inData(QStringLiteral("Clienti.d"))), QByteArray("la rubrica dell'ufficio"));
    QCOMPARE(read(inData(QStringLiteral("Comuni.d"))), QByteArray("comuni dell'ufficio"));
    // A file the user did not have is still copied.
    QCOMPARE(read(inData(QStringLiteral("AvvisoRicevimentoMittente.fr3"))), QByteArray("<avviso v1/>"));

    // A newer program ships new municipalities: the user's own list still stands.
    write(inShipped(QStringLiteral("Comuni.d")), "comuni v2");
    // Another start with only Comuni.d changed in the shipped folder.
    QVERIFY(DataFolder::prepare(shipped(), data()).errors.isEmpty());
    QCOMPARE(read(inData(QStringLiteral("Comuni.d"))), QByteArray("comuni dell'ufficio"));
}

void DataFolderTest::newerVersionOffersTemplates_data()
{
    QTest::addColumn<int>("answer"); // 0 not answered, 1 take, 2 keep
    QTest::newRow("not answered: asked again") << 0;
    QTest::newRow("take the new ones") << 1;
    QTest::newRow("keep the user's") << 2;
}

void DataFolderTest::newerVersionOffersTemplates()
{
    QFETCH(int, answer);
    // A first start, then the user edits one template, so of the two templates changed below one
    // is edited and one is not.
    QVERIFY(DataFolder::prepare(shipped(), data()).errors.isEmpty());
    write(inData(QStringLiteral("StampaRaccomandata.fr3")), "<lettera adattata/>");

    // The next version of the program changes two templates, the municipalities and the help.
    write(inShipped(QStringLiteral("StampaRaccomandata.fr3")), "<lettera v2/>");
    write(inShipped(QStringLiteral("Stampe/ElencoClienti.fr3")), "<elenco v2/>");
    write(inShipped(QStringLiteral("Comuni.d")), "comuni v2");
    write(inShipped(QStringLiteral("Dorvanto.html")), "<p>guida v2</p>");

    // The start after the upgrade.
    const DataFolder::Outcome out = DataFolder::prepare(shipped(), data());
    QVERIFY2(out.errors.isEmpty(), qPrintable(out.errors.join('\n')));
    // Offered, edited or not; nothing replaced yet.
    QCOMPARE(out.newer,
             (QStringList{QStringLiteral("StampaRaccomandata.fr3"), QStringLiteral("Stampe/ElencoClienti.fr3")}));
    QCOMPARE(read(inData(QStringLiteral("StampaRaccomandata.fr3"))), QByteArray("<lettera adattata/>"));
    QCOMPARE(read(inData(QStringLiteral("Stampe/ElencoClienti.fr3"))), QByteArray("<elenco v1/>"));
    // What the user never changed follows the program.
    QCOMPARE(read(inData(QStringLiteral("Comuni.d"))), QByteArray("comuni v2"));
    QCOMPARE(read(inData(QStringLiteral("Dorvanto.html"))), QByteArray("<p>guida v2</p>"));
    // The question shows paths with the platform's separators.
    QVERIFY(DataFolder::newerQuestion(out.newer).contains(QDir::toNativeSeparators("Stampe/ElencoClienti.fr3")));

    if (answer != 0) {
        // answer 1 takes the new templates, answer 2 keeps the user's.
        const QStringList errors = DataFolder::answerNewer(shipped(), data(), out.newer, answer == 1);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }
    if (answer == 1) {
        QCOMPARE(read(inData(QStringLiteral("StampaRaccomandata.fr3"))), QByteArray("<lettera v2/>"));
        // The replaced copy is kept beside it under the same name with .bak added.
        QCOMPARE(read(inData(QStringLiteral("StampaRaccomandata.fr3.bak"))), QByteArray("<lettera adattata/>"));
        QCOMPARE(read(inData(QStringLiteral("Stampe/ElencoClienti.fr3"))), QByteArray("<elenco v2/>"));
    } else {
        // Declined or not yet answered: the user's file stands and no backup is made.
        QCOMPARE(read(inData(QStringLiteral("StampaRaccomandata.fr3"))), QByteArray("<lettera adattata/>"));
        QVERIFY(!QFile::exists(inData(QStringLiteral("StampaRaccomandata.fr3.bak"))));
    }
    // An answered question is not asked again for the same version.
    QCOMPARE(DataFolder::prepare(shipped(), data()).newer.isEmpty(), answer != 0);

    // A third version is offered again; taking it keeps the earlier copy too.
    write(inShipped(QStringLiteral("StampaRaccomandata.fr3")), "<lettera v3/>");
    // Whatever the earlier answer, a newly changed shipped template is offered again.
    const QStringList third = DataFolder::prepare(shipped(), data()).newer;
    QVERIFY(third.contains(QStringLiteral("StampaRaccomandata.fr3")));
    QVERIFY(DataFolder::answerNewer(shipped(), data(), third, true).isEmpty());
    QCOMPARE(read(inData(QStringLiteral("StampaRaccomandata.fr3"))), QByteArray("<lettera v3/>"));
    // Only after answer 1 does .bak already exist, so this replacement keeps v2 under .bak2 and
    // the earlier copy survives.
    if (answer == 1)
        QCOMPARE(read(inData(QStringLiteral("StampaRaccomandata.fr3.bak2"))), QByteArray("<lettera v2/>"));
}

void DataFolderTest::aLostAddressBookIsNotMadeAgain()
{
    QVERIFY(DataFolder::prepare(shipped(), data()).errors.isEmpty());
    // Clienti.d exists after a first start; removing it makes a lost address book.
    QVERIFY(QFile::remove(inData(QStringLiteral("Clienti.d"))));
    // A silently made empty book would hide the loss; start-up reports the missing file instead.
    QVERIFY(DataFolder::prepare(shipped(), data()).errors.isEmpty());
    // prepare leaves it missing rather than making an empty one.
    QVERIFY(!QFile::exists(inData(QStringLiteral("Clienti.d"))));
}

void DataFolderTest::unusableFolderIsReported()
{
    // A file where the parent of data() should be, so the data folder cannot be created.
    write(m_dir->filePath(QStringLiteral("home")), "un file dove andrebbe la cartella");
    const DataFolder::Outcome out = DataFolder::prepare(shipped(), data());
    // Exactly one error, naming the data folder with native separators.
    QCOMPARE(out.errors.size(), 1);
    QVERIFY2(out.errors.first().contains(QDir::toNativeSeparators(data())), qPrintable(out.errors.first()));
}

QTEST_GUILESS_MAIN(DataFolderTest)
#include "DataFolderTest.moc"
