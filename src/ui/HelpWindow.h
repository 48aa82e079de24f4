#pragma once

#include <QDialog>

class QTextBrowser;

namespace velmora::ui {

// The program's help: an HTML page of the program folder shown in a window of its own,
// opened at the section of a help context. The help file "<name>.hlp" is looked for as
// "<name>.html" in the program folder; context n is the anchor "contesto-n".
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // The page of a help file name and context, e.g. ("Dorvanto.hlp", 20) ->
    // <folder>/Dorvanto.html#contesto-20.
    static QUrl helpUrl(const QString &programFolder, const QString &helpFile, int context);
    // Shows the help at that context in a window owned by `parent` (not modal, so it can
    // stay open beside the work); a missing page is said in the window itself.
    static HelpWindow *showContext(QWidget *parent, const QString &programFolder, const QString &helpFile, int context);

    void open(const QUrl &url);
    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser = nullptr;
};

} // namespace velmora::ui
