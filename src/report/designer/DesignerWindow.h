#pragma once

#include "report/layout/PreparedReport.h"
#include "report/model/DataCatalog.h"
#include "report/model/DesignSession.h"
#include "report/model/Report.h"
#include "report/model/ReportDocument.h"

#include <QDialog>

#include <functional>

class QAction;
class QDoubleSpinBox;
class QLabel;
class QMenuBar;
class QToolBar;
class QScrollArea;
class QSplitter;
class QTabBar;

namespace velmora::reportdesigner {

class DesignCanvas;
class DataPanel;
class PropertyPanel;
class Ruler;

// The template editor: a window of its own over the report document, with
// the canvas and its rulers, the property panel, undo and redo, and the
// file commands. Questions and file dialogs go through the prompts seam.
class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    explicit DesignerWindow(report::ReportDocument *document, QWidget *parent = nullptr);
    ~DesignerWindow() override;

    // Edits a layout in place, modally, and returns when the editor closes:
    // the layout is then the edited one, saved or not. An empty layout (its
    // template was missing) first gets a blank page on the default
    // printer's paper.
    // catalog: the datasets and fields the data panel offers.
    // Prepares a layout for the preview with the program's own rows (the
    // letters of the working set); false when it has none, and then the
    // catalog's sample rows are used.
    using PreviewPreparer = std::function<bool(const report::Report &layout, report::PreparedReport *out)>;
    static void edit(report::Report &layout, QWidget *parent, const report::DataCatalog &catalog = {},
                     const PreviewPreparer &preparer = {});
    // The blank layout of an empty report, on the default printer's paper.
    static report::Report blankLayout();

    report::DesignSession *session() const { return m_session; }
    DesignCanvas *canvas() const { return m_canvas; }
    PropertyPanel *panel() const { return m_panel; }
    DataPanel *dataPanel() const { return m_dataPanel; }
    void setDataCatalog(const report::DataCatalog &catalog);
    void setPreviewPreparer(const PreviewPreparer &preparer) { m_previewPreparer = preparer; }

    // The pages of the layout as it stands, unsaved edits included, with
    // the background pictures when asked for.
    report::PreparedReport preparePreview(bool withBackground) const;
    // "Anteprima": the preview window over those pages.
    void preview();
    // "Sfondo da immagine...": a scan of the paper form behind the page.
    bool chooseBackground();

    // The text editor on a text box; true when its text was changed.
    bool editText(quint32 objectId);
    // Inserting from the menu and tool bar: into the chosen band (or the
    // band of the selected object, or the page's first band).
    quint32 insertObject(report::DesignSession::Insert kind, const QString &text = {});
    quint32 insertPicture();
    // "Cambia immagine...": another image for the picture chosen. False when none was put in.
    bool changePicture();
    quint32 addBand(report::Band::Kind kind);
    // The system clipboard, as template text (see DesignSession). A paste
    // goes where an insert would; text that holds no objects is refused
    // with a message. False (empty) when nothing happened.
    bool copy();
    bool cut();
    QList<quint32> paste();
    void removeBand();

    // "Salva": the layout's own file without asking; a layout without a
    // file asks as "Salva con nome", which asks before replacing a file
    // that exists. False when nothing was written.
    bool save();
    bool saveAs();
    // "Nuovo": after the question about unsaved changes, a new layout.
    void newLayout();
    // "Apri...": after the same question, another template chosen in a file
    // dialog. A template that cannot be read is said and the layout kept.
    // False when nothing was opened.
    bool openTemplate();

    // A template read only in part is not opened for editing, whichever way it
    // comes: saving it would write over its file with what little was read.
    // The message that says so, with the reader's errors; empty when there
    // were none and the template may be edited.
    static QString refusalToEdit(const QString &path, const QStringList &readErrors);

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QByteArray choosePicture(const QString &title);
    void buildActions();
    void buildInsertActions(QMenuBar *menus, QToolBar *tools);
    void buildPageActions(QMenuBar *menus, QToolBar *tools);
    void updatePageActions();
    quint32 insertTarget() const;
    QPointF insertPoint(quint32 targetId) const;
    QString askBandValue(const QString &title, const QString &label, const QStringList &choices, bool *ok);
    void updateTitle();
    void updatePages();
    void commitTyping();
    // The question before unsaved changes are dropped; true to go on.
    bool settleChanges();
    QString displayName() const;

    report::ReportDocument *m_document;
    report::DesignSession *m_session;
    DesignCanvas *m_canvas = nullptr;
    PropertyPanel *m_panel = nullptr;
    DataPanel *m_dataPanel = nullptr;
    report::DataCatalog m_catalog;
    QScrollArea *m_scrollArea = nullptr;
    QSplitter *m_splitter = nullptr;
    Ruler *m_topRuler = nullptr;
    Ruler *m_leftRuler = nullptr;
    QTabBar *m_pages = nullptr;
    QLabel *m_geometry = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QDoubleSpinBox *m_gridStep = nullptr;
    QList<QAction *> m_fileActions;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QAction *m_backgroundInPreview = nullptr;
    QAction *m_printBackground = nullptr;
    PreviewPreparer m_previewPreparer;
    bool m_shownOnce = false;
};

} // namespace velmora::reportdesigner
