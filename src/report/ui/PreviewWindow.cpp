/*
 * Builds a modal, maximized print preview around one prepared report, held in m_prepared, which
 * the page view and thumbnail model read through a pointer. A report can arrive all at once
 * through setPrepared, or in growing batches through showPagesSoFar while its layout is still
 * running; in that case the window stays responsive, and printing, export, page set-up and search
 * stay disabled until setPrepared delivers the whole report. Every page change goes through
 * goToPage, then showPage, then updateNavigation. That chain keeps the spin box, the thumbnail
 * list, the search highlights and the enabled state of the actions in step with m_current. A fit
 * mode chosen for zoom is applied again on each viewport resize, until an explicit zoom level
 * clears it.
 */
#include "report/ui/PreviewWindow.h"

#include "report/model/ReportErrors.h"
#include "report/paint/PagePainter.h"
#include "report/paint/PdfExporter.h"
#include "report/ui/PageSetupDialog.h"
#include "report/ui/PageThumbnails.h"
#include "report/ui/PageView.h"
#include "report/ui/PrintDialogs.h"
#include "report/ui/ReportPrinter.h"
#include "settings/RememberedFolder.h"
#include "ui/ConfirmReplace.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora::reportui {

namespace {

// Where the folder of the last PDF export is remembered.
const QString kSettingsSection = QStringLiteral("PreviewWindow");
const QString kExportDialog = QStringLiteral("ExportDialog");

// Must stay in ascending order: zoomIn scans it forwards for the first larger step, and zoomOut
// scans it backwards for the first smaller one.
const double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

} // namespace

