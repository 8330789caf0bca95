/*
 * Builds the gallery's sample pages and stacks them in one window that switches between them by
 * name. Each page is a QMainWindow whose constructor creates its widgets, fills them with example
 * data and keeps pointers to them in members, so that callers can drive them afterwards. Separate
 * methods open the extra windows, such as dialogs, a splash and a torn-out dock, and return them
 * to the caller. Qt parents own most widgets, but the lists and gradient pages hold data that
 * their widgets point to, and so their destructors fix the order of teardown. The style sheet is
 * set for the whole application by a free function.
 */
#include "gallery_pages.h"

#include <NColor.h>
#include <NUnitManager.h>
#include <NsgColor.h>

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "nbasicwidgets.h"
#include "ncollapsiblelist.h"
#include "ncolordialog.h"
#include "ncolorwidget.h"
#include "ncombobox.h"
#include "ncoordinateedit.h"
#include "ndialwidget.h"
#include "ndockwidget.h"
#include "ndoubleslideredit.h"
#include "ndragheader.h"
#include "nfileedits.h"
#include "nframe.h"
#include "ngradient.h"
#include "ngradientview.h"
#include "niconlistwidget.h"
#include "nimagecrop.h"
#include "nintegeredit.h"
#include "nlistviews.h"
#include "nmulticolorlist.h"
#include "nparametergroup.h"
#include "nprogressdialog.h"
#include "nsignlabel.h"
#include "nsizeedit.h"
#include "nsmallwidgets.h"
#include "nspecificslideredit.h"
#include "nsplashwindow.h"
#include "nsplitters.h"
#include "nstyleicon.h"
#include "nstylesheets.h"
#include "nswitchcontrol.h"
#include "ntabwidget.h"
#include "ntexticontabwidget.h"
#include "ntimeedit.h"
#include "ntoolbutton.h"

namespace {

// A panel filled in the look's own base colour, as the library's derived panels fill theirs.
class GalleryPanel : public NFrame {
public:
    // The brush is a fixed colour worked out from the palette, so it is set once here and again
    // whenever the palette or style changes.
    explicit GalleryPanel(QWidget* parent = nullptr) : NFrame(parent) { refill(); }

protected:
    // Without this the panel would keep the old theme's colour after a new application style
    // sheet. The event still goes on to NFrame, which has its own reaction to changes.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) refill();
        NFrame::changeEvent(event);
    }

private:
    // A factor of 130 multiplies the colour's brightness by 1.3, so a grey of 50 becomes 65. Pure
    // black stays black, because its brightness is zero.
    void refill() { setFillBrush(palette().color(QPalette::Window).lighter(130)); }
};

}  // namespace

// Returns false when the sheet cannot be read or parses to nothing, and in both cases the
// application keeps the sheet it had. The files are Qt resources, so the gallery's resources must
// be registered before the call.
bool applyGalleryTheme(const QString& theme) {
    // Any name other than "Light" selects the dark file, but the name itself still goes to the
    // parser unchanged. Callers should therefore check it first, as main does.
    QFile file(theme == QLatin1String("Light") ? QStringLiteral(":/gallery/light.style")
                                               : QStringLiteral(":/gallery/dark.style"));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QString sheet = NStyleSheets::parseFullStyleSheet(theme, QString::fromUtf8(file.readAll()));
    if (sheet.isEmpty()) return false;
    qApp->setStyleSheet(sheet);
    return true;
}

