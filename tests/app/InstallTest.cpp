/*
 * initTestCase builds an install tree once, running cmake --install with the VELMORA_CMAKE and
 * VELMORA_BUILD_DIR macros into a temporary prefix, and every later test reads from that tree.
 * Both temporary folders are members, so the prefix and the home last for the whole run. As a
 * result, the second start in installedProgramUsesTheUserFolder sees what the first start left.
 * runInstalled starts the installed program on that home with an offscreen platform, polls its
 * error stream until the caller's condition holds, then stops it.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Installs the build into a temporary prefix, checks the tree and the menu files with
// the desktop's own validators, and starts the installed program with a home of its
// own: it fills the user's data folder and, after an upgrade, offers a changed template
// without touching the user's copy.
class InstallTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void treeIsComplete();
    void menuFilesAreValid_data();
    void menuFilesAreValid();
    void installedProgramUsesTheUserFolder();

private:
    // Paths are relative to the prefix's usr folder, as in "bin/velmora".
    QString installed(const QString &path) const { return m_prefix.filePath(QStringLiteral("usr/") + path); }
    static QByteArray read(const QString &path);
    // Starts the installed program with the test's home and waits until `ready` holds
    // or the program ends; returns what it wrote on its error stream.
    QString runInstalled(const std::function<bool(const QString &errors)> &ready);

    QTemporaryDir m_prefix;
    QTemporaryDir m_home;
};

// A missing file reads as "<assente>", so it never matches real content.
QByteArray InstallTest::read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

void InstallTest::initTestCase()
{
    QVERIFY(m_prefix.isValid() && m_home.isValid());
    QProcess install;
    // Merged, so one readAll returns the whole install output as the failure text.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(VELMORA_CMAKE),
                  {QStringLiteral("--install"), QStringLiteral(VELMORA_BUILD_DIR), QStringLiteral("--prefix"),
                   m_prefix.filePath(QStringLiteral("usr"))});
    // Allows up to 120000 ms for the install.
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, install.readAll().constData());
}

void InstallTest::treeIsComplete()
{
    const QStringList expected{
        QStringLiteral("bin/velmora"),
        QStringLiteral("bin/velmora-cli"),
        QStringLiteral("share/velmora/StampaRaccomandata.fr3"),
        QStringLiteral("share/velmora/StampaRaccomandata1.fr3"),
        QStringLiteral("share/velmora/RaccomandataInternazionale.fr3"),
        QStringLiteral("share/velmora/StampaRaccomandata-Grafica.fr3"),
        QStringLiteral("share/velmora/AvvisoRicevimentoMittente.fr3"),
        QStringLiteral("share/velmora/AvvisoRicevimentoDestinatario.fr3"),
        QStringLiteral("share/velmora/AvvisoRaccomandataInternazionale.fr3"),
        QStringLiteral("share/velmora/AvvisoRaccomandataTNT.fr3"),
        QStringLiteral("share/velmora/Stampe/ElencoClienti.fr3"),
        QStringLiteral("share/velmora/Comuni.d"),
        QStringLiteral("share/velmora/Dorvanto.html"),
        QStringLiteral("share/applications/it.velmora.Velmora.desktop"),
        QStringLiteral("share/metainfo/it.velmora.Velmora.metainfo.xml"),
        QStringLiteral("share/icons/hicolor/scalable/apps/velmora.svg"),
        QStringLiteral("share/icons/hicolor/16x16/apps/velmora.png"),
        QStringLiteral("share/icons/hicolor/48x48/apps/velmora.png"),
        QStringLiteral("share/icons/hicolor/256x256/apps/velmora.png"),
    };
    // Each file must exist and hold at least one byte.
    for (const QString &path : expected)
        QVERIFY2(QFileInfo(installed(path)).isFile() && QFileInfo(installed(path)).size() > 0, qPrintable(path));
    QVERIFY(QFileInfo(installed(QStringLiteral("bin/velmora"))).isExecutable());
    // PNG at its size: the signature, then the width and height in the header.
    const QByteArray png = read(installed(QStringLiteral("share/icons/hicolor/48x48/apps/velmora.png")));
    QVERIFY(png.startsWith("\x89PNG"));
    // Offset 16 skips the 8-byte signature and the 4-byte length and type of the first chunk; the
    // next two big-endian 32-bit values are width and height, 0x30 = 48 each, matching the 48x48
    // folder.
    QCOMPARE(png.mid(16, 8), QByteArray::fromHex("0000003000000030"));
    // Nothing of a user's data is shipped: no address book, no settings.
    QVERIFY(!QFile::exists(installed(QStringLiteral("share/velmora/Clienti.d"))));
    // Neither in the shipped folder nor beside the program.
    QVERIFY(!QFile::exists(installed(QStringLiteral("bin/Clienti.d"))));
}

void InstallTest::menuFilesAreValid_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("desktop entry") << "desktop-file-validate"
                                   << QStringList{
                                          installed(QStringLiteral("share/applications/it.velmora.Velmora.desktop"))};
    QTest::newRow("AppStream") << "appstreamcli"
                               << QStringList{
                                      QStringLiteral("validate"), QStringLiteral("--no-net"),
                                      installed(QStringLiteral("share/metainfo/it.velmora.Velmora.metainfo.xml"))};
}

void InstallTest::menuFilesAreValid()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, arguments);
    // waitForStarted fails when the tool cannot be found, hence the hint about the setup script.
    QVERIFY2(p.waitForStarted(), qPrintable(tool + QStringLiteral(" is missing: run scripts/setup.sh")));
    QVERIFY(p.waitForFinished(60000));
    const QByteArray said = p.readAll();
    QVERIFY2(p.exitCode() == 0, said.constData());
    // The output is searched for "error" as well, so a zero exit code alone does not pass.
    QVERIFY2(!said.contains("error"), said.constData());
}

QString InstallTest::runInstalled(const std::function<bool(const QString &errors)> &ready)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and the XDG folders point into m_home, so the user's data folder is made there and not
    // in the real home.
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
    // The offscreen platform lets the GUI program run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELMORA_NO_BOXES"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(installed(QStringLiteral("bin/velmora")), {});
    if (!p.waitForStarted())
        return QStringLiteral("<not started>");
    QString errors;
    // Polls in 100 ms steps for up to 30000 ms, and stops early when the program ends or ready
    // accepts the error text gathered so far.
    for (int waited = 0; waited < 30000 && p.state() == QProcess::Running && !ready(errors); waited += 100) {
        p.waitForFinished(100);
        errors += QString::fromUtf8(p.readAllStandardError());
    }
    // A program still running after that is killed, so the test never waits on it.
    if (p.state() == QProcess::Running) {
        p.kill();
        p.waitForFinished();
    }
    // Adds whatever was written between the last poll and the end.
    return errors + QString::fromUtf8(p.readAllStandardError());
}

void InstallTest::installedProgramUsesTheUserFolder()
{
    // The user's data folder the program is expected to fill under XDG_DATA_HOME.
    const QDir data(m_home.filePath(QStringLiteral(".local/share/Velmora/velmora")));
    const QString shipped = installed(QStringLiteral("share/velmora"));
    // The appearance of .forniti in the data folder is the sign that the first start has finished
    // filling it.
    const QString record = data.filePath(QStringLiteral(".forniti"));

    // First start: the user's folder is filled and the program runs on it.
    QString err = runInstalled([&](const QString &) { return QFile::exists(record); });
    // On failure, the program's error text is shown.
    QVERIFY2(QFile::exists(record), qPrintable(err));
    for (const char *name : {"StampaRaccomandata.fr3", "Stampe/ElencoClienti.fr3", "Comuni.d", "Dorvanto.html"})
        QCOMPARE(read(data.filePath(QString::fromLatin1(name))),
                 read(QDir(shipped).filePath(QString::fromLatin1(name))));
    // The address book is made in the user's folder, not beside the program.
    QVERIFY(QFile::exists(data.filePath(QStringLiteral("Clienti.d"))));
    QVERIFY(!QFile::exists(installed(QStringLiteral("bin/Clienti.d"))));

    // The office fits a template; then an upgrade ships a changed one.
    const QString fitted = data.filePath(QStringLiteral("StampaRaccomandata.fr3"));
    QFile f(fitted);
    QVERIFY(f.open(QIODevice::Append));
    // Appending keeps the shipped content and makes the user's copy differ from it.
    f.write("<!-- adattato -->\n");
    f.close();
    const QByteArray edit = read(fitted);
    QFile upgraded(QDir(shipped).filePath(QStringLiteral("StampaRaccomandata.fr3")));
    // Changing the installed shipped file acts as the upgrade.
    QVERIFY(upgraded.open(QIODevice::Append));
    upgraded.write("<!-- versione nuova -->\n");
    upgraded.close();

    // Ready once the program has asked, on its error stream, about taking the new templates.
    err = runInstalled([](const QString &said) { return said.contains(QStringLiteral("modelli nuovi?")); });
    QVERIFY2(err.contains(QStringLiteral("modelli di stampa diversi"))
                 && err.contains(QStringLiteral("StampaRaccomandata.fr3")),
             qPrintable(err));
    // The offer alone leaves the user's edited copy byte for byte as it was.
    QCOMPARE(read(fitted), edit);
}

QTEST_GUILESS_MAIN(InstallTest)
#include "InstallTest.moc"
