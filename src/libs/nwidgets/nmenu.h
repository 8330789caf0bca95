#pragma once

#include <QMenu>
#include <QPushButton>
#include <QVariant>

#include "nwidgets_export.h"

// A menu whose non-hiding actions run without closing it (for ticking several entries of a
// check list in one visit), and that reports the action under the mouse for custom tooltips.
class NWIDGETS_EXPORT NMenu : public QMenu {
    Q_OBJECT

public:
    explicit NMenu(const QString& title = QString(), QWidget* parent = nullptr);
    explicit NMenu(QWidget* parent);
    ~NMenu() override;

    QAction* addNotHideAction(const QString& text);
    QAction* setNotHideAction(QAction* action);
    bool isActionNonHideMenuItem(QAction* action) const;

    void setVisible(bool visible) override;

signals:
    void showTooltip(QAction* a);
    void hideTooltip();

public slots:
    void slotSetPreventCloseNow();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Private {
        bool preventCloseNow = false;
        QAction* hoveredAction = nullptr;
    };
    void init();

    Private* d = nullptr;
};

// A push button with its own pop-up menu that works like a compact combo box: it keeps a
// current action and shows a header or the current action's text.
class NWIDGETS_EXPORT NMenuButton : public QPushButton {
    Q_OBJECT

public:
    explicit NMenuButton(QWidget* parent = nullptr);

    const QMenu* getMenu() const { return m_menu; }

    void addAction(QAction* action);
    void addAction(const QString& text);
    void addAction(const QString& text, const QVariant& data);
    void addActionWithData(QAction* action, const QVariant& data);
    void addSeparator();
    void clear();
    int count() const;

    QAction* getActionByIndex(int index) const;
    QVariant getDataByIndex(int index) const;
    QString getTextByIndex(int index) const;
    void hideActionByIndex(int index);
    void removeActionByIndex(int index);

    QAction* getActionByData(const QVariant& data) const;
    int getIndexByData(const QVariant& data) const;
    void removeActionByData(const QVariant& data);
    int getIndexByText(const QString& text) const;

    QAction* getCurrentAction() const { return m_current; }
    QVariant getCurrentData() const;
    int getCurrentIndex() const;
    QString getCurrentText() const;
    bool setCurrentIndex(int index);
    void setCurrentText(const QString& text);

    void setHeader(const QString& text) { m_header = text; }
    void showHeader();
    void showSelection();

signals:
    void triggered(QAction* action);
    void activated(int index);
    void textActivated(QString text);

protected slots:
    void trigger(QAction* action);

protected:
    void updateText();
    void paintEvent(QPaintEvent* event) override;

private:
    QMenu* m_menu = nullptr;
    QString m_header;
    bool m_showSelection = false;
    QAction* m_current = nullptr;
};
