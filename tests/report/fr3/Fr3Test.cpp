/*
 * Qt Test cases for the FR3 template reader and writer: files are read into a Report, checked
 * field by field, edited, written back and read again. Most cases compare saved bytes with the
 * input or with a second save, so load, save, load, save must settle on identical bytes. Damaged
 * input comes from data rows that give the first error's line and how many pages survive. xmlFacts
 * flattens a document to one line per element so two files can be compared without their text and
 * whitespace, and findObject finds a named object in bands or directly on pages.
 */
#include "common/FileBytes.h"
#include "common/SampleTemplates.h"
#include "report/fr3/Fr3Reader.h"
#include "report/fr3/Fr3Values.h"
#include "report/fr3/Fr3Writer.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/ReportErrors.h"
#include "report/model/Units.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace velmora::report;

namespace {

// VELMORA_TEST_DATA comes from the build and must expand to a string literal, since it is joined
// to the literal at compile time.
QString fixture(const QString &name)
{
    return QStringLiteral(VELMORA_TEST_DATA "/report/") + name;
}

// Every element with its attributes, in document order, as decoded text:
// what a save must keep for a file made elsewhere.
QStringList xmlFacts(const QByteArray &data)
{
    // Bytes are decoded with Fr3Values::decodeText and re-encoded as UTF-8 before the stream
    // reader sees them, so both files in a comparison are decoded the same way.
    QXmlStreamReader xml(Fr3Values::decodeText(data).toUtf8());
    QStringList facts;
    int depth = 0;
    // Text, comments and CDATA are skipped, so whitespace and element text never count as a
    // difference; a parse error ends the loop with the facts gathered so far.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Indenting by depth makes the same element at another nesting level a different line,
            // e.g. an element at depth 2 starts with two spaces.
            QString line = QString(depth, QLatin1Char(' ')) + xml.name().toString();
            for (const QXmlStreamAttribute &a : xml.attributes())
                line += QLatin1Char(' ') + a.qualifiedName().toString() + QLatin1Char('=') + a.value().toString();
            facts << line;
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return facts;
}

// Searches page by page, each page's bands before its loose objects, and returns the first match
// or nullptr; the pointer refers into the Report's lists and is only good while those lists are
// not changed.
const ReportObject *findObject(const Report &r, const QString &name)
{
    for (const ReportPage &p : r.pages) {
        for (const Band &b : p.bands)
            for (const ReportObject &o : b.objects)
                if (o.name == name)
                    return &o;
        for (const ReportObject &o : p.objects)
            if (o.name == name)
                return &o;
    }
    return nullptr;
}

ReportObject *findObject(Report &r, const QString &name)
{
    // The const_cast only removes the const that the static_cast added, since r itself is
    // non-const.
    return const_cast<ReportObject *>(findObject(static_cast<const Report &>(r), name));
}

} // namespace

// Each private slot is one test case; a slot with the _data suffix fills the rows that QFETCH
// reads in the slot of the same name.
class TestFr3 : public QObject {
    Q_OBJECT

private slots:
    void readsTheModel();
    void saveOfUntouchedFileIsIdentical();
    void editedValuesGoBackInPlace();
    void newObjectsAndPages();
    void damagedFiles_data();
    void damagedFiles();
    void keptElementsKeepTheirText();
    void savedSizeFollowsTheTemplate();
    void missingFileIsNoError();
    void saveIsAtomic();
    void windows1252Fallback();
    void mixedEncodingIsReadValueByValue();
    void numbersAcceptCommaAndDot_data();
    void numbersAcceptCommaAndDot();
    void samplesLoadAndRoundTrip_data();
    void samplesLoadAndRoundTrip();
};

