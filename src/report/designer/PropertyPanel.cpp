/*
 * Side panel that shows and edits the selected element of the report document: an object, a band
 * or a page, each on its own page of a stacked widget, with a placeholder when nothing is
 * selected. refresh reads the session's current id, picks the page by the document's kind for that
 * id, and loads the widgets while m_loading is set, so value changes caused by loading write
 * nothing back. Edits from the widgets go through editObject, editBand or editPage, which copy the
 * current element, apply one change and hand the copy to the document under an undo label. The
 * document's change signals then call refresh again. Which object rows appear depends on the
 * object's type: barcode, picture or text.
 */
#include "report/designer/PropertyPanel.h"

#include "report/designer/Measures.h"
#include "report/model/ReportColor.h"
#include "report/paint/Barcode.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <array>

namespace velmora::reportdesigner {

using report::Band;
using report::ReportColor;
using report::ReportDocument;
using report::ReportObject;
using report::ReportPage;

namespace {

// One entry of the paper list: the code stored in the template, the label shown, and the size in
// portrait. A size of 0 × 0 marks the custom entry, whose size is left as it is when chosen.
struct Paper {
    int code;
    const char *name;
    double width;
    double height;
};

// Paper codes as templates store them (the Windows DMPAPER numbers).
const std::array<Paper, 6> papers = {{
    {9, "A4 (210 × 297 mm)", 210, 297},
    {8, "A3 (297 × 420 mm)", 297, 420},
    {11, "A5 (148 × 210 mm)", 148, 210},
    {1, "Letter (215,9 × 279,4 mm)", 215.9, 279.4},
    {5, "Legal (215,9 × 355,6 mm)", 215.9, 355.6},
    {256, "Personalizzato", 0, 0},
}};

struct NamedColor {
    const char *name;
    qint64 color;
};

// The colours the panel offers. Nessuno carries ReportColor::none and is listed only in boxes
// built with withNone.
const std::array<NamedColor, 10> colors = {{
    {"Nessuno", ReportColor::none},
    {"Nero", 0x000000},
    {"Bianco", 0xFFFFFF},
    {"Grigio", 0x808080},
    {"Grigio chiaro", 0xF0F0F0},
    {"Rosso", 0x0000FF},
    {"Verde", 0x008000},
    {"Blu", 0xFF0000},
    {"Blu scuro", 0x800000},
    {"Giallo", 0x00FFFF},
}};

// Selects the entry whose item data equals color. A colour not yet listed is appended under its
// colour name, or its number when it is not a valid colour. It then stays in the box, so the next
// load finds it.
void setColor(QComboBox *box, qint64 color)
{
    int index = box->findData(QVariant::fromValue(color));
    if (index < 0) {
        // A colour of the template that is not in the list: shown as is.
        const QColor c = ReportColor::toQColor(color);
        box->addItem(c.isValid() ? c.name() : QString::number(color), QVariant::fromValue(color));
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// Lists as wide as the panel allows, not as their longest item.
void narrow(QComboBox *box)
{
    // Keeps the box's size hint near 8 characters plus the icon, so a long label cannot widen the
    // panel.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
}

} // namespace

// Builds the pages and stacks them in the order placeholder, object, band, page. It then follows
// the session and the document, so the panel reloads after a selection change or a document
// change. The last refresh fills it for the selection already in place.
PropertyPanel::PropertyPanel(report::DesignSession *session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_document(session->document())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("propertyHeading"));
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_heading->setWordWrap(true);
    layout->addWidget(m_heading);
    m_stack = new QStackedWidget(this);
    m_nothing = new QLabel(QStringLiteral("Nessun elemento selezionato"), this);
    m_objectPage = buildObjectPage();
    m_bandPage = buildBandPage();
    m_pagePage = buildPagePage();
    m_stack->addWidget(m_nothing);
    m_stack->addWidget(m_objectPage);
    m_stack->addWidget(m_bandPage);
    m_stack->addWidget(m_pagePage);
    layout->addWidget(m_stack);
    layout->addStretch(1);

    connect(m_session, &report::DesignSession::selectionChanged, this, &PropertyPanel::refresh);
    // Object changes reload the panel only when the current object is among them, so edits to
    // other objects leave the boxes alone.
    connect(m_document, &ReportDocument::objectsChanged, this, [this](const QList<quint32> &ids) {
        if (ids.contains(m_session->current()))
            refresh();
    });
    connect(m_document, &ReportDocument::bandChanged, this, &PropertyPanel::refresh);
    connect(m_document, &ReportDocument::pageChanged, this, &PropertyPanel::refresh);
    connect(m_document, &ReportDocument::structureChanged, this, &PropertyPanel::refresh);
    connect(m_document, &ReportDocument::reset, this, &PropertyPanel::refresh);
    refresh();
}

// A millimetre spin box. With two decimals it steps by 0,05, with fewer by 0,1. The Italian locale
// reads and shows the decimal comma.
QDoubleSpinBox *PropertyPanel::lengthEdit(const QString &objectName, double minimum, double maximum, int decimals)
{
    auto *edit = new QDoubleSpinBox(this);
    edit->setObjectName(objectName);
    edit->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    edit->setDecimals(decimals);
    edit->setRange(minimum, maximum);
    edit->setSingleStep(decimals > 1 ? 0.05 : 0.1);
    edit->setSuffix(QStringLiteral(" mm"));
    edit->setKeyboardTracking(false); // typed values count on Enter or on leaving
    edit->setAccelerated(true);
    return edit;
}

// One entry per colour of the table, each with a 12 × 12 swatch. An invalid colour such as none
// gets a transparent swatch. The item data is the qint64 colour that the handlers read back.
QComboBox *PropertyPanel::colorBox(const QString &objectName, bool withNone)
{
    auto *box = new QComboBox(this);
    box->setObjectName(objectName);
    narrow(box);
    for (const NamedColor &c : colors) {
        if (c.color == ReportColor::none && !withNone)
            continue;
        QPixmap swatch(12, 12);
        const QColor qc = ReportColor::toQColor(c.color);
        swatch.fill(qc.isValid() ? qc : QColor(Qt::transparent));
        box->addItem(QIcon(swatch), QString::fromUtf8(c.name), QVariant::fromValue(c.color));
    }
    return box;
}

// Builds the object form. Its handlers write through editObject, or straight to the document for
// the text, and skip the write while m_loading is set.
QWidget *PropertyPanel::buildObjectPage()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_name = new QLineEdit(page);
    m_name->setObjectName(QStringLiteral("objectName"));
    form->addRow(QStringLiteral("Nome"), m_name);
    // The name is read only when editing ends. It is trimmed and written only if acceptedName lets
    // it through.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        const ReportObject *o = m_document->object(m_session->current());
        if (!o || m_loading)
            return;
        const QString name = m_name->text().trimmed();
        if (acceptedName(m_name, o->id, o->name, name))
            editObject(QStringLiteral("Nome"), [&](ReportObject &changed) { changed.name = name; });
    });

    m_left = lengthEdit(QStringLiteral("leftEdit"), -2000, 2000);
    m_top = lengthEdit(QStringLiteral("topEdit"), -2000, 2000);
    m_width = lengthEdit(QStringLiteral("widthEdit"), 0, 2000);
    m_height = lengthEdit(QStringLiteral("heightEdit"), 0, 2000);
    form->addRow(QStringLiteral("Sinistra"), m_left);
    form->addRow(QStringLiteral("Alto"), m_top);
    form->addRow(QStringLiteral("Larghezza"), m_width);
    form->addRow(QStringLiteral("Altezza"), m_height);
    // Position and size write on every valueChanged. With keyboard tracking off, that means each
    // arrow or wheel step and each confirmed entry. Each one sends its own setObject.
    connect(m_left, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editObject(QStringLiteral("Sposta"), [v](ReportObject &o) { o.left = v; }); });
    connect(m_top, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editObject(QStringLiteral("Sposta"), [v](ReportObject &o) { o.top = v; }); });
    connect(m_width, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editObject(QStringLiteral("Ridimensiona"), [v](ReportObject &o) { o.width = v; }); });
    connect(m_height, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editObject(QStringLiteral("Ridimensiona"), [v](ReportObject &o) { o.height = v; }); });

    m_text = new QPlainTextEdit(page);
    m_text->setObjectName(QStringLiteral("textEdit"));
    // Tab moves focus instead of inserting a tab character, so the form can still be walked with
    // the keyboard.
    m_text->setTabChangesFocus(true);
    m_text->setFixedHeight(m_text->fontMetrics().lineSpacing() * 4 + 12);
    m_text->setToolTip(
        QStringLiteral("Le espressioni tra parentesi quadre, ad esempio [frxDBDataset1.\"Destinatario\"], "
                       "sono sostituite in stampa"));
    form->addRow(QStringLiteral("Testo"), m_text);
    buildBarcodeRows(form, page);
    buildPictureRows(form, page);
    // Every change of the box writes the whole text straight to the document with a merge key
    // instead of going through editObject.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_text->toPlainText();
        if (m_loading)
            return;
        // Typing in the box is one step until another object is chosen.
        if (m_textKeyFor != m_session->current() || m_textKey == 0) {
            // The key is renewed when the current object differs from the one it was taken for, or
            // when none is held yet. While the same object stays current, each change reuses it.
            m_textKey = m_document->newMergeKey();
            m_textKeyFor = m_session->current();
        }
        const ReportObject *o = m_document->object(m_session->current());
        // Nothing is written when the text already equals the stored one, as when the box is
        // refilled with the same text.
        if (!o || o->text == text)
            return;
        ReportObject changed = *o;
        changed.text = text;
        m_document->setObject(changed, QStringLiteral("Testo"), m_textKey);
    });

    m_parentFont = new QCheckBox(QStringLiteral("Carattere della banda"), page);
    m_parentFont->setObjectName(QStringLiteral("parentFont"));
    form->addRow(QString(), m_parentFont);
    // Turning the band font off first copies the font that shows into the object, so its text
    // keeps its look. Turning it on leaves the object's own font in place.
    connect(m_parentFont, &QCheckBox::toggled, this, [this](bool on) {
        editObject(QStringLiteral("Carattere"), [&](ReportObject &o) {
            if (!on && o.parentFont)
                o.font = m_document->effectiveFont(o.id); // start from what shows
            o.parentFont = on;
        });
    });
    m_fontName = new QComboBox(page);
    narrow(m_fontName);
    m_fontName->setObjectName(QStringLiteral("fontName"));
    m_fontName->setEditable(true);
    m_fontName->addItems({QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New"),
                          QStringLiteral("Verdana"), QStringLiteral("Tahoma")});
    m_fontSize = new QSpinBox(page);
    m_fontSize->setObjectName(QStringLiteral("fontSize"));
    m_fontSize->setRange(4, 96);
    m_fontSize->setSuffix(QStringLiteral(" pt"));
    m_fontSize->setKeyboardTracking(false);
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontName, 1);
    fontRow->addWidget(m_fontSize);
    form->addRow(QStringLiteral("Carattere"), fontRow);
    // Shared by all font controls except the band font box. An object still on its band's font
    // first takes a copy of the effective font and leaves parentFont. Changing one attribute, such
    // as the size, therefore keeps the family, style and colour it showed.
    auto fontEdit = [this](const std::function<void(report::ReportFont &)> &change) {
        editObject(QStringLiteral("Carattere"), [&](ReportObject &o) {
            if (o.parentFont)
                o.font = m_document->effectiveFont(o.id);
            o.parentFont = false;
            change(o.font);
        });
    };
    // The family is taken when chosen from the list, or when typing it ends (Enter, or
    // leaving the box): taken at every key, the panel shown again after each change would
    // drop the space just typed ("Times New Roman" became "TimesNewRoman").
    const auto takeFontName = [this, fontEdit] {
        const QString name = m_fontName->currentText().trimmed();
        const ReportObject *o = m_document->object(m_session->current());
        // There is no edit when the family is empty or equals the one that shows, so leaving the
        // box unchanged does not detach the object from its band font.
        if (m_loading || !o || name.isEmpty() || name == m_document->effectiveFont(o->id).name)
            return;
        fontEdit([&](report::ReportFont &f) { f.name = name; });
    };
    // textActivated covers a choice from the list, and editingFinished covers a typed name ended
    // with Enter or by leaving the box.
    connect(m_fontName, &QComboBox::textActivated, this, takeFontName);
    connect(m_fontName->lineEdit(), &QLineEdit::editingFinished, this, takeFontName);
    connect(m_fontSize, &QSpinBox::valueChanged, this,
            [fontEdit](int size) { fontEdit([&](report::ReportFont &f) { f.setPointSize(size); }); });
    m_bold = new QCheckBox(QStringLiteral("Grassetto"), page);
    m_italic = new QCheckBox(QStringLiteral("Corsivo"), page);
    m_underline = new QCheckBox(QStringLiteral("Sottolineato"), page);
    m_bold->setObjectName(QStringLiteral("bold"));
    m_italic->setObjectName(QStringLiteral("italic"));
    m_underline->setObjectName(QStringLiteral("underline"));
    auto *styleRow = new QHBoxLayout;
    // The style bits as the font stores them: bold 1, italic 2, underline 4. Turning italic on
    // over a style of 1 gives 3, and turning it off again gives 1.
    const std::array<std::pair<QCheckBox *, int>, 3> styleBits = {{{m_bold, 1}, {m_italic, 2}, {m_underline, 4}}};
    for (const auto &[box, bit] : styleBits) {
        styleRow->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [fontEdit, bit](bool on) {
            fontEdit([&](report::ReportFont &f) { f.style = on ? (f.style | bit) : (f.style & ~bit); });
        });
    }
    styleRow->addStretch(1);
    form->addRow(QString(), styleRow);
    m_fontColor = colorBox(QStringLiteral("fontColor"), false);
    form->addRow(QStringLiteral("Colore testo"), m_fontColor);
    // The colour comes from the item data, not the label, so a template colour appended by
    // setColor is written back unchanged.
    connect(m_fontColor, &QComboBox::currentIndexChanged, this, [this, fontEdit](int) {
        const qint64 color = m_fontColor->currentData().value<qint64>();
        fontEdit([&](report::ReportFont &f) { f.color = color; });
    });

    m_hAlign = new QComboBox(page);
    narrow(m_hAlign);
    m_hAlign->setObjectName(QStringLiteral("hAlign"));
    m_hAlign->addItems({QStringLiteral("A sinistra"), QStringLiteral("Al centro"), QStringLiteral("A destra"),
                        QStringLiteral("Giustificato")});
    m_vAlign = new QComboBox(page);
    narrow(m_vAlign);
    m_vAlign->setObjectName(QStringLiteral("vAlign"));
    m_vAlign->addItems({QStringLiteral("In alto"), QStringLiteral("Al centro"), QStringLiteral("In basso")});
    form->addRow(QStringLiteral("Allineamento"), m_hAlign);
    form->addRow(QStringLiteral("Verticale"), m_vAlign);
    // The index is cast straight to HAlign or VAlign, so the list order must follow the order of
    // those values.
    connect(m_hAlign, &QComboBox::currentIndexChanged, this, [this](int i) {
        editObject(QStringLiteral("Allineamento"), [i](ReportObject &o) { o.hAlign = ReportObject::HAlign(i); });
    });
    connect(m_vAlign, &QComboBox::currentIndexChanged, this, [this](int i) {
        editObject(QStringLiteral("Allineamento"), [i](ReportObject &o) { o.vAlign = ReportObject::VAlign(i); });
    });
    m_wordWrap = new QCheckBox(QStringLiteral("A capo automatico"), page);
    m_wordWrap->setObjectName(QStringLiteral("wordWrap"));
    form->addRow(QString(), m_wordWrap);
    connect(m_wordWrap, &QCheckBox::toggled, this,
            [this](bool on) { editObject(QStringLiteral("A capo"), [on](ReportObject &o) { o.wordWrap = on; }); });

    auto *frameRow = new QHBoxLayout;
    // Each check box owns one bit of frame.sides. Ticking Su on a frame with only Sx set adds the
    // Top bit and keeps Sx.
    const std::array<std::pair<const char *, int>, 4> sides = {{{"Sx", report::ReportFrame::Left},
                                                                {"Dx", report::ReportFrame::Right},
                                                                {"Su", report::ReportFrame::Top},
                                                                {"Giù", report::ReportFrame::Bottom}}};
    for (int i = 0; i < 4; ++i) {
        m_frameSides[i] = new QCheckBox(QString::fromUtf8(sides[i].first), page);
        m_frameSides[i]->setObjectName(QStringLiteral("frameSide%1").arg(i));
        frameRow->addWidget(m_frameSides[i]);
        const int bit = sides[i].second;
        connect(m_frameSides[i], &QCheckBox::toggled, this, [this, bit](bool on) {
            editObject(QStringLiteral("Bordo"),
                       [&](ReportObject &o) { o.frame.sides = on ? (o.frame.sides | bit) : (o.frame.sides & ~bit); });
        });
    }
    frameRow->addStretch(1);
    form->addRow(QStringLiteral("Bordo"), frameRow);
    // Two decimals between 0 and 10 mm, so the arrows step by 0,05.
    m_frameWidth = lengthEdit(QStringLiteral("frameWidth"), 0, 10, 2);
    form->addRow(QStringLiteral("Spessore bordo"), m_frameWidth);
    connect(m_frameWidth, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editObject(QStringLiteral("Bordo"), [v](ReportObject &o) { o.frame.width = v; }); });
    m_fill = colorBox(QStringLiteral("fillColor"), true);
    form->addRow(QStringLiteral("Sfondo"), m_fill);
    // This box is built with Nessuno, so a fill can be cleared to ReportColor::none.
    connect(m_fill, &QComboBox::currentIndexChanged, this, [this](int) {
        const qint64 color = m_fill->currentData().value<qint64>();
        editObject(QStringLiteral("Sfondo"), [color](ReportObject &o) { o.fillColor = color; });
    });

    m_formatKind = new QComboBox(page);
    narrow(m_formatKind);
    m_formatKind->setObjectName(QStringLiteral("formatKind"));
    m_formatKind->addItems({QStringLiteral("Nessuno"), QStringLiteral("Numero"), QStringLiteral("Data e ora"),
                            QStringLiteral("Sì/No"), QStringLiteral("Testo")});
    m_formatString = new QLineEdit(page);
    m_formatString->setObjectName(QStringLiteral("formatString"));
    m_formatString->setPlaceholderText(QStringLiteral("es. %2.2n"));
    form->addRow(QStringLiteral("Formato"), m_formatKind);
    form->addRow(QStringLiteral("Stringa formato"), m_formatString);
    connect(m_formatKind, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The list follows the order of the format kinds, None first.
        static const report::DisplayFormat::Kind kinds[] = {
            report::DisplayFormat::Kind::None, report::DisplayFormat::Kind::Numeric,
            report::DisplayFormat::Kind::DateTime, report::DisplayFormat::Kind::Boolean,
            report::DisplayFormat::Kind::Text};
        editObject(QStringLiteral("Formato"), [i](ReportObject &o) { o.displayFormat.kind = kinds[i]; });
    });
    // The format string is written as typed, untrimmed, each time editing ends.
    connect(m_formatString, &QLineEdit::editingFinished, this, [this] {
        const QString text = m_formatString->text();
        editObject(QStringLiteral("Formato"), [&](ReportObject &o) { o.displayFormat.formatStr = text; });
    });
    m_visible = new QCheckBox(QStringLiteral("Visibile"), page);
    m_visible->setObjectName(QStringLiteral("visible"));
    form->addRow(QString(), m_visible);
    connect(m_visible, &QCheckBox::toggled, this,
            [this](bool on) { editObject(QStringLiteral("Visibile"), [on](ReportObject &o) { o.visible = on; }); });
    return page;
}