BasicsPage::BasicsPage(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("basics"));
    toolBar = new NToolBar;
    toolBar->setIconSizeMode(NToolBar::Medium);
    addToolBar(toolBar);
    const QList<QPair<QString, QString>> tools = {{QStringLiteral(":ui/icons/add.svg"), tr("Add")},
                                                  {QStringLiteral(":ui/icons/search.svg"), tr("Find")},
                                                  {QStringLiteral(":ui/icons/tool.nsvg"), tr("Tool")}};
    // The page is the parent of each action and the tool bar that of its button. The buttons are
    // also listed in toolButtons, in the order of the table above.
    for (const auto& [file, text] : tools) {
        auto* action = new QAction(NStyleIcon(file), text, this);
        auto* button = new NToolButton(action, toolBar);
        button->setIconOnlyMode(true);
        button->setIconSize(QSize(24, 24));
        button->setIconScalePercentage(75);
        toolBar->addWidget(button);
        toolButtons << button;
    }

    auto* central = new QWidget;
    auto* row = new QHBoxLayout(central);
    sideBar = NSideBarNavigation::create(central);
    sideBar->addItems({tr("General"), tr("Sky"), tr("Materials"), tr("Output")});
    // Rows count from zero, so this selects "Sky". The items have to be added first, or there
    // would be no such row.
    sideBar->setCurrentRow(1);
    row->addWidget(sideBar);

    auto* column = new QVBoxLayout;
    row->addLayout(column, 1);

    // The label starts open and the panel below starts visible. The two must agree at the start,
    // since the click handler only carries the label's state over to the panel.
    flipLabel = new NFlipLabel(tr("Sky conditions"), true);
    column->addWidget(flipLabel);
    panel = new GalleryPanel;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(10, 8, 10, 8);
    panelLayout->addWidget(new QLabel(tr("Overcast sky, 10 000 lx")));
    lockedPanel = new GalleryPanel;
    // This panel has no layout or children to give it a size, so the minimum keeps it visible. It
    // is disabled to show the hatch that a disabled NFrame paints.
    lockedPanel->setMinimumSize(120, 24);
    lockedPanel->setEnabled(false);
    panelLayout->addWidget(lockedPanel);
    column->addWidget(panel);
    connect(flipLabel, &NFlipLabel::clicked, this, [this] {
        // The label does not toggle itself on a click, so it happens here. The panel is set
        // afterwards from the label's new state, which keeps the two in step.
        flipLabel->setOpen(!flipLabel->isOpen());
        panel->setVisible(flipLabel->isOpen());
    });

    editableLabel = new NEditableLabel(tr("Office, level 2"), central);
    column->addWidget(editableLabel);

    combo = new NComboBox(central);
    combo->addItems({tr("Clear sky"), tr("Intermediate sky"), tr("Overcast sky")});
    comboEdit = new NComboLineEdit(combo);
    column->addWidget(combo);

    clickableEdit = new NClickableLineEdit(central);
    clickableEdit->setText(QStringLiteral("office_level2.obr"));
    column->addWidget(clickableEdit);

    table = new QTableWidget(3, 4, central);
    // The header has no parent when created; the table takes ownership of it in
    // setHorizontalHeader.
    dragHeader = new NDragHeader(Qt::Horizontal);
    table->setHorizontalHeader(dragHeader);
    dragHeader->setSectionsMovable(true);
    dragHeader->setDefaultSectionSize(70);
    const QStringList rooms = {tr("Office"), tr("Hall"), tr("Lab")};
    // Column 0 holds the room names and the others hold numbers that tell row and column apart:
    // row 1, column 2 shows 100 * 2 + 2 = 202. A moved column can thus be recognised by its last
    // digit.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            table->setItem(r, c,
                           new QTableWidgetItem(c == 0 ? rooms[r] : QString::number(100 * (r + 1) + c)));
    column->addWidget(table, 1);
    setCentralWidget(central);
}