void TestFr3::readsTheModel()
{
    const Fr3ReadResult r = Fr3Reader::readFile(fixture(QStringLiteral("roundtrip.fr3")));
    // On failure the reader's error messages are printed joined, so a broken fixture shows why.
    QVERIFY2(r.ok(), qPrintable(r.errorMessages().join('\n')));
    const Report &rep = r.report;
    QCOMPARE(rep.pages.size(), 2);
    // page() counts from 1: with two pages, 1 gives Page1 while 0 and 3 give nullptr.
    QVERIFY(rep.page(0) == nullptr);
    QCOMPARE(rep.page(1)->name, QStringLiteral("Page1"));
    QVERIFY(rep.page(3) == nullptr);
    QCOMPARE(rep.datasets.size(), 1);
    QCOMPARE(rep.variables.size(), 2);
    QVERIFY(rep.variables.at(0).isCategory());
    QCOMPARE(rep.styles.size(), 1);
    QCOMPARE(rep.styles.at(0).font.color, 255);
    QVERIFY(rep.scriptText.contains(QStringLiteral("ShowMessage")));
    QCOMPARE(rep.unknownChildren.size(), 1); // the dialog page

    const ReportPage &p1 = rep.pages.at(0);
    QCOMPARE(p1.bands.size(), 3);
    QCOMPARE(p1.bands.at(1).kind, Band::Kind::MasterData);
    QCOMPARE(p1.bands.at(1).childName, QStringLiteral("Child1"));
    QCOMPARE(p1.objects.size(), 1); // the subreport, carried
    QCOMPARE(p1.objects.at(0).type, ReportObject::Type::Other);

    const ReportObject *memo1 = findObject(rep, QStringLiteral("Memo1"));
    QVERIFY(memo1);
    QVERIFY(qAbs(memo1->left - 1.0) < 1e-5); // 3,77953 units
    QVERIFY(qAbs(memo1->top - 0.5) < 1e-5);
    QCOMPARE(memo1->font.name, QStringLiteral("Times New Roman"));
    QCOMPARE(memo1->font.pointSize(), 10.0);
    QVERIFY(memo1->font.bold() && memo1->font.italic());
    QCOMPARE(memo1->frame.sides, 15);
    // Frame width is held in millimetres, so the file's 0.5 is expected through the same
    // Units::toMm conversion.
    QCOMPARE(memo1->frame.width, Units::toMm(0.5));
    QCOMPARE(memo1->frame.style, QStringLiteral("fsDot"));
    QCOMPARE(memo1->hAlign, ReportObject::HAlign::Center);
    QCOMPARE(memo1->vAlign, ReportObject::VAlign::Center);
    // Memo text keeps the quotes, accented letters, the dash and the CR LF line break from the
    // file.
    QCOMPARE(memo1->text, QStringLiteral("Elenco \"spedizioni\" – città\r\nPagina [Page#] di [TotalPages#]"));
    QCOMPARE(memo1->children.size(), 1); // Formats, carried

    const ReportObject *memo2 = findObject(rep, QStringLiteral("Memo2"));
    QCOMPARE(memo2->displayFormat.kind, DisplayFormat::Kind::Numeric);
    QCOMPARE(memo2->displayFormat.formatStr, QStringLiteral("%2.2n"));
    QCOMPARE(memo2->displayFormat.decimalSeparator, QStringLiteral(","));
    QVERIFY(memo2->hideZeros);
    QVERIFY(!memo2->wordWrap);
    QCOMPARE(memo2->gapX, Units::toMm(3.0));
    QCOMPARE(memo2->gapY, Units::toMm(1.0)); // the default, in mm

    const ReportObject *picture = findObject(rep, QStringLiteral("Picture1"));
    QCOMPARE(picture->pictureClass, QStringLiteral("TPngImage"));
    // Decoding the bytes with QImage proves they are real image data, expected to be 2 by 2
    // pixels.
    QCOMPARE(QImage::fromData(picture->pictureData).size(), QSize(2, 2));

    const ReportObject *shape = findObject(rep, QStringLiteral("Shape1"));
    QCOMPARE(shape->shape, QStringLiteral("skRoundRectangle"));
    // A frame colour can be the "none" marker, tested with ReportColor::isNone rather than a
    // colour compare.
    QVERIFY(ReportColor::isNone(shape->frame.color));
    QCOMPARE(ReportColor::toQColor(shape->fillColor), QColor(240, 240, 240));

    const ReportPage &p2 = rep.pages.at(1);
    QCOMPARE(p2.orientation, ReportPage::Orientation::Landscape);
    QCOMPARE(p2.paperWidth, 297.0);
    QCOMPARE(p2.bands.at(0).rowCount, 3);
}

