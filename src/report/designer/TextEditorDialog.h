#pragma once

#include "report/model/DataCatalog.h"

#include <QDialog>

class QPlainTextEdit;

namespace velmora::reportdesigner {

class DataPanel;

// The text of a text box, with the data to insert expressions from. "OK"
// checks the expressions with the report's parser and keeps the editor open
// on a fault, with the message naming where it is.
class TextEditorDialog : public QDialog {
    Q_OBJECT
public:
    TextEditorDialog(const QString &text, const report::DataCatalog &catalog, const report::Report &report,
                     QWidget *parent = nullptr);

    QString text() const;
    QPlainTextEdit *editor() const { return m_editor; }
    DataPanel *dataPanel() const { return m_data; }

public slots:
    void accept() override;

private:
    QPlainTextEdit *m_editor;
    DataPanel *m_data;
};

} // namespace velmora::reportdesigner
