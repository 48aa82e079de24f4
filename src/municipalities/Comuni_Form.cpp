/*
 * Builds the municipality lookup window: a grid over a private municipalities table, with buttons
 * to copy the current row into the address-book entry or to close. The constructor opens the table
 * empty, and the stored file is read only on the first show (FormActivate). That first show then
 * places the current row by the entry's city, province and postcode. "Inserisci", Enter and
 * double-click all go through SpeedButton1Click, which copies and accepts. A title click reorders
 * the table by that column's field. The global FormComuni points at the most recently built window
 * and is cleared only by that window's destructor.
 */
#include "municipalities/Comuni_Form.h"

#include "municipalities/Comuni.h"
#include "municipalities/ComuniGrid.h"
#include "ui/Prompts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <iterator>

namespace velmora::municipalities {

TFormComuni *FormComuni = nullptr;

namespace {

// The pixel sizes below were laid out for this dpi and are scaled by dpi/106. At 96 dpi the
// window's 298×287 becomes qRound(269.9)×qRound(259.9) = 270×260.
constexpr qreal kDesignDpi = 106;

// Column -> the order its title sets (matched to field names without regard to case).
const char *const kOrderOfColumn[] = {"Comune", "Provincia", "CODAVVPOST"};

} // namespace

QSize TFormComuni::designedSize(qreal dpi)
{
    return {qRound(298 * dpi / kDesignDpi), qRound(287 * dpi / kDesignDpi)};
}

TFormComuni::TFormComuni(table::Table &clienti, const QString &folder, const QString &searchFor, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_comuni(Comuni::tableName(), Comuni::fields())
    , m_clienti(&clienti)
    , m_folder(folder)
    , m_searchFor(searchFor)
{
    setObjectName(QStringLiteral("FormComuni"));
    setWindowTitle(QStringLiteral("Comuni"));
    FormComuni = this;
    // Opened empty so the grid can be built over it; the file is read later, on first show.
    m_comuni.open();

    // A zero or negative logical dpi falls back to 96.
    const qreal dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const auto px = [dpi](int designed) { return qRound(designed * dpi / kDesignDpi); };

    m_grid = new ComuniGrid(&m_comuni,
                            {{QStringLiteral("COMUNE"), QStringLiteral("Comune"), 100},
                             {QStringLiteral("PROVINCIA"), QStringLiteral("PR"), 20},
                             {QStringLiteral("CODAVVPOST"), QStringLiteral("Cap"), 50}},
                            kDesignDpi, this);
    m_grid->setObjectName(QStringLiteral("DBGridEh2"));
    // The stretch shares match the designed widths 100:20:50, so widening keeps the columns'
    // proportions.
    m_grid->setStretchShares({100, 20, 50});
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setSortMarker(0);

    m_insertButton = new QPushButton(QStringLiteral("&Inserisci"), this);
    m_insertButton->setObjectName(QStringLiteral("SpeedButton1"));
    m_closeButton = new QPushButton(QStringLiteral("&Chiudi"), this);
    m_closeButton->setObjectName(QStringLiteral("SpeedButton2"));
    for (QPushButton *b : {m_insertButton, m_closeButton}) {
        // Each button keeps at least its scaled 57×21 design size, but grows to its size hint when
        // the font needs more.
        b->setFixedSize(QSize(px(57), px(21)).expandedTo(b->sizeHint()));
        // Neither button is auto-default, so Enter is not taken by a default button.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 3);
    layout->setSpacing(3);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 3, 0);
    buttons->addStretch(1);
    buttons->addWidget(m_insertButton);
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);

    connect(m_insertButton, &QPushButton::clicked, this, &TFormComuni::SpeedButton1Click);
    connect(m_closeButton, &QPushButton::clicked, this, &TFormComuni::SpeedButton2Click);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TFormComuni::DBGridEh2DblClick);
    connect(m_grid, &ui::TableGrid::enterPressed, this, &TFormComuni::SpeedButton1Click);
    connect(m_grid, &ui::TableGrid::titleClicked, this, &TFormComuni::DBGridEh2TitleBtnClick);

    setFixedSize(designedSize(dpi));
    // The window is centred on the primary screen's free area; with no screen it stays where Qt
    // put it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_grid->setFocus();
}

TFormComuni::~TFormComuni()
{
    if (FormComuni == this)
        FormComuni = nullptr;
}

void TFormComuni::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TFormComuni::FormActivate()
{
    // The guard limits reading and placing to the first show, so showing the window again keeps
    // the user's current row and order.
    if (m_opened)
        return;
    m_opened = true;
    // On a read error the message is shown but the window stays open over the table.
    if (const table::TableError e = Comuni::open(m_comuni, m_folder))
        ui::Prompts::current().error(this, e.message);
    m_grid->setSortMarker(0);
    // The list opens on the entry's own municipality and postcode (FORLÌ for "Forlì",
    // ROMA 00184 for a Roman entry with that postcode), so that Enter keeps them; failing
    // the whole name, on what the city row begins with ("busse" -> BUSSETO).
    const QString province = m_clienti ? m_clienti->value(QStringLiteral("Provincia")).toString() : QString();
    const QString postcode = m_clienti ? m_clienti->value(QStringLiteral("Cap")).toString() : QString();
    const int found = Comuni::findStart(m_comuni, m_searchFor, province, postcode);
    if (found >= 0)
        m_comuni.moveTo(found);
    m_grid->followTable();
    // Scrolls to centre only when a row was found; otherwise the grid stays where followTable left
    // it.
    if (found >= 0 && m_grid->currentIndex().isValid())
        m_grid->scrollTo(m_grid->currentIndex(), QAbstractItemView::PositionAtCenter);
    m_grid->setFocus();
}

void TFormComuni::SpeedButton1Click()
{
    // Without an address book the window still accepts and closes, copying nothing.
    if (m_clienti)
        Comuni::copyInto(*m_clienti, m_comuni);
    accept();
}

void TFormComuni::SpeedButton2Click()
{
    reject();
}

void TFormComuni::DBGridEh2DblClick()
{
    SpeedButton1Click();
}

void TFormComuni::DBGridEh2TitleBtnClick(int column)
{
    // Only columns listed in kOrderOfColumn reorder; the three entries line up with the grid's
    // three columns.
    if (column < 0 || column >= int(std::size(kOrderOfColumn)))
        return;
    m_comuni.setOrder(QString::fromLatin1(kOrderOfColumn[column]));
    m_grid->setSortMarker(column);
}

} // namespace velmora::municipalities
