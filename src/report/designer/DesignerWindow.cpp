/*
 * Builds and runs the modal report designer. The canvas sits in a scroll area between two rulers
 * under the page tabs, with a data panel on the left and a property panel on the right; most menu
 * and toolbar actions forward to the design session or the document. The window follows the
 * document's reset, pageChanged and fileNameChanged signals and the undo stack's clean state to
 * keep the tabs, the title and the page actions current. New objects go to the item chosen by
 * insertTarget, at the point chosen by insertPoint, from the session's current item and the
 * canvas's last click and view. New, open and close pass through settleChanges; saving and
 * previewing first commit a value still being typed in the property panel.
 */
#include "report/designer/DesignerWindow.h"

#include "files/InputFile.h"
#include "report/builtin/BuiltinLayouts.h"
#include "report/designer/DataPanel.h"
#include "report/designer/DesignCanvas.h"
#include "report/designer/PropertyPanel.h"
#include "report/designer/Ruler.h"
#include "report/designer/TextEditorDialog.h"
#include "report/fr3/Fr3Reader.h"
#include "report/layout/ListDataSet.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/ReportErrors.h"
#include "report/ui/PreviewWindow.h"
#include "ui/ConfirmReplace.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImageReader>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPageSize>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include <tuple>

namespace velmora::reportdesigner {

using report::ReportDocument;
using ui::Prompts;

namespace {

// Only .fr3 templates are offered by the open and save dialogs.
const QString fileFilter = QStringLiteral("Report (*.fr3)");

// The template's paper code for a Qt page size (custom when not listed).
int paperCodeFor(QPageSize::PageSizeId id)
{
    // Five Qt sizes have a code of their own; for example Letter gives 1, while B5, which is not
    // listed, takes the default branch.
    switch (id) {
    case QPageSize::A4:
        return 9;
    case QPageSize::A3:
        return 8;
    case QPageSize::A5:
        return 11;
    case QPageSize::Letter:
        return 1;
    case QPageSize::Legal:
        return 5;
    default:
        return 256;
    }
}

} // namespace

// The session is parented to the window and lives as long as it. The document is not owned and
// must outlast the window, which edit() ensures by keeping both on its stack.
DesignerWindow::DesignerWindow(ReportDocument *document, QWidget *parent)
    : QDialog(parent)
    , m_document(document)
    , m_session(new report::DesignSession(document, this))
{
    // The object names set here and below let widgets and actions be found by name, as
    // buildPageActions does for the insert toolbar.
    setObjectName(QStringLiteral("frxDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("canvasArea"));
    // The grey around the paper, also where the canvas does not reach.
    QPalette around = m_scrollArea->palette();
    around.setColor(QPalette::Window, QColor(128, 132, 140));
    m_scrollArea->setPalette(around);
    m_scrollArea->setBackgroundRole(QPalette::Window);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_canvas = new DesignCanvas(m_session, m_scrollArea);
    m_canvas->setObjectName(QStringLiteral("designCanvas"));
    m_scrollArea->setWidget(m_canvas);
    // The canvas is not stretched to the view: it keeps its own size and the scroll area scrolls
    // over it.
    m_scrollArea->setWidgetResizable(false);
    // A canvas smaller than the view stays in the top-left corner, against both rulers, rather
    // than being centred.
    m_scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Both rulers are handed the canvas to measure against; they are repainted below whenever the
    // zoom or a scroll bar changes.
    m_topRuler = new Ruler(Qt::Horizontal, m_canvas, this);
    m_leftRuler = new Ruler(Qt::Vertical, m_canvas, this);

    m_pages = new QTabBar(this);
    m_pages->setObjectName(QStringLiteral("pageTabs"));
    m_pages->setDocumentMode(true);
    m_pages->setExpanding(false);

    auto *canvasBox = new QWidget(this);
    // Row 0 holds the page tabs across both columns, row 1 an empty corner and the top ruler, row
    // 2 the left ruler and the scroll area, so each ruler runs along one edge of the view.
    auto *grid = new QGridLayout(canvasBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_pages, 0, 0, 1, 2);
    auto *corner = new QWidget(canvasBox);
    corner->setAutoFillBackground(true);
    grid->addWidget(corner, 1, 0);
    grid->addWidget(m_topRuler, 1, 1);
    grid->addWidget(m_leftRuler, 2, 0);
    grid->addWidget(m_scrollArea, 2, 1);

    m_panel = new PropertyPanel(m_session, this);
    // The panel asks for a new picture, and changePicture replaces the image of the current
    // picture object.
    connect(m_panel, &PropertyPanel::changePictureRequested, this, &DesignerWindow::changePicture);
    m_panel->setObjectName(QStringLiteral("propertyPanel"));
    // The property panel scrolls only vertically; the minimum width set next means a horizontal
    // bar is never needed.
    auto *panelArea = new QScrollArea(this);
    panelArea->setWidget(m_panel);
    panelArea->setWidgetResizable(true);
    panelArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As wide as the panel needs, so that no field is cut off.
    panelArea->setMinimumWidth(m_panel->minimumSizeHint().width() + panelArea->verticalScrollBar()->sizeHint().width()
                               + 2 * panelArea->frameWidth());

    // At this point m_catalog holds whatever it had before setDataCatalog; setDataCatalog and the
    // reset handler call setContent again with the current catalog and report.
    m_dataPanel = new DataPanel(this);
    m_dataPanel->setContent(m_catalog, m_document->report());
    // A chosen entry becomes a text object holding that text; an empty text inserts nothing.
    connect(m_dataPanel, &DataPanel::textChosen, this, [this](const QString &text) {
        if (!text.isEmpty())
            insertObject(report::DesignSession::Insert::Text, text);
    });

    // Three columns: data panel, canvas with rulers, property panel. Only the middle one has
    // stretch, so resizing the window widens or narrows the canvas, and no column can be collapsed
    // to nothing.
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_dataPanel);
    splitter->addWidget(canvasBox);
    splitter->addWidget(panelArea);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setChildrenCollapsible(false);
    m_splitter = splitter;

    m_geometry = new QLabel(this);
    m_geometry->setObjectName(QStringLiteral("geometryLabel"));
    m_zoomLabel = new QLabel(this);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(m_geometry, 1);
    status->addPermanentWidget(m_zoomLabel);

    // buildActions installs the menu bar and appends its toolbars to the vertical layout before
    // the splitter and status bar are added below, which is what puts the toolbars above the
    // canvas.
    buildActions();
    layout->addWidget(splitter, 1);
    layout->addWidget(status);

    connect(m_canvas, &DesignCanvas::geometryShown, m_geometry, &QLabel::setText);
    connect(m_canvas, &DesignCanvas::editTextRequested, this, &DesignerWindow::editText);
    // The percentage is rounded: after two zoom-ins from 100 % the zoom is 1.5625 and the label
    // reads Zoom 156 %. The rulers repaint so that their marks follow the new scale.
    connect(m_canvas, &DesignCanvas::zoomChanged, this, [this](double zoom) {
        m_zoomLabel->setText(QStringLiteral("Zoom %1 %").arg(int(std::lround(zoom * 100))));
        m_topRuler->update();
        m_leftRuler->update();
    });
    // Scrolling moves the paper under the rulers, so a change on either bar repaints both.
    for (QScrollBar *bar : {m_scrollArea->horizontalScrollBar(), m_scrollArea->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, m_topRuler, qOverload<>(&QWidget::update));
        connect(bar, &QScrollBar::valueChanged, m_leftRuler, qOverload<>(&QWidget::update));
    }
    // The guard ignores an index past the list and the page already on the canvas. The selection
    // is cleared before the switch so that it holds no objects of the page being left.
    connect(m_pages, &QTabBar::currentChanged, this, [this](int index) {
        const QList<quint32> ids = m_document->pageIds();
        if (index >= 0 && index < ids.size() && ids.at(index) != m_canvas->pageId()) {
            m_session->clearSelection();
            m_canvas->setPage(ids.at(index));
            m_session->choose(ids.at(index));
        }
    });
    // A new or opened report replaces everything: the data panel re-reads the report, the tabs and
    // the title are rebuilt, and the first page, if there is one, is handed to the session.
    connect(m_document, &ReportDocument::reset, this, [this] {
        m_dataPanel->setContent(m_catalog, m_document->report());
        updatePages();
        updateTitle();
        if (!m_document->pageIds().isEmpty())
            m_session->choose(m_document->pageIds().first());
    });
    connect(m_document, &ReportDocument::pageChanged, this, &DesignerWindow::updatePages);
    connect(m_document, &ReportDocument::fileNameChanged, this, &DesignerWindow::updateTitle);
    // The title is refreshed when the undo stack reaches or leaves its clean state, so that the
    // [*] mark follows the document's modified flag.
    connect(m_document->undoStack(), &QUndoStack::cleanChanged, this, &DesignerWindow::updateTitle);

    const QList<quint32> pages = m_document->pageIds();
    // With no pages the canvas is given id 0 and the session is not handed any page.
    m_canvas->setPage(pages.isEmpty() ? 0 : pages.first());
    if (!pages.isEmpty())
        m_session->choose(pages.first());
    updatePages();
    updateTitle();
    m_zoomLabel->setText(QStringLiteral("Zoom 100 %"));

    // 90 % of the available screen area; when there is no primary screen, a fixed 1280 x 900 is
    // used instead.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 900);
    resize(int(screen.width() * 0.9), int(screen.height() * 0.9));
    // The canvas takes what the panel does not need.
    const int panelWidth = panelArea->minimumWidth() + fontMetrics().averageCharWidth() * 4;
    // Worked example: for a window 1728 px wide, an average character of 7 px and a 300 px panel
    // minimum, the data panel gets 224 px, the property panel 328 px and the canvas 1728 - 328 -
    // 224 = 1176 px.
    const int dataWidth = fontMetrics().averageCharWidth() * 32;
    m_splitter->setSizes({dataWidth, width() - panelWidth - dataWidth, panelWidth});
}

DesignerWindow::~DesignerWindow() = default;

void DesignerWindow::buildActions()
{
    auto *menus = new QMenuBar(this);
    layout()->setMenuBar(menus);
    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("designerTools"));
    tools->setIconSize(QSize(18, 18));
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The toolbar is added to the dialog's layout now, right under the menu bar;
    // buildInsertActions later inserts its own bar just after this one.
    static_cast<QVBoxLayout *>(layout())->addWidget(tools);

    // Makes a window-level action. Adding it to the dialog lets its shortcut work even when the
    // action sits in no visible menu or bar. An empty key sequence sets no shortcut, and
    // SP_CustomBase, the default, means no icon.
    auto action = [this](const QString &text, const QString &name, const QKeySequence &keys,
                         QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        if (!keys.isEmpty())
            a->setShortcut(keys);
        if (icon != QStyle::SP_CustomBase)
            a->setIcon(style()->standardIcon(icon));
        addAction(a);
        return a;
    };

    QMenu *file = menus->addMenu(QStringLiteral("&File"));
    QAction *newAction =
        action(QStringLiteral("Nuovo"), QStringLiteral("newAction"), QKeySequence::New, QStyle::SP_FileIcon);
    QAction *openAction = action(QStringLiteral("Apri..."), QStringLiteral("openAction"), QKeySequence::Open,
                                 QStyle::SP_DialogOpenButton);
    QAction *saveAction =
        action(QStringLiteral("Salva"), QStringLiteral("saveAction"), QKeySequence::Save, QStyle::SP_DialogSaveButton);
    QAction *saveAsAction = action(QStringLiteral("Salva con nome..."), QStringLiteral("saveAsAction"),
                                   QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    QAction *closeAction = action(QStringLiteral("Chiudi"), QStringLiteral("closeAction"), QKeySequence());
    connect(newAction, &QAction::triggered, this, &DesignerWindow::newLayout);
    connect(openAction, &QAction::triggered, this, &DesignerWindow::openTemplate);
    connect(saveAction, &QAction::triggered, this, &DesignerWindow::save);
    connect(saveAsAction, &QAction::triggered, this, &DesignerWindow::saveAs);
    connect(closeAction, &QAction::triggered, this, &DesignerWindow::reject);
    file->addActions({newAction, openAction, saveAction, saveAsAction});
    file->addSeparator();
    file->addAction(closeAction);

    QMenu *edit = menus->addMenu(QStringLiteral("&Modifica"));
    // Undo and redo are created by the document's undo stack, which keeps their enabled state and
    // their text in step with what can be undone or redone.
    m_undo = m_document->undoStack()->createUndoAction(this, QStringLiteral("Annulla"));
    m_undo->setObjectName(QStringLiteral("undoAction"));
    m_undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    m_undo->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_redo = m_document->undoStack()->createRedoAction(this, QStringLiteral("Ripeti"));
    m_redo->setObjectName(QStringLiteral("redoAction"));
    m_redo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
    m_redo->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    addAction(m_undo);
    addAction(m_redo);
    QAction *deleteAction =
        action(QStringLiteral("Elimina"), QStringLiteral("deleteAction"), QKeySequence(), QStyle::SP_TrashIcon);
    connect(deleteAction, &QAction::triggered, m_session, &report::DesignSession::removeSelection);
    QAction *selectAll =
        action(QStringLiteral("Seleziona tutto"), QStringLiteral("selectAllAction"), QKeySequence::SelectAll);
    // Only the page on the canvas is selected: the objects of each band in band order, then those
    // placed on the page outside any band. With no page, the selection is set to an empty list.
    connect(selectAll, &QAction::triggered, this, [this] {
        QList<quint32> ids;
        if (const report::ReportPage *page = m_document->page(m_canvas->pageId())) {
            for (const report::Band &band : page->bands) {
                for (const report::ReportObject &o : band.objects)
                    ids << o.id;
            }
            for (const report::ReportObject &o : page->objects)
                ids << o.id;
        }
        m_session->select(ids);
    });
    QAction *cutAction = action(QStringLiteral("Taglia"), QStringLiteral("cutAction"), QKeySequence::Cut);
    QAction *copyAction = action(QStringLiteral("Copia"), QStringLiteral("copyAction"), QKeySequence::Copy);
    QAction *pasteAction = action(QStringLiteral("Incolla"), QStringLiteral("pasteAction"), QKeySequence::Paste);
    QAction *duplicateAction =
        action(QStringLiteral("Duplica"), QStringLiteral("duplicateAction"), QKeySequence(QStringLiteral("Ctrl+D")));
    connect(cutAction, &QAction::triggered, this, &DesignerWindow::cut);
    connect(copyAction, &QAction::triggered, this, &DesignerWindow::copy);
    connect(pasteAction, &QAction::triggered, this, &DesignerWindow::paste);
    // Focus goes back to the canvas, so that the keys pressed next go to the canvas rather than to
    // the menu or toolbar.
    connect(duplicateAction, &QAction::triggered, this, [this] {
        m_session->duplicateSelection();
        m_canvas->setFocus();
    });
    edit->addActions({m_undo, m_redo});
    edit->addSeparator();
    edit->addActions({cutAction, copyAction, pasteAction, duplicateAction});
    edit->addSeparator();
    edit->addActions({deleteAction, selectAll});

    QMenu *view = menus->addMenu(QStringLiteral("&Visualizza"));
    QAction *zoomOut = action(QStringLiteral("Riduci"), QStringLiteral("zoomOutAction"), QKeySequence::ZoomOut);
    QAction *zoomIn = action(QStringLiteral("Ingrandisci"), QStringLiteral("zoomInAction"), QKeySequence::ZoomIn);
    QAction *zoom100 =
        action(QStringLiteral("100 %"), QStringLiteral("zoom100Action"), QKeySequence(QStringLiteral("Ctrl+0")));
    QAction *pageWidth = action(QStringLiteral("Larghezza pagina"), QStringLiteral("pageWidthAction"), QKeySequence());
    QAction *wholePage = action(QStringLiteral("Pagina intera"), QStringLiteral("wholePageAction"), QKeySequence());
    // Each step is a factor of 1.25: from 100 %, one zoom-out gives 80 % and one zoom-in 125 %.
    connect(zoomOut, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
    connect(zoomIn, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    connect(zoom100, &QAction::triggered, this, [this] { m_canvas->setZoom(1.0); });
    // Page width and whole page apply the factors the canvas computes for the current view.
    connect(pageWidth, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoomForWidth()); });
    connect(wholePage, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoomForPage()); });
    QAction *showGrid = action(QStringLiteral("Griglia"), QStringLiteral("gridAction"), QKeySequence());
    showGrid->setCheckable(true);
    showGrid->setChecked(m_canvas->gridVisible());
    connect(showGrid, &QAction::toggled, m_canvas, &DesignCanvas::setGridVisible);
    // Snapping is the session's setting and grid drawing is the canvas's, so the two checks work
    // independently of each other.
    QAction *snap = action(QStringLiteral("Aggancia alla griglia"), QStringLiteral("snapAction"), QKeySequence());
    snap->setCheckable(true);
    snap->setChecked(m_session->snapToGrid());
    connect(snap, &QAction::toggled, m_session, &report::DesignSession::setSnapToGrid);
    view->addActions({zoomOut, zoomIn, zoom100, pageWidth, wholePage});
    view->addSeparator();
    view->addActions({showGrid, snap});

