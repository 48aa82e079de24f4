/*
 * Exercises the report engine end to end: layouts are built in code, read from FR3 text or a test
 * data file, bound to in-memory list datasets and run through ReportPreparer, and the prepared
 * pages are checked by item text, millimetre position and count. Helpers in the anonymous
 * namespace build a letter row over the fixed letterFields schema, apply print setup and prepare
 * in one call, and assemble memos and bands by hand. prepareLetters changes the page of the layout
 * it is given, so each run that needs its own page setup starts from a fresh copy of the built-in
 * letter layout. Datasets keep a cursor, so tests that append rows, or reuse a dataset after a
 * walk, call first() before preparing. Data-driven slots cover the paper-setup rule, the letter's
 * flag and amount formatting, and how exactly prepared boxes keep their coordinates.
 */
#include "common/PreparedItems.h"
#include "report/builtin/BuiltinLayouts.h"
#include "report/fr3/Fr3Reader.h"
#include "report/fr3/Fr3Writer.h"
#include "report/layout/ListDataSet.h"
#include "report/layout/PageSetup.h"
#include "report/layout/ReportPreparer.h"
#include "report/paint/TextLayout.h"

#include <QtTest>

using namespace velmora::report;

namespace {

// Column schema shared by every letter dataset here; letter() fills rows in this exact order, so a
// field's position in the list is its column index.
const QStringList letterFields = {QStringLiteral("RecId"),          QStringLiteral("NumRaccomandata"),
                                  QStringLiteral("Destinatario"),   QStringLiteral("Des_Indirizzo"),
                                  QStringLiteral("Des_Numero"),     QStringLiteral("Des_Cap"),
                                  QStringLiteral("Des_Comune"),     QStringLiteral("Des_Provincia"),
                                  QStringLiteral("Mittente"),       QStringLiteral("Mit_Indirizzo"),
                                  QStringLiteral("Mit_Numero"),     QStringLiteral("Mit_Cap"),
                                  QStringLiteral("Mit_Comune"),     QStringLiteral("Mit_Provincia"),
                                  QStringLiteral("ViaAerea"),       QStringLiteral("AR"),
                                  QStringLiteral("Assegno"),        QStringLiteral("AssegnoEuro"),
                                  QStringLiteral("Raccomandata"),   QStringLiteral("Pacco"),
                                  QStringLiteral("Assicurata"),     QStringLiteral("AssicurataEuro"),
                                  QStringLiteral("GentileSig"),     QStringLiteral("Note"),
                                  QStringLiteral("DataSpedizione"), QStringLiteral("UfficioPostale"),
                                  QStringLiteral("Des_Nazione"),    QStringLiteral("Mit_Nazione")};

// Builds one dataset row with a null QVariant in every one of the letterFields columns, then sets
// only the recipient, the ViaAerea flag and the AssegnoEuro amount. Leaving the flag and amount as
// default QVariant() is how the tests reach the empty-value paths.
QVariantList letter(const QString &recipient, const QVariant &viaAerea = {}, const QVariant &amount = {})
{
    QVariantList row;
    // The row must be as long as letterFields before the indexed assignments below, or they would
    // write past its end.
    for (int i = 0; i < letterFields.size(); ++i)
        row.append(QVariant());
    row[letterFields.indexOf(QStringLiteral("Destinatario"))] = recipient;
    row[letterFields.indexOf(QStringLiteral("ViaAerea"))] = viaAerea;
    row[letterFields.indexOf(QStringLiteral("AssegnoEuro"))] = amount;
    return row;
}

// Applies the print setup for the given item and top/left values to page 1 of the layout, then
// prepares it against the one dataset. The defaults, item 0 with 1 mm top and left, are the setup
// most letter tests expect. Because the page is changed in place, the caller must not reuse the
// same layout to test other margins.
PreparedReport prepareLetters(Report &layout, ListDataSet &letters, int item = 0, double top = 1.0, double left = 1.0)
{
    PageSetup::applyPrintSetup(*layout.page(1), item, top, left);
    ReportPreparer preparer(layout);
    preparer.addDataSet(&letters);
    return preparer.prepare();
}

// Builds a bare memo object with only its name, horizontal position, size and text set; its top
// stays at the default.
ReportObject memo(const QString &name, double left, double width, double height, const QString &text)
{
    ReportObject o;
    o.name = name;
    o.left = left;
    o.width = width;
    o.height = height;
    o.text = text;
    return o;
}

// Builds a band of the given kind with its class name taken from the kind. Every band built here
// is 190 mm wide; the tests only vary the top and height.
Band band(Band::Kind kind, const QString &name, double top, double height)
{
    Band b;
    b.kind = kind;
    b.className = Band::classForKind(kind);
    b.name = name;
    b.top = top;
    b.height = height;
    b.width = 190;
    return b;
}

} // namespace

// Each private slot is one QtTest test function; a slot ending in _data supplies the rows that the
// slot of the same name without that suffix fetches.
class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void letterLayoutIsAsDesigned();
    void threeLettersThreePages();
    void recipientBoxPosition();
    void flagsAndAmounts_data();
    void flagsAndAmounts();
    void longNameKeepsOnlyItsFirstLine();
    void headerFooterAndTotalPages();
    void bandTallerThanPageIsCutNotRepeated();
    void groupsAndChildBands();
    void highlightedRows();
    void subreportPagesAreNotPrintedAlone();
    void labelsInColumns();
    void errorsNameTheirObject();
    void variablesReferringToEachOtherEnd();
    void orientationRule_data();
    void orientationRule();
    void addressListLayout();
    void preparedBoxesKeepTheirMillimetres_data();
    void preparedBoxesKeepTheirMillimetres();
};

