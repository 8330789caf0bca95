#pragma once

#include <NColor.h>

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QListView>
#include <QWidget>

#include "nwidgets_export.h"

class NColorWidget;

// The process-wide list of named colour swatches the user collects. Read from the settings
// ("colordialog" / "swatches") when it is made, with the 24 colour-checker patches when nothing
// is stored; written back when the last swatch list closes.
class NWIDGETS_EXPORT ColorSwatchModel : public QAbstractListModel {
    Q_OBJECT

public:
    ColorSwatchModel();
    ~ColorSwatchModel() override;

    // The model every swatch list shows; made by the first list and kept until the library is
    // unloaded. Null before that.
    static ColorSwatchModel* shared();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QList<NColor>& swatches() const { return m_swatches; }
    // The swatch of a row, white outside the list.
    NColor swatch(int row) const;
    void appendSwatch(const NColor& color);
    void replaceSwatch(int row, const NColor& color);
    void removeSwatch(int row);

    // The settings form: int 50, then one colour record per swatch.
    QByteArray storedSwatches() const;
    static QList<NColor> defaultSwatches();

private:
    void load();

    QList<NColor> m_swatches;
};

// An icon view of the shared swatches that takes dropped colours and deletes swatches from its
// context menu. Clicks report the swatch's colour.
class NWIDGETS_EXPORT NColorSwatchListView : public QListView {
    Q_OBJECT

public:
    NColorSwatchListView();
    ~NColorSwatchListView() override;

signals:
    void colorChanged(NColor c);
    void doubleClick(NColor c);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// Appends the colour to the shared swatches and scrolls the view to the bottom.
NWIDGETS_EXPORT void addSwatch(QAbstractItemView* view, const NColor& color);

// The colour a dialog started with beside the one being edited, as two swatches.
class NWIDGETS_EXPORT NColorViewer : public QWidget {
    Q_OBJECT

public:
    explicit NColorViewer(const NColor& color, QWidget* parent = nullptr);
    ~NColorViewer() override;

    void setOldAndNewColor(const NColor& color);
    NColorWidget* oldSwatch() const { return m_old; }
    NColorWidget* newSwatch() const { return m_new; }

signals:
    void colorSelected(NColor color);
    void doubleClick(NColor color);

public slots:
    void setColor(NColor color);

private:
    NColorWidget* m_old = nullptr;
    NColorWidget* m_new = nullptr;
};
