/*
 * Builds the printer calibration dialog. The user prints a sheet of crosshairs and types where
 * each centre landed. The dialog fits offsets and scales to those readings and stores them as a
 * named profile per printer and tray. Every change to a reading reruns the fit through currentFit
 * and rewrites the result text. Changing printer or tray reruns updateKept, which looks up the
 * stored profile under the key from printerKey and fills the name field. Save and remove act on
 * that same key, then refresh. useStoredProfiles installs the lookup the print dialogs use to
 * apply a stored profile when printing.
 */
#include "printing/CalibrationDialog.h"

#include "printing/CalibrationSheet.h"
#include "report/ui/PrintDialogs.h"
#include "report/ui/ReportPrinter.h"
#include "settings/PrinterProfiles.h"
#include "ui/Prompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::printing {

namespace {

// Built once; every number shown and every spin box uses it, so millimetres read with a decimal
// comma.
const QLocale &italian()
{
    static const QLocale locale(QLocale::Italian, QLocale::Italy);
    return locale;
}

QString mm(double value, int decimals = 1)
{
    return italian().toString(value, 'f', decimals);
}

QString signedMm(double value)
{
    // Only positive values get a plus, since toString already writes the minus: 0.5 gives "+0,50",
    // -0.25 gives "-0,25", 0 gives "0,00".
    const QString text = mm(value, 2);
    return value > 0 ? QStringLiteral("+") + text : text;
}

// A reading off the ruler. The dot of the numeric keypad is taken as the
// decimal comma: read as a thousands separator, "19.6" would become 196 mm.
class MeasureBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    QValidator::State validate(QString &input, int &pos) const override
    {
        // The Italian decimal point is one character, so the length of input does not change and
        // pos needs no adjustment.
        input.replace(QLatin1Char('.'), locale().decimalPoint());
        return QDoubleSpinBox::validate(input, pos);
    }
};

} // namespace

void CalibrationDialog::useStoredProfiles()
{
    // The lambda calls find on every lookup, so a profile saved after installation applies without
    // installing again.
    reportui::PrintDialogs::setProfileLookup([](const QString &printer) -> std::optional<report::PaperCorrection> {
        const auto kept = settings::PrinterProfiles::find(printer);
        if (!kept)
            return std::nullopt;
        report::PaperCorrection c;
        c.name = kept->name;
        c.offsetX = kept->offsetX;
        c.offsetY = kept->offsetY;
        c.scaleX = kept->scaleX;
        c.scaleY = kept->scaleY;
        // A value garbled in the store must not throw every print off the form.
        if (!c.problem().isEmpty())
            return std::nullopt;
        return c;
    });
}