void TestFr3::saveOfUntouchedFileIsIdentical()
{
    const QByteArray original = fileBytes(fixture(QStringLiteral("roundtrip.fr3")));
    const Fr3ReadResult r = Fr3Reader::readData(original);
    QVERIFY(r.ok());
    const QByteArray saved = Fr3Writer::toData(r.report);
    // Compared as strings so a failure shows readable text; any changed byte, even whitespace or
    // number format, fails the case.
    QCOMPARE(QString::fromUtf8(saved), QString::fromUtf8(original));
}

void TestFr3::editedValuesGoBackInPlace()
{
    Fr3ReadResult r = Fr3Reader::readFile(fixture(QStringLiteral("roundtrip.fr3")));
    Report &rep = r.report;
    ReportObject *memo2 = findObject(rep, QStringLiteral("Memo2"));
    // 12.5 mm goes into the file as 47,24409448818 units, about 3.78 per millimetre, with the
    // file's decimal comma.
    memo2->left = 12.5;
    memo2->text = QStringLiteral("<a & b>");
    memo2->hAlign = ReportObject::HAlign::Right;
    memo2->wordWrap = true;
    // A negative margin is written too, and its sign must survive the trip.
    rep.pages[0].topMargin = -2.5;

    const QByteArray saved = Fr3Writer::toData(rep);
    const QStringList before = xmlFacts(fileBytes(fixture(QStringLiteral("roundtrip.fr3"))));
    const QStringList after = xmlFacts(saved);
    // Editing may neither add nor drop elements, so the counts of element lines must match.
    QCOMPARE(after.size(), before.size());
    // Only the lines of the two edited elements differ.
    int differing = 0;
    for (int i = 0; i < before.size(); ++i)
        differing += before.at(i) != after.at(i);
    // The two are Memo2, whose one element carries all four object edits, and Page1, which carries
    // TopMargin.
    QCOMPARE(differing, 2);
    // The numbers keep the file's decimal comma.
    QVERIFY(saved.contains("Left=\"47,24409448818"));
    QVERIFY(saved.contains("TopMargin=\"-2,5\""));
    // Markup characters in text are written as numeric character references: "<" as &#60;, "&" as
    // &#38;, ">" as &#62;.
    QVERIFY(saved.contains("Text=\"&#60;a &#38; b&#62;\""));

    const Fr3ReadResult again = Fr3Reader::readData(saved);
    QVERIFY(again.ok());
    const ReportObject *m = findObject(again.report, QStringLiteral("Memo2"));
    // Left comes back through the unit conversion within 1e-9 mm.
    QVERIFY(qAbs(m->left - 12.5) < 1e-9);
    QCOMPARE(m->text, QStringLiteral("<a & b>"));
    QCOMPARE(m->hAlign, ReportObject::HAlign::Right);
    QVERIFY(m->wordWrap);
    QCOMPARE(again.report.pages.at(0).topMargin, -2.5);
    // Load, save, load, save: the second and third files are the same.
    QCOMPARE(Fr3Writer::toData(again.report), saved);
}

