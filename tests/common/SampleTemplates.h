#pragma once

#include <QDir>
#include <QString>
#include <QTest>

// One data row ("path") per public sample template kept in the repository. A missing
// folder gives a single empty row, which the tests refuse rather than pass on nothing.
inline void addSampleTemplateRows()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(VELMORA_TEST_DATA "/samples/fr3"));
    const QStringList files = dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        QTest::newRow("no samples") << QString();
    for (const QString &f : files)
        QTest::newRow(qPrintable(f)) << dir.filePath(f);
}
