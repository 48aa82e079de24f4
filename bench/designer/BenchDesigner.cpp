// The template editor: opening it on every shipped template (read, document,
// window, first paint), and dragging all 2,000 objects of a large template
// with every step painted, as frames per second.
//
//   QT_QPA_PLATFORM=offscreen bench_designer
#include "report/designer/DesignCanvas.h"
#include "report/designer/DesignerWindow.h"
#include "report/fr3/Fr3Reader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTextStream>

using namespace velmora::report;
using velmora::reportdesigner::DesignCanvas;
using velmora::reportdesigner::DesignerWindow;

namespace {

Report largeTemplate(int objects)
{
    Report report;
    ReportPage page;
    page.name = QStringLiteral("Page1");
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 10;
    Band band;
    band.name = QStringLiteral("MasterData1");
    band.top = 5;
    band.width = 190;
    band.height = 270;
    band.dataSet = band.dataSetName = QStringLiteral("frxDBDataset1");
    // A grid of small text boxes, 40 across, filling the band.
    for (int i = 0; i < objects; ++i) {
        ReportObject o;
        o.name = QStringLiteral("Memo%1").arg(i + 1);
        o.left = (i % 40) * 4.7;
        o.top = (i / 40) * 5.2;
        o.width = 4.5;
        o.height = 5;
        o.text = (i % 3 == 0) ? QStringLiteral("[frxDBDataset1.\"Destinatario\"]") : QStringLiteral("Testo %1").arg(i);
        band.objects.append(o);
    }
    page.bands.append(band);
    report.pages.append(page);
    return report;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);

    // Opening: every shipped template, the slowest counts.
    const QDir templates(QStringLiteral(VELMORA_SOURCE_DIR "/data/templates"));
    QStringList files = templates.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    // The subfolder path is joined to the templates folder by filePath below, in the same way as
    // the listed names.
    files << QStringLiteral("Stampe/ElencoClienti.fr3");
    double slowest = 0;
    // Each template's document and window live for one pass only. The timed span covers reading,
    // building the window, showing it and one forced paint, and the largest span in milliseconds
    // is kept.
    for (const QString &f : std::as_const(files)) {
        QElapsedTimer timer;
        timer.start();
        ReportDocument doc;
        doc.setReport(Fr3Reader::readFile(templates.filePath(f)).report);
        DesignerWindow window(&doc);
        window.show();
        // repaint paints at once, so the first paint falls inside the timed span rather than
        // waiting for a later event.
        window.canvas()->repaint();
        app.processEvents();
        slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
    }
    out << "open_editor_slowest_shipped_template: " << QString::number(slowest, 'f', 1) << " ms\n";

    // Dragging everything on a template of 2,000 objects.
    ReportDocument doc;
    doc.setReport(largeTemplate(2000));
    DesignerWindow window(&doc);
    window.resize(1400, 900);
    window.show();
    app.processEvents();
    QList<quint32> all;
    for (const ReportObject &o : doc.report().pages.at(0).bands.at(0).objects)
        all << o.id;
    DesignSession *session = window.session();
    {
        QElapsedTimer plain;
        plain.start();
        for (int i = 0; i < 5; ++i)
            window.canvas()->repaint();
        // Five paints are timed together and divided by 5e6 to give the mean in milliseconds:
        // 40,000,000 ns reads as 8.0 ms.
        out << "paint_2000_objects_unselected: " << QString::number(plain.nsecsElapsed() / 5e6, 'f', 1) << " ms\n";
    }
    session->setSnapToGrid(false);
    QElapsedTimer selecting;
    selecting.start();
    session->select(all);
    window.canvas()->repaint();
    out << "select_all_2000_objects: " << QString::number(selecting.nsecsElapsed() / 1e6, 'f', 1) << " ms\n";

    // The pointer drags the selection, as a clerk's mouse does; each step
    // is painted before the next.
    const int frames = 60;
    DesignCanvas *canvas = window.canvas();
    // The press lands on the middle of the first object, which is part of the selection.
    const QPointF from = canvas->toWidget(doc.paperRect(all.first())).center();
    // The button that changed is always the left one. The buttons still held are passed
    // separately, which is why the release sends NoButton. sendEvent delivers each event before it
    // returns.
    auto send = [canvas](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, canvas->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    QElapsedTimer dragging;
    dragging.start();
    // Frame i moves the pointer 3i across and i down from the press. After 60 frames it is 180
    // right and 60 down, which is where the release is sent.
    for (int i = 1; i <= frames; ++i) {
        send(QEvent::MouseMove, from + QPointF(i * 3, i), Qt::LeftButton);
        canvas->repaint();
    }
    // The timer is read before the release, so only the moves and their paints are timed. For
    // example, 60 frames in 1.2 s give 20.0 ms per frame and 50.0 frames/s.
    const double seconds = dragging.nsecsElapsed() / 1e9;
    send(QEvent::MouseButtonRelease, from + QPointF(frames * 3, frames), Qt::NoButton);
    out << "drag_2000_objects_frame: " << QString::number(seconds * 1000 / frames, 'f', 1) << " ms\n";
    out << "drag_2000_objects_rate: " << QString::number(frames / seconds, 'f', 1) << " frames/s\n";
    out << "drag_undo_steps: " << doc.undoStack()->count() << " steps\n";
    return 0;
}
