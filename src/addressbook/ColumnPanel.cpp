/*
 * Builds the import panel that pairs each address-book field with a spreadsheet column. It makes
 * one short capitals-only box per entry of ClientiImport::boxes(), placed on a grid by kPlaces,
 * plus the first-data-row spin box, the empty-first check box and the close button, all sized by
 * the scale. m_boxes keeps the same order as ClientiImport::boxes(), which lets mapping() pair
 * each box with its field by index. Callers read the settings through mapping(), firstRow() and
 * emptyFirst().
 */
#include "addressbook/ColumnPanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QValidator>

namespace velmora::addressbook {

namespace {

// Shows what is typed in capitals, whatever the keyboard gives.
class CapitalsValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Upper-cases in place and accepts any text, so the boxes never refuse a key; the
    // four-character limit comes from the line edit's maximum length.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// Where each box stands: column (0 left, 1 middle, 2 right) and row, by box index.
struct Place {
    int column;
    int row;
};
// Indexed by box index, so it needs at least as many entries as ClientiImport::boxes() has. Each
// column number is doubled on the grid to give a label column and an editor column, so grid
// columns 0-5 hold the three pairs.
constexpr Place kPlaces[13] = {
    {0, 0}, {0, 1}, {0, 2}, {0, 4}, // Numero, Descrizione, Indirizzo, Cap
    {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, // Città, Provincia, Cod. Fiscale, C/C 1, C/C 2
    {2, 1}, {2, 0}, {0, 3}, {2, 2}, // Contatto, Importo, N° Civico, Note
};
// Tab order by box index, with -1 for the first-row box and -2 for "Azzera anagrafiche".
constexpr int kTabOrder[15] = {0, 1, 2, 11, 3, 4, 5, 6, 7, 8, 10, 9, -1, -2, 12};

} // namespace

ColumnPanel::ColumnPanel(qreal scale, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelColonne"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(qRound(6 * scale), qRound(3 * scale), qRound(6 * scale), qRound(3 * scale));
    v->setSpacing(qRound(2 * scale));
    auto *instruction =
        new QLabel(QStringLiteral("Associare ad ogni campo la lettera della colonna corrispondente \n"
                                  "in EXCEL.  N° di 1 riga è il numero di partenza dei dati nel foglio."),
                   this);
    instruction->setObjectName(QStringLiteral("Label1"));
    v->addWidget(instruction);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(qRound(4 * scale));
    grid->setVerticalSpacing(qRound(1 * scale));
    v->addLayout(grid);
    const int boxWidth = qRound(34 * scale);
    const QList<ImportBox> &boxes = ClientiImport::boxes();
    // One validator, parented to the panel, serves every box.
    auto *validator = new CapitalsValidator(this);
    for (int i = 0; i < boxes.size(); ++i) {
        auto *label = new QLabel(boxes[i].label, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(boxes[i].objectName);
        edit->setMaxLength(4);
        edit->setValidator(validator);
        edit->setFixedWidth(boxWidth);
        label->setBuddy(edit);
        grid->addWidget(label, kPlaces[i].row, kPlaces[i].column * 2);
        grid->addWidget(edit, kPlaces[i].row, kPlaces[i].column * 2 + 1);
        m_boxes.append(edit);
    }

    auto *firstRowLabel = new QLabel(QStringLiteral("N° di 1° Riga"), this);
    firstRowLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette maroon = firstRowLabel->palette();
    maroon.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    firstRowLabel->setPalette(maroon);
    m_firstRow = new QSpinBox(this);
    m_firstRow->setObjectName(QStringLiteral("CurrencyEdit1"));
    m_firstRow->setRange(1, 1 << 20);
    m_firstRow->setValue(2);
    m_firstRow->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_firstRow->setFixedWidth(qRound(48 * scale));
    firstRowLabel->setBuddy(m_firstRow);
    // Row 5 lies under the lowest box row (4) and holds, from left to right, the check box, this
    // label and spin box, and Chiudi, one column pair each.
    grid->addWidget(firstRowLabel, 5, 2);
    grid->addWidget(m_firstRow, 5, 3);

    m_emptyFirst = new QCheckBox(QStringLiteral("Azzera anagrafiche"), this);
    m_emptyFirst->setObjectName(QStringLiteral("CheckAzzera"));
    m_emptyFirst->setToolTip(QStringLiteral("Se questo flag è selezionato azzera\ntutte le anagrafiche inserite."));
    grid->addWidget(m_emptyFirst, 5, 0, 1, 2, Qt::AlignLeft);

    m_close = new QPushButton(QStringLiteral("Chiudi"), this);
    m_close->setObjectName(QStringLiteral("SpeedButton3"));
    grid->addWidget(m_close, 5, 4, 1, 2, Qt::AlignRight);
    // The stretch on column 6, past the last pair, keeps the grid packed to the left when the
    // panel is wider.
    grid->setColumnStretch(6, 1);
    v->addStretch(1);

    QWidget *previous = nullptr;
    // Chains the widgets in kTabOrder pairwise. For instance, Indirizzo (2) is followed by N°
    // Civico (11) and then Cap (3), which follows rows 2, 3 and 4 of the left column. Chiudi is
    // not in the chain.
    for (int index : kTabOrder) {
        QWidget *w = index >= 0 ? static_cast<QWidget *>(m_boxes[index])
            : index == -1       ? static_cast<QWidget *>(m_firstRow)
                                : m_emptyFirst;
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
}

QLineEdit *ColumnPanel::box(const QString &objectName) const
{
    // Linear search that returns the first box with that object name, or null when none has it.
    for (QLineEdit *b : m_boxes) {
        if (b->objectName() == objectName)
            return b;
    }
    return nullptr;
}

QList<ImportColumn> ColumnPanel::mapping() const
{
    QList<ImportColumn> list;
    const QList<ImportBox> &boxes = ClientiImport::boxes();
    for (int i = 0; i < boxes.size(); ++i) {
        // m_boxes and ClientiImport::boxes() are walked in step, so index i names the same field
        // in both; blank or space-only boxes give no line.
        const QString letters = m_boxes[i]->text().trimmed();
        if (!letters.isEmpty())
            list.append({boxes[i].field, letters, boxes[i].label});
    }
    return list;
}

int ColumnPanel::firstRow() const
{
    return m_firstRow->value();
}

bool ColumnPanel::emptyFirst() const
{
    return m_emptyFirst->isChecked();
}

} // namespace velmora::addressbook