void TestLayout::letterLayoutIsAsDesigned()
{
    // The built-in letter layout is made in code, so it has no file name; the checks below fix its
    // paper, band and the objects later tests rely on.
    const Report r = BuiltinLayouts::letterLayout();
    QVERIFY(r.fileName.isEmpty());
    const ReportPage *page = r.page(1);
    QVERIFY(page);
    QCOMPARE(page->paperWidth, 140.0);
    QCOMPARE(page->paperHeight, 140.0);
    QCOMPARE(page->paperSize, 256);
    // All four margins add up to zero, so any offset on the printed page comes from the print
    // setup applied later.
    QCOMPARE(page->topMargin + page->leftMargin + page->rightMargin + page->bottomMargin, 0.0);
    QCOMPARE(page->bands.size(), 1);
    const Band &band = page->bands.at(0);
    // Compared with a tolerance rather than with exact equality, like the object coordinates
    // below.
    QVERIFY(qAbs(band.height - 134.5) < 1e-6);
    // startNewPage is why each letter lands on its own page in threeLettersThreePages.
    QVERIFY(band.startNewPage);
    QCOMPARE(band.dataSetName, QStringLiteral("frxDBDataset1"));
    QCOMPARE(band.objects.size(), 16);
    // Index 0 is the recipient box that other tests find by the name Memo1; its 14.29/52.32 corner
    // is the base for the positions checked in recipientBoxPosition.
    const ReportObject &m1 = band.objects.at(0);
    QVERIFY(qAbs(m1.left - 14.29) < 1e-6 && qAbs(m1.top - 52.32) < 1e-6);
    QVERIFY(qAbs(m1.width - 87.97) < 1e-6 && qAbs(m1.height - 5.0) < 1e-6);
    QCOMPARE(m1.font.name, QStringLiteral("Arial"));
    QCOMPARE(m1.font.pointSize(), 10.0);
    QVERIFY(!m1.font.bold());
    // Index 12 is the flag box found elsewhere as Memo13; its " ,X" format is what turns the
    // ViaAerea values into the "X" or " " texts in flagsAndAmounts.
    const ReportObject &m13 = band.objects.at(12);
    QCOMPARE(m13.font.pointSize(), 9.0);
    QVERIFY(m13.font.bold());
    QCOMPARE(m13.hAlign, ReportObject::HAlign::Center);
    QCOMPARE(m13.displayFormat.formatStr, QStringLiteral(" ,X"));
    // Index 15 is the amount box found elsewhere as Memo16; with a comma decimal separator and
    // hideZeros, 1234.5 prints as "1.234,50" and zero prints nothing.
    const ReportObject &m16 = band.objects.at(15);
    QCOMPARE(m16.displayFormat.formatStr, QStringLiteral("%2.2n"));
    QCOMPARE(m16.displayFormat.decimalSeparator, QStringLiteral(","));
    QVERIFY(m16.hideZeros);
}

void TestLayout::threeLettersThreePages()
{
    Report layout = BuiltinLayouts::letterLayout();
    ListDataSet letters(QStringLiteral("frxDBDataset1"), letterFields);
    // Three rows and a band that starts a new page, so the run must give exactly three pages.
    letters.setRows({letter(QStringLiteral("Anna")), letter(QStringLiteral("Bruno")), letter(QStringLiteral("Carla"))});
    const PreparedReport r = prepareLetters(layout, letters);
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QCOMPARE(r.pages.size(), 3);
    const QStringList names = {QStringLiteral("Anna"), QStringLiteral("Bruno"), QStringLiteral("Carla")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(r.pages.at(i).width, 140.0);
        QCOMPARE(r.pages.at(i).height, 140.0);
        // itemOf finds a placed item on page i by the name of the object it came from; a null
        // result fails the test.
        const PreparedItem *name = itemOf(r, i, QStringLiteral("Memo1"));
        QVERIFY(name);
        QCOMPARE(name->text, names.at(i));
        int recipients = 0;
        // Counts the items made from Memo1 on this page to show the recipient is printed once, not
        // repeated.
        for (const PreparedItem &item : r.pages.at(i).items)
            recipients += r.objectOf(item).name == QLatin1String("Memo1");
        QCOMPARE(recipients, 1);
    }
    // The walk leaves the last letter current.
    QCOMPARE(letters.currentRow(), 2);
}