// Puts a modal dialog over a tool window that asks to stay on top, a case where stacking order
// matters. Both windows delete themselves when closed, so the returned pointer is good only until
// the dialog is closed.
QDialog* BasicsPage::openDialogOverToolWindow() {
    auto* tool = new QWidget(this, Qt::Tool | Qt::WindowStaysOnTopHint);
    tool->setAttribute(Qt::WA_DeleteOnClose);
    tool->setWindowTitle(tr("Sun position"));
    tool->setProperty("modalDialog", true);
    tool->resize(320, 220);
    auto* toolLayout = new QVBoxLayout(tool);
    toolLayout->addWidget(new QLabel(tr("Azimuth 180°, altitude 45°")));
    // The offset is half of 320 by 220, which centres the tool window on the gallery window. The
    // dialog below is centred on the tool window in the same way, with half of 240 by 100.
    tool->move(window()->geometry().center() - QPoint(160, 110));
    tool->show();
    m_toolWindow = tool;

    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Save project"));
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(tr("Save the changes to the project?")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    // Either button ends the dialog, which then deletes itself. Nothing is saved; a caller that
    // wants the choice must connect to the dialog's signals.
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(240, 100);
    dialog->move(tool->geometry().center() - QPoint(120, 50));
    dialog->show();
    m_dialog = dialog;
    return dialog;
}

EditorsPage::EditorsPage(QWidget* parent) : QMainWindow(parent) {
    // The model works in metres, the user reads millimetres.
    units = new NUnitManager(this);
    // The unit manager is a child of the page and is shared with the size editor further down, so
    // changing its display unit concerns that editor as well.
    units->setCurrentUnit(NUnitManager::Meter);
    units->setDisplayUnit(NUnitManager::Millimeter);

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(10);
    // This editor and the other sliders get the address of a field of the page, not just a start
    // value. The fields have to stay in place for as long as the editors are in use.
    exposureEdit = new NDoubleSliderEdit(tr("Exposure"), 0, 1, &exposure, 0, 100);
    exposureEdit->setAutoScaleRange(true, true);
    layout->addWidget(exposureEdit);
    samplesEdit = new NIntegerSliderEdit(tr("Samples"), 0, 100, &samples, 0, 1000);
    layout->addWidget(samplesEdit);
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(new QLabel(tr("Zoom")));
    zoomSlider = new NIntSliderWithIcons(nullptr, 0, 9, &zoom);
    zoomRow->addWidget(zoomSlider, 1);
    layout->addLayout(zoomRow);
    qualityEdit = new NSpecificIntegerSliderEdit(tr("Quality"), {10, 20, 50, 100}, 1, &quality);
    layout->addWidget(qualityEdit);
    timeEdit = new NTimeSliderEdit(tr("Time of day"));
    timeEdit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    // The time is given in decimal hours, so 13.5 stands for 13:30:00 in the format set above.
    timeEdit->setHour(13.5f);
    layout->addWidget(timeEdit);
    sizeEdit = new NSizeEdit;
    // The size is given in the model's unit: 1.2 by 0.9 metres, which is 1200 by 900 in the
    // millimetres chosen for display.
    sizeEdit->setSize(1.2f, 0.9f);
    sizeEdit->setUnit(units);
    layout->addWidget(sizeEdit);
    auto* coordinateRow = new QHBoxLayout;
    coordinateRow->addWidget(new QLabel(tr("Location")));
    coordinateEdit = new NCoordinateEdit;
    coordinateEdit->setCoordinates(55.6761f, 12.5683f);
    coordinateRow->addWidget(coordinateEdit, 1);
    layout->addLayout(coordinateRow);
    layout->addStretch();

    scrollArea = new QScrollArea;
    // Lets the content widen with the window. Without it the editors would stay at their preferred
    // size, and the stretch at the end of the layout would have no spare height to take.
    scrollArea->setWidgetResizable(true);
    scrollArea->setWidget(content);
    setCentralWidget(scrollArea);
}

EditorsPage::~EditorsPage() = default;

DialogsPage::DialogsPage(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("dialogs"));
    auto* central = new QWidget;
    auto* columns = new QHBoxLayout(central);

    auto* left = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    for (const QString& text : {tr("Render"), tr("Export"), tr("Crop Picture")}) {
        auto* button = new NPushButton(text);
        buttons->addWidget(button);
        pushButtons << button;
    }
    // Style sheet rules can select on this dynamic property. It is set before the button is first
    // shown; changing it later would need the button to be polished again before the look follows.
    pushButtons.first()->setProperty("rank", QStringLiteral("Primary"));
    left->addLayout(buttons);
    pixmapLabel = new NPixmapLabel(QSize(240, 125));
    pixmapLabel->setPixmap(picture());
    pixmapLabel->setHighlightHover(true);
    left->addWidget(pixmapLabel, 0, Qt::AlignLeft);
    scaleWidget = new NScaleWidget(tr("Texture scale"));
    scaleWidget->set(1.5f, 1.5f, 1.0f);
    left->addWidget(scaleWidget);
    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(new QLabel(tr("Daylight saving")));
    switchControl = new NSwitchControl(NSwitchControl::OnOff);
    switchControl->setChecked(true, true);
    switchRow->addWidget(switchControl);
    switchRow->addStretch();
    left->addLayout(switchRow);
    left->addStretch();
    columns->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    // No spacing between the rows keeps the splitter strip right against the panel it resizes. The
    // one gap wanted, above the panel, is added by hand below.
    right->setSpacing(0);
    right->addWidget(new QLabel(tr("Sun azimuth")));
    dial = new NDialWidget(QSize(80, 80), false);
    dial->setValue(135);
    right->addWidget(dial);
    // The splitter is made before the panel, so that it goes first and can still read the height.
    panel = new GalleryPanel;
    panel->setObjectName(QStringLiteral("GalleryDialogsPanel"));
    splitter = new NStableSplitter(panel, Qt::Vertical, central);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(new QLabel(tr("Notes panel: drag the strip below to resize")));
    panelLayout->addStretch();
    right->addSpacing(8);
    right->addWidget(panel);
    right->addWidget(splitter);
    // The stretch takes up the height that the panel gives up or needs when the strip is dragged,
    // so the widgets above stay where they are.
    right->addStretch();
    columns->addLayout(right, 1);
    setCentralWidget(central);
}

