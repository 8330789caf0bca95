#pragma once

#include <QString>
#include <QWidget>

#include "nwidgets_export.h"

// A hidden widget whose properties only a style sheet that parsed can set: a rule for
// QWidget#NVerifyStyleSheetWidget names the sheet (stylename) or marks a line (errorLine).
class NWIDGETS_EXPORT NVerifyStyleSheetWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString stylename MEMBER m_stylename)
    Q_PROPERTY(int errorLine MEMBER m_errorLine)

public:
    NVerifyStyleSheetWidget();

    // Both polish the widget first, so the application's current sheet has reached it.
    int polishedErrorLine();
    bool hasStyleName(const QString& name);

private:
    QString m_stylename;
    int m_errorLine = -1;
};