    // With the Italian locale the step is typed and shown with a decimal comma, such as 2,5 mm.
    // Each arrow click changes it by 0.5 mm, within 0.1 to 50.
    m_gridStep = new QDoubleSpinBox(this);
    m_gridStep->setObjectName(QStringLiteral("gridStep"));
    m_gridStep->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    m_gridStep->setRange(0.1, 50);
    m_gridStep->setDecimals(1);
    m_gridStep->setSingleStep(0.5);
    m_gridStep->setSuffix(QStringLiteral(" mm"));
    m_gridStep->setValue(m_session->gridStep());
    m_gridStep->setToolTip(
        QStringLiteral("Passo della griglia; le frecce spostano di un passo, Ctrl+freccia di 0,1 mm"));
    // The canvas is repainted because the grid drawn on it depends on the step.
    connect(m_gridStep, &QDoubleSpinBox::valueChanged, this, [this](double step) {
        m_session->setGridStep(step);
        m_canvas->update();
    });

    tools->addActions({newAction, openAction, saveAction});
    tools->addSeparator();
    tools->addActions({m_undo, m_redo, deleteAction});
    tools->addSeparator();
    tools->addActions({zoomOut, zoomIn, zoom100, pageWidth, wholePage});
    tools->addSeparator();
    tools->addActions({showGrid, snap});
    tools->addWidget(new QLabel(QStringLiteral(" Passo "), this));
    tools->addWidget(m_gridStep);
    for (QAction *a : {zoomOut, zoomIn})
        tools->widgetForAction(a)->setToolTip(a->text());
    m_fileActions = {newAction, openAction, saveAction, saveAsAction};
    // buildInsertActions places its bar relative to tools, and buildPageActions finds that bar by
    // name, so these two calls must stay in this order.
    buildInsertActions(menus, tools);
    buildPageActions(menus, tools);
}