DialogsPage::~DialogsPage() = default;

// Loads the picture afresh for the pixmap label and for each crop dialog. If the resource is not
// there, QPixmap gives a null pixmap and no error is raised.
QPixmap DialogsPage::picture() {
    return QPixmap(QStringLiteral(":/res/splash/splashscreen0.png"));
}

NProgressDialog* DialogsPage::openProgress() {
    auto* progress = new NProgressDialog(tr("Computing daylight factors"), this);
    // With automatic closing on, the dialog can close while the caller still holds the pointer.
    // Turning deletion off keeps it valid; the page, as parent, deletes the dialog in the end.
    progress->setAttribute(Qt::WA_DeleteOnClose, false);
    progress->setRange(0, 100);
    progress->setAutoClose(true);
    progress->setCancelVisible(true);
    progress->setMinimumDuration(500);
    return progress;
}

NSplashWindow* DialogsPage::showSplash() {
    auto* splash = new NSplashWindow(NSplashWindow::Default, QPoint(), this, false);
    splash->setProgress(0.5f);
    // The cast makes the compiler look up setStatus in the base class, not in NSplashWindow first.
    // The object is the same one.
    static_cast<NAbstractProgressBar*>(splash)->setStatus(tr("Loading material library"));
    return splash;
}

NImageCropDialog* DialogsPage::openCrop() {
    // No parent is passed, so the page will not delete this dialog and the caller has to. The same
    // picture as in the pixmap label is used, with a 16:9 size of 320 by 180.
    auto* crop = new NImageCropDialog(picture(), QSize(320, 180));
    crop->setWindowTitle(tr("Crop Picture"));
    return crop;
}

void DialogsPage::closeEvent(QCloseEvent* event) {
    // The state is stored on closing, while the panel and splitter still exist. The destructor
    // does not store it.
    splitter->saveSplitterState();
    QMainWindow::closeEvent(event);
}

DocksPage::DocksPage(QWidget* parent) : QMainWindow(parent) {
    central = new GalleryPanel;
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->addWidget(new QLabel(QStringLiteral("3D view")), 0, Qt::AlignCenter);
    setCentralWidget(central);

    // In Qt captions a single ampersand marks a shortcut letter, so it is doubled to stand for
    // itself.
    propsDock = new NDockWidget(QStringLiteral("Size && Units"), QStringLiteral("Props"), true, this);
    propsDock->setGroupName(QStringLiteral("Scene"));
    auto* props = new QWidget;
    auto* propsLayout = new QVBoxLayout(props);
    propsLayout->addWidget(new QLabel(QStringLiteral("Width")));
    propsLayout->addWidget(new QLabel(QStringLiteral("Height")));
    propsLayout->addStretch(1);
    propsDock->setContentsWidget(props);
    addDockWidget(Qt::LeftDockWidgetArea, propsDock);

    libraryDock = new NDockWidget(QStringLiteral("Library"), QStringLiteral("LibraryDock"), false, this);
    tabs = new NTextIconTabWidget;
    tabs->setObjectName(QStringLiteral("LibraryTabs"));
    // The name becomes the page's object name and the text its caption. They can differ, as
    // "Materials2" and "Materials" do, so code that looks for a page must use the name.
    const struct {
        const char* name;
        const char* text;
        const char* icon;
    } pages[] = {{"Objects", "Objects", ":ui/icons/objects"},
                 {"Materials2", "Materials", ":ui/icons/materials"},
                 {"Sky", "Sky", ":ui/icons/sun"},
                 {"Cameras", "Cameras", ":ui/icons/camera"}};
    for (const auto& entry : pages) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(entry.name));
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(new QLabel(QString::fromLatin1(entry.text) + QStringLiteral(" of the project")));
        layout->addStretch(1);
        tabs->addTab(page, NStyleIcon(QString::fromLatin1(entry.icon)), QString::fromLatin1(entry.text));
    }
    tabs->setDockMode(true);
    libraryDock->setContentsWidget(tabs);
    addDockWidget(Qt::RightDockWidgetArea, libraryDock);
    // A dock starts hidden; the host shows the ones its layout wants.
    propsDock->show();
    libraryDock->show();
    // The widths, 250 and 300, go with the docks in the order listed. Qt treats them as wishes and
    // adjusts them to the minimum sizes and the room in the window.
    resizeDocks({propsDock, libraryDock}, {250, 300}, Qt::Horizontal);
}