PreviewWindow::PreviewWindow(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Anteprima di stampa"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setModal(true);
    setWindowState(Qt::WindowMaximized);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // addAction returns the action it created, so a shortcut can be set on it in the same
    // statement.
    addAction(bar, QStringLiteral("print"), QStringLiteral("Stampa"), QStringLiteral("Stampa le pagine"), [this] {
        printClicked();
    })->setShortcut(QKeySequence::Print);
    addAction(bar, QStringLiteral("pdf"), QStringLiteral("Esporta in PDF"),
              QStringLiteral("Salva le pagine in un file PDF"), [this] { exportClicked(); });
    addAction(bar, QStringLiteral("setup"), QStringLiteral("Imposta pagina"),
              QStringLiteral("Formato della carta, orientamento e margini"), [this] { pageSetup(); });
    bar->addSeparator();
    addAction(bar, QStringLiteral("zoomIn"), QStringLiteral("Ingrandisci"), QStringLiteral("Ingrandisci"), [this] {
        zoomIn();
    })->setShortcut(QKeySequence::ZoomIn);
    addAction(bar, QStringLiteral("zoomOut"), QStringLiteral("Riduci"), QStringLiteral("Riduci"), [this] {
        zoomOut();
    })->setShortcut(QKeySequence::ZoomOut);
    addAction(bar, QStringLiteral("zoom100"), QStringLiteral("100 %"), QStringLiteral("Dimensione reale"),
              [this] { actualSize(); });
    addAction(bar, QStringLiteral("pageWidth"), QStringLiteral("Larghezza pagina"),
              QStringLiteral("Adatta alla larghezza della pagina"), [this] { zoomPageWidth(); });
    addAction(bar, QStringLiteral("wholePage"), QStringLiteral("Pagina intera"),
              QStringLiteral("Mostra la pagina intera"), [this] { zoomWholePage(); });
    m_zoomLabel = new QLabel(bar);
    m_zoomLabel->setMinimumWidth(80);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_zoomLabel);
    bar->addSeparator();
    addAction(bar, QStringLiteral("first"), QStringLiteral("|<"), QStringLiteral("Prima pagina"),
              [this] { goFirst(); });
    addAction(bar, QStringLiteral("previous"), QStringLiteral("<"), QStringLiteral("Pagina precedente"),
              [this] { goPrevious(); });
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setPrefix(QStringLiteral("Pagina "));
    m_pageBox->setToolTip(QStringLiteral("Vai alla pagina"));
    // With keyboard tracking off, valueChanged fires only when typing is finished, not on every
    // digit, so typing "12" does not jump to page 1 first.
    m_pageBox->setKeyboardTracking(false);
    bar->addWidget(m_pageBox);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int n) {
        // Value 0 is only used for an empty report, and a value equal to the page on show comes
        // back from goToPage itself; neither one navigates.
        if (n >= 1 && n - 1 != m_current)
            goToPage(n - 1);
    });
    addAction(bar, QStringLiteral("next"), QStringLiteral(">"), QStringLiteral("Pagina successiva"),
              [this] { goNext(); });
    addAction(bar, QStringLiteral("last"), QStringLiteral(">|"), QStringLiteral("Ultima pagina"), [this] { goLast(); });
    bar->addSeparator();
    m_findEdit = new QLineEdit(bar);
    m_findEdit->setPlaceholderText(QStringLiteral("Trova testo"));
    m_findEdit->setClearButtonEnabled(true);
    m_findEdit->setMaximumWidth(220);
    bar->addWidget(m_findEdit);
    connect(m_findEdit, &QLineEdit::returnPressed, this, [this] { findTyped(); });
    addAction(bar, QStringLiteral("find"), QStringLiteral("Trova"), QStringLiteral("Trova il testo nelle pagine"),
              [this] { findTyped(); });
    addAction(bar, QStringLiteral("findNext"), QStringLiteral("Successivo"), QStringLiteral("Trova il successivo"),
              [this] { findNextClicked(); })
        ->setShortcut(QKeySequence::FindNext);
    bar->addSeparator();
    addAction(bar, QStringLiteral("close"), QStringLiteral("Chiudi"), QStringLiteral("Chiudi l'anteprima"),
              [this] { reject(); });

    // Thumbnails are drawn as the list shows them: a long report opens at once.
    m_thumbnails = new PageThumbnails(this);
    m_pageList = new QListView(this);
    m_pageList->setModel(m_thumbnails);
    m_pageList->setUniformItemSizes(true);
    m_pageList->setIconSize(QSize(PageThumbnails::size, PageThumbnails::size));
    m_pageList->setViewMode(QListView::ListMode);
    m_pageList->setFlow(QListView::TopToBottom);
    m_pageList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pageList->setMinimumWidth(PageThumbnails::size + 90);
    m_pageList->setMaximumWidth(PageThumbnails::size + 160);
    m_pageList->setToolTip(QStringLiteral("Elenco delle pagine"));
    connect(m_pageList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &index) {
                // Skips the row already on show, so a current row set by updateNavigation does not
                // start another goToPage.
                if (index.isValid() && index.row() != m_current)
                    goToPage(index.row());
            });

    // The view has no parent here; the scroll area takes it over in setWidget.
    m_view = new PageView;
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setWidget(m_view);
    // The scroll area does not resize the view, so the view keeps the size its zoom gives it and
    // the area scrolls across it.
    m_scroll->setWidgetResizable(false);
    // The viewport's resize events reach eventFilter, which uses them to apply a width or
    // whole-page fit again.
    m_scroll->viewport()->installEventFilter(this);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_pageList);
    splitter->addWidget(m_scroll);
    splitter->setStretchFactor(1, 1);

    // Under the pages while a long report is still being prepared.
    m_preparingRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_preparingRow);
    row->setContentsMargins(8, 4, 8, 4);
    m_preparingLabel = new QLabel(m_preparingRow);
    m_preparingLabel->setObjectName(QStringLiteral("preparingLabel"));
    m_cancelButton = new QPushButton(QStringLiteral("Annulla"), m_preparingRow);
    m_cancelButton->setObjectName(QStringLiteral("cancelPreparation"));
    m_cancelButton->setToolTip(QStringLiteral("Interrompe la preparazione e chiude l'anteprima"));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    row->addWidget(m_preparingLabel, 1);
    row->addWidget(m_cancelButton);
    m_preparingRow->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_preparingRow);

    // The four navigation actions get standard style icons and icon-only buttons, while the rest
    // of the toolbar keeps text-only buttons.
    const std::pair<const char *, QStyle::StandardPixmap> icons[] = {{"first", QStyle::SP_MediaSkipBackward},
                                                                     {"previous", QStyle::SP_MediaSeekBackward},
                                                                     {"next", QStyle::SP_MediaSeekForward},
                                                                     {"last", QStyle::SP_MediaSkipForward}};
    for (const auto &[name, icon] : icons)
        m_actions.value(QString::fromLatin1(name))->setIcon(style()->standardIcon(icon));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const auto &[name, icon] : icons) {
        if (auto *button =
                qobject_cast<QToolButton *>(bar->widgetForAction(m_actions.value(QString::fromLatin1(name)))))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // Page set-up stays off until setPageSetup supplies both a page and a preparer.
    m_actions.value(QStringLiteral("setup"))->setEnabled(false);
    // The view keeps a pointer to the member m_prepared. Later reports are assigned into that same
    // object, so the pointer stays valid for the life of the window.
    m_view->setReport(&m_prepared);
    updateZoomLabel();
    updateNavigation();
}

