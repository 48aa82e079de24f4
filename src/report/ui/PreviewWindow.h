#pragma once

#include "report/layout/PreparedReport.h"
#include "report/model/ReportPage.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QRectF>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace velmora::reportui {

class PageThumbnails;
class PageView;

// The preview of prepared pages: modal, maximized, at real size to begin
// with. Print, export to PDF, zoom, find with the hits marked, the page list
// with thumbnails, page navigation and the page set-up of the first report
// page, after which the pages are prepared again.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    using Preparer = std::function<report::PreparedReport()>;

    explicit PreviewWindow(QWidget *parent = nullptr);
    ~PreviewWindow() override;

    // The pages to show. After showPagesSoFar the page on show stays where it is.
    void setPrepared(report::PreparedReport prepared);
    // While a long report is prepared: opens the window (when not yet open) on
    // the pages finished so far and keeps it answering; the page count grows
    // as the preparation goes on. Returns false once the user closed the
    // window or pressed "Annulla", which is to stop the preparation.
    bool showPagesSoFar(const report::PreparedReport &soFar);
    bool preparing() const { return m_preparing; }
    bool cancelled() const { return m_cancelled; }
    const report::PreparedReport &prepared() const { return m_prepared; }
    // Offers "Imposta pagina" on this page (the first report page of the
    // layout); after a change `prepare` runs the layout again.
    void setPageSetup(report::ReportPage *page, Preparer prepare);

    int pageCount() const { return int(m_prepared.pages.size()); }
    int currentPage() const { return m_current; }
    void goToPage(int index);

    double zoom() const;
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void zoomPageWidth();
    void zoomWholePage();

    // Looks for the text (without regard to case) in every page; returns the
    // number of hits and shows the first.
    int find(const QString &text);
    // Shows the next hit, from the last back to the first; false when none.
    bool findNext();
    int hitCount() const { return int(m_hits.size()); }
    int currentHit() const { return m_hit; }
    // The hit boxes marked on the page on show, in mm.
    QList<QRectF> highlightedBoxes() const;

    // Who prints the pages on show, given the page on show (0-based): the
    // program's print road, which also keeps the print. Without one the window
    // prints through the print dialog by itself. True when printed.
    using PrintPages = std::function<bool(int currentPage)>;
    void setPrintPages(PrintPages print) { m_printPages = std::move(print); }
    // Told after "Esporta in PDF" wrote the pages to a file (its path).
    using Exported = std::function<void(const QString &file)>;
    void setAfterExport(Exported exported) { m_afterExport = std::move(exported); }

    // Through the print road or the print dialog; false when cancelled or failed.
    bool printPages();
    // What the pages are, as a file name would say it ("Raccomandate"); "Stampa" unless set.
    void setDocumentName(const QString &name) { m_documentName = name; }
    // The file "Esporta in PDF" proposes: the document's name and today's date
    // ("Raccomandate 13-12-2026.pdf") in the folder of the last export.
    QString proposedPdfFile() const;
    // Asks for a file name (and before replacing a file) and writes every page;
    // false when cancelled or failed.
    bool exportPdf();
    // Shows "Imposta pagina"; applies it and prepares again on OK.
    void pageSetup();
    // Applies page set-up values to the page and prepares again.
    void applyPageSetup(const std::function<void(report::ReportPage &)> &change);

    QAction *action(const QString &name) const { return m_actions.value(name); }
    QSpinBox *pageBox() const { return m_pageBox; }
    QListView *pageList() const { return m_pageList; }
    QLineEdit *findEdit() const { return m_findEdit; }
    PageView *pageView() const { return m_view; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QLabel *preparingLabel() const { return m_preparingLabel; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Fit { None, Width, Page };
    struct Hit {
        int page;
        QRectF box;
    };

    QAction *addAction(QToolBar *bar, const QString &name, const QString &text, const QString &tip,
                       const std::function<void()> &slot);
    void showPage();
    void applyFit();
    void updateZoomLabel();
    void updateNavigation();
    void goFirst() { goToPage(0); }
    void goPrevious() { goToPage(m_current - 1); }
    void goNext() { goToPage(m_current + 1); }
    void goLast() { goToPage(pageCount() - 1); }
    void actualSize() { setZoom(1.0); }
    void findTyped();
    void findNextClicked() { findNext(); }
    void printClicked() { printPages(); }
    void exportClicked() { exportPdf(); }

    PrintPages m_printPages;
    Exported m_afterExport;
    QString m_documentName = QStringLiteral("Stampa");
    report::PreparedReport m_prepared;
    report::ReportPage *m_setupPage = nullptr;
    Preparer m_prepare;
    int m_current = 0;
    bool m_preparing = false;
    bool m_cancelled = false;
    QElapsedTimer m_sinceShown; // since the pages so far were last taken
    Fit m_fit = Fit::None;
    QString m_findText;
    QList<Hit> m_hits;
    int m_hit = -1;

    QHash<QString, QAction *> m_actions;
    PageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QListView *m_pageList = nullptr;
    PageThumbnails *m_thumbnails = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QWidget *m_preparingRow = nullptr;
    QLabel *m_preparingLabel = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

} // namespace velmora::reportui