// The rows of a barcode (shown for barcodes only): symbology, what it encodes, rotation and
// the text under the bars.
void PropertyPanel::buildBarcodeRows(QFormLayout *form, QWidget *page)
{
    // The item data is the BarType text of each kind from DesignSession::barcodeKinds; the label
    // is only shown.
    m_barType = new QComboBox(page);
    narrow(m_barType);
    m_barType->setObjectName(QStringLiteral("barcodeType"));
    for (const DesignSession::BarcodeKind &kind : DesignSession::barcodeKinds())
        m_barType->addItem(QString::fromUtf8(kind.label), QString::fromLatin1(kind.barType));
    form->addRow(QStringLiteral("Codice a barre"), m_barType);
    // The BarType attribute is always written. The class name switches between the 2D and the
    // linear view only when the type is one of the known kinds, so a type kept from the template
    // leaves the object's class as it was.
    connect(m_barType, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QString barType = m_barType->itemData(i).toString();
        const auto &kinds = DesignSession::barcodeKinds();
        const auto kind = std::find_if(kinds.cbegin(), kinds.cend(), [&](const DesignSession::BarcodeKind &k) {
            return barType == QLatin1String(k.barType);
        });
        editObject(QStringLiteral("Tipo di codice a barre"), [&](ReportObject &o) {
            o.attributes.set(QStringLiteral("BarType"), barType);
            if (kind != kinds.cend())
                o.className = QLatin1String(kind->twoD ? "TfrxBarcode2DView" : "TfrxBarCodeView");
        });
    });

    m_barData = new QLineEdit(page);
    m_barData->setObjectName(QStringLiteral("barcodeData"));
    m_barData->setToolTip(QStringLiteral("Il testo da codificare, oppure un campo tra parentesi quadre, ad esempio "
                                         "[frxDBDataset1.\"NumRaccomandata\"]; si può anche trascinare un campo "
                                         "dal pannello dei dati sul codice a barre"));
    form->addRow(QStringLiteral("Dati"), m_barData);
    // The write is skipped when the trimmed box text equals the current data source, so leaving
    // the box untouched changes nothing. Otherwise setBarcodeSource receives the text untrimmed.
    connect(m_barData, &QLineEdit::editingFinished, this, [this] {
        const ReportObject *o = m_document->object(m_session->current());
        if (m_loading || !o || m_barData->text().trimmed() == report::Barcode::dataSource(*o))
            return;
        const QString source = m_barData->text();
        editObject(QStringLiteral("Dati del codice a barre"),
                   [&](ReportObject &changed) { DesignSession::setBarcodeSource(changed, source); });
    });

    m_barRotation = new QComboBox(page);
    narrow(m_barRotation);
    m_barRotation->setObjectName(QStringLiteral("barcodeRotation"));
    // The item data is the turn in degrees, and it is stored as text in the Rotation attribute.
    for (const int turn : {0, 90, 180, 270})
        m_barRotation->addItem(QStringLiteral("%1°").arg(turn), turn);
    form->addRow(QStringLiteral("Rotazione"), m_barRotation);
    connect(m_barRotation, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QString turn = QString::number(m_barRotation->itemData(i).toInt());
        editObject(QStringLiteral("Rotazione"),
                   [&](ReportObject &o) { o.attributes.set(QStringLiteral("Rotation"), turn); });
    });

    m_barShowText = new QCheckBox(QStringLiteral("Testo leggibile sotto le barre"), page);
    m_barShowText->setObjectName(QStringLiteral("barcodeShowText"));
    form->addRow(QString(), m_barShowText);
    // ShowText is stored as the text True or False.
    connect(m_barShowText, &QCheckBox::toggled, this, [this](bool on) {
        editObject(QStringLiteral("Testo del codice a barre"), [on](ReportObject &o) {
            o.attributes.set(QStringLiteral("ShowText"), on ? QStringLiteral("True") : QStringLiteral("False"));
        });
    });
    // Kept so loadObject can show or hide the barcode, picture and text rows of this form by
    // object type.
    m_objectForm = form;
}