void TestLayout::recipientBoxPosition()
{
    Report layout = BuiltinLayouts::letterLayout();
    ListDataSet letters(QStringLiteral("frxDBDataset1"), letterFields);
    letters.setRows({letter(QStringLiteral("Mario Rossi"))});
    // Top 1 and left 1 shift the designed corner 14.29/52.32 to 15.29/53.32, which the two checks
    // below expect.
    const PreparedReport r = prepareLetters(layout, letters, 0, 1.0, 1.0);
    const PreparedItem *name = itemOf(r, 0, QStringLiteral("Memo1"));
    QVERIFY(name);
    QVERIFY2(qAbs(name->rect.top() - 53.32) < 0.001, qPrintable(QString::number(name->rect.top())));
    QVERIFY2(qAbs(name->rect.left() - 15.29) < 0.001, qPrintable(QString::number(name->rect.left())));
    // The text starts 0.53 mm right of and 0.26 mm below the box's corner.
    const QList<TextLayout::Line> lines =
        TextLayout::layout(name->text, r.objectOf(*name), name->rect.width(), name->rect.height());
    QCOMPARE(lines.size(), 1);
    QVERIFY(qAbs(lines.at(0).x - 0.529) < 0.001);

    // Negative margins move the print up and to the left.
    Report moved = BuiltinLayouts::letterLayout();
    // Rewinds the dataset the first run walked, so the second run prints the same letter again.
    letters.first();
    // A fresh layout is needed because prepareLetters already changed the first one's page. With
    // top -2 and left -3 the corner moves from 52.32/14.29 to 50.32/11.29.
    const PreparedReport up = prepareLetters(moved, letters, 0, -2.0, -3.0);
    QVERIFY(qAbs(itemOf(up, 0, QStringLiteral("Memo1"))->rect.top() - 50.32) < 0.001);
    QVERIFY(qAbs(itemOf(up, 0, QStringLiteral("Memo1"))->rect.left() - 11.29) < 0.001);
}

void TestLayout::flagsAndAmounts_data()
{
    QTest::addColumn<QVariant>("flag");
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QString>("flagText");
    QTest::addColumn<QString>("amountText");
    // The amount uses a dot for thousands and a comma for decimals, with two decimals.
    QTest::newRow("true, 1234.5") << QVariant(true) << QVariant(1234.5) << "X"
                                  << "1.234,50";
    // A false flag prints a single space, and hideZeros turns a zero amount into an empty text.
    QTest::newRow("false, zero") << QVariant(false) << QVariant(0.0) << " "
                                 << "";
    // Null values take the same path as false and zero.
    QTest::newRow("missing flag and amount") << QVariant() << QVariant() << " "
                                             << "";
    QTest::newRow("millions") << QVariant(true) << QVariant(1000000.0) << "X"
                              << "1.000.000,00";
    // A value below one keeps its leading zero.
    QTest::newRow("small") << QVariant(false) << QVariant(0.5) << " "
                           << "0,50";
}

void TestLayout::flagsAndAmounts()
{
    QFETCH(QVariant, flag);
    QFETCH(QVariant, amount);
    QFETCH(QString, flagText);
    QFETCH(QString, amountText);
    Report layout = BuiltinLayouts::letterLayout();
    ListDataSet letters(QStringLiteral("frxDBDataset1"), letterFields);
    letters.setRows({letter(QStringLiteral("Mario Rossi"), flag, amount)});
    const PreparedReport r = prepareLetters(layout, letters);
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    // Memo13 is the ViaAerea flag box and Memo16 the amount box of the letter layout.
    const PreparedItem *flagItem = itemOf(r, 0, QStringLiteral("Memo13"));
    QVERIFY(flagItem);
    QCOMPARE(flagItem->text, flagText);
    QCOMPARE(r.objectOf(*flagItem).hAlign, ReportObject::HAlign::Center);
    if (flagText == QLatin1String("X")) {
        // Centred in its box.
        const auto lines =
            TextLayout::layout(flagItem->text, r.objectOf(*flagItem), flagItem->rect.width(), flagItem->rect.height());
        // For centred text the middle of the laid-out line, x plus half its width, must equal half
        // the box width.
        QVERIFY(qAbs(lines.at(0).x + lines.at(0).width / 2 - flagItem->rect.width() / 2) < 1e-6);
    }
    const PreparedItem *amountItem = itemOf(r, 0, QStringLiteral("Memo16"));
    // An absent amount item counts as an empty text, so this check passes whether the empty amount
    // is dropped or printed blank.
    QCOMPARE(amountItem ? amountItem->text : QString(), amountText);
}

void TestLayout::longNameKeepsOnlyItsFirstLine()
{
    Report layout = BuiltinLayouts::letterLayout();
    ListDataSet letters(QStringLiteral("frxDBDataset1"), letterFields);
    const QString longName =
        QStringLiteral("Amministrazione condominiale del complesso residenziale Giardini di Sant'Agnese");
    letters.setRows({letter(longName)});
    const PreparedReport r = prepareLetters(layout, letters);
    const PreparedItem *name = itemOf(r, 0, QStringLiteral("Memo1"));
    const ReportObject &look = r.objectOf(*name);
    // The name is wider than Memo1's 87.97 mm, so it would need more than one line.
    QVERIFY(TextLayout::textWidthMm(longName, look) > 87.97);
    // The wrap width is the box width less 0.529 mm of padding on each side, the same inset
    // checked for the first line's x in recipientBoxPosition.
    const QStringList all = TextLayout::breakLines(name->text, look, name->rect.width() - 2 * 0.529);
    QVERIFY(all.size() >= 2);
    const QList<TextLayout::Line> printed =
        TextLayout::layout(name->text, look, name->rect.width(), name->rect.height());
    // Only one line is laid out in the box, and it must be the same first line the full wrap
    // gives.
    QCOMPARE(printed.size(), 1);
    QCOMPARE(printed.at(0).text, all.at(0));
    // The printed line is a word-boundary prefix of the name: it is followed by a space in the
    // original text.
    QVERIFY(longName.startsWith(printed.at(0).text + QLatin1Char(' ')));
    QVERIFY(printed.at(0).width <= name->rect.width() - 2 * 0.529);
}

