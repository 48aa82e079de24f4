#include "report/designer/DesignerWindow.h"

#include "report/builtin/BuiltinLayouts.h"
#include "report/designer/DesignCanvas.h"
#include "report/designer/PropertyPanel.h"
#include "report/designer/Ruler.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPageSize>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace velmora::reportdesigner {

using report::ReportDocument;
using ui::Prompts;

namespace {

const QString fileFilter = QStringLiteral("Report (*.fr3)");

// The template's paper code for a Qt page size (custom when not listed).
int paperCodeFor(QPageSize::PageSizeId id)
{
    switch (id) {
    case QPageSize::A4: return 9;
    case QPageSize::A3: return 8;
    case QPageSize::A5: return 11;
    case QPageSize::Letter: return 1;
    case QPageSize::Legal: return 5;
    default: return 256;
    }
}

} // namespace

DesignerWindow::DesignerWindow(ReportDocument *document, QWidget *parent)
    : QDialog(parent), m_document(document), m_session(new report::DesignSession(document, this))
{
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
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_topRuler = new Ruler(Qt::Horizontal, m_canvas, this);
    m_leftRuler = new Ruler(Qt::Vertical, m_canvas, this);

    m_pages = new QTabBar(this);
    m_pages->setObjectName(QStringLiteral("pageTabs"));
    m_pages->setDocumentMode(true);
    m_pages->setExpanding(false);

    auto *canvasBox = new QWidget(this);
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
    m_panel->setObjectName(QStringLiteral("propertyPanel"));
    auto *panelArea = new QScrollArea(this);
    panelArea->setWidget(m_panel);
    panelArea->setWidgetResizable(true);
    panelArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As wide as the panel needs, so that no field is cut off.
    panelArea->setMinimumWidth(m_panel->minimumSizeHint().width() + panelArea->verticalScrollBar()->sizeHint().width()
                               + 2 * panelArea->frameWidth());

    auto *splitter = new QSplitter(this);
    splitter->addWidget(canvasBox);
    splitter->addWidget(panelArea);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setChildrenCollapsible(false);
    m_splitter = splitter;

    m_geometry = new QLabel(this);
    m_geometry->setObjectName(QStringLiteral("geometryLabel"));
    m_zoomLabel = new QLabel(this);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(m_geometry, 1);
    status->addPermanentWidget(m_zoomLabel);

    buildActions();
    layout->addWidget(splitter, 1);
    layout->addWidget(status);

    connect(m_canvas, &DesignCanvas::geometryShown, m_geometry, &QLabel::setText);
    connect(m_canvas, &DesignCanvas::zoomChanged, this, [this](double zoom) {
        m_zoomLabel->setText(QStringLiteral("Zoom %1 %").arg(int(std::lround(zoom * 100))));
        m_topRuler->update();
        m_leftRuler->update();
    });
    for (QScrollBar *bar : {m_scrollArea->horizontalScrollBar(), m_scrollArea->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, m_topRuler, qOverload<>(&QWidget::update));
        connect(bar, &QScrollBar::valueChanged, m_leftRuler, qOverload<>(&QWidget::update));
    }
    connect(m_pages, &QTabBar::currentChanged, this, [this](int index) {
        const QList<quint32> ids = m_document->pageIds();
        if (index >= 0 && index < ids.size() && ids.at(index) != m_canvas->pageId()) {
            m_session->clearSelection();
            m_canvas->setPage(ids.at(index));
            m_session->choose(ids.at(index));
        }
    });
    connect(m_document, &ReportDocument::reset, this, [this] {
        updatePages();
        updateTitle();
        if (!m_document->pageIds().isEmpty())
            m_session->choose(m_document->pageIds().first());
    });
    connect(m_document, &ReportDocument::pageChanged, this, &DesignerWindow::updatePages);
    connect(m_document, &ReportDocument::fileNameChanged, this, &DesignerWindow::updateTitle);
    connect(m_document->undoStack(), &QUndoStack::cleanChanged, this, &DesignerWindow::updateTitle);

    const QList<quint32> pages = m_document->pageIds();
    m_canvas->setPage(pages.isEmpty() ? 0 : pages.first());
    if (!pages.isEmpty())
        m_session->choose(pages.first());
    updatePages();
    updateTitle();
    m_zoomLabel->setText(QStringLiteral("Zoom 100 %"));

    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 900);
    resize(int(screen.width() * 0.9), int(screen.height() * 0.9));
    // The canvas takes what the panel does not need.
    const int panelWidth = panelArea->minimumWidth() + fontMetrics().averageCharWidth() * 4;
    m_splitter->setSizes({width() - panelWidth, panelWidth});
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
    static_cast<QVBoxLayout *>(layout())->addWidget(tools);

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
    QAction *newAction = action(QStringLiteral("Nuovo"), QStringLiteral("newAction"), QKeySequence::New,
                                QStyle::SP_FileIcon);
    QAction *saveAction = action(QStringLiteral("Salva"), QStringLiteral("saveAction"), QKeySequence::Save,
                                 QStyle::SP_DialogSaveButton);
    QAction *saveAsAction = action(QStringLiteral("Salva con nome..."), QStringLiteral("saveAsAction"),
                                   QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    QAction *closeAction = action(QStringLiteral("Chiudi"), QStringLiteral("closeAction"), QKeySequence());
    connect(newAction, &QAction::triggered, this, &DesignerWindow::newLayout);
    connect(saveAction, &QAction::triggered, this, &DesignerWindow::save);
    connect(saveAsAction, &QAction::triggered, this, &DesignerWindow::saveAs);
    connect(closeAction, &QAction::triggered, this, &DesignerWindow::reject);
    file->addActions({newAction, saveAction, saveAsAction});
    file->addSeparator();
    file->addAction(closeAction);

    QMenu *edit = menus->addMenu(QStringLiteral("&Modifica"));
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
    QAction *deleteAction = action(QStringLiteral("Elimina"), QStringLiteral("deleteAction"), QKeySequence(),
                                   QStyle::SP_TrashIcon);
    connect(deleteAction, &QAction::triggered, m_session, &report::DesignSession::removeSelection);
    QAction *selectAll = action(QStringLiteral("Seleziona tutto"), QStringLiteral("selectAllAction"),
                                QKeySequence::SelectAll);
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
    edit->addActions({m_undo, m_redo});
    edit->addSeparator();
    edit->addActions({deleteAction, selectAll});

    QMenu *view = menus->addMenu(QStringLiteral("&Visualizza"));
    QAction *zoomOut = action(QStringLiteral("Riduci"), QStringLiteral("zoomOutAction"), QKeySequence::ZoomOut);
    QAction *zoomIn = action(QStringLiteral("Ingrandisci"), QStringLiteral("zoomInAction"), QKeySequence::ZoomIn);
    QAction *zoom100 = action(QStringLiteral("100 %"), QStringLiteral("zoom100Action"),
                              QKeySequence(QStringLiteral("Ctrl+0")));
    QAction *pageWidth = action(QStringLiteral("Larghezza pagina"), QStringLiteral("pageWidthAction"), QKeySequence());
    QAction *wholePage = action(QStringLiteral("Pagina intera"), QStringLiteral("wholePageAction"), QKeySequence());
    connect(zoomOut, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
    connect(zoomIn, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    connect(zoom100, &QAction::triggered, this, [this] { m_canvas->setZoom(1.0); });
    connect(pageWidth, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoomForWidth()); });
    connect(wholePage, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoomForPage()); });
    QAction *showGrid = action(QStringLiteral("Griglia"), QStringLiteral("gridAction"), QKeySequence());
    showGrid->setCheckable(true);
    showGrid->setChecked(m_canvas->gridVisible());
    connect(showGrid, &QAction::toggled, m_canvas, &DesignCanvas::setGridVisible);
    QAction *snap = action(QStringLiteral("Aggancia alla griglia"), QStringLiteral("snapAction"), QKeySequence());
    snap->setCheckable(true);
    snap->setChecked(m_session->snapToGrid());
    connect(snap, &QAction::toggled, m_session, &report::DesignSession::setSnapToGrid);
    view->addActions({zoomOut, zoomIn, zoom100, pageWidth, wholePage});
    view->addSeparator();
    view->addActions({showGrid, snap});

    m_gridStep = new QDoubleSpinBox(this);
    m_gridStep->setObjectName(QStringLiteral("gridStep"));
    m_gridStep->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    m_gridStep->setRange(0.1, 50);
    m_gridStep->setDecimals(1);
    m_gridStep->setSingleStep(0.5);
    m_gridStep->setSuffix(QStringLiteral(" mm"));
    m_gridStep->setValue(m_session->gridStep());
    m_gridStep->setToolTip(QStringLiteral("Passo della griglia; le frecce spostano di un passo, Ctrl+freccia di 0,1 mm"));
    connect(m_gridStep, &QDoubleSpinBox::valueChanged, this, [this](double step) {
        m_session->setGridStep(step);
        m_canvas->update();
    });

    tools->addActions({newAction, saveAction});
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
    m_fileActions = {newAction, saveAction, saveAsAction};
}