CalibrationDialog::CalibrationDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Calibra stampante"));
    auto *layout = new QVBoxLayout(this);
    // The dialog takes the height its wrapped texts need at any font size.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *intro = new QLabel(
        QStringLiteral("Stampare il foglio di calibrazione su carta A4 comune, misurare con un righello dove è "
                       "caduto il centro di ogni croce (dal bordo sinistro e dal bordo superiore del foglio) e "
                       "scrivere qui le misure."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *which = new QFormLayout;
    m_printer = new QComboBox(this);
    m_printer->setObjectName(QStringLiteral("printer"));
    // Editable so the user can type a printer missing from the system list; its trimmed text forms
    // part of the profile key.
    m_printer->setEditable(true);
    m_printer->addItems(QPrinterInfo::availablePrinterNames());
    const QString defaultPrinter = QPrinterInfo::defaultPrinterName();
    // The system default printer is preselected only when there is one.
    if (!defaultPrinter.isEmpty())
        m_printer->setCurrentText(defaultPrinter);
    m_tray = new QComboBox(this);
    m_tray->setObjectName(QStringLiteral("tray"));
    // Index 0 means any tray; printerKey turns it into an empty tray name.
    m_tray->addItem(QStringLiteral("Qualsiasi"));
    m_tray->addItems(reportui::PrintDialogs::trayNames());
    auto *printerLabel = new QLabel(QStringLiteral("Stam&pante:"), this);
    printerLabel->setBuddy(m_printer);
    auto *trayLabel = new QLabel(QStringLiteral("Cassett&o:"), this);
    trayLabel->setBuddy(m_tray);
    which->addRow(printerLabel, m_printer);
    which->addRow(trayLabel, m_tray);
    layout->addLayout(which);

    m_printSheet = new QPushButton(QStringLiteral("Stampa il &foglio di calibrazione…"), this);
    m_printSheet->setObjectName(QStringLiteral("printSheet"));
    m_printSheet->setAutoDefault(false);
    layout->addWidget(m_printSheet);

    auto *measures = new QGroupBox(QStringLiteral("Misure delle croci (mm dal bordo del foglio)"), this);
    auto *grid = new QGridLayout(measures);
    grid->addWidget(new QLabel(QStringLiteral("Croce"), measures), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Dovrebbe cadere a"), measures), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("X misurata"), measures), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Y misurata"), measures), 0, 3);
    const QList<CalibrationSheet::Crosshair> crosshairs = CalibrationSheet::crosshairs();
    for (int i = 0; i < crosshairs.size(); ++i) {
        const CalibrationSheet::Crosshair &c = crosshairs.at(i);
        // The ampersand makes the crosshair letter a shortcut that focuses its X box through the
        // buddy set below.
        auto *name = new QLabel(QStringLiteral("&") + c.letter, measures);
        auto *nominal = new QLabel(QStringLiteral("X %1   Y %2").arg(mm(c.at.x()), mm(c.at.y())), measures);
        // Each box starts at its crosshair's nominal position, so before any reading the measured
        // points equal the nominal ones. The range is 0–350 mm with one decimal, in steps of 0.1.
        auto spin = [&](const QString &objectName, double value) {
            auto *s = new MeasureBox(measures);
            s->setObjectName(objectName);
            s->setLocale(italian());
            s->setRange(0.0, 350.0);
            s->setDecimals(1);
            s->setSingleStep(0.1);
            s->setSuffix(QStringLiteral(" mm"));
            s->setValue(value);
            s->setAccelerated(true);
            // Connected after setValue, so building the boxes runs no fit; the constructor calls
            // updateResult once at its end.
            connect(s, &QDoubleSpinBox::valueChanged, this, &CalibrationDialog::updateResult);
            return s;
        };
        auto *x = spin(QStringLiteral("misuraX_") + c.letter, c.at.x());
        auto *y = spin(QStringLiteral("misuraY_") + c.letter, c.at.y());
        name->setBuddy(x);
        m_measuredX.append(x);
        m_measuredY.append(y);
        grid->addWidget(name, i + 1, 0);
        grid->addWidget(nominal, i + 1, 1);
        grid->addWidget(x, i + 1, 2);
        grid->addWidget(y, i + 1, 3);
    }
    layout->addWidget(measures);

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("result"));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for the longest result and profile texts from the start: a label
    // that wraps onto one more line later would squeeze the measuring boxes.
    m_result->setMinimumHeight(3 * fontMetrics().lineSpacing());
    layout->addWidget(m_result);

    auto *naming = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setMaxLength(60);
    auto *nameLabel = new QLabel(QStringLiteral("&Nome del profilo:"), this);
    nameLabel->setBuddy(m_name);
    naming->addRow(nameLabel, m_name);
    layout->addLayout(naming);

    m_kept = new QLabel(this);
    m_kept->setObjectName(QStringLiteral("kept"));
    m_kept->setWordWrap(true);
    m_kept->setMinimumHeight(2 * fontMetrics().lineSpacing());
    layout->addWidget(m_kept);

    auto *buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(QStringLiteral("&Salva profilo"), QDialogButtonBox::AcceptRole);
    m_save->setObjectName(QStringLiteral("saveProfile"));
    m_remove = buttons->addButton(QStringLiteral("Eli&mina profilo"), QDialogButtonBox::ActionRole);
    m_remove->setObjectName(QStringLiteral("removeProfile"));
    QPushButton *close = buttons->addButton(QStringLiteral("Chiud&i"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("close"));
    m_save->setAutoDefault(false);
    m_remove->setAutoDefault(false);
    close->setAutoDefault(false);
    layout->addWidget(buttons);

    // The buttons act here; the dialog closes only with "Chiudi" or Esc.
    disconnect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_save, &QPushButton::clicked, this, &CalibrationDialog::saveProfile);
    connect(m_remove, &QPushButton::clicked, this, &CalibrationDialog::removeProfile);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_printSheet, &QPushButton::clicked, this, &CalibrationDialog::printSheet);
    connect(m_printer, &QComboBox::currentTextChanged, this, &CalibrationDialog::updateKept);
    // textEdited does not fire for setText, so only a name typed by the user sets the flag;
    // updateKept's own fills leave it false.
    connect(m_name, &QLineEdit::textEdited, this, [this] { m_nameTyped = true; });
    connect(m_tray, &QComboBox::currentIndexChanged, this, &CalibrationDialog::updateKept);

    setTabOrder(m_printer, m_tray);
    setTabOrder(m_tray, m_printSheet);
    QWidget *previous = m_printSheet;
    // Tab goes through the readings row by row, X then Y, between the print button and the name.
    for (int i = 0; i < m_measuredX.size(); ++i) {
        setTabOrder(previous, m_measuredX.at(i));
        setTabOrder(m_measuredX.at(i), m_measuredY.at(i));
        previous = m_measuredY.at(i);
    }
    setTabOrder(previous, m_name);
    setTabOrder(m_name, m_save);
    setTabOrder(m_save, m_remove);
    setTabOrder(m_remove, close);

    // Both texts are filled once before showing; from then on the signals keep them current.
    updateResult();
    updateKept();
    m_measuredX.first()->setFocus();
}