QString DesignerWindow::displayName() const
{
    // Shows only the file's name without its folder; a template that has never been saved shows
    // Untitled.fr3.
    return m_document->fileName().isEmpty() ? QStringLiteral("Untitled.fr3")
                                            : QFileInfo(m_document->fileName()).fileName();
}

void DesignerWindow::updateTitle()
{
    // [*] marks where Qt shows the modified mark set by setWindowModified.
    setWindowTitle(QStringLiteral("Modifica stampa - %1[*]").arg(displayName()));
    setWindowModified(m_document->isModified());
}

void DesignerWindow::updatePages()
{
    // Signals are blocked so that adding, removing or re-selecting tabs does not fire
    // currentChanged and switch the canvas while the bar is rebuilt.
    const QSignalBlocker block(m_pages);
    const QList<quint32> ids = m_document->pageIds();
    // Surplus tabs are dropped from the end and the rest are renamed in place: when pages A, B, C
    // become A, C, the second tab is renamed C and the third is removed.
    while (m_pages->count() > ids.size())
        m_pages->removeTab(m_pages->count() - 1);
    for (int i = 0; i < ids.size(); ++i) {
        const QString name = m_document->page(ids.at(i))->name;
        if (i < m_pages->count())
            m_pages->setTabText(i, name);
        else
            m_pages->addTab(name);
        // The tab of the page on the canvas becomes current; if that page no longer exists, no tab
        // is re-selected here.
        if (ids.at(i) == m_canvas->pageId())
            m_pages->setCurrentIndex(i);
    }
    // A single page needs no tabs.
    m_pages->setVisible(ids.size() > 1);
}

