#pragma once

#include <QProgressBar>
#include <QWidget>

#include "nwidgets_export.h"

// A thin bar: grey outline, solid blue fill, no text and no style-dependent drawing.
class NWIDGETS_EXPORT SimpleProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The small always-on-top "Updating Style" window shown while an application-wide style
// sheet is applied; the application event filter advances its bar.
class NWIDGETS_EXPORT StyleSheetChangeProgress : public QWidget {
    Q_OBJECT

public:
    explicit StyleSheetChangeProgress(const QString& styleSheet);
    ~StyleSheetChangeProgress() override;

    SimpleProgressBar* progressBar() const { return m_bar; }

private:
    void onProgress();

    SimpleProgressBar* m_bar = nullptr;
};