// The rows of a picture (shown for pictures only): how it fits its box, where its image
// comes from, and another image for it.
void PropertyPanel::buildPictureRows(QFormLayout *form, QWidget *page)
{
    m_pictureFit = new QComboBox(page);
    narrow(m_pictureFit);
    m_pictureFit->setObjectName(QStringLiteral("pictureFit"));
    m_pictureFit->addItems({QStringLiteral("Adatta mantenendo le proporzioni"), QStringLiteral("Adatta al riquadro"),
                            QStringLiteral("Dimensione originale")});
    form->addRow(QStringLiteral("Adattamento"), m_pictureFit);
    // Row 0 stretches while keeping proportions, 1 stretches to the box, and 2 keeps the original
    // size. loadObject maps the two flags back to the same rows.
    connect(m_pictureFit, &QComboBox::currentIndexChanged, this, [this](int i) {
        editObject(QStringLiteral("Adattamento dell'immagine"), [i](ReportObject &o) {
            o.pictureStretched = i != 2;
            o.pictureKeepAspectRatio = i == 0;
        });
    });
    m_pictureCenter = new QCheckBox(QStringLiteral("Centrata nel riquadro"), page);
    m_pictureCenter->setObjectName(QStringLiteral("pictureCenter"));
    form->addRow(QString(), m_pictureCenter);
    connect(m_pictureCenter, &QCheckBox::toggled, this, [this](bool on) {
        editObject(QStringLiteral("Immagine centrata"), [on](ReportObject &o) { o.pictureCenter = on; });
    });
    m_pictureSource = new QLineEdit(page);
    m_pictureSource->setObjectName(QStringLiteral("pictureSource"));
    m_pictureSource->setPlaceholderText(QStringLiteral("l'immagine salvata nel modello"));
    m_pictureSource->setToolTip(QStringLiteral("Vuoto: l'immagine salvata nel modello. Un campo tra parentesi quadre, "
                                               "ad esempio [frxDBDataset1.\"Logo\"], con un'immagine o il nome di "
                                               "un file; oppure il nome di un file"));
    form->addRow(QStringLiteral("Immagine da"), m_pictureSource);
    // As with the barcode data, an unchanged trimmed text writes nothing, and setPictureSource
    // receives the untrimmed text.
    connect(m_pictureSource, &QLineEdit::editingFinished, this, [this] {
        const ReportObject *o = m_document->object(m_session->current());
        if (m_loading || !o || m_pictureSource->text().trimmed() == DesignSession::pictureSource(*o))
            return;
        const QString source = m_pictureSource->text();
        editObject(QStringLiteral("Origine dell'immagine"),
                   [&](ReportObject &changed) { DesignSession::setPictureSource(changed, source); });
    });
    m_changePicture = new QPushButton(QStringLiteral("Cambia immagine..."), page);
    m_changePicture->setObjectName(QStringLiteral("changePicture"));
    form->addRow(QString(), m_changePicture);
    // The panel does not choose the image itself. The button only emits changePictureRequested for
    // whoever holds the panel.
    connect(m_changePicture, &QPushButton::clicked, this, &PropertyPanel::changePictureRequested);
}