void DesignerWindow::commitTyping()
{
    // A value typed in the panel counts when its field is left; saving or
    // closing leaves it first, so that what the clerk sees is what is kept.
    QWidget *typing = QApplication::focusWidget();
    // Only a field inside the property panel is touched; focus elsewhere is left alone.
    if (!typing || !m_panel->isAncestorOf(typing))
        return;
    // Taking focus away makes the field commit as on leaving it, and giving it back at once leaves
    // the field focused as before.
    typing->clearFocus();
    typing->setFocus();
}

// Returns true only when the file was written; a template with no name goes through Save As
// instead.
bool DesignerWindow::save()
{
    commitTyping();
    if (m_document->fileName().isEmpty())
        return saveAs();
    report::Fr3Error error;
    if (!m_document->save(m_document->fileName(), &error)) {
        Prompts::current().error(this, error.message);
        return false;
    }
    return true;
}

bool DesignerWindow::saveAs()
{
    commitTyping();
    // The dialog opens in the folder of the current file, or in its default folder for a template
    // that has never been saved.
    const QString folder =
        m_document->fileName().isEmpty() ? QString() : QFileInfo(m_document->fileName()).absolutePath();
    QString path = Prompts::current().saveFileName(this, QStringLiteral("Salva con nome"), folder, fileFilter,
                                                   QStringLiteral("fr3"));
    if (path.isEmpty())
        return false;
    // A name typed without an extension gets .fr3, so fattura becomes fattura.fr3, while
    // fattura.txt is kept as typed. The overwrite check runs afterwards, on the final name.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".fr3");
    if (!ui::confirmReplace(this, path))
        return false;
    report::Fr3Error error;
    if (!m_document->save(path, &error)) {
        Prompts::current().error(this, error.message);
        return false;
    }
    return true;
}

// Returns true when the caller may go on and drop the current state: nothing was modified, the
// changes were saved, or the user chose not to save. A failed or cancelled save answers false.
bool DesignerWindow::settleChanges()
{
    commitTyping();
    if (!m_document->isModified())
        return true;
    const Prompts::Answer answer =
        Prompts::current().confirmWithCancel(this, QStringLiteral("Salvare le modifiche in %1?").arg(displayName()));
    switch (answer) {
    case Prompts::Answer::Yes:
        return save();
    case Prompts::Answer::No:
        return true;
    case Prompts::Answer::Cancel:
    case Prompts::Answer::Dismissed:
        break; // a box closed without an answer loses nothing
    }
    return false;
}

void DesignerWindow::newLayout()
{
    if (!settleChanges())
        return;
    // The unsaved changes are settled first, so replacing the report here loses nothing the user
    // meant to keep.
    m_document->setReport(report::BuiltinLayouts::newLayout());
}