PreviewWindow::~PreviewWindow() = default;

// Stores each action under its name in m_actions; updateNavigation and action() look actions up
// there by name. The slot is copied into the connection, so the caller's std::function does not
// have to outlive the call.
QAction *PreviewWindow::addAction(QToolBar *bar, const QString &name, const QString &text, const QString &tip,
                                  const std::function<void()> &slot)
{
    auto *a = bar->addAction(text);
    a->setObjectName(name);
    a->setToolTip(tip);
    connect(a, &QAction::triggered, this, [slot] { slot(); });
    m_actions.insert(name, a);
    return a;
}

void PreviewWindow::setPrepared(report::PreparedReport prepared)
{
    // When the final report follows a run of partial ones, the reader stays on the page they had
    // reached; otherwise the report opens on its first page.
    const int keep = m_preparing ? m_current : 0;
    m_preparing = false;
    m_preparingRow->hide();
    m_prepared = std::move(prepared);
    // Old hits point at pages and boxes of the previous report, so they are dropped; the search is
    // run again below when a text was being searched.
    m_hits.clear();
    m_hit = -1;
    m_view->setReport(&m_prepared);
    m_thumbnails->setReport(&m_prepared);
    m_current = -1;
    // The page is clamped to the new count. For example, page index 7 kept from a run that is
    // replaced by a 5-page report lands on index 4.
    goToPage(qBound(0, keep, qMax(0, pageCount() - 1)));
    if (!m_findText.isEmpty())
        find(m_findText);
}

bool PreviewWindow::showPagesSoFar(const report::PreparedReport &soFar)
{
    // Returns false at once after a cancel, so the preparation loop can stop without one more
    // redraw.
    if (m_cancelled)
        return false;
    // The pages so far are taken (shared, not copied) a few times a second:
    // more often would only slow the preparation down.
    if (!m_preparing || m_sinceShown.elapsed() >= 200) {
        const bool opening = !m_preparing;
        m_preparing = true;
        m_sinceShown.start();
        m_prepared = soFar;
        if (opening) {
            m_view->setReport(&m_prepared);
            m_thumbnails->setReport(&m_prepared);
            m_current = -1;
            goToPage(0);
        } else {
            // Later batches only grow the page count of the thumbnail model; the view and page on
            // show are left as they are.
            m_thumbnails->setPageCount(pageCount());
            updateNavigation();
        }
        m_preparingLabel->setText(QStringLiteral("Preparazione delle pagine: %1...").arg(pageCount()));
        m_preparingRow->show();
        // The window is opened from here when the first batch arrives; show() keeps it modal
        // without blocking the caller's loop.
        if (opening && !isVisible())
            show();
    }
    // Processes pending events so that clicks and closes are handled. A click on "Annulla" or a
    // close goes through done(), which sets m_cancelled, and the return value below reports it.
    QCoreApplication::processEvents();
    return !m_cancelled;
}

