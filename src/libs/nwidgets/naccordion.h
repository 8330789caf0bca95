#pragma once
// Collapsible sections: a full-width header with an arrow and a title (or a check box of its
// own) over a content area the header shows and hides; the open state can be kept in the
// settings under a key the caller gives.

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "nstyleicon.h"
#include "nwidgets_export.h"

class NAnimationEdit;

namespace Accordion {
enum State : int { Open = 0, Closed = 1 };
}

class NWIDGETS_EXPORT NAccordionButton : public QPushButton {
    Q_OBJECT
public:
    NAccordionButton(const QString& title, const QString& settingsKey, bool open);
    ~NAccordionButton() override;

    // Announces the state and stores it; the checked state (the arrow) is the click's.
    void setOpen(bool open);
    bool isOpen() const { return isChecked(); }
    void addCustomCheckBox();
    QCheckBox* customCheckBox() const { return checkBox_; }
    bool isCustomChecked() const { return checkBox_ && checkBox_->isChecked(); }
    void setCustomChecked(bool checked);
    void setEnableCustomCheckBox(bool enabled);
    void setVisible(bool visible) override;
    QSize sizeHint() const override;

signals:
    void widgetVisible(bool visible);
    void customChecked(bool value);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void initIcon();

private:
    bool firstPolish_ = true;
    QString settingsKey_;
    QCheckBox* checkBox_ = nullptr;
    NCombinedIcon icon_;
};

class NWIDGETS_EXPORT NAccordionContentContainer : public QWidget {
    Q_OBJECT
public:
    explicit NAccordionContentContainer(QWidget* parent = nullptr);
    ~NAccordionContentContainer() override;
    void setVisible(bool visible) override;

signals:
    void visibilityChanged(bool b);
};

class NWIDGETS_EXPORT NContentWidget : public QWidget {
    Q_OBJECT
public:
    explicit NContentWidget(QWidget* parent = nullptr);
    ~NContentWidget() override;
    void setVisible(bool visible) override;

signals:
    void visibilityChanged(bool b);
};

class NWIDGETS_EXPORT NAccordionWidget : public QWidget {
    Q_OBJECT
public:
    NAccordionWidget(const QString& title, const QString& settingsKey, Accordion::State state);
    ~NAccordionWidget() override;

    NAccordionButton* button() const { return button_; }
    QVBoxLayout* getLayout() const { return layout_; }
    QWidget* content() const { return content_; }
    void addWidget(QWidget* widget, int stretch = 0, Qt::Alignment alignment = Qt::Alignment());
    void addLayout(QLayout* layout);
    void addSpacing(int size);
    void setSpacing(int spacing);
    void setTitle(const QString& title);
    void setEnableWidget(bool enabled);
    void open();
    void close();

    QSize minimumSizeHint() const override;

signals:
    void widgetVisible(bool visible);
    void visibilityChanged(bool b);

private:
    NAccordionButton* button_;
    NAccordionContentContainer* content_;
    QVBoxLayout* layout_;
};

class NWIDGETS_EXPORT NAccordionSeparator : public QFrame {
    Q_OBJECT
public:
    NAccordionSeparator();
    NAccordionSeparator(QWidget* parent, Qt::Orientation orientation);
};

// An accordion of an animation panel; the animation edit belongs to the host application.
class NWIDGETS_EXPORT NAnimationAccordionWidget : public NAccordionWidget {
    Q_OBJECT
public:
    NAnimationAccordionWidget(const QString& title, const QString& settingsKey, bool, bool open);
    virtual void animationUpdated();

signals:
    void updateAnimation(NAnimationEdit* edit, unsigned int id, bool allowMerge);
};
