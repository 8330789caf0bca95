#pragma once

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStackedWidget>
#include <memory>

class NClickableLineEdit;
class NDialWidget;
class NImageCropDialog;
class NPixmapLabel;
class NProgressDialog;
class NPushButton;
class NScaleWidget;
class NSplashWindow;
class NStableSplitter;
class NSwitchControl;
class NCoordinateEdit;
class NDoubleSliderEdit;
class NIntSliderWithIcons;
class NIntegerSliderEdit;
class NSizeEdit;
class NSpecificIntegerSliderEdit;
class NTimeSliderEdit;
class NUnitManager;
class QScrollArea;
class NComboBox;
class NComboLineEdit;
class NDragHeader;
class NEditableLabel;
class NFlipLabel;
class NFrame;
class NToolBar;
class NToolButton;
class QDialog;
class QListWidget;
class QTableWidget;
class NDockWidget;
class NTextIconTabWidget;
class QDockWidget;

// The gallery's look: the daylight program's own style sheet for "Dark" or "Light", through the
// widget library's parser, with the icon colour theme that goes with it. The gallery's resource
// bundle must be registered. False when the style sheet cannot be read.
bool applyGalleryTheme(const QString& theme);

// The basic building blocks as a host program would put them together.
class BasicsPage : public QMainWindow {
    Q_OBJECT

public:
    explicit BasicsPage(QWidget* parent = nullptr);

    // Opens a stay-on-top tool window and over it a modal dialog; the application's event
    // filter moves the dialog out from under it.
    QDialog* openDialogOverToolWindow();
    QWidget* toolWindow() const { return m_toolWindow; }

    NToolBar* toolBar = nullptr;
    QList<NToolButton*> toolButtons;
    NFlipLabel* flipLabel = nullptr;
    NFrame* panel = nullptr;
    NFrame* lockedPanel = nullptr;
    NEditableLabel* editableLabel = nullptr;
    NComboBox* combo = nullptr;
    NComboLineEdit* comboEdit = nullptr;
    NDragHeader* dragHeader = nullptr;
    QTableWidget* table = nullptr;
    QListWidget* sideBar = nullptr;
    NClickableLineEdit* clickableEdit = nullptr;

private:
    QPointer<QWidget> m_toolWindow;
    QPointer<QDialog> m_dialog;
};

// The value editors of a settings panel, in a scroll area, each on a variable of the page.
class EditorsPage : public QMainWindow {
    Q_OBJECT

public:
    explicit EditorsPage(QWidget* parent = nullptr);
    ~EditorsPage() override;

    float exposure = 0.5f;
    int samples = 64;
    int zoom = 4;
    int quality = 20;

    QScrollArea* scrollArea = nullptr;
    NDoubleSliderEdit* exposureEdit = nullptr;
    NIntegerSliderEdit* samplesEdit = nullptr;
    NIntSliderWithIcons* zoomSlider = nullptr;
    NSpecificIntegerSliderEdit* qualityEdit = nullptr;
    NTimeSliderEdit* timeEdit = nullptr;
    NSizeEdit* sizeEdit = nullptr;
    NCoordinateEdit* coordinateEdit = nullptr;
    NUnitManager* units = nullptr;
};

// Push buttons, a picture, a scale, a switch, a dial and a panel whose height a stable splitter
// sets; the page opens the progress dialog, the splash window and the crop dialog over itself.
class DialogsPage : public QMainWindow {
    Q_OBJECT

public:
    explicit DialogsPage(QWidget* parent = nullptr);
    ~DialogsPage() override;

    // The picture the page shows and crops: a PNG of the library's own.
    static QPixmap picture();
    NProgressDialog* openProgress();
    NSplashWindow* showSplash();
    NImageCropDialog* openCrop();

    QList<NPushButton*> pushButtons;
    NPixmapLabel* pixmapLabel = nullptr;
    NScaleWidget* scaleWidget = nullptr;
    NSwitchControl* switchControl = nullptr;
    NDialWidget* dial = nullptr;
    QWidget* panel = nullptr;
    NStableSplitter* splitter = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// A host window's docks: a central view, a property dock and a library dock whose tab widget lets
// the user tear pages out into floating docks.
class DocksPage : public QMainWindow {
    Q_OBJECT

public:
    explicit DocksPage(QWidget* parent = nullptr);
    ~DocksPage() override;

