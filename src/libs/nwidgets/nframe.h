#pragma once

#include <QBrush>
#include <QLabel>
#include <QStackedWidget>
#include <QWidget>

#include "nwidgets_export.h"

class QLineEdit;
class QValidator;

// A plain panel: a rounded rectangle filled with a brush, hatched at its left end while the
// widget is disabled.
class NWIDGETS_EXPORT NFrame : public QWidget {
    Q_OBJECT

public:
    explicit NFrame(QWidget* parent = nullptr);

    // Paints the panel onto any device, at the frame widget's own device pixel ratio.
    void paint(QPaintDevice* device, const QRect& rect, int radius, const QBrush& brush);
    QSize sizeHint() const override;

protected:
    void setFillBrush(const QBrush& brush) { m_fillBrush = brush; }
    void paintEvent(QPaintEvent* event) override;

private:
    QBrush m_fillBrush;
    int m_cornerRadius = 3;
};

// The header line of a collapsible section: an arrow (right when closed, down when open)
// followed by the text. Its owner opens and closes it on clicked(); it can remember its state
// under a settings key.
class NWIDGETS_EXPORT NFlipLabel : public QWidget {
    Q_OBJECT

public:
    NFlipLabel(const QString& text, bool open);
    NFlipLabel(const QString& text, const QString& settingsKey, bool open);
    ~NFlipLabel() override;

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    void setArrowVisible(bool visible);
    void setDisabled(bool disabled);
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void setHoverProperty(bool hover);
    void setOpenProperty(bool open);
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void repolish();
    // Returns the x position of the text.
    int drawArrow(QPainter& painter);

    bool m_open = false;
    bool m_arrowVisible = true;
    bool m_hover = false;
    QString m_text;
    QString m_settingsKey;
};

// A text that turns into a line edit on double click and back into a label when editing ends.
class NWIDGETS_EXPORT NEditableLabel : public QStackedWidget {
    Q_OBJECT

public:
    NEditableLabel(const QString& text, QWidget* parent);

    void setText(const QString& text);
    QString getText() const;
    // The validator stays owned by the caller.
    void setValidator(const QValidator* validator);
    void setEditable(bool editable) { m_editable = editable; }
    QLineEdit* lineEdit() const { return m_lineEdit; }
    QLabel* label() const { return m_label; }

signals:
    void editingFinished();

protected slots:
    void startEdit();
    void stopEdit();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QLineEdit* m_lineEdit = nullptr;
    QLabel* m_label = nullptr;
    bool m_editable = true;
};