void TestFr3::newObjectsAndPages()
{
    // A Report built in code, with no data page and only the fields set here, must still save to a
    // file the reader accepts.
    Report rep;
    ReportPage page;
    page.name = QStringLiteral("Page1");
    Band band;
    band.name = QStringLiteral("MasterData1");
    band.height = 10;
    band.width = 190;
    band.dataSet = band.dataSetName = QStringLiteral("frxDBDataset1");
    band.startNewPage = true;
    ReportObject memo;
    memo.name = QStringLiteral("Memo1");
    memo.left = 5;
    memo.width = 50;
    memo.height = 5;
    memo.text = QStringLiteral("[frxDBDataset1.\"Destinatario\"]");
    memo.font.setPointSize(9);
    memo.font.style = 1;
    // parentFont false makes the memo's own font apply, which the reread checks.
    memo.parentFont = false;
    band.objects.append(memo);
    page.bands.append(band);
    rep.pages.append(page);

    const QByteArray saved = Fr3Writer::toData(rep);
    const Fr3ReadResult r = Fr3Reader::readData(saved);
    QVERIFY2(r.ok(), qPrintable(r.errorMessages().join('\n')));
    // A named data page appears although none was built, so the written file supplies one.
    QVERIFY(!r.report.dataPage.name.isEmpty());
    const Band &b = r.report.pages.at(0).bands.at(0);
    QVERIFY(b.startNewPage);
    QCOMPARE(b.dataSetName, QStringLiteral("frxDBDataset1"));
    const ReportObject &m = b.objects.at(0);
    // A 9-point size comes back as font height -12 (9 × 96 / 72 = 12, stored negative), while
    // pointSize() still gives 9.
    QCOMPARE(m.font.height, -12);
    QCOMPARE(m.font.pointSize(), 9.0);
    // Font style 1 reads back as bold.
    QVERIFY(m.font.bold());
    QVERIFY(qAbs(m.left - 5) < 1e-9);
    QCOMPARE(m.text, memo.text);
    // Saving the reread report must give the same bytes as the first save.
    QCOMPARE(Fr3Writer::toData(r.report), saved);
}

void TestFr3::damagedFiles_data()
{
    // Columns: the bytes to read, the 1-based line of the first reported error, and how many pages
    // the reader still keeps.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("pagesKept");

    // Six lines of a valid report (declaration, root, data page, one page with a master band) that
    // rows append to or patch.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"5.6\">\n"
                            "  <TfrxDataPage Name=\"Data\"/>\n"
                            "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"140\" PaperHeight=\"140\">\n"
                            "    <TfrxMasterData Name=\"MasterData1\" Height=\"20\"/>\n"
                            "  </TfrxReportPage>\n";
    QTest::newRow("cut short") << QByteArray(head + "  <TfrxReportPage Name=\"Page2\">\n    <TfrxMasterDa") << 8 << 2;
    QTest::newRow("mismatched tags") << QByteArray(head + "  <TfrxReportPage Name=\"Page2\">\n  </TfrxReport>\n") << 8
                                     << 2;
    QTest::newRow("not xml") << QByteArray("PK\x03\x04 questo non è un modello") << 1 << 0;
    QTest::newRow("empty") << QByteArray() << 1 << 0;
    QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?>\n<html><body/></html>\n") << 2 << 0;
    QTest::newRow("bad number") << QByteArray(head + "</TfrxReport>\n").replace("Height=\"20\"", "Height=\"venti\"")
                                << 5 << 1;
    QTest::newRow("bad boolean")
        << QByteArray(head + "</TfrxReport>\n").replace("Height=\"20\"", "Height=\"20\" StartNewPage=\"Forse\"") << 5
        << 1;
    // Refused where it goes too deep: 256 levels of elements at most.
    QTest::newRow("nested too deep") << QByteArray("<?xml version=\"1.0\"?>\n<TfrxReport>\n"
                                                   + QByteArray("<a>\n").repeated(300))
                                     << 258 << 0;
    // Refused before the XML reader compares them one with another: 1,000 attributes at most.
    QByteArray crowded = "<?xml version=\"1.0\"?>\n<TfrxReport>\n<TfrxReportPage Name=\"P\"";
    for (int i = 0; i < 100000; ++i)
        crowded += " a" + QByteArray::number(i) + "=\"1\"";
    QTest::newRow("too many attributes") << QByteArray(crowded + "/>\n</TfrxReport>\n") << 3 << 0;
    QTest::newRow("paper out of range")
        << QByteArray(head + "</TfrxReport>\n").replace("PaperWidth=\"140\"", "PaperWidth=\"1e300\"") << 4 << 1;
    // -201 is refused while the -2.5 margin in editedValuesGoBackInPlace is accepted, so negative
    // margins pass down to some bound.
    QTest::newRow("negative margin past the bound")
        << QByteArray(head + "</TfrxReport>\n").replace("PaperWidth=\"140\"", "PaperWidth=\"140\" TopMargin=\"-201\"")
        << 4 << 1;
}

