#include "nverifystylesheetwidget.h"

NVerifyStyleSheetWidget::NVerifyStyleSheetWidget() {
    setObjectName(QStringLiteral("NVerifyStyleSheetWidget"));
}

int NVerifyStyleSheetWidget::polishedErrorLine() {
    ensurePolished();
    return m_errorLine;
}

bool NVerifyStyleSheetWidget::hasStyleName(const QString& name) {
    ensurePolished();
    return m_stylename == name;
}