QString CalibrationDialog::printerKey() const
{
    // Index 0, "Qualsiasi", is passed as an empty tray.
    const QString tray = m_tray->currentIndex() > 0 ? m_tray->currentText() : QString();
    return reportui::PrintDialogs::printerKey(m_printer->currentText().trimmed(), tray);
}

CalibrationFit CalibrationDialog::currentFit() const
{
    QList<QPointF> nominal;
    QList<QPointF> measured;
    const QList<CalibrationSheet::Crosshair> crosshairs = CalibrationSheet::crosshairs();
    // Nominal and measured points are paired by index, matching the boxes the constructor made
    // from the same crosshair list.
    for (int i = 0; i < crosshairs.size(); ++i) {
        nominal.append(crosshairs.at(i).at);
        measured.append({m_measuredX.at(i)->value(), m_measuredY.at(i)->value()});
    }
    return CalibrationFit::fit(nominal, measured);
}

void CalibrationDialog::updateResult()
{
    const CalibrationFit fit = currentFit();
    // A failed fit shows its problem text in place of the numbers.
    if (!fit.ok()) {
        m_result->setText(fit.problem);
        return;
    }
    // Scales show as percentages: a scaleX of 0.9985 reads "99,85 %".
    m_result->setText(QStringLiteral("La stampante sposta di X %1 mm, Y %2 mm e stampa in scala X %3 %, Y %4 %.\n"
                                     "Errore residuo %5 mm (al massimo %6 mm).")
                          .arg(signedMm(fit.offsetX), signedMm(fit.offsetY), mm(fit.scaleX * 100, 2),
                               mm(fit.scaleY * 100, 2), mm(fit.residual, 2), mm(fit.largestResidual, 2)));
}

void CalibrationDialog::updateKept()
{
    const QString key = printerKey();
    // A blank key looks nothing up and counts as no profile.
    const auto kept = key.isEmpty() ? std::nullopt : settings::PrinterProfiles::find(key);
    m_remove->setEnabled(kept.has_value());
    if (!kept) {
        m_kept->setText(QStringLiteral("Nessun profilo salvato per questa stampante."));
        // Without a stored profile the name follows the printer's name until the user types one.
        if (!m_nameTyped)
            m_name->setText(m_printer->currentText().trimmed());
        return;
    }
    // Only the four correction numbers are copied, to build the text that velmora-cli's
    // --calibrazione option is shown with.
    report::PaperCorrection correction;
    correction.offsetX = kept->offsetX;
    correction.offsetY = kept->offsetY;
    correction.scaleX = kept->scaleX;
    correction.scaleY = kept->scaleY;
    m_kept->setText(QStringLiteral("Profilo salvato: \"%1\" (correzione X %2 mm, Y %3 mm; scala X %4 %, Y %5 %).\n"
                                   "Per velmora-cli: --calibrazione \"%6\"")
                        .arg(kept->name, signedMm(kept->offsetX), signedMm(kept->offsetY), mm(kept->scaleX * 100, 2),
                             mm(kept->scaleY * 100, 2), correction.toShownText()));
    // A stored profile's name replaces the field even when the user typed one.
    m_name->setText(kept->name);
}

