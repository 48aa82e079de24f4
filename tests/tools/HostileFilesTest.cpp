// Damaged and hostile files fed to velmora-cli as a clerk's mail would bring
// them. Each file is made here; each run is a child process with its own
// processor and memory limits, and must end within seconds, small, with the
// reader's message (or the sound result where the file is good).
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Wall-clock ceiling for one child run; past it, runLimited kills the child with SIGKILL and marks
// the run as timed out.
constexpr int kTimeLimitMs = 10000;
// 500 * 1024 = 512000 KB, i.e. 500 MB, compared with peakKb, which comes from ru_maxrss and is
// counted in kilobytes on Linux.
constexpr long kMemoryLimitKb = 500 * 1024;

// Outcome of one child run, filled in by runLimited and checked field by field by the tests.
struct Run {
    int exitCode = -1; // -1 when ended by a signal or by the time limit
    qint64 elapsedMs = 0;
    long peakKb = 0; // the largest of the command and the reader process it starts
    // Set only when the wall clock passed kTimeLimitMs before the child had ended by itself.
    bool timedOut = false;
    // Whole standard output, read back from its file after the child is gone.
    QByteArray out;
    // At most the first 1 MiB of standard error.
    QByteArray err;
};

// Runs velmora-cli with a hard processor limit and a ceiling on address space,
// waiting at most the time limit; the peak resident memory of the command and
// of any reader child it waited for is taken from the kernel's accounting.
Run runLimited(const QStringList &args, const QString &outFile, const QString &errFile)
{
    // argv[0] is the program's absolute path, joined at compile time, since execv does not search
    // PATH.
    QList<QByteArray> argBytes{QByteArray(VELMORA_PROGRAM_DIR "/velmora-cli")};
    for (const QString &a : args)
        argBytes.append(QFile::encodeName(a));
    // argv points into the buffers of argBytes, so argBytes must live until execv; all names are
    // encoded before fork so the child needs no Qt calls.
    std::vector<char *> argv;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    // execv needs the argument array to end with a null pointer.
    argv.push_back(nullptr);
    const QByteArray outName = QFile::encodeName(outFile);
    const QByteArray errName = QFile::encodeName(errFile);

    // Started before fork, so elapsedMs includes the program's start-up.
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = ::fork();
    // Child side: output and error go to files, not pipes, so a child that writes a lot never
    // blocks on a full pipe while the parent only polls; if execv fails the child exits with 127,
    // which the tests see as that exit code.
    if (pid == 0) {
        // O_TRUNC so nothing from an earlier run is left behind in the shared out.txt and err.txt.
        const int out = ::open(outName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Processor seconds, not wall time: at 20 s the kernel sends SIGXCPU and at 21 s SIGKILL,
        // so a spinning child that ignores the first signal still ends.
        const rlimit cpu{20, 21};
        ::setrlimit(RLIMIT_CPU, &cpu);
        // rlim_t(4) << 30 is 4 GiB of address space: larger allocations fail inside the child
        // instead of filling the machine, while the test itself holds the resident peak to 500 MB.
        const rlimit space{rlim_t(4) << 30, rlim_t(4) << 30};
        ::setrlimit(RLIMIT_AS, &space);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Run run;
    int status = 0;
    rusage usage{}; // of the command, and of the reader children it waited for
    // Polls every 5 ms; with WNOHANG, wait4 returns 0 while the child still runs.
    while (true) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        // After the limit the child is killed, then reaped with a blocking wait so that no zombie
        // remains and usage is filled in.
        if (timer.elapsed() > kTimeLimitMs) {
            run.timedOut = true;
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        ::usleep(5000);
    }
    run.elapsedMs = timer.elapsed();
    run.peakKb = usage.ru_maxrss;
    // exitCode stays -1 for a timeout or any signal (SIGXCPU, SIGKILL, a crash), so such a run
    // never matches the expected code.
    if (!run.timedOut && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    QFile o(outFile);
    if (o.open(QIODevice::ReadOnly))
        run.out = o.readAll();
    QFile e(errFile);
    // 1 << 20 = 1048576 bytes, so a runaway error stream cannot swell the test process.
    if (e.open(QIODevice::ReadOnly))
        run.err = e.read(1 << 20);
    return run;
}

// ---- files made for the cases ------------------------------------------------

quint32 crc32(const QByteArray &data)
{
    // Reflected CRC-32 with polynomial 0xEDB88320, as zip entries need; the 256-entry table is
    // built on the first call and kept in static storage.
    static quint32 table[256];
    static bool ready = false;
    if (!ready) {
        // Each entry is the register after shifting one byte value through eight rounds of the
        // polynomial.
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    // Start with all ones and invert at the end; for empty data the two cancel and the result is
    // 0.
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = table[(c ^ uchar(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Appends v as two little-endian bytes, e.g. 0x0809 becomes 09 08; every zip and BIFF field
// written here is little-endian.
void put16(QByteArray &b, quint16 v)
{
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}

// Four-byte little-endian form of put16.
void put32(QByteArray &b, quint32 v)
{
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}

// A zip of stored (or, when asked, deflated) entries, in the given order.
QByteArray zip(const QList<std::pair<QByteArray, QByteArray>> &entries, bool deflate = false)
{
    // out collects each local header followed by its data; directory collects the central records,
    // which go after all data.
    QByteArray out;
    QByteArray directory;
    for (const auto &[name, content] : entries) {
        // Where this entry's local header starts, stored in its central record; quint32 offsets
        // mean no zip64.
        const quint32 offset = quint32(out.size());
        // An entry named mimetype is always stored, even in a deflated archive, as OpenDocument
        // requires.
        const bool packIt = deflate && name != "mimetype";
        QByteArray packed = content;
        if (packIt) {
            // qCompress output is a 4-byte length, a 2-byte zlib header, the raw deflate stream
            // and a 4-byte Adler-32; mid(6, size - 10) keeps only the raw stream that zip method 8
            // expects, e.g. 110 bytes give 100.
            const QByteArray z = qCompress(content, 9); // 4-byte size, zlib header, deflate, adler
            packed = z.mid(6, z.size() - 10);
        }
        // The checksum is over the unpacked content, as a zip reader checks it after inflating.
        const quint32 crc = crc32(content);
        // One lambda writes both records because they share most fields; the central one adds a
        // leading version field and trailing comment, disk, attribute and offset fields.
        auto header = [&](QByteArray &b, bool central) {
            put32(b, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(b, 20);
            put16(b, 20);
            put16(b, 0);
            // Method 8 is deflate, 0 is stored; flags, time and date are all zero.
            put16(b, packIt ? 8 : 0);
            put16(b, 0);
            put16(b, 0);
            put32(b, crc);
            // Packed size, then unpacked size; equal for stored entries.
            put32(b, quint32(packed.size()));
            put32(b, quint32(content.size()));
            put16(b, quint16(name.size()));
            put16(b, 0);
            if (central) {
                // Comment length, disk number and internal attributes are zero, then zero external
                // attributes and the local header's offset.
                put16(b, 0);
                put16(b, 0);
                put16(b, 0);
                put32(b, 0);
                put32(b, offset);
            }
            // The name follows the fixed fields directly, as the extra-field length written above
            // is zero.
            b.append(name);
        };
        // Local record and data go to out at once; the matching central record waits in directory.
        header(out, false);
        out.append(packed);
        header(directory, true);
    }
    // The central directory starts right after the last entry's data.
    const quint32 dirOffset = quint32(out.size());
    out.append(directory);
    // End record: disk numbers 0, the entry count twice (this disk and total, both quint16), the
    // directory's size and offset, and no comment.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, dirOffset);
    put16(out, 0);
    return out;
}

// Smallest workbook package: content types, a root relationship to xl/workbook.xml, and one sheet
// named Foglio1 whose rId1 resolves through the workbook's relationships to
// xl/worksheets/sheet1.xml; sheetData is spliced in raw, without escaping.
QByteArray xlsx(const QByteArray &sheetData, bool deflate = false)
{
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>\n"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>\n"
        "</Types>";
    const QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
                            "<Relationship Id=\"rId1\" "
                            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                            "officeDocument\" Target=\"xl/workbook.xml\"/>\n"
                            "</Relationships>";
    const QByteArray workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">\n"
                                "<sheets><sheet name=\"Foglio1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray workbookRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>\n"
        "</Relationships>";
    const QByteArray sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        + sheetData + "</sheetData></worksheet>";
    // With deflate set every part is deflated, as none is named mimetype.
    return zip({{"[Content_Types].xml", types},
                {"_rels/.rels", rels},
                {"xl/workbook.xml", workbook},
                {"xl/_rels/workbook.xml.rels", workbookRels},
                {"xl/worksheets/sheet1.xml", sheet}},
               deflate);
}

// Smallest spreadsheet document: mimetype first, a manifest, and content.xml with one table
// Foglio1 around the raw tableContent.
QByteArray ods(const QByteArray &tableContent)
{
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\">\n"
        "<manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>\n"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
        "</manifest:manifest>";
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">\n"
        "<office:body><office:spreadsheet><table:table table:name=\"Foglio1\">"
        + tableContent + "</table:table></office:spreadsheet></office:body></office:document-content>";
    // No deflate argument, so all three parts are stored.
    return zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                {"META-INF/manifest.xml", manifest},
                {"content.xml", content}});
}

// A bare BIFF8 worksheet stream holding one number cell.
QByteArray biffWithCell(quint16 row, quint16 column)
{
    // Each record is a 2-byte type, a 2-byte body length and the body: 16 = 2 + 2 + 12 zero bytes,
    // 14 = 2 (row) + 2 (column) + 2 (zero) + 8 (the double), and the last record has an empty
    // body.
    QByteArray b;
    put16(b, 0x0809);
    put16(b, 16);
    put16(b, 0x0600);
    put16(b, 0x0010);
    b.append(12, '\0');
    put16(b, 0x0203);
    put16(b, 14);
    put16(b, row);
    put16(b, column);
    put16(b, 0);
    // The 8 bytes of 1.0 are copied as the host lays them out.
    const double one = 1.0;
    char x[8];
    std::memcpy(x, &one, 8);
    b.append(x, 8);
    put16(b, 0x000A);
    put16(b, 0);
    return b;
}

// A template of one report page holding `bands`, with the page's attributes.
QByteArray fr3(const QByteArray &bands, const QByteArray &page = "PaperWidth=\"210\" PaperHeight=\"297\"")
{
    // page is put verbatim into the page's opening tag, by default an A4 page of 210 by 297 mm;
    // bands go in raw.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.7\">"
           "<TfrxReportPage Name=\"Page1\" "
        + page + ">" + bands + "</TfrxReportPage></TfrxReport>";
}

// depth openings then depth closings, e.g. depth 2 gives <a><a></a></a>; each level costs 7 bytes,
// so 200000 levels make 1.4 MB.
QByteArray nested(int depth)
{
    return fr3(QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth));
}

// Tab-separated heading of the seven fields, ended by CRLF; kLetter is one row that fills them
// all.
const QByteArray kHeader =
    "NumRaccomandata\tDestinatario\tDes_Indirizzo\tDes_Numero\tDes_Cap\tDes_Comune\tDes_Provincia\r\n";
const QByteArray kLetter = "1\tRossi\tVia Roma\t1\t00100\tRoma\tRM\r\n";

} // namespace

// Qt Test class: each private slot is run as a test, and refusedOrSound_data feeds refusedOrSound
// one row at a time.
class TestHostileFiles : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test; all fail at once if the temporary folder or the built program
    // is missing.
    void initTestCase();
    void refusedOrSound_data();
    void refusedOrSound();
    void pdfNeverReplacesWhatItMustNot();
    void saveAfterReadErrorsNeedsForza();

private:
    // Every file of every test lives in the one temporary folder, removed when the test object is
    // destroyed.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Truncating write; qFatal stops the whole run, as any later check would be made on the wrong
    // file; returns the same name as path(name).
    QString write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write a test file");
        return f.fileName();
    }
    // Shared by all rows and tests, so names such as out.txt, err.txt and uscita.pdf are
    // overwritten run after run.
    QTemporaryDir m_dir;
};

void TestHostileFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!QFileInfo::exists(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora-cli")))
        QFAIL("velmora-cli not built");
}

void TestHostileFiles::refusedOrSound_data()
{
    // The command's words; IN stands for the input made below, LETTERE for a
    // good letter file, PDF and COPIA for names to write. A bare command
    // takes the input as its file (and stampa a PDF).
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("kind"); // how the input is made: "file", "fifo", "link"
    QTest::addColumn<QByteArray>("bytes"); // the file, or the link's target
    // Appended to the input's name ingresso.
    QTest::addColumn<QString>("suffix");
    // Exit code the run must end with; 0 means the file is read and shown, 1 that it is refused.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected"); // in standard error when refused, in standard output otherwise

    // Letter files: only regular files are read; a file that is no letter file is said to be one.
    QTest::newRow("lettere da una FIFO") << "stampa"
                                         << "fifo" << QByteArray() << ".bck" << 1 << "non è un file ordinario";
    // A symbolic link to an endless device: reading it instead of refusing it would only stop at
    // the time limit.
    QTest::newRow("lettere da /dev/zero")
        << "stampa"
        << "link" << QByteArray("/dev/zero") << ".bck" << 1 << "non è un file ordinario";
    // UTF-16LE with its byte order mark, made by putting a zero after each byte, which holds
    // because the text is ASCII.
    QByteArray utf16("\xFF\xFE");
    for (const char c : kHeader + "1\tRossi\r\n")
        utf16.append(c).append('\0');
    QTest::newRow("lettere in UTF-16") << "stampa"
                                       << "file" << utf16 << ".bck" << 1 << "la prima riga non nomina alcun campo";
    // 200000 repeatable bytes from (i * 7919 + 13) % 251, e.g. 13 for i = 0 and 151 for i = 1, so
    // a failure repeats the same way.
    QByteArray junk;
    for (int i = 0; i < 200000; ++i)
        junk.append(char((i * 7919 + 13) % 251));
    QTest::newRow("byte a caso") << "stampa"
                                 << "file" << junk << ".bck" << 1 << "la prima riga non nomina alcun campo";
    // 2,000,000 newlines after one good letter: the run must still succeed, within time and
    // memory.
    QTest::newRow("un milione di righe vuote")
        << "stampa"
        << "file" << kHeader + "1\tRossi\tVia Roma\t1\t00100\tRoma\tRM\r\n" + QByteArray(2000000, '\n') << ".bck" << 0
        << "Stampate";
    // UTF-8 accented letters without a byte order mark must print one letter.
    QTest::newRow("UTF-8 senza BOM") << "stampa"
                                     << "file"
                                     << kHeader + "1\tNiccol\xC3\xB2 Rossi\tVia Roma\t1\t00100\tForl\xC3\xAC\tFC\r\n"
                                     << ".bck" << 0 << "Stampate 1 raccomandate";

    // Templates: the same rule at the opening of the file.
    QTest::newRow("modello da una FIFO") << "modello"
                                         << "fifo" << QByteArray() << ".fr3" << 1 << "non è un file ordinario";
    // Same link to /dev/zero, given as a template.
    QTest::newRow("modello da /dev/zero")
        << "modello"
        << "link" << QByteArray("/dev/zero") << ".fr3" << 1 << "non è un file ordinario";

    // Workbooks.
    QTest::newRow("colonne ripetute due miliardi di volte")
        << "foglio"
        << "file"
        << ods("<table:table-row><table:table-cell table:number-columns-repeated=\"2000000000\" "
               "office:value-type=\"float\" office:value=\"1\"/></table:table-row>")
        << ".ods" << 1 << "oltre i limiti del formato";
    // A row repeated 1048576 times holding a cell repeated 16384 times; expected ends in a
    // newline, so only the output's end is compared.
    QTest::newRow("righe e colonne ripetute")
        << "foglio"
        << "file"
        << ods("<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell "
               "table:number-columns-repeated=\"16384\" office:value-type=\"float\" "
               "office:value=\"1\"/></table:table-row>")
        << ".ods" << 0 << "\t1\t1\n"; // one row: the repeat of a row with values is not expanded
    {
        // 2.4 million cells, about 36 MB of sheet, packed into a hundred kilobytes.
        QByteArray rows;
        // Each 15-byte cell times 2000 per row and 1200 rows gives the 36 MB; deflated, so it is a
        // count of cells that is refused, not the archive's size.
        const QByteArray cells = QByteArray("<c><v>1</v></c>").repeated(2000);
        for (int r = 1; r <= 1200; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\">" + cells + "</row>";
        QTest::newRow("troppe celle") << "foglio"
                                      << "file" << xlsx(rows, true) << ".xlsx" << 1 << "file troppo grande";
        // A sheet that would unpack to more than the archive limit is refused before unpacking.
        rows = QByteArray("<row><c><v>1</v></c></row>").repeated(6'000'000);
        // 26 bytes per row times 6,000,000 rows is 156,000,000 bytes unpacked, over the 128 MB
        // named in the message.
        QTest::newRow("archivio che si espande") << "foglio"
                                                 << "file" << xlsx(rows, true) << ".xlsx" << 1 << "supererebbe 128 MB";
    }
    // The sheet's last cell: 16383 tabs come before the 7, one per column before XFD; checked at
    // the output's end.
    QTest::newRow("una cella in XFD1048576")
        << "foglio"
        << "file" << xlsx("<row r=\"1048576\"><c r=\"XFD1048576\"><v>7</v></c></row>") << ".xlsx" << 0
        << QString(QString(16383, QLatin1Char('\t')) + "7\n");
    // Row 0, column 0xFFFF.
    QTest::newRow("cella BIFF in colonna 0xFFFF")
        << "foglio"
        << "file" << biffWithCell(0, 0xFFFF) << ".xls" << 1 << "oltre i limiti del formato";
    // Delimited text of one-byte fields: sixteen bytes of cell for every two of file.
    QTest::newRow("testo con 26 milioni di celle")
        << "foglio"
        << "file" << (QByteArray("a;").repeated(1000) + "\n").repeated(26000) << ".csv" << 1 << "file troppo grande";
    // The second cell's text is split into two runs that must join into Via Roma.
    QTest::newRow("stringhe in linea")
        << "foglio"
        << "file"
        << xlsx("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Rossi</t></is></c>"
                "<c r=\"B1\" t=\"inlineStr\"><is><r><t>Via </t></r><r><t>Roma</t></r></is></c></row>")
        << ".xlsx" << 0 << "Rossi\tVia Roma\n";

    // Templates that would crash, loop or fill the memory.
    const QString printWith = QStringLiteral("stampa LETTERE --pdf PDF --modello IN");
    // Depth limit when the template is read alone.
    QTest::newRow("modello annidato 200.000 livelli")
        << "modello"
        << "file" << nested(200000) << ".fr3" << 1 << "annidati oltre 256 livelli";
    // Same template through printing, so the printing path checks the depth too.
    QTest::newRow("stampa con un modello annidato")
        << printWith << "file" << nested(200000) << ".fr3" << 1 << "annidati oltre 256 livelli";
    // Saved whole, 10,000 levels once grew to 200 MB of indentation.
    QTest::newRow("salvataggio forzato di un modello annidato")
        << "modello IN --salva COPIA --forza"
        << "file" << nested(10000) << ".fr3" << 1 << "annidati oltre 256 livelli";
    // Figlia1 names Figlia2 as its child and Figlia2 names Figlia1, a loop with no end.
    QTest::newRow("bande figlie in cerchio")
        << printWith << "file"
        << fr3("<TfrxReportTitle Name=\"Titolo\" Height=\"20\" Top=\"0\" Child=\"Figlia1\"/>"
               "<TfrxChild Name=\"Figlia1\" Height=\"10\" Top=\"30\" Child=\"Figlia2\"/>"
               "<TfrxChild Name=\"Figlia2\" Height=\"10\" Top=\"50\" Child=\"Figlia1\"/>")
        << ".fr3" << 1 << "si richiamano in cerchio";
    // One band asks for 2,000,000,000 rows.
    QTest::newRow("RowCount di due miliardi")
        << printWith << "file"
        << fr3("<TfrxMasterData Name=\"Dati\" Height=\"5\" Top=\"20\" RowCount=\"2000000000\">"
               "<TfrxMemoView Name=\"Riga\" Width=\"100\" Height=\"5\" Text=\"[Line]\"/></TfrxMasterData>")
        << ".fr3" << 1 << "nessuna stampa reale raggiunge";
    // Rows of no height never fill a page: the rows are counted too.
    QTest::newRow("righe senza altezza")
        << printWith << "file"
        << fr3("<TfrxMasterData Name=\"Dati\" Height=\"0\" Top=\"20\" RowCount=\"900000\"/>"
               "<TfrxDetailData Name=\"Dettaglio\" Height=\"0\" Top=\"40\" RowCount=\"900000\"/>")
        << ".fr3" << 1 << "nessuna stampa reale raggiunge";
    // 8 bytes times 6,250,000 is 50,000,000 bytes, about 47.7 MiB, shown as 48 MB against the 16
    // MB file limit.
    QTest::newRow("testo di 50 MB")
        << printWith << "file"
        << fr3("<TfrxReportTitle Name=\"Titolo\" Height=\"20\" Top=\"0\"><TfrxMemoView Name=\"Lungo\" Width=\"100\" "
               "Height=\"20\" Text=\""
               + QByteArray("abcdefg ").repeated(6250000) + "\"/></TfrxReportTitle>")
        << ".fr3" << 1 << "file troppo grande (48 MB; il limite è 16 MB)";
    // 8 times 1,500,000 gives the 12000000 characters in the message; the file stays under 16 MB,
    // so only the text limit can refuse it.
    QTest::newRow("testo oltre il limite")
        << printWith << "file"
        << fr3("<TfrxReportTitle Name=\"Titolo\" Height=\"20\" Top=\"0\"><TfrxMemoView Name=\"Lungo\" Width=\"100\" "
               "Height=\"20\" Text=\""
               + QByteArray("abcdefg ").repeated(1500000) + "\"/></TfrxReportTitle>")
        << ".fr3" << 1 << "Il testo di Lungo ha 12000000 caratteri, oltre il limite di 100000";
    // A single word of exactly 100000 characters in a 20 mm box: at the limit, so it must print
    // one page.
    QTest::newRow("parola lunga un limite")
        << printWith << "file"
        << fr3("<TfrxReportTitle Name=\"Titolo\" Height=\"20\" Top=\"0\"><TfrxMemoView Name=\"Lungo\" Width=\"20\" "
               "Height=\"2000\" StretchMode=\"smActualHeight\" Text=\""
               + QByteArray(100000, 'x') + "\"/></TfrxReportTitle>")
        << ".fr3" << 0 << "Stampate 1 pagine";
    // FormatStr is %2.2f plus 100000 characters, i.e. 100005, against a limit of 1000.
    QTest::newRow("formato di 100.000 caratteri")
        << printWith << "file"
        << fr3("<TfrxMasterData Name=\"Dati\" Height=\"5\" Top=\"20\" RowCount=\"3\"><TfrxMemoView Name=\"Riga\" "
               "Width=\"100\" Height=\"5\" Text=\"[Line]\" DisplayFormat.Kind=\"fkNumeric\" "
               "DisplayFormat.FormatStr=\"%2.2f"
               + QByteArray(100000, 'x') + "\"/></TfrxMasterData>")
        << ".fr3" << 1 << "oltre il limite di 1000";
    // Too wide, negative, zero and a huge exponent; addRow puts each size into the row's name.
    for (const char *size : {"1e9", "-140", "0", "1e300"}) {
        QTest::addRow("pagina larga %s mm", size)
            << printWith << "file" << fr3("", "PaperWidth=\"" + QByteArray(size) + "\" PaperHeight=\"297\"") << ".fr3"
            << 1 << "PaperWidth della pagina Page1 fuori dai limiti";
    }
    // 1e9 mm is over the 500 mm a margin may have.
    QTest::newRow("margine oltre 500 mm") << "stampa LETTERE --pdf PDF --margine-alto 1e9"
                                          << "file" << QByteArray() << ".txt" << 1 << "Margine fuori dai limiti";
    // -200,5 uses a decimal comma: -200.5 mm, just under -200.
    QTest::newRow("margine sotto -200 mm") << "stampa LETTERE --pdf PDF --margine-sinistro -200,5"
                                           << "file" << QByteArray() << ".txt" << 1 << "Margine fuori dai limiti";
}

// Makes the input the row asks for, builds the command line, runs it within limits, then checks
// time, memory, exit code and message, in that order.
void TestHostileFiles::refusedOrSound()
{
    QFETCH(QString, command);
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, suffix);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);

    // An earlier row may have left a FIFO or link of the same name, and mkfifo and link fail on an
    // existing name.
    const QString input = path(QStringLiteral("ingresso") + suffix);
    QFile::remove(input);
    // Opening a FIFO for reading waits for a writer, and none comes, so only a refusal before
    // opening ends within the time limit.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(input).constData(), 0600), 0);
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(QString::fromUtf8(bytes), input));
    else
        write(QStringLiteral("ingresso") + suffix, bytes);

    // A bare command gets the input as its file; stampa also gets a PDF to write.
    QStringList args{command, input};
    if (command == QLatin1String("stampa"))
        args << QStringLiteral("--pdf") << path(QStringLiteral("uscita.pdf"));
    // A command with spaces replaces the whole argument list, and each placeholder word is swapped
    // for a real path; the letter file holds three copies of kLetter.
    if (command.contains(QLatin1Char(' '))) {
        args = command.split(QLatin1Char(' '));
        const QString letters = write(QStringLiteral("lettere.bck"), kHeader + kLetter + kLetter + kLetter);
        for (QString &a : args) {
            if (a == QLatin1String("IN"))
                a = input;
            else if (a == QLatin1String("LETTERE"))
                a = letters;
            else if (a == QLatin1String("PDF"))
                a = path(QStringLiteral("uscita.pdf"));
            else if (a == QLatin1String("COPIA"))
                a = path(QStringLiteral("copia.fr3"));
        }
    }
    // out.txt and err.txt are truncated by the child each time.
    const Run r = runLimited(args, path(QStringLiteral("out.txt")), path(QStringLiteral("err.txt")));
    QVERIFY2(!r.timedOut, "no answer within the time limit");
    QVERIFY2(r.peakKb < kMemoryLimitKb, qPrintable(QStringLiteral("%1 MB").arg(r.peakKb / 1024)));
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    // The stream to check follows the expected exit code, not the real one.
    const QString shown = QString::fromUtf8(exitCode == 0 ? r.out : r.err);
    // An expected text ending in a newline must end the output; any other must appear somewhere in
    // it.
    if (expected.endsWith(QLatin1Char('\n')))
        QVERIFY2(shown.endsWith(expected), qPrintable(shown.right(200)));
    else
        QVERIFY2(shown.contains(expected), qPrintable(shown.left(400)));
}

// --pdf writes only a new name or a regular file, never one of the inputs.
void TestHostileFiles::pdfNeverReplacesWhatItMustNot()
{
    // One good letter, so the only reason for a refusal is the --pdf name.
    const QByteArray letters = kHeader + "1\tRossi\tVia Roma\t1\t00100\tRoma\tRM\r\n";
    const QString batch = write(QStringLiteral("lettere.bck"), letters);
    // A FIFO with a PDF name, to be refused as not a regular file.
    const QString fifo = path(QStringLiteral("coda.pdf"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A link that resolves to the letter file being read.
    const QString linkToBatch = path(QStringLiteral("collegamento.pdf"));
    QVERIFY(QFile::link(batch, linkToBatch));

    struct Case {
        QString pdf;
        QString message;
    };
    // Each --pdf target paired with the message its refusal must give.
    const QList<Case> cases{
        {fifo, QStringLiteral("non è un file ordinario")},
        {batch, QStringLiteral("è uno dei file da leggere")},
        {linkToBatch, QStringLiteral("è uno dei file da leggere")},
        {m_dir.path(), QStringLiteral("il nome indica una cartella")},
    };
    for (const Case &c : cases) {
        const Run r = runLimited({QStringLiteral("stampa"), batch, QStringLiteral("--pdf"), c.pdf},
                                 path(QStringLiteral("out.txt")), path(QStringLiteral("err.txt")));
        // All four are refused with exit code 1.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(QString::fromUtf8(r.err).contains(c.message), r.err.constData());
    }
    // Afterwards the FIFO is still a FIFO, not replaced by a file, and the letter file is
    // unchanged byte for byte.
    struct stat st { };
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    QFile kept(batch);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), letters);
}

// A cut-off template saved over itself would lose what could not be read
// and then read as valid: --salva refuses it unless --forza says so.
void TestHostileFiles::saveAfterReadErrorsNeedsForza()
{
    // The first 200 bytes end inside the opening tag of the Dati band, after the complete title
    // band.
    const QByteArray cut = fr3("<TfrxReportTitle Name=\"Titolo\" Height=\"20\" Top=\"0\"/>"
                               "<TfrxMasterData Name=\"Dati\" Height=\"5\" Top=\"20\">")
                               .left(200);
    const QString file = write(QStringLiteral("tagliato.fr3"), cut);
    // Saving over the file just read, without --forza, must be refused and leave the file as it
    // was.
    Run r = runLimited({QStringLiteral("modello"), file, QStringLiteral("--salva"), file},
                       path(QStringLiteral("out.txt")), path(QStringLiteral("err.txt")));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("aggiungere --forza")), r.err.constData());
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), cut);

    // With --forza the save goes to a separate copy, which must exist and not be empty.
    const QString copy = path(QStringLiteral("forzato.fr3"));
    r = runLimited({QStringLiteral("modello"), file, QStringLiteral("--salva"), copy, QStringLiteral("--forza")},
                   path(QStringLiteral("out.txt")), path(QStringLiteral("err.txt")));
    QCOMPARE(r.exitCode, 1); // the read errors are still told
    QVERIFY2(r.out.contains("Salvato in"), r.out.constData());
    QVERIFY(QFileInfo(copy).size() > 0);
}

// Builds main with a QCoreApplication; the moc include is needed because the Q_OBJECT class is in
// this file.
QTEST_GUILESS_MAIN(TestHostileFiles)
#include "HostileFilesTest.moc"