QWidget *PropertyPanel::buildBandPage()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    m_bandName = new QLineEdit(page);
    m_bandName->setObjectName(QStringLiteral("bandName"));
    form->addRow(QStringLiteral("Nome"), m_bandName);
    // Same rule as the object name: read when editing ends, trimmed, and written only if
    // acceptedName allows it.
    connect(m_bandName, &QLineEdit::editingFinished, this, [this] {
        const Band *b = m_document->band(m_session->current());
        if (!b || m_loading)
            return;
        const QString name = m_bandName->text().trimmed();
        if (acceptedName(m_bandName, b->id, b->name, name))
            editBand(QStringLiteral("Nome"), [&](Band &changed) { changed.name = name; });
    });
    m_bandHeight = lengthEdit(QStringLiteral("bandHeight"), 0, 2000);
    form->addRow(QStringLiteral("Altezza"), m_bandHeight);
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editBand(QStringLiteral("Altezza della banda"), [v](Band &b) { b.height = v; }); });
    m_bandDataSet = new QComboBox(page);
    narrow(m_bandDataSet);
    m_bandDataSet->setObjectName(QStringLiteral("bandDataSet"));
    form->addRow(QStringLiteral("Dati"), m_bandDataSet);
    // activated fires only on a user choice, so rebuilding and selecting the list in loadBand does
    // not reach this handler. An empty data set clears the name as well; otherwise the name comes
    // from the report's dataSetNameOf.
    connect(m_bandDataSet, &QComboBox::activated, this, [this](int) {
        const QString dataSet = m_bandDataSet->currentData().toString();
        editBand(QStringLiteral("Dati della banda"), [&](Band &b) {
            b.dataSet = dataSet;
            b.dataSetName = dataSet.isEmpty() ? QString() : m_document->report().dataSetNameOf(dataSet);
        });
    });
    return page;
}

