#include "report/ui/PageSetupDialog.h"

#include "report/layout/PageSetup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora::reportui {

namespace {

struct Paper {
    const char *caption;
    int code; // the template's paper code
    double width;
    double height;
};

// Sizes in portrait order; the last entry is the custom size.
const Paper kPapers[] = {
    {"A4 (210 × 297 mm)", 9, 210, 297}, {"A5 (148 × 210 mm)", 11, 148, 210},
    {"A3 (297 × 420 mm)", 8, 297, 420}, {"Lettera (216 × 279 mm)", 1, 215.9, 279.4},
    {"Personalizzato", 256, 0, 0},
};
constexpr int kCustom = int(std::size(kPapers)) - 1;

QDoubleSpinBox *millimetres(double min, double max, double value)
{
    auto *box = new QDoubleSpinBox;
    box->setRange(min, max);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}

} // namespace

PageSetupDialog::PageSetupDialog(const report::ReportPage &page, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Imposta pagina"));
    const bool isLandscape = page.orientation == report::ReportPage::Orientation::Landscape;
    // Shown upright: a landscape page stores its paper turned.
    const double shortSide = isLandscape ? page.paperHeight : page.paperWidth;
    const double longSide = isLandscape ? page.paperWidth : page.paperHeight;

    m_paper = new QComboBox;
    for (const Paper &p : kPapers)
        m_paper->addItem(QString::fromUtf8(p.caption));
    m_width = millimetres(10, 2000, shortSide);
    m_height = millimetres(10, 2000, longSide);
    int chosen = kCustom;
    for (int i = 0; i < kCustom; ++i) {
        if (qAbs(kPapers[i].width - shortSide) < 0.6 && qAbs(kPapers[i].height - longSide) < 0.6)
            chosen = i;
    }
    m_paper->setCurrentIndex(chosen);
    paperChosen(chosen);
    connect(m_paper, &QComboBox::currentIndexChanged, this, &PageSetupDialog::paperChosen);

    auto *paperBox = new QGroupBox(QStringLiteral("Carta"));
    auto *paperForm = new QFormLayout(paperBox);
    paperForm->addRow(QStringLiteral("Formato:"), m_paper);
    paperForm->addRow(QStringLiteral("Larghezza:"), m_width);
    paperForm->addRow(QStringLiteral("Altezza:"), m_height);

    auto *orientationBox = new QGroupBox(QStringLiteral("Orientamento"));
    auto *orientationRow = new QHBoxLayout(orientationBox);
    m_portrait = new QRadioButton(QStringLiteral("Ritratto"));
    m_landscape = new QRadioButton(QStringLiteral("Paesaggio"));
    (isLandscape ? m_landscape : m_portrait)->setChecked(true);
    orientationRow->addWidget(m_portrait);
    orientationRow->addWidget(m_landscape);

    const double lo = report::PageSetup::minMargin;
    const double hi = report::PageSetup::maxMargin;
    m_left = millimetres(lo, hi, page.leftMargin);
    m_right = millimetres(lo, hi, page.rightMargin);
    m_top = millimetres(lo, hi, page.topMargin);
    m_bottom = millimetres(lo, hi, page.bottomMargin);
    auto *marginBox = new QGroupBox(QStringLiteral("Margini"));
    auto *marginForm = new QFormLayout(marginBox);
    marginForm->addRow(QStringLiteral("Sinistro:"), m_left);
    marginForm->addRow(QStringLiteral("Destro:"), m_right);
    marginForm->addRow(QStringLiteral("Superiore:"), m_top);
    marginForm->addRow(QStringLiteral("Inferiore:"), m_bottom);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(paperBox);
    layout->addWidget(orientationBox);
    layout->addWidget(marginBox);
    layout->addWidget(buttons);
}

void PageSetupDialog::paperChosen(int index)
{
    const bool custom = index == kCustom;
    m_width->setEnabled(custom);
    m_height->setEnabled(custom);
    if (!custom && index >= 0) {
        m_width->setValue(kPapers[index].width);
        m_height->setValue(kPapers[index].height);
    }
}

QDoubleSpinBox *PageSetupDialog::margin(const QString &side) const
{
    if (side == QLatin1String("left"))
        return m_left;
    if (side == QLatin1String("right"))
        return m_right;
    if (side == QLatin1String("top"))
        return m_top;
    return m_bottom;
}

void PageSetupDialog::applyTo(report::ReportPage &page) const
{
    const bool landscape = m_landscape->isChecked();
    // The boxes show the paper upright; landscape stores it turned.
    const double w = m_width->value();
    const double h = m_height->value();
    page.paperSize = kPapers[qBound(0, m_paper->currentIndex(), kCustom)].code;
    page.paperWidth = landscape ? h : w;
    page.paperHeight = landscape ? w : h;
    page.orientation =
        landscape ? report::ReportPage::Orientation::Landscape : report::ReportPage::Orientation::Portrait;
    page.leftMargin = m_left->value();
    page.rightMargin = m_right->value();
    page.topMargin = m_top->value();
    page.bottomMargin = m_bottom->value();
}

} // namespace velmora::reportui