QString DesignerWindow::displayName() const
{
    return m_document->fileName().isEmpty() ? QStringLiteral("Untitled.fr3")
                                            : QFileInfo(m_document->fileName()).fileName();
}

void DesignerWindow::updateTitle()
{
    setWindowTitle(QStringLiteral("Modifica stampa - %1[*]").arg(displayName()));
    setWindowModified(m_document->isModified());
}

void DesignerWindow::updatePages()
{
    const QSignalBlocker block(m_pages);
    const QList<quint32> ids = m_document->pageIds();
    while (m_pages->count() > ids.size())
        m_pages->removeTab(m_pages->count() - 1);
    for (int i = 0; i < ids.size(); ++i) {
        const QString name = m_document->page(ids.at(i))->name;
        if (i < m_pages->count())
            m_pages->setTabText(i, name);
        else
            m_pages->addTab(name);
        if (ids.at(i) == m_canvas->pageId())
            m_pages->setCurrentIndex(i);
    }
    m_pages->setVisible(ids.size() > 1);
}

void DesignerWindow::commitTyping()
{
    // A value typed in the panel counts when its field is left; saving or
    // closing leaves it first, so that what the clerk sees is what is kept.
    QWidget *typing = QApplication::focusWidget();
    if (!typing || !m_panel->isAncestorOf(typing))
        return;
    typing->clearFocus();
    typing->setFocus();
}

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
    const QString folder = m_document->fileName().isEmpty() ? QString()
                                                            : QFileInfo(m_document->fileName()).absolutePath();
    QString path = Prompts::current().saveFileName(this, QStringLiteral("Salva con nome"), folder, fileFilter,
                                                   QStringLiteral("fr3"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".fr3");
    report::Fr3Error error;
    if (!m_document->save(path, &error)) {
        Prompts::current().error(this, error.message);
        return false;
    }
    return true;
}