QWidget *PropertyPanel::buildPagePage()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    m_paper = new QComboBox(page);
    narrow(m_paper);
    m_paper->setObjectName(QStringLiteral("paper"));
    for (const Paper &p : papers)
        m_paper->addItem(QString::fromUtf8(p.name), p.code);
    form->addRow(QStringLiteral("Carta"), m_paper);
    // A known paper also sets the size in the page's current orientation: A4 on a landscape page
    // becomes 297 × 210. The custom entry changes only the code and keeps the size.
    connect(m_paper, &QComboBox::activated, this, [this](int index) {
        const Paper &paper = papers.at(index);
        editPage(QStringLiteral("Carta"), [&](ReportPage &p) {
            p.paperSize = paper.code;
            if (paper.width > 0) {
                const bool landscape = p.orientation == ReportPage::Orientation::Landscape;
                p.paperWidth = landscape ? paper.height : paper.width;
                p.paperHeight = landscape ? paper.width : paper.height;
            }
        });
    });
    m_paperWidth = lengthEdit(QStringLiteral("paperWidth"), 10, 2000);
    m_paperHeight = lengthEdit(QStringLiteral("paperHeight"), 10, 2000);
    form->addRow(QStringLiteral("Larghezza"), m_paperWidth);
    form->addRow(QStringLiteral("Altezza"), m_paperHeight);
    // Typing a width or height sets the paper to code 256, the custom entry, even when the size
    // matches a listed paper.
    connect(m_paperWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editPage(QStringLiteral("Carta"), [v](ReportPage &p) {
            p.paperWidth = v;
            p.paperSize = 256;
        });
    });
    connect(m_paperHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editPage(QStringLiteral("Carta"), [v](ReportPage &p) {
            p.paperHeight = v;
            p.paperSize = 256;
        });
    });
    m_orientation = new QComboBox(page);
    narrow(m_orientation);
    m_orientation->setObjectName(QStringLiteral("orientation"));
    m_orientation->addItems({QStringLiteral("Verticale (ritratto)"), QStringLiteral("Orizzontale (paesaggio)")});
    form->addRow(QStringLiteral("Orientamento"), m_orientation);
    // Width and height are swapped only on a real change of orientation. Choosing the orientation
    // already set leaves a 210 × 297 page alone, while going to landscape gives 297 × 210.
    connect(m_orientation, &QComboBox::activated, this, [this](int i) {
        editPage(QStringLiteral("Orientamento"), [i](ReportPage &p) {
            const auto wanted = i == 1 ? ReportPage::Orientation::Landscape : ReportPage::Orientation::Portrait;
            if (p.orientation != wanted) {
                std::swap(p.paperWidth, p.paperHeight);
                p.orientation = wanted;
            }
        });
    });
    const std::array<const char *, 4> marginNames = {"Margine sinistro", "Margine destro", "Margine superiore",
                                                     "Margine inferiore"};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = lengthEdit(QStringLiteral("margin%1").arg(i), -200, 500);
        form->addRow(QString::fromUtf8(marginNames[i]), m_margins[i]);
        // Index i pairs each label with its field in the same order: left, right, top, bottom.
        connect(m_margins[i], &QDoubleSpinBox::valueChanged, this, [this, i](double v) {
            editPage(QStringLiteral("Margini"), [i, v](ReportPage &p) {
                double *margins[] = {&p.leftMargin, &p.rightMargin, &p.topMargin, &p.bottomMargin};
                *margins[i] = v;
            });
        });
    }
    return page;
}

