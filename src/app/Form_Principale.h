#pragma once

#include "letters/LetterKind.h"
#include "letters/WorkingSet.h"

#include <QHash>
#include <QMainWindow>

#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QAction;

namespace velmora::ui {
class BoundLineEdit;
class BoundCheckBox;
class BoundDateEdit;
class RecordNavigator;
} // namespace velmora::ui

namespace velmora::printing {
class HeldReport;
class PrintSink;
enum class PrintDocument;
enum class PrintMode;
} // namespace velmora::printing

namespace velmora::app {

class LetterListPanel;
class MarginEdit;
class NumberBoxMarks;
class OrientationGroup;
struct PaperInk;

// The main window: the working set of letters on two tabs drawn as the paper
// forms, the letter kind, the page set-up of each document and the commands.
class TFormPrincipale : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormPrincipale(QWidget *parent = nullptr);
    ~TFormPrincipale() override;

    letters::WorkingSet *workingSet() const { return m_letters; }
    letters::LetterKind letterKind() const;

    // Controls, for the windows and tests that drive them.
    ui::BoundLineEdit *letterEdit(const QString &field) const { return m_letterEdits.value(field); }
    ui::BoundLineEdit *receiptEdit(const QString &field) const { return m_receiptEdits.value(field); }
    ui::BoundCheckBox *letterCheck(const QString &field) const { return m_letterChecks.value(field); }
    ui::BoundCheckBox *receiptCheck(const QString &field) const { return m_receiptChecks.value(field); }
    ui::BoundDateEdit *shippingDateEdit() const { return m_shippingDate; }
    ui::RecordNavigator *navigator() const { return m_navigator; }
    QLabel *recordNumber() const { return m_recordNumber; }
    QTabWidget *pages() const { return m_pages; }
    QToolButton *newLetterButton() const { return m_newLetterButton; }
    QToolButton *confirmButton() const { return m_confirmButton; }
    QToolButton *templatesButton() const { return m_templatesButton; }
    QMenu *templatesMenu() const { return m_templatesMenu; }
    QAction *clearAllLettersAction() const { return m_clearAllLetters; }
    QRadioButton *radio(letters::LetterKind kind) const;
    QWidget *countryWidget(const QString &name) const { return m_countryWidgets.value(name); }
    QPushButton *button(const QString &name) const { return m_buttons.value(name); }
    QPushButton *calibrateButton() const { return m_calibrateButton; }
    QPushButton *trialButton() const { return m_trialButton; }

    // The office's day: the list of the set, its count, the marks on registered numbers,
    // numbering by scanner and the deposit list.
    LetterListPanel *letterList() const { return m_letterList; }
    QPushButton *letterListButton() const { return m_letterListButton; }
    QPushButton *assignNumbersButton() const { return m_assignNumbersButton; }
    QPushButton *depositListButton() const { return m_depositListButton; }
    QLabel *letterCount() const { return m_letterCount; }
    NumberBoxMarks *numberMarks() const { return m_numberMarks; }
    bool isAssigningNumbers() const { return m_assigningNumbers; }

    // Page set-up controls of the three documents.
    MarginEdit *letterTopMargin() const { return m_letterTopMargin; }
    MarginEdit *letterLeftMargin() const { return m_letterLeftMargin; }
    MarginEdit *senderTopMargin() const { return m_senderTopMargin; }
    MarginEdit *senderLeftMargin() const { return m_senderLeftMargin; }
    MarginEdit *recipientTopMargin() const { return m_recipientTopMargin; }
    MarginEdit *recipientLeftMargin() const { return m_recipientLeftMargin; }
    OrientationGroup *letterOrientation() const { return m_letterOrientation; }
    OrientationGroup *senderOrientation() const { return m_senderOrientation; }
    OrientationGroup *recipientOrientation() const { return m_recipientOrientation; }

    // The report object every print and preview works on, and the folder its
    // templates are read from (the program folder unless set).
    printing::HeldReport &heldReport() const { return *m_report; }
    QString templateFolder() const;
    void setTemplateFolder(const QString &folder) { m_templateFolder = folder; }
    // Where every print of the window is handed (the print history); none keeps nothing.
    void setPrintSink(printing::PrintSink *sink) { m_printSink = sink; }
    // Says in the status bar which folder holds the data files, when it is not the program's own.
    void showDataFolder(const QString &folder);

    // The designed client size at 106 dots per inch, scaled to the screen.
    static QSize designedSize(qreal logicalDpi);

public slots:
    void FormCreate();
    void FormActivate();
    void tefxSpeedButton4Click(); // "Nuova"
    void tefxSpeedButton3Click(); // "Conferma"
    void ApriCartellaconelencoModellicreati1Click(); // "Azzera tutte le raccomandate create"
    // The template-editing items of "Modifica Stampe".
    void Modificalecoordinatedistampa1Click();
    void Modificalastampaavvisoricevimentopartemittente1Click();
    void Modificalastampaavvisoricevimentopartedestinatario1Click();
    void Modificalastampaavvisoricevimentointernazionale1Click();
    void ModificalastamparaccomandataTNT1Click();
    void PDJGradButton1Click(); // "Chiudi Programma"
    void TeButton1Click(); // "Importa Esecutori/Mittenti"
    void TeButton2Click(); // "Anagrafica Mittenti/Destinatari"
    void RadioRaccomandaClick();
    void RadioRaccomanda1Click();
    void RadioInternazionaleClick();
    void TeButton3Click();
    void TeButton4Click();
    void TeButton5Click();
    void TeButton6Click();
    void TeButton7Click();
    void TeButton8Click();
    void TeButton9Click(); // "Salva"
    void TeButton10Click(); // "Carica"
    // Loads a file of letters as "Carica" does once the file is chosen (with its question).
    void loadLetterFile(const QString &file);

