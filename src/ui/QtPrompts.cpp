#include "ui/QtPrompts.h"

#include "files/SaveFile.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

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

Prompts::Answer QtPrompts::confirm(QWidget *parent, const QString &text, Stakes stakes)
{
    return ask(parent, stakes == Stakes::LosesWork ? QMessageBox::Warning : QMessageBox::Question, text,
               {{QMessageBox::Yes, QStringLiteral("&Sì")}, {QMessageBox::No, QStringLiteral("&No")}},
               stakes == Stakes::LosesWork ? QMessageBox::No : QMessageBox::Yes, QMessageBox::No);
}

Prompts::Answer QtPrompts::confirmWithCancel(QWidget *parent, const QString &text)
{
    return ask(parent, QMessageBox::Question, text,
               {{QMessageBox::Yes, QStringLiteral("&Sì")},
                {QMessageBox::No, QStringLiteral("&No")},
                {QMessageBox::Cancel, QStringLiteral("Annulla")}},
               QMessageBox::Yes, QMessageBox::Cancel);
}

Prompts::Answer QtPrompts::okCancel(QWidget *parent, const QString &text, Stakes stakes)
{
    return ask(parent, stakes == Stakes::LosesWork ? QMessageBox::Warning : QMessageBox::Question, text,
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

void QtPrompts::informationWithList(QWidget *parent, const QString &text, const QString &listHeading,
                                    const QStringList &lines, const QString &saveName)
{
    QDialog box(parent);
    box.setObjectName(QStringLiteral("ListInformation"));
    box.setWindowTitle(title());
    auto *layout = new QVBoxLayout(&box);

    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(&box);
    const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, &box).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto *message = new QLabel(text, &box);
    message->setObjectName(QStringLiteral("ListInformationText"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(message, 1);
    layout->addLayout(top);

    auto *heading = new QLabel(listHeading, &box);
    layout->addWidget(heading);
    auto *list = new QPlainTextEdit(&box);
    list->setObjectName(QStringLiteral("ListInformationList"));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setPlainText(lines.join(QLatin1Char('\n')));
    heading->setBuddy(list);
    layout->addWidget(list, 1);

    const QString whole = listHeading + QLatin1Char('\n') + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    auto *buttons = new QDialogButtonBox(&box);
    QPushButton *copy = buttons->addButton(QStringLiteral("Copia"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("ListInformationCopy"));
    copy->setAutoDefault(false);
    QPushButton *save = buttons->addButton(QStringLiteral("Salva..."), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("ListInformationSave"));
    save->setAutoDefault(false);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ListInformationOk"));
    ok->setDefault(true);
    layout->addWidget(buttons);

    QObject::connect(copy, &QPushButton::clicked, &box, [whole] { QGuiApplication::clipboard()->setText(whole); });
    QObject::connect(save, &QPushButton::clicked, &box, [&box, whole, saveName] {
        Prompts &prompts = Prompts::current();
        const QString path = prompts.saveFileName(&box, QStringLiteral("Salva l'elenco"), saveName,
                                                  QStringLiteral("File di testo (*.txt)"), QStringLiteral("txt"));
        if (path.isEmpty())
            return;
        files::SaveFile file(path);
        QByteArray bytes = whole.toUtf8();
#ifdef Q_OS_WIN
        bytes.replace("\n", "\r\n");
#endif
        if (!file.open() || !file.writeAll(bytes) || !file.commit())
            prompts.error(&box,
                          QStringLiteral("Impossibile salvare il file \"%1\": %2.")
                              .arg(QDir::toNativeSeparators(path), file.reason()));
    });
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);

    // Wide enough for a line of the list, as tall as the list up to fourteen lines.
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (qsizetype i = 0; i < qMin<qsizetype>(lines.size(), 200); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(lines.at(i)));
    list->setMinimumHeight(metrics.lineSpacing() * 4);
    const int shown = int(qBound(qsizetype(4), lines.size(), qsizetype(14)));
    box.resize(qBound(metrics.averageCharWidth() * 50, widest + 80, metrics.averageCharWidth() * 110),
               box.sizeHint().height() + metrics.lineSpacing() * (shown - 4));
    box.exec();
}

void QtPrompts::error(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title(), text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

QString QtPrompts::openFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString QtPrompts::saveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                                const QString &defaultSuffix)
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