void TestLayout::headerFooterAndTotalPages()
{
    Report report;
    ReportPage page;
    page.name = QStringLiteral("Page1");
    // The worked layout: 297 mm less 10 mm top and bottom leaves the band area from 10 to 287; the
    // 10 mm footer is pinned at 277.
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 10; // A4: 277 mm inside
    Band title = band(Band::Kind::ReportTitle, QStringLiteral("ReportTitle1"), 0, 30);
    title.objects.append(memo(QStringLiteral("Title"), 0, 190, 10, QStringLiteral("Elenco")));
    Band header = band(Band::Kind::PageHeader, QStringLiteral("PageHeader1"), 40, 20);
    // Page# and TotalPages# need the final page count, which is 3 here.
    header.objects.append(memo(QStringLiteral("Head"), 0, 100, 10, QStringLiteral("Pagina [Page#] di [TotalPages#]")));
    Band data = band(Band::Kind::MasterData, QStringLiteral("MasterData1"), 70, 10);
    data.dataSet = data.dataSetName = QStringLiteral("frxDBDataset1");
    // Line# counts rows across the whole report, so the 22nd row prints "22: Riga 22" at the top
    // of page 2.
    data.objects.append(memo(QStringLiteral("Row"), 0, 100, 10, QStringLiteral("[Line#]: [frxDBDataset1.\"Nome\"]")));
    Band footer = band(Band::Kind::PageFooter, QStringLiteral("PageFooter1"), 90, 10);
    footer.objects.append(memo(QStringLiteral("Foot"), 0, 100, 10, QStringLiteral("Fine pagina [Page]")));
    page.bands = {title, header, data, footer};
    report.pages.append(page);

    ListDataSet rows(QStringLiteral("frxDBDataset1"), {QStringLiteral("Nome")});
    for (int i = 1; i <= 60; ++i)
        rows.appendRow({QStringLiteral("Riga %1").arg(i)});
    // Rewinds the cursor after appending, so preparation starts from the first row.
    rows.first();
    ReportPreparer preparer(report);
    preparer.addDataSet(&rows);
    const PreparedReport r = preparer.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    // Page 1: title and header take 50 mm, 21 rows fit above the footer;
    // the next pages hold 24 rows each.
    QCOMPARE(r.pages.size(), 3);
    int rowsSeen = 0;
    // 277 - 30 title - 20 header - 10 footer = 217 mm, room for 21 rows of 10 mm; later pages lose
    // the title, so 247 mm holds 24; 60 - 21 - 24 = 15 rows on page 3.
    const QList<int> perPage = {21, 24, 15};
    for (int p = 0; p < 3; ++p) {
        const PreparedItem *head = itemOf(r, p, QStringLiteral("Head"));
        QCOMPARE(head->text, QStringLiteral("Pagina %1 di 3").arg(p + 1));
        const PreparedItem *foot = itemOf(r, p, QStringLiteral("Foot"));
        // The footer sits at 287 minus its 10 mm height on every page, however few rows the page
        // holds.
        QCOMPARE(foot->rect.top(), 277.0);
        QCOMPARE(foot->text, QStringLiteral("Fine pagina %1").arg(p + 1));
        int rowsHere = 0;
        for (const PreparedItem &item : r.pages.at(p).items) {
            if (r.objectOf(item).name != QLatin1String("Row"))
                continue;
            ++rowsHere;
            ++rowsSeen;
            QCOMPARE(item.text, QStringLiteral("%1: Riga %1").arg(rowsSeen));
            // No row may overlap the footer, whose top is at 277.
            QVERIFY(item.rect.bottom() <= 277.0 + 1e-9);
        }
        QCOMPARE(rowsHere, perPage.at(p));
    }
    // The title starts at the 10 mm top margin and the header follows it at 10 + 30 = 40.
    QCOMPARE(itemOf(r, 0, QStringLiteral("Title"))->rect.top(), 10.0);
    QCOMPARE(itemOf(r, 0, QStringLiteral("Head"))->rect.top(), 40.0);
    // The report title prints only on the first page; from page 2 the header moves up to the
    // margin.
    QVERIFY(!itemOf(r, 1, QStringLiteral("Title")));
    QCOMPARE(itemOf(r, 1, QStringLiteral("Head"))->rect.top(), 10.0);
}

void TestLayout::bandTallerThanPageIsCutNotRepeated()
{
    // The receipt defaults: landscape, top margin 50 mm; the 134.5 mm band no
    // longer fits any page.
    Report layout = BuiltinLayouts::letterLayout();
    ListDataSet letters(QStringLiteral("frxDBDataset1"), letterFields);
    letters.setRows({letter(QStringLiteral("Anna"), true, 10.0), letter(QStringLiteral("Bruno"), true, 10.0),
                     letter(QStringLiteral("Carla"), true, 10.0)});
    // Item 1 with a 50 mm top margin: Memo1's 52.32 becomes 102.32, and 50 + 134.5 is more than
    // the 140 mm paper.
    const PreparedReport r = prepareLetters(layout, letters, 1, 50.0, 1.0);
    // Still one page per letter: the band that does not fit is cut, not carried onto extra pages.
    QCOMPARE(r.pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const PreparedItem *name = itemOf(r, i, QStringLiteral("Memo1"));
        QVERIFY(name);
        QVERIFY(qAbs(name->rect.top() - 102.32) < 0.001);
        // The amount box lies below the paper's edge: cut.
        QVERIFY(!itemOf(r, i, QStringLiteral("Memo16")));
    }
}