    // Preview or print of the three documents.
    void StampaModuloRaccomandata(printing::PrintMode mode);
    void StampaAvvisoMittente(printing::PrintMode mode);
    void StampaAvvisoDestinatario(printing::PrintMode mode);

    // Shows or hides the list of the set beside the forms (the window widens to hold it).
    void showLetterList(bool visible);
    // "Assegna numeri": from the first letter without a number, each scan fills one.
    void assignNumbers(bool on);
    // "Stampa distinta": the deposit list of the working set, in the preview.
    void printDepositList();
    // A code read by the scanner in the letter tab's number box.
    void takeScannedNumber(const QString &code);
    // "Calibra stampante…" and "Prova su modulo" (the letter form in thin
    // grey outlines, to check a real form before spending forms).
    void calibratePrinter();
    void printTrialOnForm();
    void showProfileInUse();

signals:
    // The window became the active window (after its own activation work).
    void activated();

protected:
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildTopStrip();
    QWidget *buildLetterTab();
    QWidget *buildReceiptTab();
    QWidget *buildSetupColumn(OrientationGroup *group, MarginEdit *upper, MarginEdit *lower, QPushButton *print,
                              QPushButton *preview, QWidget *extra);
    ui::BoundLineEdit *edit(QHash<QString, ui::BoundLineEdit *> &into, const QString &field, bool capitals,
                            int typingLimit = 0);
    ui::BoundCheckBox *check(QHash<QString, ui::BoundCheckBox *> &into, const QString &field, const QString &text,
                             const PaperInk &ink);
    QPushButton *makeButton(const QString &name, const QString &caption, const QStringList &hint);
    void buildKeyboardRoute();
    void printFromKeyboard(printing::PrintMode mode);
    void setCountriesVisible(bool visible);
    void updateRecordNumber();
    // Parts of the office's day (Form_PrincipaleDay.cpp).
    QWidget *buildDayButtons();
    void buildDayTools();
    void updateLetterCount();
    void applyWindowSize();
    int nextLetterWithoutNumber(int from) const;
    // Before printing: the letters with marked numbers are listed and the print goes
    // ahead only on Yes. True when it may go ahead.
    bool numbersAllowPrint();
    void print(printing::PrintDocument document, int orientationItem, double topMm, double leftMm,
               printing::PrintMode mode);

    letters::WorkingSet *m_letters = nullptr;
    MarginEdit *m_letterTopMargin = nullptr;
    MarginEdit *m_letterLeftMargin = nullptr;
    MarginEdit *m_senderTopMargin = nullptr;
    MarginEdit *m_senderLeftMargin = nullptr;
    MarginEdit *m_recipientTopMargin = nullptr;
    MarginEdit *m_recipientLeftMargin = nullptr;
    OrientationGroup *m_letterOrientation = nullptr;
    OrientationGroup *m_senderOrientation = nullptr;
    OrientationGroup *m_recipientOrientation = nullptr;
    QTabWidget *m_pages = nullptr;
    ui::RecordNavigator *m_navigator = nullptr;
    QToolButton *m_newLetterButton = nullptr;
    QToolButton *m_confirmButton = nullptr;
    QToolButton *m_templatesButton = nullptr;
    QMenu *m_templatesMenu = nullptr;
    QAction *m_clearAllLetters = nullptr;
    QLabel *m_recordNumber = nullptr;
    QHash<QString, ui::BoundLineEdit *> m_letterEdits;
    QHash<QString, ui::BoundLineEdit *> m_receiptEdits;
    QHash<QString, ui::BoundCheckBox *> m_letterChecks;
    QHash<QString, ui::BoundCheckBox *> m_receiptChecks;
    ui::BoundDateEdit *m_shippingDate = nullptr;
    QHash<QString, QWidget *> m_countryWidgets;
    QHash<QString, QPushButton *> m_buttons;
    QRadioButton *m_kindRadios[5] = {};
    std::unique_ptr<printing::HeldReport> m_report;
    QString m_templateFolder;
    QString m_letterFile; // the file last saved or loaded
    void updateTitle();
    QPushButton *m_calibrateButton = nullptr;
    QPushButton *m_trialButton = nullptr;
    QLabel *m_profileLine = nullptr; // the default printer's profile
    bool m_outlineOnly = false; // the next print is "Prova su modulo"
    printing::PrintSink *m_printSink = nullptr;
    // The lower half of the receipt tab (the recipient's card and its page set-up).
    QWidget *m_recipientHalf = nullptr;
    QWidget *m_recipientSetup = nullptr;
    LetterListPanel *m_letterList = nullptr;
    QPushButton *m_letterListButton = nullptr;
    QPushButton *m_assignNumbersButton = nullptr;
    QPushButton *m_depositListButton = nullptr;
    QLabel *m_letterCount = nullptr;
    NumberBoxMarks *m_numberMarks = nullptr;
    bool m_assigningNumbers = false;
    std::unique_ptr<printing::HeldReport> m_depositReport;
};

} // namespace velmora::app
