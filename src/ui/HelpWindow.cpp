/*
 * Builds a non-modal help window around a text browser and points it at a local HTML page derived
 * from a help file name and a context number. showContext() creates a window that deletes itself
 * when closed, loads the page through open() and brings the window to the front. open() shows a
 * notice in the window itself when the page file is absent.
 */
#include "ui/HelpWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora::ui {

HelpWindow::HelpWindow(QWidget *parent)
    : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Guida"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenExternalLinks(true);
    layout->addWidget(m_browser);
    // The window size is scaled from 96 DPI, with 96 used when the logical DPI is zero; at 144 DPI
    // the scale is 1.5, giving 1080 by 930.
    const qreal scale = (logicalDpiX() > 0 ? logicalDpiX() : 96) / 96.0;
    resize(qRound(720 * scale), qRound(620 * scale));
}

QUrl HelpWindow::helpUrl(const QString &programFolder, const QString &helpFile, int context)
{
    // completeBaseName drops only the last suffix, so "a.b.hlp" becomes "a.b.html".
    const QString page = QFileInfo(helpFile).completeBaseName() + QStringLiteral(".html");
    QUrl url = QUrl::fromLocalFile(QDir(programFolder).filePath(page));
    url.setFragment(QStringLiteral("contesto-%1").arg(context));
    return url;
}

HelpWindow *HelpWindow::showContext(QWidget *parent, const QString &programFolder, const QString &helpFile, int context)
{
    auto *w = new HelpWindow(parent);
    w->open(helpUrl(programFolder, helpFile, context));
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void HelpWindow::open(const QUrl &url)
{
    if (!QFileInfo::exists(url.toLocalFile())) {
        // The path is escaped so that its characters cannot be read as markup.
        m_browser->setHtml(QStringLiteral("<h2>Guida non trovata</h2><p>Il file della guida <b>%1</b> non si trova "
                                          "nella cartella del programma.</p>")
                               .arg(QDir::toNativeSeparators(url.toLocalFile()).toHtmlEscaped()));
        return;
    }
    m_browser->setSource(url);
}

} // namespace velmora::ui