void TestLayout::groupsAndChildBands()
{
    Report report;
    ReportPage page;
    Band group = band(Band::Kind::GroupHeader, QStringLiteral("GroupHeader1"), 0, 8);
    // The group breaks whenever the Citta value changes between rows.
    group.condition = QStringLiteral("frxDBDataset1.\"Citta\"");
    group.objects.append(memo(QStringLiteral("City"), 0, 100, 8, QStringLiteral("[frxDBDataset1.\"Citta\"]")));
    Band data = band(Band::Kind::MasterData, QStringLiteral("MasterData1"), 10, 5);
    data.dataSetName = QStringLiteral("frxDBDataset1");
    // Links the child band to the data band, so it prints straight after every data row.
    data.childName = QStringLiteral("Child1");
    data.objects.append(memo(QStringLiteral("Name"), 0, 100, 5, QStringLiteral("[frxDBDataset1.\"Nome\"]")));
    Band child = band(Band::Kind::Child, QStringLiteral("Child1"), 20, 4);
    child.objects.append(memo(QStringLiteral("Note"), 0, 100, 4, QStringLiteral("nota di [frxDBDataset1.\"Nome\"]")));
    Band groupFooter = band(Band::Kind::GroupFooter, QStringLiteral("GroupFooter1"), 30, 6);
    groupFooter.objects.append(memo(QStringLiteral("End"), 0, 100, 6, QStringLiteral("fine gruppo")));
    // The designed tops 0, 10, 20 and 30 do not decide where bands print; the prepared sequence
    // below stacks them one after another.
    page.bands = {group, data, child, groupFooter};
    report.pages.append(page);

    ListDataSet rows(QStringLiteral("frxDBDataset1"), {QStringLiteral("Nome"), QStringLiteral("Citta")});
    rows.setRows({{QStringLiteral("A"), QStringLiteral("Roma")},
                  {QStringLiteral("B"), QStringLiteral("Roma")},
                  {QStringLiteral("C"), QStringLiteral("Torino")}});
    ReportPreparer preparer(report);
    preparer.addDataSet(&rows);
    const PreparedReport r = preparer.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QStringList sequence;
    for (const PreparedItem &item : r.pages.at(0).items)
        sequence << item.text;
    // Roma's group holds A and B, each followed by its note, then a footer; Torino starts a new
    // header for C.
    QCOMPARE(sequence,
             QStringList({"Roma", "A", "nota di A", "B", "nota di B", "fine gruppo", "Torino", "C", "nota di C",
                          "fine gruppo"}));
    // One below the other: the child right under its band.
    QCOMPARE(r.pages.at(0).items.at(2).rect.top(), 10.0 + 8 + 5);
}

void TestLayout::highlightedRows()
{
    // Zebra rows, as templates write them.
    const QByteArray fr3 =
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<TfrxReport>\n"
        "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">\n"
        "    <TfrxMasterData Name=\"MasterData1\" Height=\"18,89765\" DataSet=\"frxDBDataset1\" "
        "DataSetName=\"frxDBDataset1\" RowCount=\"0\">\n"
        "      <TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"18,89765\" "
        "Highlight.Font.Charset=\"1\" Highlight.Font.Color=\"255\" Highlight.Font.Height=\"-13\" "
        "Highlight.Font.Name=\"Arial\" Highlight.Font.Style=\"1\" Highlight.Condition=\"(&#60;Line#&#62; mod 2) = 0\" "
        "Highlight.FillType=\"ftBrush\" Highlight.Fill.BackColor=\"15790320\" "
        "Text=\"[frxDBDataset1.&#34;Nome&#34;]\"/>\n"
        "    </TfrxMasterData>\n  </TfrxReportPage>\n</TfrxReport>\n";
    // The template is read from memory; a failed read reports its messages instead of preparing.
    const Fr3ReadResult read = Fr3Reader::readData(fr3);
    QVERIFY2(read.ok(), qPrintable(read.errorMessages().join('\n')));
    ListDataSet rows(QStringLiteral("frxDBDataset1"), {QStringLiteral("Nome")});
    rows.setRows({{QStringLiteral("A")}, {QStringLiteral("B")}, {QStringLiteral("C")}, {QStringLiteral("D")}});
    ReportPreparer preparer(read.report);
    preparer.addDataSet(&rows);
    const PreparedReport r = preparer.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    const QList<PreparedItem> &items = r.pages.at(0).items;
    QCOMPARE(items.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const ReportObject &look = r.objectOf(items.at(i));
        // Line# counts from 1, so i = 1 and i = 3 are the even lines the highlight condition
        // picks.
        const bool even = (i + 1) % 2 == 0;
        // Even rows take the highlight fill and odd rows keep no fill at all.
        QCOMPARE(look.fillColor, even ? qint64(15790320) : ReportColor::none);
        QCOMPARE(look.font.bold(), even);
        // The highlight also makes the font bold and red; the other rows keep black text.
        QCOMPARE(ReportColor::toQColor(look.font.color), even ? QColor(Qt::red) : QColor(Qt::black));
    }
}