void PreviewWindow::done(int result)
{
    // m_cancelled is set only while pages are still being prepared, so closing a finished preview
    // is not taken as a cancelled preparation.
    if (m_preparing)
        m_cancelled = true;
    QDialog::done(result);
}

void PreviewWindow::setPageSetup(report::ReportPage *page, Preparer prepare)
{
    m_setupPage = page;
    m_prepare = std::move(prepare);
    updateNavigation();
}

// Clamps any index into range; goPrevious at page 0 or goNext on the last page therefore stay put.
// An empty report uses index 0.
void PreviewWindow::goToPage(int index)
{
    if (pageCount() == 0) {
        m_current = 0;
    } else {
        m_current = qBound(0, index, pageCount() - 1);
    }
    showPage();
}

void PreviewWindow::showPage()
{
    m_view->setPage(m_current);
    QList<QRectF> boxes = highlightedBoxes();
    int current = -1;
    // Works out which highlight on this page is the current hit. For hits on pages [0, 2, 2, 3]
    // with m_hit = 2 on page 2, the hits on that page are indices 1 and 2, so current becomes 1.
    if (m_hit >= 0 && m_hits.at(m_hit).page == m_current) {
        for (int i = 0, k = 0; i < m_hits.size(); ++i) {
            if (m_hits.at(i).page != m_current)
                continue;
            if (i == m_hit)
                current = k;
            ++k;
        }
    }
    m_view->setHighlights(boxes, current);
    // A width or whole-page fit is applied again for each page, since pages may differ in size.
    applyFit();
    updateNavigation();
}

QList<QRectF> PreviewWindow::highlightedBoxes() const
{
    QList<QRectF> boxes;
    for (const Hit &h : m_hits) {
        if (h.page == m_current)
            boxes.append(h.box);
    }
    return boxes;
}

void PreviewWindow::updateNavigation()
{
    const int n = pageCount();
    // Signals are blocked so that setting the range and value does not call back into goToPage
    // through valueChanged.
    m_pageBox->blockSignals(true);
    // An empty report gets the range 0..0 and the value 0, which reads "Pagina 0 di 0".
    m_pageBox->setRange(n > 0 ? 1 : 0, n);
    m_pageBox->setValue(n > 0 ? m_current + 1 : 0);
    m_pageBox->setSuffix(QStringLiteral(" di %1").arg(n));
    m_pageBox->blockSignals(false);
    // The list follows the page on show (its own signal finds it already current).
    if (n > 0) {
        m_pageList->setCurrentIndex(m_thumbnails->index(m_current));
        m_pageList->scrollTo(m_pageList->currentIndex());
    }
    // With no pages, m_current is 0, so "first" and "previous" are off; 0 < n - 1 is false for n =
    // 0, so "next" and "last" are off too.
    m_actions.value(QStringLiteral("first"))->setEnabled(m_current > 0);
    m_actions.value(QStringLiteral("previous"))->setEnabled(m_current > 0);
    m_actions.value(QStringLiteral("next"))->setEnabled(m_current < n - 1);
    m_actions.value(QStringLiteral("last"))->setEnabled(m_current < n - 1);
    // Printing, export, set-up and search wait for the whole report.
    m_actions.value(QStringLiteral("print"))->setEnabled(n > 0 && !m_preparing);
    m_actions.value(QStringLiteral("pdf"))->setEnabled(n > 0 && !m_preparing);
    m_actions.value(QStringLiteral("setup"))->setEnabled(m_setupPage && m_prepare && !m_preparing);
    m_actions.value(QStringLiteral("find"))->setEnabled(!m_preparing);
    m_actions.value(QStringLiteral("findNext"))->setEnabled(!m_preparing);
    m_findEdit->setEnabled(!m_preparing);
}