// A name typed into the panel: a new one that the template can take. Otherwise the box
// shows the name again and the clerk is told why (nothing is said when it did not change).
bool PropertyPanel::acceptedName(QLineEdit *box, quint32 id, const QString &current, const QString &typed)
{
    // A name that is unchanged after the callers' trimming, such as " Foo " for Foo, puts the
    // stored name back with no message.
    if (typed == current) {
        box->setText(current);
        return false;
    }
    // nameProblem gives the reason the name cannot be taken, or an empty text when it can. When
    // there is a reason, the old name goes back into the box before the error is shown.
    const QString why = m_document->nameProblem(id, typed);
    if (why.isEmpty())
        return true;
    box->setText(current);
    ui::Prompts::current().error(this, why);
    return false;
}

// Works on a copy of the current object, so the document receives one whole object per change,
// labelled with what. Nothing happens while loading or when the current id is not an object.
void PropertyPanel::editObject(const QString &what, const std::function<void(ReportObject &)> &change)
{
    if (m_loading)
        return;
    const ReportObject *o = m_document->object(m_session->current());
    if (!o)
        return;
    ReportObject changed = *o;
    change(changed);
    m_document->setObject(changed, what);
}

// The copy's object list is cleared before the change and the call, so only the band's own fields
// travel with it.
void PropertyPanel::editBand(const QString &what, const std::function<void(Band &)> &change)
{
    if (m_loading)
        return;
    const Band *b = m_document->band(m_session->current());
    if (!b)
        return;
    Band changed = *b;
    changed.objects.clear();
    change(changed);
    m_document->setBand(changed, what);
}