void TestLayout::subreportPagesAreNotPrintedAlone()
{
    // The test data directory comes from the build as VELMORA_TEST_DATA.
    const Fr3ReadResult read = Fr3Reader::readFile(QStringLiteral(VELMORA_TEST_DATA "/report/roundtrip.fr3"));
    QVERIFY(read.ok());
    ListDataSet rows(QStringLiteral("frxDBDataset1"),
                     {QStringLiteral("AssegnoEuro"), QStringLiteral("NumRaccomandata")});
    // One row with an amount and one with zero, to show the zero is hidden while both rows still
    // print.
    rows.setRows({{12.5, QStringLiteral("12345678")}, {0.0, QStringLiteral("12345679")}});
    ReportPreparer preparer(read.report);
    preparer.addDataSet(&rows);
    const PreparedReport r = preparer.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    // Page2 belongs to Subreport1: only Page1 prints, on one A4 page.
    QCOMPARE(r.pages.size(), 1);
    QCOMPARE(r.pages.at(0).width, 210.0);
    QCOMPARE(itemOf(r, 0, QStringLiteral("Memo1"))->text,
             QStringLiteral("Elenco \"spedizioni\" – città\r\nPagina 1 di 1"));
    // The test expects no Memo3 item on the printed page.
    QVERIFY(!itemOf(r, 0, QStringLiteral("Memo3")));
    // Each row with its child band; the zero amount hidden.
    int amounts = 0, shapes = 0;
    for (const PreparedItem &item : r.pages.at(0).items) {
        amounts += r.objectOf(item).name == QLatin1String("Memo2");
        shapes += r.objectOf(item).name == QLatin1String("Shape1");
    }
    // Memo2 prints only for the 12.5 row; the zero amount produces no item.
    QCOMPARE(amounts, 1);
    // Shape1 appears once per row, two in all, since each of the two rows prints its child band.
    QCOMPARE(shapes, 2);
}

void TestLayout::labelsInColumns()
{
    Report report;
    ReportPage page;
    // Zero margins make the expected coordinates below plain multiples of the band size.
    page.leftMargin = page.topMargin = 0;
    Band labels = band(Band::Kind::MasterData, QStringLiteral("MasterData1"), 0, 10);
    labels.dataSetName = QStringLiteral("frxDBDataset1");
    // Three labels across, each column 60 mm wide with 5 mm between them, so columns start 65 mm
    // apart.
    labels.columns = 3;
    labels.columnWidth = 60;
    labels.columnGap = 5;
    labels.objects.append(memo(QStringLiteral("Label"), 1, 50, 8, QStringLiteral("[frxDBDataset1.\"Nome\"]")));
    Band footer = band(Band::Kind::Footer, QStringLiteral("Footer1"), 20, 5);
    footer.objects.append(memo(QStringLiteral("Total"), 0, 50, 5, QStringLiteral("fine")));
    page.bands = {labels, footer};
    report.pages.append(page);
    ListDataSet rows(QStringLiteral("frxDBDataset1"), {QStringLiteral("Nome")});
    for (int i = 1; i <= 7; ++i)
        rows.appendRow({QString::number(i)});
    // Rewinds the cursor after appending, so preparation starts from the first row.
    rows.first();
    ReportPreparer preparer(report);
    preparer.addDataSet(&rows);
    const PreparedReport r = preparer.prepare();
    const QList<PreparedItem> &items = r.pages.at(0).items;
    // Seven labels and one footer item.
    QCOMPARE(items.size(), 8);
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(items.at(i).text, QString::number(i + 1));
        // Label i goes to column i % 3 and row i / 3: label 5 (i = 4) is at 1 + 65 = 66 mm across
        // and 10 mm down.
        QCOMPARE(items.at(i).rect.left(), 1.0 + (i % 3) * 65.0);
        QCOMPARE(items.at(i).rect.top(), (i / 3) * 10.0);
    }
    // The footer follows the last, incomplete row of labels.
    QCOMPARE(items.at(7).rect.top(), 30.0);

    // Saved and read back, the columns stay.
    const Report again = Fr3Reader::readData(Fr3Writer::toData(report)).report;
    QCOMPARE(again.pages.at(0).bands.at(0).columns, 3);
    QVERIFY(qAbs(again.pages.at(0).bands.at(0).columnWidth - 60) < 1e-9);
}