// An element kept without being understood keeps its text, CDATA and
// comments, in their places among its children, through a save.
void TestFr3::keptElementsKeepTheirText()
{
    // Extra is unknown to the reader; it holds text with an entity, a comment, a child element,
    // two CDATA sections and closing text, the CDATA split so that "]]>" can be carried inside it.
    const QByteArray data = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"5.6\">\n"
                            "  <TfrxReportPage Name=\"Page1\">\n"
                            "    <Extra Kind=\"note\">testo &amp; altro<!-- un commento --><Inner>dentro</Inner>"
                            "<![CDATA[<b>grezzo</b> ]]]]><![CDATA[>]]>fine</Extra>\n"
                            "  </TfrxReportPage>\n</TfrxReport>\n";
    const Fr3ReadResult first = Fr3Reader::readData(data);
    QVERIFY(first.ok());
    const QList<RawElement> &kept = first.report.pages.at(0).unknownChildren;
    QCOMPARE(kept.size(), 1);
    const QList<RawNode> &nodes = kept.at(0).nodes;
    // Five nodes: the text, the comment, the two CDATA sections and "fine"; Inner is a child
    // element, not a node.
    QCOMPARE(nodes.size(), 5);
    QCOMPARE(nodes.at(0).text, QStringLiteral("testo & altro"));
    QCOMPARE(nodes.at(1).kind, RawNode::Kind::Comment);
    QCOMPARE(nodes.at(2).kind, RawNode::Kind::CData);
    // before counts the child elements ahead of a node, so 0 places it before Inner and 1 after
    // it.
    QCOMPARE(nodes.at(2).before, 1); // after <Inner>
    QCOMPARE(nodes.at(0).before + nodes.at(1).before, 0);
    QCOMPARE(kept.at(0).children.at(0).nodes.at(0).text, QStringLiteral("dentro"));

    const QByteArray saved = Fr3Writer::toData(first.report);
    const Fr3ReadResult second = Fr3Reader::readData(saved);
    QVERIFY(second.ok());
    // The reread kept element must equal the first one, node kinds, texts and positions included.
    QCOMPARE(second.report.pages.at(0).unknownChildren, kept);
    QString text;
    for (const RawNode &n : second.report.pages.at(0).unknownChildren.at(0).nodes)
        text += n.text;
    // Joined, the nodes give the comment's text with its spaces and the two CDATA parts rejoined
    // as "]]>".
    QCOMPARE(text, QStringLiteral("testo & altro un commento <b>grezzo</b> ]]>fine"));
    QCOMPARE(Fr3Writer::toData(second.report), saved);
}

// Deep nesting cannot make the saved file grow faster than the template.
void TestFr3::savedSizeFollowsTheTemplate()
{
    // 250 nested <a> elements under root and page stay inside the 256-level limit, so this file
    // must load.
    const QByteArray deep = "<?xml version=\"1.0\"?>\n<TfrxReport><TfrxReportPage Name=\"P\">"
        + QByteArray("<a>").repeated(250) + QByteArray("</a>").repeated(250) + "</TfrxReportPage></TfrxReport>";
    const Fr3ReadResult r = Fr3Reader::readData(deep);
    QVERIFY(r.ok());
    const QByteArray saved = Fr3Writer::toData(r.report);
    // The saved file may be at most twenty times the input; its size is printed on failure.
    QVERIFY2(saved.size() < 20 * deep.size(), QByteArray::number(saved.size()).constData());
    QCOMPARE(Fr3Writer::toData(Fr3Reader::readData(saved).report), saved);
}

void TestFr3::damagedFiles()
{
    QFETCH(QByteArray, data);
    QFETCH(int, line);
    QFETCH(int, pagesKept);
    const Fr3ReadResult r = Fr3Reader::readData(data);
    QVERIFY(!r.ok());
    // Only the first error's line is checked; later errors may follow it.
    QCOMPARE(r.errors.at(0).line, qint64(line));
    QCOMPARE(r.report.pages.size(), pagesKept);
    // Shown to the user as the engine's message.
    const QString message = ReportErrors::message(r.errorMessages());
    // ReportErrors::message puts an Italian header first, and each error with a line names it as
    // "(riga N, colonna".
    QVERIFY(message.startsWith(QStringLiteral("Si sono verificati i seguenti errori:\n")));
    if (line > 0)
        QVERIFY(message.contains(QStringLiteral("(riga %1, colonna").arg(line)));
}

