#pragma once

#include <QLineEdit>
#include <QWidgetAction>

#include "nwidgets_export.h"

class QMenu;
class QToolButton;

// A one-line search field with a search icon at the left (optionally opening a menu of search
// options) and a clear button at the right that shows only while there is text.
class NWIDGETS_EXPORT NSearchLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit NSearchLineEdit(QWidget* parent = nullptr);
    ~NSearchLineEdit() override;

    // The search icon becomes the drop-down icon; a click opens `menu` (not owned).
    void setMenu(QMenu* menu);

    QToolButton* clearButton() const { return m_clearButton; }
    QToolButton* searchButton() const { return m_searchButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void updateCloseButton(const QString& text);

private:
    QToolButton* m_clearButton = nullptr;
    QToolButton* m_searchButton = nullptr;
};

// An empty widget the style sheet draws as a separator line ("HorizontalSeparator" or
// "VerticalSeparator").
class NWIDGETS_EXPORT NSeparator : public QWidget {
public:
    explicit NSeparator(Qt::Orientation orientation);
};

// A menu entry showing a sunken horizontal line.
class NWIDGETS_EXPORT NSeparatorAction : public QWidgetAction {
public:
    explicit NSeparatorAction(QWidget* parent = nullptr);
    ~NSeparatorAction() override;

protected:
    QWidget* createWidget(QWidget* parent) override;
};