void TestLayout::errorsNameTheirObject()
{
    Report layout = BuiltinLayouts::letterLayout();
    // objects[1] is Memo2 and objects[2] is Memo3; the first now names a field the dataset lacks.
    layout.pages[0].bands[0].objects[1].text = QStringLiteral("Via: [frxDBDataset1.\"Inesistente\"]");
    // An expression cut short after "+", so it cannot be evaluated.
    layout.pages[0].bands[0].objects[2].text = QStringLiteral("[frxDBDataset1.\"Des_Numero\" +]");
    ListDataSet letters(QStringLiteral("frxDBDataset1"), letterFields);
    letters.setRows({letter(QStringLiteral("Anna")), letter(QStringLiteral("Bruno"))});
    const PreparedReport r = prepareLetters(layout, letters);
    // Reported once each, not once per letter, and the letters still print.
    QCOMPARE(r.errors.size(), 2);
    QVERIFY(r.errors.at(0).startsWith(QStringLiteral("Memo2: ")));
    QVERIFY(r.errors.at(1).startsWith(QStringLiteral("Memo3: ")));
    QCOMPARE(r.pages.size(), 2);
    QCOMPARE(itemOf(r, 1, QStringLiteral("Memo1"))->text, QStringLiteral("Bruno"));
    // The unknown field leaves its part of the text empty and the rest of the memo still prints.
    QCOMPARE(itemOf(r, 1, QStringLiteral("Memo2"))->text, QStringLiteral("Via: "));

    // A band whose dataset is not bound.
    Report unbound = BuiltinLayouts::letterLayout();
    // Only frxDBDataset2 is added, while the layout's band reads frxDBDataset1.
    ListDataSet other(QStringLiteral("frxDBDataset2"), letterFields);
    ReportPreparer preparer(unbound);
    preparer.addDataSet(&other);
    const PreparedReport none = preparer.prepare();
    QCOMPARE(none.errors.size(), 1);
    // The error names the band whose dataset is missing.
    QVERIFY(none.errors.at(0).startsWith(QStringLiteral("MasterData1: ")));
}

void TestLayout::variablesReferringToEachOtherEnd()
{
    // A template whose variables go round in a circle must still print, not recurse for ever.
    Report layout = BuiltinLayouts::letterLayout();
    // A refers to B and B to A, so evaluating either one leads back to itself.
    layout.variables = {{QStringLiteral("A"), QStringLiteral("<B> + 1"), {}},
                        {QStringLiteral("B"), QStringLiteral("<A> + 1"), {}}};
    // Memo1's text is the variable A, which forces the cycle to be evaluated.
    layout.pages[0].bands[0].objects[0].text = QStringLiteral("[A]");
    ListDataSet letters(QStringLiteral("frxDBDataset1"), letterFields);
    letters.setRows({letter(QStringLiteral("Anna"))});
    const PreparedReport r = prepareLetters(layout, letters);
    // Preparation ends and the letter is still placed.
    QCOMPARE(r.pages.size(), 1);
    QVERIFY(itemOf(r, 0, QStringLiteral("Memo1")));
}

void TestLayout::orientationRule_data()
{
    QTest::addColumn<int>("startOrientation"); // 0 portrait, 1 landscape
    QTest::addColumn<int>("item");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("left");
    QTest::addColumn<bool>("previewAfter"); // mode 1 turns the page back to portrait
    QTest::addColumn<QList<double>>("expected"); // width, height, left, right, top, bottom

    // Paper 100 x 200, margins left 1, right 2, top 3, bottom 4.
    QTest::newRow("portrait stays portrait") << 0 << 0 << 7.0 << 8.0 << false << QList<double>{100, 200, 8, 2, 7, 4};
    // Portrait to item 1 swaps the paper to 200 x 100; the left and top come from the edits, the
    // right takes the old bottom 4 and the bottom the old left 1.
    QTest::newRow("to landscape") << 0 << 1 << 7.0 << 8.0 << false << QList<double>{200, 100, 8, 4, 7, 1};
    // Landscape to item 0 also swaps, but the right takes the old top 3 and the bottom the old
    // right 2.
    QTest::newRow("landscape to portrait") << 1 << 0 << 7.0 << 8.0 << false << QList<double>{200, 100, 8, 3, 7, 2};
    // A landscape page with item 1 keeps its paper and its right and bottom margins; only the
    // edits change left and top.
    QTest::newRow("landscape stays") << 1 << 1 << 7.0 << 8.0 << false << QList<double>{100, 200, 8, 2, 7, 4};
    // Preview with "Verticale": the page keeps its own left and bottom margins,
    // the top margin is the left edit's value and the right one the top edit's.
    QTest::newRow("preview of item 1") << 0 << 1 << 50.0 << 1.0 << true << QList<double>{100, 200, 1, 50, 1, 4};
    // The row expects a top of 600 to become 500 and a left of -250 to become -200.
    QTest::newRow("margins clamped") << 0 << 0 << 600.0 << -250.0 << false << QList<double>{100, 200, -200, 2, 500, 4};
}

void TestLayout::orientationRule()
{
    QFETCH(int, startOrientation);
    QFETCH(int, item);
    QFETCH(double, top);
    QFETCH(double, left);
    QFETCH(bool, previewAfter);
    QFETCH(QList<double>, expected);
    ReportPage page;
    page.paperWidth = 100;
    page.paperHeight = 200;
    page.leftMargin = 1;
    page.rightMargin = 2;
    page.topMargin = 3;
    page.bottomMargin = 4;
    // startOrientation 1 means landscape, 0 means portrait.
    page.orientation = startOrientation ? ReportPage::Orientation::Landscape : ReportPage::Orientation::Portrait;
    PageSetup::applyPrintSetup(page, item, top, left);
    if (previewAfter)
        PageSetup::applyOrientation(page, ReportPage::Orientation::Portrait);
    const QList<double> actual = {page.paperWidth,  page.paperHeight, page.leftMargin,
                                  page.rightMargin, page.topMargin,   page.bottomMargin};
    QCOMPARE(actual, expected);
}

