#pragma once

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStackedWidget>

class NClickableLineEdit;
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

private:
    QStackedWidget* m_stack = nullptr;
    QMap<QString, QWidget*> m_pages;
    BasicsPage* m_basics = nullptr;
    EditorsPage* m_editors = nullptr;
};
