#pragma once

#include <QColor>
#include <QDialog>
#include <QIcon>

#include "nlabel.h"
#include "nwidgets_export.h"

class QLineEdit;

// A label whose HTML links take a colour the style sheet can set (qproperty-linkColor).
class NWIDGETS_EXPORT NLinkLabel : public NLabel {
    Q_OBJECT
    Q_PROPERTY(QColor linkColor MEMBER m_linkColor DESIGNABLE true SCRIPTABLE true STORED true)

public:
    explicit NLinkLabel(QWidget* parent = nullptr);

    // Writes the link colour into every "<a href" of the text and shows it.
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_linkColor = QColor(QStringLiteral("#0000FF"));
    QString m_shownText;
};

// A fixed-size link label whose text cannot be selected and whose place stays when hidden.
class NWIDGETS_EXPORT NFixedLinkedLabel : public NLinkLabel {
public:
    explicit NFixedLinkedLabel(QWidget* parent = nullptr);
};

// A widget that only paints an icon over its whole rectangle.
class NWIDGETS_EXPORT NIconWidget : public QWidget {
public:
    NIconWidget(const QIcon& icon, QIcon::Mode mode, QIcon::State state);

    void setIcon(const QIcon& icon) { m_icon = icon; }
    void setMode(QIcon::Mode mode) { m_mode = mode; }
    void setState(QIcon::State state) { m_state = state; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_icon;
    QIcon::Mode m_mode;
    QIcon::State m_state;
};

// Asks for a user name and a password for a network.
class NWIDGETS_EXPORT NAuthenticationDialog : public QDialog {
    Q_OBJECT

public:
    explicit NAuthenticationDialog(QWidget* parent);

    QString getUser() const;
    QString getPassword() const;

private:
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};