void TestLayout::addressListLayout()
{
    const Report r = BuiltinLayouts::addressListLayout();
    const ReportPage *page = r.page(1);
    QVERIFY(page);
    QCOMPARE(page->paperSize, 9);
    QCOMPARE(page->bands.size(), 4);
    QCOMPARE(r.styles.size(), 6);

    ListDataSet entries(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Descrizione"), QStringLiteral("Indirizzo"), QStringLiteral("Citta"),
                         QStringLiteral("Cap"), QStringLiteral("Provincia"), QStringLiteral("Telefono"),
                         QStringLiteral("Cellulare")});
    for (int i = 1; i <= 60; ++i)
        entries.appendRow({QStringLiteral("Cliente %1").arg(i), QStringLiteral("Via Po 1"), QStringLiteral("Torino"),
                           QStringLiteral("10100"), QStringLiteral("TO"), QString(), QString()});
    entries.first();
    // Dates print as the office's regional settings say.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    ReportPreparer preparer(r);
    preparer.addDataSet(&entries);
    // A fixed date and time make the printed timestamp predictable.
    preparer.setDateTime(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
    const PreparedReport p = preparer.prepare();
    QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
    // 277 mm inside the margins: title 7 + header 6, rows of 5 above a 7 mm footer.
    QCOMPARE(p.pages.size(), 2);
    const PreparedItem *title = itemOf(p, 0, QStringLiteral("Memo1"));
    QCOMPARE(title->text, QStringLiteral("ELENCO ESECUTORI"));
    QCOMPARE(ReportColor::toQColor(p.objectOf(*title).fillColor), QColor(0, 0, 128));
    // Memo3 lies below the title on page 1, 10 + 7 = 17, and moves up to the 10 mm margin on page
    // 2, where there is no title.
    QVERIFY(qAbs(itemOf(p, 0, QStringLiteral("Memo3"))->rect.top() - 17.0) < 0.001);
    QVERIFY(qAbs(itemOf(p, 1, QStringLiteral("Memo3"))->rect.top() - 10.0) < 0.001);
    QCOMPARE(itemOf(p, 1, QStringLiteral("Memo19"))->text, QStringLiteral("Page 2"));
    // The footer starts 7 mm above the 287 mm bottom edge, and Memo19 sits 0.26 mm below the
    // footer's top.
    QVERIFY(qAbs(itemOf(p, 1, QStringLiteral("Memo19"))->rect.top() - (287 - 7 + 0.26)) < 0.001);
    QCOMPARE(itemOf(p, 0, QStringLiteral("Memo18"))->text.left(10), QStringLiteral("15/03/2024"));
    // Date and time in a box that widens to its text, on one line.
    const PreparedItem *printed = itemOf(p, 0, QStringLiteral("Memo18"));
    QVERIFY(printed->text.contains(QStringLiteral("09:30")));
    // The box is wider than 21.25 mm so that date and time fit on one line.
    QVERIFY(printed->rect.width() > 21.25);
    QCOMPARE(
        TextLayout::layout(printed->text, p.objectOf(*printed), printed->rect.width(), printed->rect.height()).size(),
        1);
    // Restores the C locale so later tests do not format numbers and dates the Italian way.
    QLocale::setDefault(QLocale::c());
}

// Prepared boxes are stored compactly; on the largest paper a box must still
// land within a thousandth of a mm, and an edge set on a margin stays on it.
void TestLayout::preparedBoxesKeepTheirMillimetres_data()
{
    QTest::addColumn<QRectF>("box");
    QTest::newRow("form field") << QRectF(15.29, 53.32, 82.17, 4.23);
    QTest::newRow("far corner of A0") << QRectF(1146.37, 793.41, 42.63, 47.59);
    // A box left of and above the paper, with sizes near the smallest the test checks.
    QTest::newRow("left of the paper") << QRectF(-12.07, -3.33, 0.01, 0.07);
}

void TestLayout::preparedBoxesKeepTheirMillimetres()
{
    QFETCH(QRectF, box);
    const auto near = [](double a, double b) { return qAbs(a - b) < 0.001; };
    // Stores the box in a prepared item; the two checks below require it to read back within 0.001
    // mm.
    PreparedItem item{box, 0, {}};
    QVERIFY(near(item.rect.left(), box.left()) && near(item.rect.top(), box.top()));
    QVERIFY(near(item.rect.width(), box.width()) && near(item.rect.height(), box.height()));

    // Moved onto the page and cut at the bottom margin, as page breaking does.
    item.rect.translate(10.13, 20.29);
    // Setting the bottom to the 277 mm margin must give exactly 277 when read back, not a value
    // merely near it.
    item.rect.setBottom(277.0);
    QCOMPARE(item.rect.bottom(), 277.0);
    QVERIFY(near(item.rect.left(), box.left() + 10.13) && near(item.rect.top(), box.top() + 20.29));
    // moveTop keeps the cut height: for the form field, 277 - 53.32 - 20.29 = 203.39 mm.
    item.rect.moveTop(0);
    QCOMPARE(item.rect.top(), 0.0);
    QVERIFY(near(item.rect.height(), 277.0 - box.top() - 20.29));
}

// Generates main() for this test class; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestLayout)
#include "LayoutTest.moc"
