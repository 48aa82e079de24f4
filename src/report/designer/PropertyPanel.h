/*
 * Declares the property panel: a widget that holds a DesignSession and a ReportDocument pointer
 * and shows one of several form pages, one each for a report object, a band and the page, plus an
 * empty one. refresh() fills a page from the current element through loadObject, loadBand or
 * loadPage. Each user change goes through editObject, editBand or editPage, which take a label for
 * the command and a function applied to the element of that kind. The signal hands the picture
 * choice to the window rather than opening a file dialog here.
 */
#pragma once

#include "report/model/DesignSession.h"

#include <QWidget>

#include <functional>

// Forward declarations are enough because the class stores only pointers to these widget types.
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace velmora::reportdesigner {

// The properties of the selected object, band or page. A value typed or
// stepped here is one command on the document; a change made elsewhere
// (the canvas, undo) shows here at once.
class PropertyPanel : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPanel(report::DesignSession *session, QWidget *parent = nullptr);

    // Loads the values of the current element.
    void refresh();

signals:
    // "Cambia immagine...": the window asks for the file and puts the picture in.
    void changePictureRequested();

private:
    // The barcode and picture rows are built into the same object form, and the page they are
    // given is their parent widget.
    QWidget *buildObjectPage();
    void buildBarcodeRows(QFormLayout *form, QWidget *page);
    void buildPictureRows(QFormLayout *form, QWidget *page);
    QWidget *buildBandPage();
    QWidget *buildPagePage();
    // Each length field is a double spin box bounded by minimum and maximum, named objectName,
    // with one decimal unless a caller asks for more.
    QDoubleSpinBox *lengthEdit(const QString &objectName, double minimum, double maximum, int decimals = 1);
    QComboBox *colorBox(const QString &objectName, bool withNone);
    void loadObject(const report::ReportObject &o);
    void loadBand(const report::Band &b);
    void loadPage(const report::ReportPage &p);
    // Returns whether the name typed into box is accepted for the element with this id; current is
    // the name the element had before the edit.
    bool acceptedName(QLineEdit *box, quint32 id, const QString &current, const QString &typed);
    // The three edit helpers share one shape: what labels the command and change alters the
    // element. Only the element type passed to change differs between them.
    void editObject(const QString &what, const std::function<void(report::ReportObject &)> &change);
    void editBand(const QString &what, const std::function<void(report::Band &)> &change);
    void editPage(const QString &what, const std::function<void(report::ReportPage &)> &change);

    report::DesignSession *m_session;
    report::ReportDocument *m_document;
    bool m_loading = false;
    int m_textKey = 0;
    quint32 m_textKeyFor = 0;

    QLabel *m_heading = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_nothing = nullptr;
    QWidget *m_objectPage = nullptr;
    QWidget *m_bandPage = nullptr;
    QWidget *m_pagePage = nullptr;

    // Object
    QLineEdit *m_name = nullptr;
    QDoubleSpinBox *m_left = nullptr;
    QDoubleSpinBox *m_top = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QCheckBox *m_parentFont = nullptr;
    QComboBox *m_fontName = nullptr;
    QSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_italic = nullptr;
    QCheckBox *m_underline = nullptr;
    QComboBox *m_fontColor = nullptr;
    QComboBox *m_hAlign = nullptr;
    QComboBox *m_vAlign = nullptr;
    QCheckBox *m_wordWrap = nullptr;
    // One check box per frame side; the {} initialiser starts all four as null, like the single
    // widget pointers above.
    QCheckBox *m_frameSides[4] = {};
    QDoubleSpinBox *m_frameWidth = nullptr;
    QComboBox *m_fill = nullptr;
    QComboBox *m_formatKind = nullptr;
    QLineEdit *m_formatString = nullptr;
    QCheckBox *m_visible = nullptr;
    QFormLayout *m_objectForm = nullptr;
    QComboBox *m_barType = nullptr;
    QLineEdit *m_barData = nullptr;
    QComboBox *m_barRotation = nullptr;
    QCheckBox *m_barShowText = nullptr;
    QComboBox *m_pictureFit = nullptr;
    QCheckBox *m_pictureCenter = nullptr;
    QLineEdit *m_pictureSource = nullptr;
    QPushButton *m_changePicture = nullptr;

    // Band
    QLineEdit *m_bandName = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QComboBox *m_bandDataSet = nullptr;

    // Page
    QComboBox *m_paper = nullptr;
    QDoubleSpinBox *m_paperWidth = nullptr;
    QDoubleSpinBox *m_paperHeight = nullptr;
    QComboBox *m_orientation = nullptr;
    // Four margin fields, kept in one array and null until assigned, in the same way as the frame
    // sides.
    QDoubleSpinBox *m_margins[4] = {};
};

} // namespace velmora::reportdesigner