void TestFr3::missingFileIsNoError()
{
    const Fr3ReadResult r = Fr3Reader::readFile(QStringLiteral("/nonexistent/Velmora/StampaRaccomandata.fr3"));
    // An absent file shows in fileFound, not as an error, and leaves an empty report with no file
    // name.
    QVERIFY(!r.fileFound);
    QVERIFY(r.ok());
    QVERIFY(r.report.pages.isEmpty());
    QVERIFY(r.report.fileName.isEmpty());
}

void TestFr3::saveIsAtomic()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("modello.fr3"));
    const Report rep = Fr3Reader::readFile(fixture(QStringLiteral("roundtrip.fr3"))).report;
    // A first successful save gives the bytes that the later failure must leave alone.
    QVERIFY(Fr3Writer::writeFile(rep, path));
    const QByteArray good = fileBytes(path);
    // A folder that does not exist: an Italian error, nothing written.
    Fr3Error error;
    // The folder does not exist, so writeFile returns false and fills the optional Fr3Error with
    // the message.
    QVERIFY(!Fr3Writer::writeFile(rep, dir.filePath(QStringLiteral("manca/modello.fr3")), &error));
    QVERIFY(error.message.startsWith(QStringLiteral("Impossibile scrivere il modello")));
    // The earlier file is compared byte for byte after the failure.
    QCOMPARE(fileBytes(path), good);
}

void TestFr3::windows1252Fallback()
{
    // The declaration says utf-8 but some values hold bytes that are not valid UTF-8; the expected
    // strings below show them read as Windows-1252, 0x80 giving the euro sign.
    QByteArray data = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<TfrxReport PrintOptions.Printer=\"Padr\xE3o\" ScriptText.Text=\"\">\n"
                      "  <TfrxReportPage Name=\"Page1\">\n"
                      "    <TfrxMasterData Name=\"MasterData1\">\n"
                      "      <TfrxMemoView Name=\"Memo1\" Text=\"Citt\xE0 \x80 10\"/>\n"
                      "    </TfrxMasterData>\n  </TfrxReportPage>\n</TfrxReport>\n";
    const Fr3ReadResult r = Fr3Reader::readData(data);
    QVERIFY2(r.ok(), qPrintable(r.errorMessages().join('\n')));
    // A root attribute with a dotted name is kept in report.attributes under that name.
    QCOMPARE(r.report.attributes.value(QStringLiteral("PrintOptions.Printer")), QStringLiteral("Padrão"));
    QCOMPARE(findObject(r.report, QStringLiteral("Memo1"))->text, QStringLiteral("Città € 10"));
    // Saved as real UTF-8.
    QVERIFY(Fr3Writer::toData(r.report).contains("Padr\xC3\xA3o"));
}