DocksPage::~DocksPage() = default;

// Finds the page by object name and not by a fixed index, so reordering the tabs does no harm.
// Returns null when no tab has that name or when the tab cannot be turned into a window. The
// window should already be in place, because the dock is positioned from its geometry.
QDockWidget* DocksPage::tearOutExample() {
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->objectName() != QLatin1String("Sky")) continue;
        QDockWidget* dock = tabs->changeTab2Window(i);
        if (!dock) return nullptr;
        dock->resize(260, 200);
        // Places the dock 20 pixels to the right of the window's edge and 40 below its top, so
        // that it does not cover the page.
        dock->move(window()->geometry().topRight() + QPoint(20, 40));
        dock->show();
        return dock;
    }
    return nullptr;
}

namespace {

// The icon list's owner in the gallery: copies and tooltips go nowhere, no masks.
class GalleryIconAdapter : public NIconListWidgetAdapter {
public:
    void copyItem(QListWidgetItem*) override {}
    void itemDoubleClicked(QListWidgetItem*) override {}
    void showToolTip(QListWidgetItem*) override {}
    void hideToolTip() override {}
    QBitmap* dragMask(QListWidgetItem*, const QSize&, qreal) override { return nullptr; }
};

// A thumbnail picture: a sky gradient over a ground strip, with a sun whose place depends on n.
QImage thumbnail(int n) {
    // A new QImage has undefined pixels. The two fills below cover it completely, 96 rows of sky
    // and 32 of ground, so no clearing is needed.
    QImage image(128, 128, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 96);
    // The hue moves 5 degrees with each n and wraps at 360: n = 0 gives 200, n = 29 gives 345 and
    // n = 32 is back at 0.
    sky.setColorAt(0, QColor::fromHsv((200 + n * 5) % 360, 160, 230));
    sky.setColorAt(1, QColor::fromHsv((200 + n * 5) % 360, 60, 250));
    painter.fillRect(0, 0, 128, 96, sky);
    painter.fillRect(0, 96, 128, 32, QColor::fromHsv((90 + n * 3) % 360, 140, 150));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 214, 64));
    // The remainders keep the centre between 16 and 111 across and 20 and 69 down, so with a
    // radius of 12 the sun stays inside the sky. For n = 5 it stands at 16 + 115 % 96 = 35 and 20
    // + 35 = 55.
    painter.drawEllipse(QPoint(16 + (n * 23) % 96, 20 + (n * 7) % 50), 12, 12);
    return image;
}

}  // namespace

