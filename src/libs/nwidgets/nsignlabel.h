#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

#include "nwidgets_export.h"

class QHBoxLayout;

// A text shown as a row of labels in which the arrow signs U+219D and U+21E7 get a label and a
// font of their own. Partner labels all take the width of the widest one.
class NWIDGETS_EXPORT NSignLabel : public QFrame {
    Q_OBJECT

public:
    NSignLabel(const QString& text, QWidget* parent, Qt::WindowFlags f);
    explicit NSignLabel(QWidget* parent = nullptr, Qt::WindowFlags f = {});

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setIndent(int indent);
    int indent() const { return m_indent; }
    void setSizeHintWidgets(QList<NSignLabel*> widgets);
    QSize sizeHint() const override;
    QSize baseSizeHint() const;

    // The style-sheet addition of a sign's label (a font that carries both arrows).
    static const QString signStyleSheet;

private:
    void init();

    QString m_text;
    QHBoxLayout* m_layout = nullptr;
    int m_indent = 0;
    QList<QPointer<NSignLabel>> m_sizeHintWidgets;
};
