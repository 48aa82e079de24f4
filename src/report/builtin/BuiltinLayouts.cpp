/*
 * Supplies report layouts that exist without any file: two are read from resources compiled into
 * the library, and two are built in code. The resource readers decode the .fr3 data with Fr3Reader
 * and keep the result in a function-local static, so each resource is read only once per run.
 * blankLayout assembles a one-page report by hand, and newLayout starts from it.
 */
#include "report/builtin/BuiltinLayouts.h"

#include "report/fr3/Fr3Reader.h"

#include <QFile>

static void initBuiltinResources()
{
    // The layouts are compiled into this static library; make sure the
    // resource is registered whoever links us.
    Q_INIT_RESOURCE(builtin);
}

namespace velmora::report {

namespace {

// Yields a default Report when the resource cannot be opened; the file name is cleared so the
// layout carries no file of its own.
Report readResource(const QString &path)
{
    initBuiltinResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Report report = Fr3Reader::readData(file.readAll()).report;
    report.fileName.clear();
    return report;
}

} // namespace

Report BuiltinLayouts::letterLayout()
{
    // Read on the first call only; if that read failed, the empty report is what every later call
    // returns too.
    static const Report layout = readResource(QStringLiteral(":/velmora/report/letter.fr3"));
    return layout;
}

Report BuiltinLayouts::addressListLayout()
{
    static const Report layout = readResource(QStringLiteral(":/velmora/report/addresslist.fr3"));
    return layout;
}

Report BuiltinLayouts::blankLayout(double paperWidthMm, double paperHeightMm, int paperSize,
                                   ReportPage::Orientation orientation)
{
    Report report;
    report.version = QStringLiteral("5.6");
    report.decimalSeparator = QLatin1Char(',');
    report.dataPage.name = QStringLiteral("TfrxDataPage");
    report.dataPage.attributes.set(QStringLiteral("Name"), QStringLiteral("Data"));
    report.dataPage.attributes.set(QStringLiteral("Height"), QStringLiteral("1000"));
    report.dataPage.attributes.set(QStringLiteral("Left"), QStringLiteral("0"));
    report.dataPage.attributes.set(QStringLiteral("Top"), QStringLiteral("0"));
    report.dataPage.attributes.set(QStringLiteral("Width"), QStringLiteral("1000"));
    ReportPage page;
    page.name = QStringLiteral("Page1");
    page.paperWidth = paperWidthMm;
    page.paperHeight = paperHeightMm;
    page.paperSize = paperSize;
    page.orientation = orientation;
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 10;
    report.pages << page;
    return report;
}

Report BuiltinLayouts::newLayout()
{
    // A sheet of 210 by 297 millimetres, upright, which blankLayout gets with 10 mm margins before
    // the script settings are added.
    Report report = blankLayout(210, 297, 9, ReportPage::Orientation::Portrait);
    report.attributes.set(QStringLiteral("ScriptLanguage"), QStringLiteral("PascalScript"));
    report.scriptText = QStringLiteral("begin\r\n\r\nend.");
    return report;
}

} // namespace velmora::report