void TestFr3::mixedEncodingIsReadValueByValue()
{
    // Most of the file is UTF-8, one value was saved as Windows-1252.
    const QByteArray original = fileBytes(fixture(QStringLiteral("mixed_encoding.fr3")));
    // An empty read means the fixture was not found, which would otherwise surface only as later
    // mismatches.
    QVERIFY(!original.isEmpty());
    const Fr3ReadResult r = Fr3Reader::readData(original);
    QVERIFY2(r.ok(), qPrintable(r.errorMessages().join('\n')));
    QCOMPARE(r.report.attributes.value(QStringLiteral("PrintOptions.Printer")), QStringLiteral("Padrão"));
    QCOMPARE(findObject(r.report, QStringLiteral("Memo1"))->text, QStringLiteral("Città di Forlì: ricevuta nº 5"));
    QCOMPARE(findObject(r.report, QStringLiteral("Memo2"))->text, QStringLiteral("Perù, caffè € 10"));
    QCOMPARE(findObject(r.report, QStringLiteral("Memo3"))->text, QStringLiteral("Sede: Cantù (CO)"));

    // What prints is what was read.
    ReportPreparer preparer(r.report);
    // Preparing shows the decoded text reaches layout; the first page's items are expected in the
    // order Memo1, Memo2, Memo3, and value(0) gives an empty page if none was prepared.
    const PreparedReport prepared = preparer.prepare();
    QStringList printed;
    for (const PreparedItem &item : prepared.pages.value(0).items)
        printed << item.text;
    QCOMPARE(printed,
             QStringList({QStringLiteral("Città di Forlì: ricevuta nº 5"), QStringLiteral("Perù, caffè € 10"),
                          QStringLiteral("Sede: Cantù (CO)")}));

    // Saved as UTF-8 throughout: the stray value is converted, nothing else changes.
    const QByteArray saved = Fr3Writer::toData(r.report);
    QByteArray expected = original;
    // The expected file is the original with only Memo2's Windows-1252 bytes replaced by their
    // UTF-8 form.
    expected.replace(QByteArray("Per\xF9, caff\xE8 \x80 10"), QStringLiteral("Perù, caffè € 10").toUtf8());
    // Split into lines so a failure points at the line that differs.
    QCOMPARE(QString::fromUtf8(saved).split(QLatin1Char('\n')), QString::fromUtf8(expected).split(QLatin1Char('\n')));
    const Fr3ReadResult again = Fr3Reader::readData(saved);
    QCOMPARE(Fr3Writer::toData(again.report), saved);
}

void TestFr3::numbersAcceptCommaAndDot_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // Rows cover both decimal separators, a plain integer, a negative comma value and a value with
    // 15 significant digits.
    QTest::newRow("comma") << QStringLiteral("18,89765") << 18.89765;
    QTest::newRow("dot") << QStringLiteral("68.03154") << 68.03154;
    QTest::newRow("integer") << QStringLiteral("210") << 210.0;
    QTest::newRow("negative") << QStringLiteral("-3,5") << -3.5;
    QTest::newRow("long") << QStringLiteral("1.88976500000001") << 1.88976500000001;
}

void TestFr3::numbersAcceptCommaAndDot()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    double v = 0;
    QVERIFY(Fr3Values::parseDouble(text, &v));
    QCOMPARE(v, value);
    double back = 0;
    // Writing with a comma and parsing back must give the value again, so formatDouble keeps
    // enough digits for the long row.
    QVERIFY(Fr3Values::parseDouble(Fr3Values::formatDouble(value, QLatin1Char(',')), &back));
    QCOMPARE(back, value);
}

void TestFr3::samplesLoadAndRoundTrip_data()
{
    // Adds the "path" column with one row per shared sample; an empty path means the samples are
    // not available.
    addSampleTemplateRows();
}

void TestFr3::samplesLoadAndRoundTrip()
{
    QFETCH(QString, path);
    // A missing sample set fails loudly rather than passing with nothing tested.
    if (path.isEmpty())
        QFAIL("The shared template samples are not available");
    const QByteArray original = fileBytes(path);
    const Fr3ReadResult first = Fr3Reader::readData(original);
    QVERIFY2(first.ok(), qPrintable(first.errorMessages().join('\n')));
    QVERIFY(!first.report.pages.isEmpty());

    const QByteArray saved = Fr3Writer::toData(first.report);
    // Every element and attribute, with its value, in its place.
    QCOMPARE(xmlFacts(saved), xmlFacts(original));

    const Fr3ReadResult second = Fr3Reader::readData(saved);
    QVERIFY(second.ok());
    // A second save must match the first, and page, band and object counts must survive the trip.
    QCOMPARE(Fr3Writer::toData(second.report), saved);
    QCOMPARE(second.report.pages.size(), first.report.pages.size());
    for (int i = 0; i < first.report.pages.size(); ++i) {
        QCOMPARE(second.report.pages.at(i).bands.size(), first.report.pages.at(i).bands.size());
        QCOMPARE(second.report.pages.at(i).objectCount(), first.report.pages.at(i).objectCount());
    }
}

// Runs the cases under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestFr3)
#include "Fr3Test.moc"
