#include "app/NumberBoxMarks.h"

#include <QLineEdit>

namespace velmora::app {

namespace {
const char kHintProperty[] = "numberHint";
const QColor kMarked(0xFF, 0xD6, 0xD6);
} // namespace

NumberBoxMarks::NumberBoxMarks(letters::WorkingSet *letters, QList<QLineEdit *> boxes, QObject *parent)
    : QObject(parent)
    , m_letters(letters)
    , m_uses(letters)
{
    for (QLineEdit *box : boxes) {
        m_boxes.append(box);
        box->setProperty(kHintProperty, QString());
        m_plainPalettes.insert(box, box->palette());
        connect(box, &QLineEdit::textChanged, this, [this, box] { mark(box); });
    }
    // Another letter's number may have changed: the current one may now be, or no longer be, a duplicate.
    connect(letters, &table::Table::rowsReset, this, &NumberBoxMarks::markAll);
    connect(letters, &table::Table::recordChanged, this, &NumberBoxMarks::markAll);
    connect(letters, &table::Table::rowInserted, this, &NumberBoxMarks::markAll);
    connect(letters, &table::Table::rowRemoved, this, &NumberBoxMarks::markAll);
    connect(letters, &table::Table::rowChanged, this, &NumberBoxMarks::markAll);
    markAll();
}

QString NumberBoxMarks::hintOf(const QLineEdit *box)
{
    return box->property(kHintProperty).toString();
}

void NumberBoxMarks::markAll()
{
    if (m_letters->controlsDisabled())
        return; // a walk over the set: marked once when it ends (rowsReset / recordChanged)
    for (const QPointer<QLineEdit> &box : std::as_const(m_boxes)) {
        if (box)
            mark(box);
    }
}

void NumberBoxMarks::mark(QLineEdit *box)
{
    const QString text = box->text();
    QString hint = letters::RegisteredNumber::check(text).hint;
    if (hint.isEmpty() && !m_letters->isEmpty())
        hint = m_uses.duplicateHint(text, m_letters->state() == table::Table::State::Insert ? -1 : m_letters->recNo());
    if (hint == hintOf(box))
        return;
    box->setProperty(kHintProperty, hint);
    box->setToolTip(hint);
    QPalette pal = m_plainPalettes.value(box, box->palette());
    if (!hint.isEmpty())
        pal.setColor(QPalette::Base, kMarked);
    box->setPalette(pal);
    emit markChanged(box, hint);
}

} // namespace velmora::app