    // Tears the "Sky" page out into a floating dock beside the window (for the picture).
    QDockWidget* tearOutExample();

    QWidget* central = nullptr;
    NDockWidget* propsDock = nullptr;
    NDockWidget* libraryDock = nullptr;
    NTextIconTabWidget* tabs = nullptr;
};

class NCollapsibleList;
class NIconListWidget;
class NIconListWidgetAdapter;
class NLineEdit;
class NListViewWithZoom;
class NMultiColorTreeView;
class NSignLabel;
class QStandardItemModel;
class QTemporaryDir;
namespace nsg {
class Color;
}

// Lists of a host program: thumbnails read from PNG files in a zooming list, an icon list, a
// collapsible list, a line edit with a styleable placeholder, sign labels and the entries of a
// multi-colour value.
class ListsPage : public QMainWindow {
    Q_OBJECT

public:
    explicit ListsPage(QWidget* parent = nullptr);
    ~ListsPage() override;

    // The icon side of the thumbnails; the page's owner grows it on zoom requests (32 to 128).
    int thumbnailSize() const { return m_thumbnailSize; }

    NListViewWithZoom* thumbnails = nullptr;
    QStandardItemModel* thumbnailModel = nullptr;
    NIconListWidget* iconList = nullptr;
    NCollapsibleList* collapsible = nullptr;
    QStandardItemModel* collapsibleModel = nullptr;
    NLineEdit* lineEdit = nullptr;
    QList<NSignLabel*> signLabels;
    NMultiColorTreeView* multiColor = nullptr;
    nsg::Color* colour = nullptr;
    NIconListWidgetAdapter* adapter = nullptr;

private:
    void zoom(int delta);

    int m_thumbnailSize = 48;
    std::unique_ptr<QTemporaryDir> m_pictures;
};

class NColorDialog;
class NColorWidget;

// Colour swatches of a host's material panel: a named colour, a translucent one and a
// multi-colour; a click opens the colour dialog under the swatch.
class ColourPage : public QMainWindow {
    Q_OBJECT

public:
    explicit ColourPage(QWidget* parent = nullptr);

    // Opens the multi-colour swatch's dialog on its Kelvin panel (for the picture).
    NColorDialog* openDialogExample();

    NColorWidget* named = nullptr;
    NColorWidget* translucent = nullptr;
    NColorWidget* multi = nullptr;
};

class NFileNameDisplay;
class NGradient;
class NGradientView;
class NParameterGroup;
class NPersistentHeaderView;
class QTableView;

// A material's colour ramp: a gradient editor with opacity, a folding group of parameters in a
// table with a kept column layout, and the file display of a sky picture.
class GradientPage : public QMainWindow {
    Q_OBJECT

public:
    explicit GradientPage(QWidget* parent = nullptr);
    ~GradientPage() override;

    std::unique_ptr<NGradient> gradient;
    NGradientView* view = nullptr;
    NParameterGroup* group = nullptr;
    QTableView* table = nullptr;
    NPersistentHeaderView* header = nullptr;
    QStandardItemModel* tableModel = nullptr;
    NFileNameDisplay* file = nullptr;

private:
    std::unique_ptr<QTemporaryDir> m_files;
};

// One window with a page per group of widgets.
class GalleryWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit GalleryWindow(QWidget* parent = nullptr);

    QStringList pageNames() const { return m_pages.keys(); }
    // False for an unknown page.
    bool showPage(const QString& name);
    QWidget* page(const QString& name) const { return m_pages.value(name); }
    BasicsPage* basics() const { return m_basics; }
    EditorsPage* editors() const { return m_editors; }
    DialogsPage* dialogs() const { return m_dialogs; }
    DocksPage* docks() const { return m_docks; }
    ListsPage* lists() const { return m_lists; }
    ColourPage* colour() const { return m_colour; }
    GradientPage* gradient() const { return m_gradient; }

private:
    QStackedWidget* m_stack = nullptr;
    QMap<QString, QWidget*> m_pages;
    BasicsPage* m_basics = nullptr;
    EditorsPage* m_editors = nullptr;
    DialogsPage* m_dialogs = nullptr;
    DocksPage* m_docks = nullptr;
    ListsPage* m_lists = nullptr;
    ColourPage* m_colour = nullptr;
    GradientPage* m_gradient = nullptr;
};
