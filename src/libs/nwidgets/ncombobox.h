#pragma once

#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QLineEdit>

#include "nwidgets_export.h"

// A combo box whose popup is a frameless translucent window and whose value turns with the
// wheel only while Control is held, so that a scroll area around it keeps scrolling.
class NWIDGETS_EXPORT NComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit NComboBox(QWidget* parent = nullptr);
    ~NComboBox() override;

    QSize sizeHint() const override;
    void showPopup() override;

signals:
    void aboutToPopup();

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// Keeps the press that closes a combo popup from being replayed onto the widget below.
class NWIDGETS_EXPORT ClickFilter : public QObject {
    Q_OBJECT

public:
    explicit ClickFilter(QComboBox* box);
    ~ClickFilter() override;

    void watch(QWidget* popupFrame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* m_box = nullptr;
    QWidget* m_popupFrame = nullptr;
};

// A read-only line edit that makes a whole combo box clickable: a click on its text opens
// (or closes) the popup, and no text is ever selected.
class NWIDGETS_EXPORT NComboLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit NComboLineEdit(QComboBox* box);
    ~NComboLineEdit() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QComboBox* m_box = nullptr;
    ClickFilter* m_clickFilter = nullptr;
};

// Shows a cursor as the application's override cursor while the given keyboard modifiers are
// held (modifier 0: while none is held), polling every interval milliseconds.
class NWIDGETS_EXPORT NCursorState : public QObject {
    Q_OBJECT

public:
    NCursorState(const QCursor& cursor, Qt::KeyboardModifier modifier, int interval);
    ~NCursorState() override;

private slots:
    void updateCursor();

private:
    bool m_overrideSet = false;
    QCursor m_cursor;
    int m_modifier = 0;
};

// A date edit that changes its date with the wheel only while Control is held.
class NWIDGETS_EXPORT NDateEdit : public QDateEdit {
    Q_OBJECT

public:
    NDateEdit(const QDate& date, QWidget* parent = nullptr);
    explicit NDateEdit(QWidget* parent = nullptr);
    ~NDateEdit() override;

protected:
    void wheelEvent(QWheelEvent* event) override;
};