double PreviewWindow::zoom() const
{
    return m_view->zoom();
}

// An explicit zoom ends any width or whole-page fit, so a later resize no longer changes the zoom.
void PreviewWindow::setZoom(double zoom)
{
    m_fit = Fit::None;
    m_view->setZoom(zoom);
    updateZoomLabel();
}

void PreviewWindow::zoomIn()
{
    const double z = zoom();
    for (double step : kZoomSteps) {
        // The tolerance stops a zoom that equals a step within rounding from counting as below it.
        // At 1.0 the next step is 1.25, not 1.0 again. At 4.0 no step is larger, and nothing
        // changes.
        if (step > z + 1e-6) {
            setZoom(step);
            return;
        }
    }
}

void PreviewWindow::zoomOut()
{
    const double z = zoom();
    for (int i = int(std::size(kZoomSteps)) - 1; i >= 0; --i) {
        // Mirror of zoomIn. From 1.1 the zoom goes to 1.0; at 0.25 there is no smaller step, and
        // nothing changes.
        if (kZoomSteps[i] < z - 1e-6) {
            setZoom(kZoomSteps[i]);
            return;
        }
    }
}

void PreviewWindow::zoomPageWidth()
{
    m_fit = Fit::Width;
    applyFit();
}

void PreviewWindow::zoomWholePage()
{
    m_fit = Fit::Page;
    applyFit();
}

void PreviewWindow::applyFit()
{
    const QSize area = m_scroll->viewport()->size();
    if (m_fit == Fit::Width) {
        // Leaves room for the vertical scroll bar, so a page fitted to the width still fits once
        // that bar is shown.
        const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
        m_view->setZoom(m_view->zoomForWidth(area.width() - scrollBar));
    } else if (m_fit == Fit::Page) {
        m_view->setZoom(m_view->zoomForPage(area));
    }
    updateZoomLabel();
}

void PreviewWindow::updateZoomLabel()
{
    // Rounds to whole percent. For example, a fitted zoom of 0.8734 reads "Zoom 87 %".
    m_zoomLabel->setText(QStringLiteral("Zoom %1 %").arg(qRound(zoom() * 100)));
}