void CalibrationDialog::printSheet()
{
    QPrinter printer(QPrinter::HighResolution);
    // A blank printer box leaves the QPrinter on its own default printer.
    if (!m_printer->currentText().trimmed().isEmpty())
        printer.setPrinterName(m_printer->currentText().trimmed());
    const report::PreparedReport sheet = CalibrationSheet::prepare();
    // The sheet shows the printer's own error, so it never goes through a profile.
    if (!reportui::PrintDialogs::current().askPrint(this, printer, 1, -1))
        return;
    QString error;
    // A negative result means printing failed, with the message in error.
    if (reportui::ReportPrinter::print(sheet, printer, -1, &error) < 0) {
        ui::Prompts::current().error(this, error);
        return;
    }
    // After printing, the boxes take the printer and tray chosen in the print dialog, so a later
    // save is keyed to them. A tray not in the list gives findText -1, which qMax turns into 0
    // (any tray).
    const QString chosen = reportui::PrintDialogs::printerName(printer);
    if (!chosen.isEmpty())
        m_printer->setCurrentText(chosen);
    const QString tray = reportui::PrintDialogs::trayName(printer);
    m_tray->setCurrentIndex(tray.isEmpty() ? 0 : qMax(0, m_tray->findText(tray)));
}

void CalibrationDialog::saveProfile()
{
    ui::Prompts &prompts = ui::Prompts::current();
    const QString key = printerKey();
    // The checks run in order (printer, name, fit, then overwrite confirmation), and any that
    // stops leaves the store untouched.
    if (key.isEmpty()) {
        prompts.error(this, QStringLiteral("Indicare la stampante a cui appartiene il profilo."));
        m_printer->setFocus();
        return;
    }
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        prompts.error(this, QStringLiteral("Dare un nome al profilo."));
        m_name->setFocus();
        return;
    }
    const CalibrationFit fit = currentFit();
    if (!fit.ok()) {
        prompts.error(this, fit.problem);
        return;
    }
    // Replacing the profile already stored for this key asks first; declining stores nothing.
    if (const auto kept = settings::PrinterProfiles::find(key)) {
        if (!prompts.confirmLoss(this,
                                 QStringLiteral("La stampante \"%1\" ha già il profilo \"%2\".\n"
                                                "Sostituirlo con il nuovo profilo \"%3\"?")
                                     .arg(key, kept->name, name)))
            return;
    }
    // The stored numbers come from the fit's correction, not from the texts shown.
    const report::PaperCorrection correction = fit.correction();
    settings::PrinterProfile profile;
    profile.printer = key;
    profile.name = name;
    profile.offsetX = correction.offsetX;
    profile.offsetY = correction.offsetY;
    profile.scaleX = correction.scaleX;
    profile.scaleY = correction.scaleY;
    if (!settings::PrinterProfiles::store(profile)) {
        prompts.error(this, QStringLiteral("Impossibile salvare il profilo \"%1\" nelle impostazioni.").arg(name));
        return;
    }
    // Refreshed before the message, so the dialog already shows the new profile while the message
    // is up.
    updateKept();
    prompts.information(this, QStringLiteral("Profilo \"%1\" salvato per la stampante \"%2\".").arg(name, key));
}

void CalibrationDialog::removeProfile()
{
    const QString key = printerKey();
    const auto kept = settings::PrinterProfiles::find(key);
    // Without a stored profile nothing happens; updateKept also disables the button in that case.
    if (!kept)
        return;
    if (!ui::Prompts::current().confirmLoss(
            this, QStringLiteral("Eliminare il profilo \"%1\" della stampante \"%2\"?").arg(kept->name, key)))
        return;
    if (!settings::PrinterProfiles::remove(key))
        ui::Prompts::current().error(this, QStringLiteral("Impossibile eliminare il profilo dalle impostazioni."));
    // Runs even after a failed removal, so the text shows what the store still holds.
    updateKept();
}

} // namespace velmora::printing