// Same pattern for the page: bands and objects are cleared from the copy before it is sent.
void PropertyPanel::editPage(const QString &what, const std::function<void(ReportPage &)> &change)
{
    if (m_loading)
        return;
    const ReportPage *p = m_document->page(m_session->current());
    if (!p)
        return;
    ReportPage changed = *p;
    changed.bands.clear();
    changed.objects.clear();
    change(changed);
    m_document->setPage(changed, what);
}

// m_loading stays set for the whole load, so handlers reached by setting values return without
// writing. The kind of the current id picks the page, and None shows the placeholder under a
// generic heading.
void PropertyPanel::refresh()
{
    m_loading = true;
    const quint32 id = m_session->current();
    switch (m_document->kindOf(id)) {
    case ReportDocument::Kind::Object:
        loadObject(*m_document->object(id));
        m_stack->setCurrentWidget(m_objectPage);
        break;
    case ReportDocument::Kind::Band:
        loadBand(*m_document->band(id));
        m_stack->setCurrentWidget(m_bandPage);
        break;
    case ReportDocument::Kind::Page:
        loadPage(*m_document->page(id));
        m_stack->setCurrentWidget(m_pagePage);
        break;
    case ReportDocument::Kind::None:
        m_heading->setText(QStringLiteral("Proprietà"));
        m_stack->setCurrentWidget(m_nothing);
        break;
    }
    m_loading = false;
}

void PropertyPanel::loadObject(const ReportObject &o)
{
    // With more than one object selected, the heading says how many, but the boxes show and edit
    // only the current object.
    const int count = int(m_session->selection().size());
    m_heading->setText(count > 1 ? QStringLiteral("%1 (%2 oggetti selezionati)").arg(o.name).arg(count) : o.name);
    // Blocks the value widgets while they are filled. The other boxes rely on m_loading, or on
    // signals that only user actions emit.
    const QSignalBlocker blockers[] = {
        QSignalBlocker(m_left),          QSignalBlocker(m_top),           QSignalBlocker(m_width),
        QSignalBlocker(m_height),        QSignalBlocker(m_parentFont),    QSignalBlocker(m_fontName),
        QSignalBlocker(m_fontSize),      QSignalBlocker(m_bold),          QSignalBlocker(m_italic),
        QSignalBlocker(m_underline),     QSignalBlocker(m_fontColor),     QSignalBlocker(m_hAlign),
        QSignalBlocker(m_vAlign),        QSignalBlocker(m_wordWrap),      QSignalBlocker(m_frameWidth),
        QSignalBlocker(m_fill),          QSignalBlocker(m_formatKind),    QSignalBlocker(m_visible),
        QSignalBlocker(m_frameSides[0]), QSignalBlocker(m_frameSides[1]), QSignalBlocker(m_frameSides[2]),
        QSignalBlocker(m_frameSides[3])};
    // Skipped only when the box has focus and already shows the stored name.
    if (!m_name->hasFocus() || m_name->text() != o.name)
        m_name->setText(o.name);
    m_left->setValue(o.left);
    m_top->setValue(o.top);
    m_width->setValue(o.width);
    m_height->setValue(o.height);
    // Only a different text is set, so the cursor stays put while typing and no needless
    // textChanged runs.
    if (m_text->toPlainText() != o.text)
        m_text->setPlainText(o.text);
    const bool picture = o.type == ReportObject::Type::Picture;
    // Picture rows show for pictures only, barcode rows for barcodes only, and the text row for
    // neither.
    for (QWidget *w : std::initializer_list<QWidget *>{m_pictureFit, m_pictureCenter, m_pictureSource, m_changePicture})
        m_objectForm->setRowVisible(w, picture);
    if (picture) {
        const QSignalBlocker pictureBlockers[] = {QSignalBlocker(m_pictureFit), QSignalBlocker(m_pictureCenter)};
        m_pictureFit->setCurrentIndex(!o.pictureStretched ? 2 : o.pictureKeepAspectRatio ? 0 : 1);
        m_pictureCenter->setChecked(o.pictureCenter);
        if (!m_pictureSource->hasFocus())
            m_pictureSource->setText(DesignSession::pictureSource(o));
    }
    const bool barcode = report::Barcode::isBarcode(o);
    for (QWidget *w : std::initializer_list<QWidget *>{m_barType, m_barData, m_barRotation, m_barShowText})
        m_objectForm->setRowVisible(w, barcode);
    m_objectForm->setRowVisible(m_text, !barcode && !picture);
    if (barcode) {
        const QSignalBlocker barBlockers[] = {QSignalBlocker(m_barType), QSignalBlocker(m_barRotation),
                                              QSignalBlocker(m_barShowText)};
        const QString barType = o.attributes.value(QStringLiteral("BarType"));
        // A BarType not among the known kinds is appended under its own text, so it can still be
        // selected.
        if (m_barType->findData(barType) < 0 && !barType.isEmpty())
            m_barType->addItem(barType, barType); // a symbology of the template, kept as it is
        m_barType->setCurrentIndex(m_barType->findData(barType));
        if (!m_barData->hasFocus())
            m_barData->setText(report::Barcode::dataSource(o));
        const int turn = o.attributes.value(QStringLiteral("Rotation")).toInt();
        // The angle is brought into 0–359 before the lookup: -90 becomes 270 and 450 becomes 90.
        // An angle not in the list, such as 45, finds no row, and std::max picks row 0, 0°.
        m_barRotation->setCurrentIndex(std::max(0, m_barRotation->findData(((turn % 360) + 360) % 360)));
        // Any value other than False, compared without case, ticks the box.
        m_barShowText->setChecked(
            o.attributes.value(QStringLiteral("ShowText")).compare(QLatin1String("False"), Qt::CaseInsensitive) != 0);
    }
    // Font, alignment, format and text controls are enabled only for text objects. For other
    // objects they still show values but cannot be used.
    const bool text = o.isText();
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_text, m_parentFont, m_fontName, m_fontSize, m_bold, m_italic, m_underline,
                                          m_fontColor, m_hAlign, m_vAlign, m_wordWrap, m_formatKind, m_formatString})
        w->setEnabled(text);
    // The font shown is the effective one, so an object on its band's font shows that font rather
    // than its own stored one.
    const report::ReportFont font = m_document->effectiveFont(o.id);
    m_parentFont->setChecked(o.parentFont);
    // A family not yet listed is added, so the editable box keeps it as an item.
    if (m_fontName->findText(font.name) < 0)
        m_fontName->addItem(font.name);
    m_fontName->setCurrentText(font.name);
    // Rounded to whole points because the spin box holds integers: 9.5 pt shows as 10.
    m_fontSize->setValue(int(std::lround(font.pointSize())));
    m_bold->setChecked(font.bold());
    m_italic->setChecked(font.italic());
    m_underline->setChecked(font.underline());
    setColor(m_fontColor, font.color);
    m_hAlign->setCurrentIndex(int(o.hAlign));
    m_vAlign->setCurrentIndex(int(o.vAlign));
    m_wordWrap->setChecked(o.wordWrap);
    const int bits[] = {report::ReportFrame::Left, report::ReportFrame::Right, report::ReportFrame::Top,
                        report::ReportFrame::Bottom};
    for (int i = 0; i < 4; ++i)
        m_frameSides[i]->setChecked(o.frame.sides & bits[i]);
    m_frameWidth->setValue(o.frame.width);
    setColor(m_fill, o.fillColor);
    // The switch maps each format kind to its list row, the reverse of the kinds table in
    // buildObjectPage; None gives row 0.
    m_formatKind->setCurrentIndex(int(o.displayFormat.kind) < m_formatKind->count() ? [&] {
        switch (o.displayFormat.kind) {
        case report::DisplayFormat::Kind::Numeric: return 1;
        case report::DisplayFormat::Kind::DateTime: return 2;
        case report::DisplayFormat::Kind::Boolean: return 3;
        case report::DisplayFormat::Kind::Text: return 4;
        case report::DisplayFormat::Kind::None: break;
        }
        return 0;
    }() : 0);
    // Left alone while it has focus, so a reload during typing does not replace what is being
    // typed.
    if (!m_formatString->hasFocus())
        m_formatString->setText(o.displayFormat.formatStr);
    m_visible->setChecked(o.visible);
}

