// velmora-cli stampa: the letters of a batch file through a template to PDF,
// with the orientation and margins a print applies.
#include "CliCommand.h"

#include "letters/LetterFile.h"
#include "letters/Raccomanda.h"
#include "report/builtin/BuiltinLayouts.h"
#include "report/fr3/Fr3Reader.h"
#include "report/layout/LeftOut.h"
#include "report/layout/PageSetup.h"
#include "report/layout/ReportDataSet.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/ReportErrors.h"
#include "report/paint/PdfExporter.h"

#include <QFileInfo>
#include <QLocale>

using namespace velmora;

namespace {

// The working set as the templates see it, under the name they use.
class LetterDataSet : public report::ReportDataSet
{
public:
    explicit LetterDataSet(table::Table &table) : m_table(table) {}

    QString name() const override { return QStringLiteral("frxDBDataset1"); }
    QStringList fieldNames() const override
    {
        QStringList names;
        for (const table::FieldDef &f : m_table.fields())
            names << f.name;
        return names;
    }
    void first() override { m_table.first(); }
    void next() override { m_table.next(); }
    bool eof() const override { return m_table.eof(); }
    bool value(const QString &field, QVariant &out) const override
    {
        const int index = m_table.fieldIndex(field);
        if (index < 0)
            return false;
        out = m_table.value(index);
        return true;
    }

private:
    table::Table &m_table;
};

bool parseMillimetres(const QString &text, double *value)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    *value = t.toDouble(&ok);
    return ok;
}

int runStampa(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString batchPath;
    QString pdfPath;
    QString templatePath;
    int orientationItem = 0;
    double top = 1.0;
    double left = 1.0;

    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--pdf") && hasValue) {
            pdfPath = args.at(++i);
        } else if (a == QLatin1String("--modello") && hasValue) {
            templatePath = args.at(++i);
        } else if (a == QLatin1String("--orientamento") && hasValue) {
            const QString v = args.at(++i).toLower();
            if (v == QLatin1String("orizzontale")) {
                orientationItem = 0;
            } else if (v == QLatin1String("verticale")) {
                orientationItem = 1;
            } else {
                err << "Orientamento non valido: " << args.at(i) << " (orizzontale o verticale)\n";
                return cli::WrongUsage;
            }
        } else if ((a == QLatin1String("--margine-alto") || a == QLatin1String("--margine-sinistro")) && hasValue) {
            double mm = 0;
            if (!parseMillimetres(args.at(++i), &mm)) {
                err << "Margine non valido: " << args.at(i) << "\n";
                return cli::WrongUsage;
            }
            (a == QLatin1String("--margine-alto") ? top : left) = mm;
        } else if (!a.startsWith(QLatin1String("--")) && batchPath.isEmpty()) {
            batchPath = a;
        } else {
            err << "Argomento non valido: " << a << "\n";
            return cli::WrongUsage;
        }
    }
    if (batchPath.isEmpty() || pdfPath.isEmpty()) {
        err << "Uso: velmora-cli stampa LETTERE.bck --pdf USCITA.pdf [--modello MODELLO.fr3] "
               "[--orientamento orizzontale|verticale] [--margine-alto MM] [--margine-sinistro MM]\n";
        return cli::WrongUsage;
    }

    // Batch files are written, and forms printed, with Italian regional settings.
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    QLocale::setDefault(italian);
    letters::Raccomanda letters;
    const letters::LetterFileResult loaded = letters::LetterFile::load(letters, batchPath, italian);
    if (!loaded.ok) {
        err << loaded.error << "\n";
        return cli::Failed;
    }

    QStringList errors;
    report::Report layout;
    if (templatePath.isEmpty()) {
        layout = report::BuiltinLayouts::letterLayout();
    } else {
        report::Fr3ReadResult read = report::Fr3Reader::readFile(templatePath);
        if (!read.fileFound) {
            err << "Il modello " << templatePath << " non esiste.\n";
            return cli::Failed;
        }
        errors << read.errorMessages();
        layout = read.report;
    }
    report::ReportPage *page = layout.page(1);
    if (!page) {
        errors << QStringLiteral("Il modello non ha una pagina di stampa.");
        err << report::ReportErrors::message(errors) << "\n";
        return cli::Failed;
    }
    report::PageSetup::applyPrintSetup(*page, orientationItem, top, left);

    LetterDataSet dataSet(letters);
    report::ReportPreparer preparer(layout);
    preparer.addDataSet(&dataSet);
    const report::PreparedReport prepared = preparer.prepare();
    errors << prepared.errors;

    QString writeError;
    if (!report::PdfExporter::write(prepared, pdfPath, &writeError)) {
        errors << writeError;
        err << report::ReportErrors::message(errors) << "\n";
        return cli::Failed;
    }
    out << "Stampate " << letters.recordCount() << " raccomandate su " << prepared.pages.size()
        << " pagine in " << QFileInfo(pdfPath).fileName() << "\n";
    const QString leftOut = report::LeftOut::summary(report::LeftOut::find(layout));
    if (!leftOut.isEmpty())
        out << "Parti del modello non stampate: " << leftOut << "\n";
    if (!errors.isEmpty()) {
        err << report::ReportErrors::message(errors) << "\n";
        return cli::Failed;
    }
    return cli::Ok;
}

const bool registered = cli::registerCommand(
    {QStringLiteral("stampa"),
     QStringLiteral("stampa LETTERE.bck --pdf USCITA.pdf [--modello MODELLO.fr3] [--orientamento orizzontale|verticale] "
                    "[--margine-alto MM] [--margine-sinistro MM]"),
     &runStampa});

} // namespace
