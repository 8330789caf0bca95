#pragma once

#include <NColor.h>
#include <NsgColor.h>

#include <QIcon>
#include <QString>

#include "ncolordrag.h"
#include "nframe.h"
#include "nwidgets_export.h"

class ILibrary;
class NColorDialog;
class QPixmap;

// The small colour swatch beside a colour parameter: a framed rectangle filled with the active
// entry of an nsg::Color (display gamma applied), marked with an overlay icon when the colour
// holds several entries. Takes dropped colours; reports clicks, double clicks and dropped
// colours.
class NWIDGETS_EXPORT NColorWidget : public NFrame {
    Q_OBJECT

public:
    NColorWidget(const nsg::Color& color, const QSize& size, bool opensDialog, QWidget* parent = nullptr);
    ~NColorWidget() override;

    // The colour from a QColor without name; with `withAlpha` its opacity is kept as well.
    void setColor(const QColor& color, bool withAlpha);
    // The active entry, never gamma-corrected.
    NColor getNColor() const { return m_active; }
    // The active entry as a QColor (no display gamma), with the kept opacity when there is one.
    QColor getQColor() const;
    const nsg::Color& color() const { return m_color; }
    bool isPixmapMode() const { return m_pixmapMode; }
    float alpha() const { return m_alpha; }

    void setToolTip(const QString& text);
    void setTitle(const QString& title) { m_title = title; }
    void setLibrary(ILibrary* library) { m_library = library; }
    void showKelvin() { m_kelvinInput = true; }
    void includeSaveToLibraryButton() { m_saveToLibraryButton = true; }
    void enableMakeMultiColor() { m_makeMultiColorButton = true; }
    void setShowModal(bool modal) { m_modal = modal; }
    // Marks the widget for the style sheet's highlighted border.
    void setBorderActive(bool active);
    // Opens the colour dialog for this colour, or raises the one already open.
    void showColorDialog();
    NColorDialog* colorDialog() const { return m_dialog; }

signals:
    void colorUpdated(nsg::Color c);
    void saveColorToLibrary(nsg::Color col);
    void clicked(NColor color);
    void doubleClicked(NColor color);
    void editingFinished();

public slots:
    void setActiveColor(NColor color);
    void setColor(nsg::Color c);
    void setPixmap(QPixmap px);
    // Closes the open colour dialog, if any.
    void cancelColorDialog();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void updateFillBrush();
    void setColorFromDialog(nsg::Color c, bool cancelled);

private:
    NColorDialog* m_dialog = nullptr;
    nsg::Color m_color;
    NColor m_active;
    float m_alpha = 0.0f;
    bool m_hasAlpha = false;
    bool m_pixmapMode = false;
    bool m_kelvinInput = false;
    bool m_saveToLibraryButton = false;
    bool m_makeMultiColorButton = false;
    bool m_modal = false;
    bool m_opensDialog = false;
    QString m_title;
    QString m_toolTipText;
    ILibrary* m_library = nullptr;
    QIcon m_overlayIcon;
};
