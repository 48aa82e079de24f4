#pragma once

#include "ui/Prompts.h"

namespace velmora::ui {

// The real message boxes and file dialogs, with Italian buttons.
class QtPrompts : public Prompts {
public:
    Answer confirm(QWidget *parent, const QString &text, Stakes stakes = Stakes::Ordinary) override;
    Answer confirmWithCancel(QWidget *parent, const QString &text) override;
    Answer okCancel(QWidget *parent, const QString &text, Stakes stakes = Stakes::Ordinary) override;
    int choose(QWidget *parent, const QString &text, const QStringList &buttons, int defaultButton) override;
    void information(QWidget *parent, const QString &text) override;
    void informationWithList(QWidget *parent, const QString &text, const QString &listHeading, const QStringList &lines,
                             const QString &saveName) override;
    void error(QWidget *parent, const QString &text) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                         const QString &defaultSuffix) override;
    void beep() override;
};

} // namespace velmora::ui
