#pragma once

#include <QCheckBox>
#include <QIcon>
#include <QVariant>
#include <QWidget>

#include "nlabel.h"
#include "ntoolbutton.h"
#include "nwidgets_export.h"

class QSpacerItem;

// A flat tool button with the text under the icon, carrying a value of its owner.
class NWIDGETS_EXPORT NIconButton : public NToolButton {
    Q_OBJECT

public:
    NIconButton();

    void setUserData(QVariant data) { m_userData = std::move(data); }
    QVariant userData() const { return m_userData; }

private:
    QVariant m_userData;
};

// A check box whose indicator is drawn from SVG images named by one path prefix
// (prefix_active.svg, _inactive, _hover and _disabled).
class NWIDGETS_EXPORT NIconCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(QString svgButtonIcon READ svgButtonIcon WRITE setSvgButtonIcon)

public:
    NIconCheckBox(const QString& text, QWidget* parent);
    explicit NIconCheckBox(QWidget* parent);
    NIconCheckBox();

    QString svgButtonIcon() const { return m_svgButtonIconPath; }
    void setSvgButtonIcon(const QString& path);

private:
    bool m_indicatorSized = false;
    QString m_svgButtonIconPath;
};

// A label that paints one icon centred over itself and nothing else.
class NWIDGETS_EXPORT PrivateIconLabel : public NLabel {
public:
    PrivateIconLabel();
    ~PrivateIconLabel() override;

    void setIcon(const QIcon& icon);
    QIcon icon() const { return m_icon; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_icon;
    QLabel* m_label = nullptr;
};

// An icon at the top left and a text beside it, the whole clickable.
class NWIDGETS_EXPORT NIconLabel : public QWidget {
    Q_OBJECT

public:
    NIconLabel(const QIcon& icon, QString text);

    void setIcon(const QIcon& icon);
    void setText(const QString& text);
    void setWordWrap(bool on);
    void setLinkLabel();
    void debug();

    NWordWrapLabel* textLabel() const { return m_textLabel; }
    PrivateIconLabel* iconLabel() const { return m_iconLabel; }
    QSpacerItem* iconSpacer() const { return m_iconSpacer; }

signals:
    void labelClicked();
    void labelRightClicked();

private:
    NWordWrapLabel* m_textLabel = nullptr;
    PrivateIconLabel* m_iconLabel = nullptr;
    QSpacerItem* m_iconSpacer = nullptr;
};
