#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QWidgetAction>

#include "nwidgets_export.h"

class QGraphicsDropShadowEffect;

// A check box kept in step with a bool of the caller, or mirroring a checkable action.
class NWIDGETS_EXPORT NCheckBox : public QCheckBox {
    Q_OBJECT

public:
    NCheckBox(const QString& text, bool* value);
    NCheckBox(QWidget* parent, bool* value);
    explicit NCheckBox(QAction* action);

signals:
    void valueUpdated();

public slots:
    // Shows the variable again without announcing it.
    void updateValue();
    // Restores the value the variable had when the box was built; call updateValue to show it.
    void resetValue();

protected slots:
    void clicked(int state);

private:
    void bind();

    bool* m_value = nullptr;
    bool m_initialValue = false;
    bool m_updating = false;
};

// A thumbnail scaled to fit, centred, with its aspect ratio kept and never taller than itself.
class NWIDGETS_EXPORT NAspectRatioLabel : public QWidget {
    Q_OBJECT

public:
    NAspectRatioLabel();

    void setThumbnail(const QPixmap& pixmap);
    void setMaxHeight();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_thumbnail;
    QPixmap m_scaled;
};

// A menu or tool-bar entry shown as a tool button with its picture above its text.
class NWIDGETS_EXPORT NButtonAction : public QWidgetAction {
    Q_OBJECT

public:
    NButtonAction(const QPixmap& pixmap, const QString& text, const QString& objectName, QWidget* parent);

protected:
    QWidget* createWidget(QWidget* parent) override;

private slots:
    void onClicked();

private:
    QPixmap m_pixmap;
    QString m_text;
    QString m_buttonObjectName;
};

// A dialog with a drop shadow whose parameters style sheets can set.
class NWIDGETS_EXPORT NBorderDialog : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool dropshadow READ isDropShadowEnabled WRITE enableDropShadow)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor)
    Q_PROPERTY(double shadowOffsetX READ shadowOffsetX WRITE setShadowOffsetX)
    Q_PROPERTY(double shadowOffsetY READ shadowOffsetY WRITE setShadowOffsetY)
    Q_PROPERTY(double shadowBlurRadius READ shadowBlurRadius WRITE setShadowBlurRadius)

public:
    explicit NBorderDialog(QWidget* parent = nullptr);

    void enableDropShadow(bool on);
    bool isDropShadowEnabled() const;
    void setShadowColor(const QColor& colour);
    QColor shadowColor() const;
    void setShadowOffsetX(double x);
    double shadowOffsetX() const;
    void setShadowOffsetY(double y);
    double shadowOffsetY() const;
    void setShadowBlurRadius(double radius);
    double shadowBlurRadius() const;

private:
    QGraphicsDropShadowEffect* m_shadow = nullptr;
};

// A read-only, underlined text that shows the pointing hand and reports clicks.
class NWIDGETS_EXPORT NClickableLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit NClickableLineEdit(QWidget* parent = nullptr);
    ~NClickableLineEdit() override;

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void popCursor();

    // The pointing hand is pushed on Enter; a line edit hidden or deleted under the pointer
    // gets no Leave and must take it back itself.
    bool m_cursorPushed = false;
};