void PropertyPanel::loadBand(const Band &b)
{
    // The heading is the same name, kind and data set text that the band's strip shows.
    m_heading->setText(Measures::bandTitle(b, m_document->report()));
    const QSignalBlocker heightBlock(m_bandHeight);
    if (!m_bandName->hasFocus())
        m_bandName->setText(b.name);
    m_bandHeight->setValue(b.height);
    // The data set list is rebuilt on every load from the report's data sets. Row 0 is (nessuno)
    // with empty data. A data set named by the band but missing from the report is appended under
    // its id, so it still shows.
    m_bandDataSet->clear();
    m_bandDataSet->addItem(QStringLiteral("(nessuno)"), QString());
    for (const report::ReportDataSetRef &ref : m_document->report().datasets)
        m_bandDataSet->addItem(ref.dataSetName.isEmpty() ? ref.dataSet : ref.dataSetName, ref.dataSet);
    int index = m_bandDataSet->findData(b.dataSet);
    if (index < 0 && !b.dataSet.isEmpty()) {
        m_bandDataSet->addItem(b.dataSet, b.dataSet);
        index = m_bandDataSet->count() - 1;
    }
    m_bandDataSet->setCurrentIndex(std::max(0, index));
    // Only data bands can pick a data set; for other bands the list shows its value greyed out.
    m_bandDataSet->setEnabled(b.isDataBand());
}

void PropertyPanel::loadPage(const ReportPage &p)
{
    m_heading->setText(QStringLiteral("Pagina %1").arg(p.name));
    // Paper and orientation need no blocker, because their handlers listen to activated, which
    // setCurrentIndex does not emit.
    const QSignalBlocker blockers[] = {QSignalBlocker(m_paperWidth), QSignalBlocker(m_paperHeight),
                                       QSignalBlocker(m_margins[0]), QSignalBlocker(m_margins[1]),
                                       QSignalBlocker(m_margins[2]), QSignalBlocker(m_margins[3])};
    const int paperIndex = m_paper->findData(p.paperSize);
    // A paper code not in the list shows as the last entry, Personalizzato.
    m_paper->setCurrentIndex(paperIndex >= 0 ? paperIndex : m_paper->count() - 1);
    m_paperWidth->setValue(p.paperWidth);
    m_paperHeight->setValue(p.paperHeight);
    // Any orientation other than Landscape shows as portrait, row 0.
    m_orientation->setCurrentIndex(p.orientation == ReportPage::Orientation::Landscape ? 1 : 0);
    m_margins[0]->setValue(p.leftMargin);
    m_margins[1]->setValue(p.rightMargin);
    m_margins[2]->setValue(p.topMargin);
    m_margins[3]->setValue(p.bottomMargin);
}

} // namespace velmora::reportdesigner