bool DesignerWindow::settleChanges()
{
    commitTyping();
    if (!m_document->isModified())
        return true;
    const Prompts::Answer answer = Prompts::current().confirmWithCancel(
        this, QStringLiteral("Salvare le modifiche in %1?").arg(displayName()));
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
    m_document->setReport(report::BuiltinLayouts::newLayout());
}

void DesignerWindow::reject()
{
    if (settleChanges())
        QDialog::reject();
}

void DesignerWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape drops the selection; it does not close the editor.
    if (event->key() == Qt::Key_Escape) {
        m_session->clearSelection();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DesignerWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_canvas->setFocus();
    }
}

report::Report DesignerWindow::blankLayout()
{
    QPageSize size(QPageSize::A4);
    report::ReportPage::Orientation orientation = report::ReportPage::Orientation::Portrait;
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull() && printer.defaultPageSize().isValid())
        size = printer.defaultPageSize();
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return report::BuiltinLayouts::blankLayout(mm.width(), mm.height(), paperCodeFor(size.id()), orientation);
}

void DesignerWindow::edit(report::Report &layout, QWidget *parent)
{
    ReportDocument document;
    if (layout.pages.isEmpty()) {
        report::Report blank = blankLayout();
        blank.fileName = layout.fileName;
        document.setReport(blank);
    } else {
        document.setReport(layout);
    }
    DesignerWindow window(&document, parent);
    window.exec();
    layout = document.report();
}

} // namespace velmora::reportdesigner
