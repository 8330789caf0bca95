#pragma once

#include <QLabel>

#include "nwidgets_export.h"

// The library's text label: inert by default, reports clicks as signals, can elide its text
// to its width (full text as tool tip) and has a word-wrap mode that asks for a narrow width
// and lets the layout decide.
class NWIDGETS_EXPORT NLabel : public QLabel {
    Q_OBJECT

public:
    explicit NLabel(QWidget* parent);
    explicit NLabel(QString text = QString());
    ~NLabel() override;

    // A new bold label; the caller takes ownership.
    static NLabel* makeBold(const QString& text);

    void setBold(bool on);
    void setItalic(bool on);
    void setElideMode(bool on);
    void enableCustomWordWrap(bool on);

    bool elideMode() const { return m_elideMode; }
    bool customWordWrap() const { return m_customWordWrap; }

    bool event(QEvent* e) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

signals:
    void click();
    void rightClick();
    void doubleClick();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool wrapping() const;
    bool holdsTextDocument() const;
    QString elidedText() const;

    bool m_elideMode = false;
    bool m_customWordWrap = false;
};

// A label that wraps its text with the custom word-wrap mode.
class NWIDGETS_EXPORT NWordWrapLabel : public NLabel {
public:
    explicit NWordWrapLabel(const QString& text);
};