void PreviewWindow::showEvent(QShowEvent *event)
{
    // Without a window manager a maximized state is not applied: take the
    // screen's free area ourselves.
    if ((windowState() & Qt::WindowMaximized) && screen()) {
        setGeometry(screen()->availableGeometry());
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    QDialog::showEvent(event);
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        goNext();
        return;
    case Qt::Key_PageUp:
        goPrevious();
        return;
    case Qt::Key_Home:
        // Only Ctrl+Home and Ctrl+End jump to the first and last page. Plain Home and End go on to
        // QDialog.
        if (event->modifiers() & Qt::ControlModifier) {
            goFirst();
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            goLast();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only viewport resizes re-fit, and only while a fit mode is active. The event is still passed
    // on, so the scroll area handles it as usual.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_fit != Fit::None)
        applyFit();
    return QDialog::eventFilter(watched, event);
}

void PreviewWindow::findTyped()
{
    const QString text = m_findEdit->text();
    if (text.isEmpty())
        return;
    // Pressing Enter again on the same text steps to the next hit instead of searching from the
    // start. The same text with no hits is searched again.
    if (text == m_findText && !m_hits.isEmpty()) {
        findNext();
        return;
    }
    if (find(text) == 0)
        ui::Prompts::current().information(this, QStringLiteral("Il testo \"%1\" non è stato trovato.").arg(text));
}

int PreviewWindow::find(const QString &text)
{
    m_findText = text;
    m_hits.clear();
    m_hit = -1;
    // Hits follow page order and then item order inside a page. Each matching item counts once,
    // with its whole rectangle, however often the text appears in it.
    if (!text.isEmpty()) {
        for (int p = 0; p < pageCount(); ++p) {
            for (const report::PreparedItem &item : m_prepared.pages.at(p).items) {
                if (item.text.contains(text, Qt::CaseInsensitive))
                    m_hits.append({p, item.rect});
            }
        }
    }
    if (!m_hits.isEmpty()) {
        m_hit = 0;
        goToPage(m_hits.first().page);
    } else {
        // With no hits the page is redrawn anyway, so the marks of an earlier search disappear.
        showPage();
    }
    return int(m_hits.size());
}

bool PreviewWindow::findNext()
{
    if (m_hits.isEmpty())
        return false;
    // Wraps around. With 3 hits, moving on from hit 2 goes back to hit 0.
    m_hit = (m_hit + 1) % int(m_hits.size());
    goToPage(m_hits.at(m_hit).page);
    const QRect r = m_view->toWidget(m_hits.at(m_hit).box);
    // Scrolls so the centre of the hit, plus its half-size and a 40-pixel margin on each side,
    // lies inside the viewport.
    m_scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 40, r.height() / 2 + 40);
    return true;
}

bool PreviewWindow::printPages()
{
    if (m_preparing)
        return false;
    if (pageCount() == 0)
        return false;
    // An installed print hook takes over printing entirely; neither the dialog nor ReportPrinter
    // is used.
    if (m_printPages)
        return m_printPages(m_current);
    QPrinter printer(QPrinter::HighResolution);
    QTransform correction;
    if (!PrintDialogs::askPrintCorrected(this, printer, pageCount(), m_current, &correction))
        return false;
    QString error;
    // A negative result from print means failure, with the reason in error.
    if (ReportPrinter::print(m_prepared, printer, m_current, &error, correction) < 0) {
        ui::Prompts::current().error(this, error);
        return false;
    }
    return true;
}

QString PreviewWindow::proposedPdfFile() const
{
    // The document name, a space and the current date as day-month-year.
    const QString name =
        QStringLiteral("%1 %2.pdf").arg(m_documentName, QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
    return QDir(settings::RememberedFolder::folder(kSettingsSection, kExportDialog)).filePath(name);
}

bool PreviewWindow::exportPdf()
{
    if (m_preparing)
        return false;
    if (pageCount() == 0)
        return false;
    const QString path =
        ui::Prompts::current().saveFileName(this, QStringLiteral("Esporta in PDF"), proposedPdfFile(),
                                            QStringLiteral("Documento PDF (*.pdf)"), QStringLiteral("pdf"));
    // The proposed name comes back every day: a file of that name is not written
    // over without asking.
    if (path.isEmpty() || !ui::confirmReplace(this, path))
        return false;
    // The folder is remembered before the file is written, so it is kept even when the write
    // fails.
    settings::RememberedFolder::remember(kSettingsSection, kExportDialog, path);
    QString error;
    if (!report::PdfExporter::write(m_prepared, path, &error)) {
        ui::Prompts::current().error(this, error);
        return false;
    }
    // The hook runs only after a successful write.
    if (m_afterExport)
        m_afterExport(path);
    return true;
}

void PreviewWindow::pageSetup()
{
    if (m_preparing)
        return;
    if (!m_setupPage || !m_prepare)
        return;
    PageSetupDialog dialog(*m_setupPage, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog's values are applied only on OK, through the same path used by applyPageSetup.
    applyPageSetup([&dialog](report::ReportPage &page) { dialog.applyTo(page); });
}

void PreviewWindow::applyPageSetup(const std::function<void(report::ReportPage &)> &change)
{
    if (!m_setupPage || !m_prepare)
        return;
    change(*m_setupPage);
    const int keep = m_current;
    // setPrepared on a finished report always goes back to page 0, so the page kept above is
    // restored afterwards.
    setPrepared(m_prepare());
    goToPage(keep);
    // The report is shown first, and any layout errors are reported after that.
    if (!m_prepared.errors.isEmpty())
        ui::Prompts::current().error(this, report::ReportErrors::message(m_prepared.errors));
}

} // namespace velmora::reportui