ListsPage::ListsPage(QWidget* parent) : QMainWindow(parent), m_pictures(std::make_unique<QTemporaryDir>()) {
    auto* central = new QWidget;
    auto* grid = new QGridLayout(central);

    // Thumbnails written as PNG files and read back, as a host's library would list them.
    thumbnailModel = new QStandardItemModel(this);
    for (int i = 0; i < 30; ++i) {
        // The number is padded to two digits, so i = 7 gives daylight_07.png, while its caption
        // counts from one and reads "Daylight 8". The temporary directory is removed together with
        // the page's m_pictures.
        const QString file =
            QDir(m_pictures->path()).filePath(QStringLiteral("daylight_%1.png").arg(i, 2, 10, QChar('0')));
        thumbnail(i).save(file, "PNG");
        auto* item = new QStandardItem(QIcon(QPixmap(file)), QStringLiteral("Daylight %1").arg(i + 1));
        // Otherwise a double click on a thumbnail would start editing its caption.
        item->setEditable(false);
        thumbnailModel->appendRow(item);
    }
    // Both lists carry a Copy key; the shortcut registry hands it to the one with the focus.
    thumbnails = new NListViewWithZoom(central);
    thumbnails->setViewMode(QListView::IconMode);
    thumbnails->setModel(thumbnailModel);
    thumbnails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    thumbnails->setSpacing(4);
    // The view only reports the wheel movement; the page changes the sizes. The call with 0 that
    // follows applies the starting size without a step.
    connect(thumbnails, &NListViewWithZoom::resize, this, &ListsPage::zoom);
    zoom(0);
    grid->addWidget(new QLabel(QStringLiteral("Thumbnails (Ctrl+wheel zooms)")), 0, 0);
    grid->addWidget(thumbnails, 1, 0, 3, 1);

    adapter = new GalleryIconAdapter;
    // The list works through the adapter it is given here, so the adapter is made first and must
    // outlive the list.
    iconList = new NIconListWidget(central, adapter);
    iconList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    iconList->setIconSize(QSize(64, 64));
    const char* names[] = {"Clear sky", "Overcast", "Sunset", "Winter noon"};
    // Naming the list as the item's parent also adds the item to it, so no further call is needed.
    // The factor 7 spreads the pictures out: n is 0, 7, 14 and 21.
    for (int i = 0; i < 4; ++i)
        new QListWidgetItem(QIcon(QPixmap::fromImage(thumbnail(i * 7))), QString::fromLatin1(names[i]),
                            iconList);
    grid->addWidget(new QLabel(QStringLiteral("Sky presets")), 0, 1);
    grid->addWidget(iconList, 1, 1);

    collapsibleModel = new QStandardItemModel(this);
    for (const char* name : {"North facade", "East facade", "South facade", "West facade", "Roof"})
        collapsibleModel->appendRow(new QStandardItem(QString::fromLatin1(name)));
    collapsible = new NCollapsibleList(QStringLiteral("GalleryViews"), collapsibleModel);
    collapsible->addButton(
        new QAction(NStyleIcon(QStringLiteral(":ui/icons/add")), QStringLiteral("Add view"), this));
    collapsible->addButton(
        new QAction(NStyleIcon(QStringLiteral(":ui/icons/delete")), QStringLiteral("Delete view"), this));
    collapsible->setState(NCollapsibleList::Expanded);
    // The host sheets give lists no second row colour; a faint tint keeps the text readable.
    collapsible->setStyleSheet(
        QStringLiteral("QListView { alternate-background-color: rgba(128, 128, 128, 40); }"));
    grid->addWidget(collapsible, 2, 1);

    auto* side = new QVBoxLayout;
    lineEdit = new NLineEdit;
    lineEdit->setStyleablePlaceholderText(QStringLiteral("Search presets"));
    lineEdit->setMinimalTextWidth(20);
    side->addWidget(lineEdit);
    for (const QString& text : {QStringLiteral("Ctrl+") + QChar(0x21E7) + QStringLiteral("+A"),
                                QString(QChar(0x219D)) + QStringLiteral(" Next sun position")}) {
        auto* label = new NSignLabel(text, nullptr, {});
        signLabels.append(label);
        side->addWidget(label);
    }
    // Each label refers to the other for its size hint, so they can be linked only after the loop
    // has made both.
    signLabels.first()->setSizeHintWidgets({signLabels.last()});
    signLabels.last()->setSizeHintWidgets({signLabels.first()});
    // The tree view below gets this object by pointer and the page keeps it, so it must live
    // longer than the view. The first of its three colours, Brick, is made the active one.
    colour = new nsg::Color(colorFromQColor(QColor(226, 88, 34), QStringLiteral("Brick")));
    colour->appendColor(colorFromQColor(QColor(72, 130, 200), QStringLiteral("Sky")), 1.0f);
    colour->appendColor(colorFromQColor(QColor(96, 160, 72), QStringLiteral("Lawn")), 1.0f);
    colour->setActiveIndex(0);
    multiColor = new NMultiColorTreeView(colour, nullptr);
    multiColor->setIconSize(QSize(24, 24));
    side->addWidget(multiColor);
    grid->addLayout(side, 3, 1);
    // Spare width is shared 3 to 2, so the thumbnails get the larger part.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    setCentralWidget(central);
    // The lists scroll; the page must not make the gallery window larger than the other pages.
    setMinimumSize(1, 1);
}

