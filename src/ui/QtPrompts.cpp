#include "ui/QtPrompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace velmora::ui {

namespace {

QString title()
{
    return QApplication::applicationDisplayName().isEmpty() ? QApplication::applicationName()
                                                            : QApplication::applicationDisplayName();
}

// A question box that tells a dismissal (Esc, the title-bar close) from a click.
class QuestionBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool dismissed() const { return m_dismissed; }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Cancel))
            m_dismissed = true;
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (!clickedButton())
            m_dismissed = true;
        QMessageBox::closeEvent(event);
    }

private:
    bool m_dismissed = false;
};

Prompts::Answer ask(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                    const QList<QPair<QMessageBox::StandardButton, QString>> &buttons,
                    QMessageBox::StandardButton defaultButton, QMessageBox::StandardButton escapeButton)
{
    QuestionBox box(icon, title(), text, QMessageBox::NoButton, parent);
    for (const auto &b : buttons)
        box.addButton(b.first)->setText(b.second);
    box.setDefaultButton(defaultButton);
    // The box can be closed with Esc or its close button; that is reported as Dismissed.
    box.setEscapeButton(escapeButton);
    const int r = box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (!clicked || box.dismissed())
        return Prompts::Answer::Dismissed;
    switch (box.standardButton(clicked)) {
    case QMessageBox::Yes:
    case QMessageBox::Ok:
        return Prompts::Answer::Yes;
    case QMessageBox::No:
        return Prompts::Answer::No;
    case QMessageBox::Cancel:
        return Prompts::Answer::Cancel;
    default:
        Q_UNUSED(r);
        return Prompts::Answer::Dismissed;
    }
}

} // namespace

Prompts::Answer QtPrompts::confirm(QWidget *parent, const QString &text)
{
    return ask(parent, QMessageBox::Question, text,
               {{QMessageBox::Yes, QStringLiteral("&Sì")}, {QMessageBox::No, QStringLiteral("&No")}},
               QMessageBox::Yes, QMessageBox::No);
}

Prompts::Answer QtPrompts::confirmWithCancel(QWidget *parent, const QString &text)
{
    return ask(parent, QMessageBox::Question, text,
               {{QMessageBox::Yes, QStringLiteral("&Sì")},
                {QMessageBox::No, QStringLiteral("&No")},
                {QMessageBox::Cancel, QStringLiteral("Annulla")}},
               QMessageBox::Yes, QMessageBox::Cancel);
}

Prompts::Answer QtPrompts::okCancel(QWidget *parent, const QString &text)
{
    return ask(parent, QMessageBox::Question, text,
               {{QMessageBox::Ok, QStringLiteral("OK")}, {QMessageBox::Cancel, QStringLiteral("Annulla")}},
               QMessageBox::Cancel, QMessageBox::Cancel);
}

int QtPrompts::choose(QWidget *parent, const QString &text, const QStringList &buttons, int defaultButton)
{
    QuestionBox box(QMessageBox::Question, title(), text, QMessageBox::NoButton, parent);
    QList<QAbstractButton *> added;
    // One role for all keeps the buttons in the order given.
    for (const QString &caption : buttons)
        added.append(box.addButton(caption, QMessageBox::ActionRole));
    if (defaultButton >= 0 && defaultButton < added.size())
        box.setDefaultButton(static_cast<QPushButton *>(added.at(defaultButton)));
    // Esc and the title-bar close are a dismissal, whatever the buttons say.
    if (!added.isEmpty())
        box.setEscapeButton(added.constLast());
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (!clicked || box.dismissed())
        return -1;
    return int(added.indexOf(clicked));
}

void QtPrompts::information(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title(), text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

void QtPrompts::error(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title(), text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

QString QtPrompts::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString QtPrompts::saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                const QString &filter, const QString &defaultSuffix)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // No default suffix in the dialog itself: it would add it before anyone could see
    // that a file of exactly the typed name exists.

    // An existing file is replaced without a question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return withDefaultSuffix(dialog.selectedFiles().constFirst(), defaultSuffix);
}

QString Prompts::withDefaultSuffix(const QString &file, const QString &suffix)
{
    const QFileInfo info(file);
    if (file.isEmpty() || !info.suffix().isEmpty() || info.exists())
        return file;
    return file + QLatin1Char('.') + suffix;
}

void QtPrompts::beep()
{
    QApplication::beep();
}

static Prompts *g_installed = nullptr;

Prompts &Prompts::current()
{
    static QtPrompts real;
    return g_installed ? *g_installed : real;
}

void Prompts::install(Prompts *prompts)
{
    g_installed = prompts;
}

} // namespace velmora::ui
