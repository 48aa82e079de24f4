/*
 * Builds the text editor dialog: a plain-text editor and a DataPanel filled from the catalog and
 * report, side by side in a splitter, with OK and Annulla below. Choosing an entry in the data
 * panel inserts its expression at the cursor and returns focus to the editor. accept() runs
 * report::checkTemplateText over the text and closes only when that returns an empty message;
 * otherwise it shows the message and the dialog stays open.
 */
#include "report/designer/TextEditorDialog.h"

#include "report/designer/DataPanel.h"
#include "ui/Prompts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace velmora::reportdesigner {

TextEditorDialog::TextEditorDialog(const QString &text, const report::DataCatalog &catalog,
                                   const report::Report &report, QWidget *parent)
    : QDialog(parent)
    , m_editor(new QPlainTextEdit(this))
    , m_data(new DataPanel(this))
{
    setObjectName(QStringLiteral("textEditor"));
    setWindowTitle(QStringLiteral("Testo"));
    m_editor->setObjectName(QStringLiteral("textEdit"));
    m_editor->setPlainText(text);
    // Tab moves focus instead of typing a tab character.
    m_editor->setTabChangesFocus(true);
    m_data->setContent(catalog, report);
    // With dragging off, entries reach the editor only through textChosen, which the tooltip says
    // comes from a double click.
    m_data->setDragEnabled(false);
    m_data->setToolTip(QStringLiteral("Doppio clic per inserire nel testo"));
    // The expression goes in at the cursor, replacing any selection, and focus returns so typing
    // can go on.
    connect(m_data, &DataPanel::textChosen, this, [this](const QString &expression) {
        m_editor->insertPlainText(expression);
        m_editor->setFocus();
    });

    auto *splitter = new QSplitter(this);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("Testo (le espressioni tra parentesi quadre):"), left));
    leftLayout->addWidget(m_editor);
    splitter->addWidget(left);
    splitter->addWidget(m_data);
    // Stretch factors 2:1 give the editor two thirds of any extra width.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TextEditorDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TextEditorDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);
    const int unit = fontMetrics().averageCharWidth();
    // The starting size scales with the font: about 100 average characters wide and 24 lines tall.
    resize(unit * 100, fontMetrics().height() * 24);
    m_editor->setFocus();
}

QString TextEditorDialog::text() const
{
    return m_editor->toPlainText();
}

void TextEditorDialog::accept()
{
    // An empty message means the text passed the check.
    const QString fault = report::checkTemplateText(text());
    if (!fault.isEmpty()) {
        ui::Prompts::current().error(this, fault);
        // Focus goes back to the editor so the text can be corrected before trying OK again.
        m_editor->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace velmora::reportdesigner