// Users go before what they use: the tree view before its colour, the icon list before its
// adapter. Left to the base class, the widgets would be deleted only after this body had run, too
// late for both. A deleted child leaves its parent, so Qt does not delete it again.
ListsPage::~ListsPage() {
    delete multiColor;
    delete colour;
    delete iconList;
    delete adapter;
}

void ListsPage::zoom(int delta) {
    // A wheel notch is 120, which adds or takes 16 pixels, so 64 becomes 80. The division is in
    // whole numbers, so a movement below 120 changes nothing. The upper limit of 128 is the size
    // of the pictures themselves, which avoids enlarging them.
    m_thumbnailSize = qBound(32, m_thumbnailSize + delta / 120 * 16, 128);
    thumbnails->setIconSize(QSize(m_thumbnailSize, m_thumbnailSize));
    // Each cell leaves room for two caption lines below the icon. With icons of 64 and a font
    // height of 15 the cell is 104 by 102, so it has to be worked out again at each zoom.
    thumbnails->setGridSize(
        QSize(m_thumbnailSize + 40, m_thumbnailSize + 2 * thumbnails->fontMetrics().height() + 8));
    thumbnails->setWordWrap(true);
}

ColourPage::ColourPage(QWidget* parent) : QMainWindow(parent) {
    auto* central = new QWidget;
    auto* grid = new QGridLayout(central);
    NColor brick = NColor::fromRgb(0.55f, 0.18f, 0.12f);
    brick.setName("Brick");
    named = new NColorWidget(nsg::Color(brick), QSize(64, 24), true);
    named->setToolTip(QStringLiteral("Brick"));
    named->includeSaveToLibraryButton();
    translucent = new NColorWidget(nsg::Color(NColor::fromRgb(0.2f, 0.5f, 0.9f)), QSize(64, 24), true);
    // Replaces the opaque colour given to the constructor with the same one at an alpha of 0.6,
    // matching the caption "60 % opaque" below.
    translucent->setColor(QColor::fromRgbF(0.2f, 0.5f, 0.9f, 0.6f), true);
    translucent->setTitle(QStringLiteral("Glass"));
    nsg::Color several(NColor::fromRgb(0.9f, 0.75f, 0.3f));
    several.setName("Ochre", 0);
    NColor sage = NColor::fromRgb(0.45f, 0.6f, 0.45f);
    sage.setName("Sage");
    several.appendColor(sage, 1.0f);
    NColor slate = NColor::fromRgb(0.3f, 0.35f, 0.45f);
    slate.setName("Slate");
    several.appendColor(slate, 1.0f);
    // The index counts from zero over Ochre, Sage and Slate, so Sage is active. It is set after
    // the colours have been added, when index 1 exists.
    several.setActiveIndex(1);
    multi = new NColorWidget(several, QSize(64, 24), true);
    multi->enableMakeMultiColor();
    multi->showKelvin();
    grid->addWidget(new QLabel(QStringLiteral("Wall colour")), 0, 0);
    grid->addWidget(named, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Glazing (60 % opaque)")), 1, 0);
    grid->addWidget(translucent, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Facade panels")), 2, 0);
    grid->addWidget(multi, 2, 1);
    // The empty row 3 and column 2 take all the spare room, which holds the captions and swatches
    // together at the top left.
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);
    setCentralWidget(central);
}

// The dialog is asked for only after it has been shown, and may still be null, so callers have to
// check the result. Its button for making a multicolour is turned on just for this example.
NColorDialog* ColourPage::openDialogExample() {
    multi->showColorDialog();
    NColorDialog* dialog = multi->colorDialog();
    if (dialog) dialog->showMakeMultiColorButton();
    return dialog;
}

GradientPage::GradientPage(QWidget* parent)
    : QMainWindow(parent),
      gradient(std::make_unique<NGradient>(NGradient::Alpha)),
      m_files(std::make_unique<QTemporaryDir>()) {
    gradient->addColorStop(0.0f, NColor::fromRgb(0.9f, 0.35f, 0.1f));
    gradient->addColorStop(1.0f, NColor::fromRgb(0.1f, 0.3f, 0.85f));
    // The alpha stops are separate from the colour stops and need not share their positions:
    // opacity starts at 0.15 and has its last stop, 1.0, at 0.7, while the colours run on to 1.0.
    gradient->addAlphaStop(0.0f, 0.15f);
    gradient->addAlphaStop(0.7f, 1.0f);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    view = new NGradientView;
    // The view gets a plain pointer and the page keeps ownership, which is why the destructor
    // takes the view down first.
    view->setGradient(gradient.get());
    layout->addWidget(view);

    group = new NParameterGroup(QStringLiteral("Glazing layers"));
    tableModel = new QStandardItemModel(3, 4, this);
    tableModel->setHorizontalHeaderLabels({QStringLiteral("Layer"), QStringLiteral("Thickness"),
                                           QStringLiteral("Transmission"), QStringLiteral("Note")});
    const char* rows[3][4] = {{"Outer pane", "6 mm", "0.89", "low iron"},
                              {"Cavity", "16 mm", "1.00", "argon"},
                              {"Inner pane", "4 mm", "0.90", "coated"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            tableModel->setItem(r, c, new QStandardItem(QString::fromLatin1(rows[r][c])));
    table = new QTableView;
    // Columns count from zero, so 3 stands for "Note". The header is put in before the model, and
    // setModel then hands the model to the header too.
    header = new NPersistentHeaderView(QStringLiteral("galleryGlazingTable"), Qt::Horizontal,
                                       NPersistentHeaderView::hideColumns({3}));
    table->setHorizontalHeader(header);
    table->setModel(tableModel);
    group->addDetailWidget(table);
    group->setOpen(true);
    layout->addWidget(group);

    const QString sky = m_files->filePath(QStringLiteral("sky.hdr"));
    QFile skyFile(sky);
    // The file holds header lines and no pixels; the display is only given its path. If it cannot
    // be opened, nothing is written and the path is still shown.
    if (skyFile.open(QIODevice::WriteOnly)) skyFile.write("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n");
    skyFile.close();
    file =
        new NFileNameDisplay(QStringLiteral("Sky picture"),
                             NFileNameDisplay::Open | NFileNameDisplay::Refresh | NFileNameDisplay::Remove);
    file->setFilename(sky);
    file->setDropPattern(QStringLiteral("*.hdr *.exr"));
    // A drop is only announced by the signal, so this connection is what puts the dropped name
    // into the display.
    connect(file, &NFileNameDisplay::filenameDropped, file, &NFileNameDisplay::setFilename);
    layout->addWidget(file);
    layout->addStretch();
    // Scrolled, so that the page does not raise the gallery window's minimum size.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(central);
    setCentralWidget(scroll);
}

// Members are destroyed after this body but before the base class deletes the child widgets, so
// the gradient would otherwise go first. Taking the central widget passes it to the page, and
// deleting it removes the scroll area with everything inside.
GradientPage::~GradientPage() {
    // The view goes before the gradient it shows.
    delete takeCentralWidget();
}

GalleryWindow::GalleryWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("nwidgets gallery"));
    // The stack owns the pages, and m_pages only maps names to them. A new page must be entered in
    // both, or showPage will not find it or cannot switch to it. All pages are built here,
    // whichever one is shown, and the first one added is current at the start.
    m_stack = new QStackedWidget;
    m_basics = new BasicsPage;
    m_pages.insert(QStringLiteral("basics"), m_basics);
    m_stack->addWidget(m_basics);
    m_editors = new EditorsPage;
    m_pages.insert(QStringLiteral("editors"), m_editors);
    m_stack->addWidget(m_editors);
    m_dialogs = new DialogsPage;
    m_pages.insert(QStringLiteral("dialogs"), m_dialogs);
    m_stack->addWidget(m_dialogs);
    m_docks = new DocksPage;
    m_pages.insert(QStringLiteral("docks"), m_docks);
    m_stack->addWidget(m_docks);
    m_lists = new ListsPage;
    m_pages.insert(QStringLiteral("lists"), m_lists);
    m_stack->addWidget(m_lists);
    m_colour = new ColourPage;
    m_pages.insert(QStringLiteral("colour"), m_colour);
    m_stack->addWidget(m_colour);
    m_gradient = new GradientPage;
    m_pages.insert(QStringLiteral("gradient"), m_gradient);
    m_stack->addWidget(m_gradient);
    setCentralWidget(m_stack);
    resize(640, 480);
}

bool GalleryWindow::showPage(const QString& name) {
    // An unknown name gives a null pointer and leaves the current page showing. Names must match
    // exactly, including case.
    QWidget* page = m_pages.value(name);
    if (!page) return false;
    m_stack->setCurrentWidget(page);
    return true;
}