// Returns true only when a template was read in full and loaded into the document.
bool DesignerWindow::openTemplate()
{
    if (!settleChanges())
        return false;
    const QString folder =
        m_document->fileName().isEmpty() ? QString() : QFileInfo(m_document->fileName()).absolutePath();
    const QString path = Prompts::current().openFileName(this, QStringLiteral("Apri"), folder, fileFilter);
    if (path.isEmpty())
        return false;
    const report::Fr3ReadResult read = report::Fr3Reader::readFile(path);
    // A missing file gets its own message; a file that was found but read with errors is judged by
    // refusalToEdit.
    if (!read.fileFound) {
        Prompts::current().error(this, QStringLiteral("Il modello %1 non esiste.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    const QString refusal = refusalToEdit(path, read.errorMessages());
    if (!refusal.isEmpty()) {
        Prompts::current().error(this, refusal);
        return false;
    }
    m_document->setReport(read.report);
    return true;
}

QString DesignerWindow::refusalToEdit(const QString &path, const QStringList &readErrors)
{
    // An empty result means the template may be edited; any read error refuses it, so that a save
    // cannot drop the parts that were not read.
    if (readErrors.isEmpty())
        return {};
    return report::ReportErrors::message(readErrors)
        + QStringLiteral("\n\nIl modello \"%1\" è stato letto solo in parte e non si apre per la modifica: "
                         "salvandolo si perderebbe quello che non si è potuto leggere.")
              .arg(QFileInfo(path).fileName());
}

// Closing goes through here, so leaving the designer asks about unsaved changes first, and the
// window stays open on Cancel or when a save fails.
void DesignerWindow::reject()
{
    if (settleChanges())
        QDialog::reject();
}

void DesignerWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape drops the selection; it does not close the editor.
    if (event->key() == Qt::Key_Escape) {
        // The key is consumed here, so QDialog never sees Escape and the window does not close on
        // it.
        m_session->clearSelection();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DesignerWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show moves focus to the canvas, so later re-shows do not take focus from
    // where the user left it.
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_canvas->setFocus();
    }
}

report::Report DesignerWindow::blankLayout()
{
    QPageSize size(QPageSize::A4);
    // The orientation is portrait in every case; only the paper size comes from the printer.
    report::ReportPage::Orientation orientation = report::ReportPage::Orientation::Portrait;
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    // The size is A4 unless there is a default printer whose default page size is valid.
    if (!printer.isNull() && printer.defaultPageSize().isValid())
        size = printer.defaultPageSize();
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return report::BuiltinLayouts::blankLayout(mm.width(), mm.height(), paperCodeFor(size.id()), orientation);
}

void DesignerWindow::edit(report::Report &layout, QWidget *parent, const report::DataCatalog &catalog,
                          const PreviewPreparer &preparer)
{
    // The document lives on this stack frame; exec() returns only after the window is closed, so
    // the window is done with the document before it is destroyed.
    ReportDocument document;
    // A layout with no pages is replaced by a blank one, which keeps the caller's file name so
    // that saving goes to the same path.
    if (layout.pages.isEmpty()) {
        report::Report blank = blankLayout();
        blank.fileName = layout.fileName;
        document.setReport(blank);
    } else {
        document.setReport(layout);
    }
    DesignerWindow window(&document, parent);
    window.setDataCatalog(catalog);
    window.setPreviewPreparer(preparer);
    window.exec();
    // The caller's layout is overwritten with the document's report however the window was left,
    // whether or not the changes were saved.
    layout = document.report();
}

} // namespace velmora::reportdesigner

namespace velmora::reportdesigner {

void DesignerWindow::setDataCatalog(const report::DataCatalog &catalog)
{
    m_catalog = catalog;
    // The data panel is refilled because it shows both the catalog and the report's own datasets.
    m_dataPanel->setContent(m_catalog, m_document->report());
}

void DesignerWindow::buildInsertActions(QMenuBar *menus, QToolBar *tools)
{
    using I = report::DesignSession::Insert;
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("insertTools"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The insert bar goes directly below the main toolbar in the dialog's vertical layout.
    static_cast<QVBoxLayout *>(layout())->insertWidget(static_cast<QVBoxLayout *>(layout())->indexOf(tools) + 1,
                                                       toolBar);
    toolBar->addWidget(new QLabel(QStringLiteral(" Inserisci: "), toolBar));

    QMenu *insertMenu = menus->addMenu(QStringLiteral("&Inserisci"));
    struct Entry {
        const char *text;
        const char *name;
        I kind;
        const char *keys;
        bool onToolBar;
    };
    // Each entry gives the caption, object name, insert kind, shortcut and whether the action also
    // goes on the bar; entries marked false appear only in the menu.
    static const Entry entries[] = {
        {"Testo", "insertTextAction", I::Text, "Ctrl+T", true},
        {"Linea orizzontale", "insertHLineAction", I::HorizontalLine, "", true},
        {"Linea verticale", "insertVLineAction", I::VerticalLine, "", true},
        {"Linea diagonale", "insertDLineAction", I::DiagonalLine, "", false},
        {"Rettangolo", "insertRectangleAction", I::Rectangle, "", true},
        {"Rettangolo arrotondato", "insertRoundRectAction", I::RoundRectangle, "", false},
        {"Ellisse", "insertEllipseAction", I::Ellipse, "", false},
        {"Triangolo", "insertTriangleAction", I::Triangle, "", false},
        {"Rombo", "insertDiamondAction", I::Diamond, "", false},
    };
    for (const Entry &entry : entries) {
        auto *a = new QAction(QString::fromUtf8(entry.text), this);
        a->setObjectName(QLatin1String(entry.name));
        // An empty keys string means no shortcut.
        if (*entry.keys)
            a->setShortcut(QKeySequence(QLatin1String(entry.keys)));
        const I kind = entry.kind;
        connect(a, &QAction::triggered, this, [this, kind] { insertObject(kind); });
        addAction(a);
        insertMenu->addAction(a);
        if (entry.onToolBar)
            toolBar->addAction(a);
    }
    auto *picture = new QAction(QStringLiteral("Immagine..."), this);
    picture->setObjectName(QStringLiteral("insertPictureAction"));
    connect(picture, &QAction::triggered, this, &DesignerWindow::insertPicture);
    insertMenu->addAction(picture);
    toolBar->addAction(picture);

    QMenu *barcodes = insertMenu->addMenu(QStringLiteral("Codice a barre"));
    barcodes->setObjectName(QStringLiteral("barcodeMenu"));
    // One action is made per kind the session lists, and the barcode type is copied into its own
    // lambda.
    for (const report::DesignSession::BarcodeKind &kind : report::DesignSession::barcodeKinds()) {
        auto *a = new QAction(QString::fromUtf8(kind.label), this);
        a->setObjectName(QStringLiteral("insertBarcode_%1").arg(QLatin1String(kind.barType)));
        const QString barType = QLatin1String(kind.barType);
        connect(a, &QAction::triggered, this, [this, barType] {
            const quint32 target = insertTarget();
            // A zero target, meaning no page, and an insert refused by the session get the same
            // message.
            if (!target || !m_session->insertBarcode(target, barType, insertPoint(target)))
                Prompts::current().error(this, QStringLiteral("Nessuna pagina su cui inserire l'oggetto."));
            m_canvas->setFocus();
        });
        barcodes->addAction(a);
    }
    auto *barcodeButton = new QToolButton(toolBar);
    barcodeButton->setObjectName(QStringLiteral("barcodeButton"));
    barcodeButton->setText(QStringLiteral("Codice a barre"));
    barcodeButton->setMenu(barcodes);
    barcodeButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(barcodeButton);

    QMenu *system = insertMenu->addMenu(QStringLiteral("Testo di sistema"));
    QToolButton *systemButton = nullptr;
    // Each system value inserts its text as a system text object; the caption is only what the
    // menu shows.
    for (const report::DataCatalog::SystemValue &value : report::DataCatalog::systemValues()) {
        auto *a = new QAction(value.caption, this);
        const QString text = value.text;
        connect(a, &QAction::triggered, this, [this, text] { insertObject(I::SystemText, text); });
        system->addAction(a);
    }
    system->setObjectName(QStringLiteral("systemTextMenu"));
    systemButton = new QToolButton(toolBar);
    systemButton->setText(QStringLiteral("Testo di sistema"));
    systemButton->setMenu(system);
    systemButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(systemButton);

    QMenu *bands = menus->addMenu(QStringLiteral("&Bande"));
    bands->setObjectName(QStringLiteral("bandMenu"));
    using K = report::Band::Kind;
    // Captions ending in ... belong to the kinds for which addBand first asks a value: the dataset
    // for master data, the condition for a group header.
    const QList<QPair<QString, K>> kinds = {
        {QStringLiteral("Titolo del report"), K::ReportTitle},
        {QStringLiteral("Riepilogo del report"), K::ReportSummary},
        {QStringLiteral("Intestazione di pagina"), K::PageHeader},
        {QStringLiteral("Piè di pagina"), K::PageFooter},
        {QStringLiteral("Dati principali (master)..."), K::MasterData},
        {QStringLiteral("Intestazione dei dati"), K::Header},
        {QStringLiteral("Piè dei dati"), K::Footer},
        {QStringLiteral("Intestazione di gruppo..."), K::GroupHeader},
        {QStringLiteral("Piè di gruppo"), K::GroupFooter},
        {QStringLiteral("Banda figlia"), K::Child},
    };
    QMenu *addMenu = bands->addMenu(QStringLiteral("Aggiungi banda"));
    for (const auto &[caption, kind] : kinds) {
        QAction *a = addMenu->addAction(caption);
        const K bandKind = kind;
        connect(a, &QAction::triggered, this, [this, bandKind] { addBand(bandKind); });
    }
    auto *removeAction = new QAction(QStringLiteral("Elimina banda"), this);
    removeAction->setObjectName(QStringLiteral("removeBandAction"));
    connect(removeAction, &QAction::triggered, this, &DesignerWindow::removeBand);
    bands->addAction(removeAction);
    QMenu *arrange = menus->addMenu(QStringLiteral("&Disponi"));
    arrange->setObjectName(QStringLiteral("arrangeMenu"));
    using A = report::DesignSession::Align;
    const QList<std::tuple<QString, QString, A>> aligns = {
        {QStringLiteral("Allinea a sinistra"), QStringLiteral("alignLeftAction"), A::Left},
        {QStringLiteral("Allinea a destra"), QStringLiteral("alignRightAction"), A::Right},
        {QStringLiteral("Allinea in alto"), QStringLiteral("alignTopAction"), A::Top},
        {QStringLiteral("Allinea in basso"), QStringLiteral("alignBottomAction"), A::Bottom},
        {QStringLiteral("Centra orizzontalmente"), QStringLiteral("alignHCentreAction"), A::HorizontalCentre},
        {QStringLiteral("Centra verticalmente"), QStringLiteral("alignVCentreAction"), A::VerticalCentre},
    };
    for (const auto &[caption, name, how] : aligns) {
        QAction *a = arrange->addAction(caption);
        a->setObjectName(name);
        const A alignment = how;
        connect(a, &QAction::triggered, this, [this, alignment] { m_session->align(alignment); });
    }
    arrange->addSeparator();
    connect(arrange->addAction(QStringLiteral("Stessa larghezza")), &QAction::triggered, m_session,
            &report::DesignSession::sameWidth);
    connect(arrange->addAction(QStringLiteral("Stessa altezza")), &QAction::triggered, m_session,
            &report::DesignSession::sameHeight);
    connect(arrange->addAction(QStringLiteral("Spazia orizzontalmente")), &QAction::triggered, this,
            [this] { m_session->spaceEvenly(Qt::Horizontal); });
    connect(arrange->addAction(QStringLiteral("Spazia verticalmente")), &QAction::triggered, this,
            [this] { m_session->spaceEvenly(Qt::Vertical); });
    arrange->addSeparator();
    // Both arrange actions are also added to the window, so their shortcuts work while the menu is
    // closed.
    QAction *front = arrange->addAction(QStringLiteral("Porta in primo piano"));
    front->setObjectName(QStringLiteral("bringToFrontAction"));
    front->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    addAction(front);
    connect(front, &QAction::triggered, m_session, &report::DesignSession::bringToFront);
    QAction *back = arrange->addAction(QStringLiteral("Porta sullo sfondo"));
    back->setObjectName(QStringLiteral("sendToBackAction"));
    back->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+B")));
    addAction(back);
    connect(back, &QAction::triggered, m_session, &report::DesignSession::sendToBack);

    auto *bandButton = new QToolButton(toolBar);
    bandButton->setText(QStringLiteral("Banda"));
    // The toolbar button shares the same Add band menu as the menu bar, so both offer the same
    // entries.
    bandButton->setMenu(addMenu);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addSeparator();
    toolBar->addWidget(bandButton);
}

quint32 DesignerWindow::insertTarget() const
{
    // Tried in order: the current item if it is a band, then the band holding the current object,
    // then the first band of the page on the canvas, then the page itself. Without a page, 0 is
    // returned.
    const quint32 current = m_session->current();
    if (m_document->kindOf(current) == ReportDocument::Kind::Band)
        return current;
    if (const report::Band *band = m_document->bandOf(current))
        return band->id;
    const report::ReportPage *page = m_document->page(m_canvas->pageId());
    if (!page)
        return 0;
    return page->bands.isEmpty() ? page->id : page->bands.first().id;
}

QPointF DesignerWindow::insertPoint(quint32 targetId) const
{
    // Where the clerk last clicked on the band, else the middle of what is
    // in view of it, else its top-left corner; in mm from the band's corner.
    QRectF area;
    QPointF origin;
    // For a band the area is its rectangle on the paper; for a page it is the paper inside the
    // margins; any other id gives the origin (0, 0).
    if (m_document->kindOf(targetId) == ReportDocument::Kind::Band) {
        area = m_document->paperRect(targetId);
        origin = area.topLeft();
    } else if (const report::ReportPage *page = m_document->page(targetId)) {
        origin = QPointF(page->leftMargin, page->topMargin);
        area = QRectF(origin, QPointF(page->paperWidth - page->rightMargin, page->paperHeight - page->bottomMargin));
    } else {
        return {};
    }
    const QPointF click = m_canvas->lastClickMm();
    // Example: for a band at (10, 40) mm, 190 x 30, a click at (50, 55) lies inside and gives (40,
    // 15).
    if (!click.isNull() && area.contains(click))
        return click - origin;
    // With no usable click, the band above and a view of (0, 0, 210, 50) overlap in (10, 40, 190,
    // 10), so the point is x 105, y 40, or (95, 0) from the band's corner; a band wholly out of
    // view gives (0, 0).
    const QRectF shown = area & m_canvas->visibleMm();
    if (shown.isEmpty())
        return {};
    return QPointF(shown.center().x(), shown.top()) - origin;
}

quint32 DesignerWindow::insertObject(report::DesignSession::Insert kind, const QString &text)
{
    const quint32 target = insertTarget();
    const quint32 id = m_session->insert(target, kind, insertPoint(target), text);
    // A zero id means the session inserted nothing, which happens when no target could be found.
    if (!id)
        Prompts::current().error(this, QStringLiteral("Nessuna pagina su cui inserire l'oggetto."));
    m_canvas->setFocus();
    return id;
}

QByteArray DesignerWindow::choosePicture(const QString &title)
{
    const QString path =
        Prompts::current().openFileName(this, title, QString(), QStringLiteral("Immagini (*.png *.jpg *.jpeg *.bmp)"));
    if (path.isEmpty())
        return {};
    QByteArray bytes;
    QString readError;
    // The file is read with a size limit; a read failure shows the reader's own message.
    if (!files::InputFile::read(path, &bytes, &readError, files::InputFile::pictureLimit)) {
        Prompts::current().error(this, readError);
        return {};
    }
    QImage image;
    // An empty file and bytes that QImage cannot decode are both refused. Every failure returns an
    // empty array, which callers treat as nothing chosen.
    if (bytes.isEmpty() || !image.loadFromData(bytes)) {
        Prompts::current().error(
            this, QStringLiteral("Il file \"%1\" non è un'immagine leggibile.").arg(QFileInfo(path).fileName()));
        return {};
    }
    // Kept as PNG inside the template, whatever the file was.
    QByteArray png = bytes;
    // Bytes that already begin with the PNG signature are kept unchanged; anything else is
    // re-encoded from the decoded image.
    if (!bytes.startsWith("\x89PNG")) {
        png.clear();
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    return png;
}

quint32 DesignerWindow::insertPicture()
{
    const quint32 target = insertTarget();
    // The target is checked before the file dialog, so no picture is asked for when there is
    // nowhere to put it.
    if (!target)
        return 0;
    const QByteArray png = choosePicture(QStringLiteral("Inserisci immagine"));
    if (png.isEmpty())
        return 0;
    const quint32 id = m_session->insert(target, report::DesignSession::Insert::Picture, insertPoint(target), {}, png);
    m_canvas->setFocus();
    return id;
}

bool DesignerWindow::changePicture()
{
    const report::ReportObject *o = m_document->object(m_session->current());
    // Only a picture object that is current in the session can have its image replaced.
    if (!o || o->type != report::ReportObject::Type::Picture)
        return false;
    const QByteArray png = choosePicture(QStringLiteral("Cambia immagine"));
    if (png.isEmpty())
        return false;
    report::ReportObject changed = *o;
    changed.pictureData = png;
    // pictureClass is cleared along with the new PNG data, so it does not stay behind describing
    // the old image.
    changed.pictureClass.clear();
    m_document->setObject(changed, QStringLiteral("Cambia immagine"));
    return true;
}

bool DesignerWindow::copy()
{
    // An empty text means there was nothing to copy, and the clipboard is then left untouched.
    const QString text = m_session->copySelection();
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

bool DesignerWindow::cut()
{
    // As with copy, an empty text leaves the clipboard untouched.
    const QString text = m_session->cutSelection();
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

QList<quint32> DesignerWindow::paste()
{
    const quint32 target = insertTarget();
    if (!target)
        return {};
    // The session reads the clipboard's plain text; an empty result means it held no template
    // objects, and the user is told so.
    const QList<quint32> ids = m_session->paste(target, QGuiApplication::clipboard()->text());
    if (ids.isEmpty())
        Prompts::current().information(
            this,
            QStringLiteral("Gli appunti non contengono oggetti di un modello di stampa: non è stato incollato nulla."));
    m_canvas->setFocus();
    return ids;
}

bool DesignerWindow::editText(quint32 objectId)
{
    const report::ReportObject *o = m_document->object(objectId);
    // Only text objects open the editor; any other id returns false.
    if (!o || !o->isText())
        return false;
    TextEditorDialog dialog(o->text, m_catalog, m_document->report(), this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The object is looked up again after the modal dialog instead of reusing the pointer taken
    // before it ran. A deleted object or unchanged text records no edit.
    o = m_document->object(objectId);
    if (!o || o->text == dialog.text())
        return false;
    report::ReportObject changed = *o;
    changed.text = dialog.text();
    m_document->setObject(changed, QStringLiteral("Testo"));
    return true;
}

QString DesignerWindow::askBandValue(const QString &title, const QString &label, const QStringList &choices, bool *ok)
{
    // Wide enough for its title and a long condition.
    QInputDialog dialog(this);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Annulla"));
    // With choices the dialog shows a fixed combo box; without them it shows a free text field.
    if (!choices.isEmpty()) {
        dialog.setComboBoxItems(choices);
        dialog.setComboBoxEditable(false);
    }
    // The dialog's layout sizes it to its contents: widen what it holds.
    if (auto *labelWidget = dialog.findChild<QLabel *>())
        labelWidget->setMinimumWidth(fontMetrics().averageCharWidth() * 48);
    *ok = dialog.exec() == QDialog::Accepted;
    return *ok ? dialog.textValue() : QString();
}

quint32 DesignerWindow::addBand(report::Band::Kind kind)
{
    using K = report::Band::Kind;
    const quint32 pageId = m_canvas->pageId();
    QString dataSet;
    QString condition;
    bool ok = true;
    if (kind == K::MasterData) {
        QStringList names;
        // Dataset names from the catalog come first, then those the report already refers to,
        // without duplicates.
        for (const report::DataCatalog::DataSet &d : m_catalog.dataSets)
            names << d.name;
        for (const report::ReportDataSetRef &ref : m_document->report().datasets) {
            if (!names.contains(ref.dataSetName))
                names << ref.dataSetName;
        }
        // When neither the catalog nor the report names any dataset, a fallback name is offered so
        // the list is never empty.
        if (names.isEmpty())
            names << QStringLiteral("frxDBDataset1");
        dataSet = askBandValue(QStringLiteral("Dati principali"), QStringLiteral("Dati:"), names, &ok);
    } else if (kind == K::GroupHeader) {
        condition =
            askBandValue(QStringLiteral("Intestazione di gruppo"), QStringLiteral("Condizione del gruppo:"), {}, &ok);
    }
    // ok starts true, so kinds that ask nothing go ahead; a cancelled question adds no band.
    if (!ok)
        return 0;
    quint32 parent = 0;
    // A child band needs a parent band. insertTarget falls back to the page when no band is
    // chosen, and that case is refused here.
    if (kind == K::Child) {
        parent = insertTarget();
        if (m_document->kindOf(parent) != ReportDocument::Kind::Band) {
            Prompts::current().error(this,
                                     QStringLiteral("Scegliere prima la banda a cui aggiungere la banda figlia."));
            return 0;
        }
    }
    return m_session->addBand(pageId, kind, dataSet, condition, parent);
}

void DesignerWindow::removeBand()
{
    const quint32 band = insertTarget();
    // insertTarget returns a page or 0 when no band is chosen, so a band is required explicitly
    // before removing.
    if (m_document->kindOf(band) != ReportDocument::Kind::Band) {
        Prompts::current().error(this, QStringLiteral("Scegliere la banda da eliminare."));
        return;
    }
    m_session->removeBand(band);
}

} // namespace velmora::reportdesigner

namespace velmora::reportdesigner {

void DesignerWindow::buildPageActions(QMenuBar *menus, QToolBar *tools)
{
    QMenu *pageMenu = menus->addMenu(QStringLiteral("&Pagina"));
    pageMenu->setObjectName(QStringLiteral("pageMenu"));
    auto *previewAction = new QAction(QStringLiteral("Anteprima"), this);
    previewAction->setObjectName(QStringLiteral("previewAction"));
    previewAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    previewAction->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    previewAction->setToolTip(QStringLiteral("Anteprima del modello così com'è, con le raccomandate (Ctrl+P)"));
    addAction(previewAction);
    connect(previewAction, &QAction::triggered, this, &DesignerWindow::preview);

    auto *setBackground = new QAction(QStringLiteral("Sfondo da immagine..."), this);
    setBackground->setObjectName(QStringLiteral("setBackgroundAction"));
    connect(setBackground, &QAction::triggered, this, &DesignerWindow::chooseBackground);
    auto *removeBackground = new QAction(QStringLiteral("Rimuovi sfondo"), this);
    removeBackground->setObjectName(QStringLiteral("removeBackgroundAction"));
    connect(removeBackground, &QAction::triggered, this, [this] { m_session->removeBackground(m_canvas->pageId()); });
    m_printBackground = new QAction(QStringLiteral("Stampa anche lo sfondo"), this);
    m_printBackground->setObjectName(QStringLiteral("printBackgroundAction"));
    m_printBackground->setCheckable(true);
    // Connected to triggered rather than toggled, so the setChecked calls in updatePageActions do
    // not write back to the session; only a user's click sets the page's printed flag.
    connect(m_printBackground, &QAction::triggered, this,
            [this](bool on) { m_session->setBackgroundPrinted(m_canvas->pageId(), on); });
    // Read only when a preview is prepared; it changes nothing in the template.
    m_backgroundInPreview = new QAction(QStringLiteral("Sfondo nell'anteprima"), this);
    m_backgroundInPreview->setObjectName(QStringLiteral("backgroundInPreviewAction"));
    m_backgroundInPreview->setCheckable(true);
    pageMenu->addAction(previewAction);
    pageMenu->addSeparator();
    pageMenu->addActions({setBackground, removeBackground, m_printBackground, m_backgroundInPreview});

    auto *opacity = new QSlider(Qt::Horizontal, this);
    opacity->setObjectName(QStringLiteral("backgroundOpacity"));
    opacity->setRange(0, 100);
    // The slider runs from 0 to 100 for an opacity of 0 to 1, so the canvas's starting 0.5 shows
    // as 50.
    opacity->setValue(int(std::lround(m_canvas->backgroundOpacity() * 100)));
    opacity->setFixedWidth(fontMetrics().averageCharWidth() * 14);
    opacity->setToolTip(QStringLiteral("Quanto si vede lo sfondo (solo nell'editor)"));
    connect(opacity, &QSlider::valueChanged, this,
            [this](int value) { m_canvas->setBackgroundOpacity(value / 100.0); });
    // On the second bar, which has room: the first grows with the undo text.
    QToolBar *bar = findChild<QToolBar *>(QStringLiteral("insertTools"));
    // If the insert bar cannot be found by name, the main toolbar is used instead.
    if (!bar)
        bar = tools;
    bar->addSeparator();
    bar->addAction(previewAction);
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(" Sfondo "), this));
    bar->addWidget(opacity);

    connect(m_document, &ReportDocument::pageChanged, this, &DesignerWindow::updatePageActions);
    connect(m_document, &ReportDocument::reset, this, &DesignerWindow::updatePageActions);
    connect(m_pages, &QTabBar::currentChanged, this, &DesignerWindow::updatePageActions);
    // The remove and print actions are enabled only when the page on the canvas has a background,
    // and this is checked each time the menu opens.
    connect(pageMenu, &QMenu::aboutToShow, this, [this, removeBackground] {
        const report::ReportPage *page = m_document->page(m_canvas->pageId());
        const bool has = page && !page->background.isEmpty();
        removeBackground->setEnabled(has);
        m_printBackground->setEnabled(has);
    });
    updatePageActions();
}

void DesignerWindow::updatePageActions()
{
    const report::ReportPage *page = m_document->page(m_canvas->pageId());
    // With no page or no background, the print check is cleared.
    const bool has = page && !page->background.isEmpty();
    m_printBackground->setChecked(has && page->background.printed);
}

bool DesignerWindow::chooseBackground()
{
    const quint32 pageId = m_canvas->pageId();
    if (!m_document->page(pageId))
        return false;
    const QString path = Prompts::current().openFileName(this, QStringLiteral("Sfondo da immagine"), QString(),
                                                         QStringLiteral("Immagini (*.png *.jpg *.jpeg)"));
    if (path.isEmpty())
        return false;
    QByteArray bytes;
    QString readError;
    if (!files::InputFile::read(path, &bytes, &readError, files::InputFile::pictureLimit)) {
        Prompts::current().error(this, readError);
        return false;
    }
    // The session refuses bytes it cannot use as an image; that refusal is reported as an
    // unreadable file.
    if (!m_session->setBackground(pageId, bytes)) {
        Prompts::current().error(
            this, QStringLiteral("Il file \"%1\" non è un'immagine leggibile.").arg(QFileInfo(path).fileName()));
        return false;
    }
    return true;
}

report::PreparedReport DesignerWindow::preparePreview(bool withBackground) const
{
    // The preview works on a copy, so forcing each page's background to print does not change the
    // document.
    report::Report layout = m_document->report();
    if (withBackground) {
        for (report::ReportPage &page : layout.pages) {
            page.background.printed = true;
        }
    }
    report::PreparedReport prepared;
    // A preparer supplied by the program comes first; if there is none or it returns false, the
    // template is prepared with the catalog's sample rows.
    if (m_previewPreparer && m_previewPreparer(layout, &prepared))
        return prepared;
    // No rows of the program's own: the sample rows of each dataset.
    QList<std::shared_ptr<report::ListDataSet>> samples;
    report::ReportPreparer preparer(layout);
    for (const report::DataCatalog::DataSet &d : m_catalog.dataSets) {
        QStringList names;
        for (const report::DataCatalog::Field &f : d.fields)
            names << f.name;
        auto rows = std::make_shared<report::ListDataSet>(d.name, names);
        rows->setRows(d.sampleRows);
        samples << rows;
        preparer.addDataSet(rows.get());
    }
    return preparer.prepare();
}

void DesignerWindow::preview()
{
    commitTyping();
    report::PreparedReport prepared = preparePreview(m_backgroundInPreview->isChecked());
    // Preparation errors are shown, but the preview still opens when at least one page was
    // prepared.
    if (!prepared.errors.isEmpty())
        Prompts::current().error(this, report::ReportErrors::message(prepared.errors));
    if (prepared.pages.isEmpty()) {
        Prompts::current().information(this, QStringLiteral("Il modello non prepara nessuna pagina."));
        return;
    }
    // The preview runs modally and is destroyed when this function returns.
    reportui::PreviewWindow window(this);
    // An export is named after the template it shows.
    if (!m_document->fileName().isEmpty())
        window.setDocumentName(QFileInfo(m_document->fileName()).completeBaseName());
    window.setPrepared(std::move(prepared));
    window.exec();
}

} // namespace velmora::reportdesigner
