#include "gallery_pages.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ncombobox.h"
#include "ndragheader.h"
#include "nframe.h"
#include "nsmallwidgets.h"
#include "nstyleicon.h"
#include "nstylesheets.h"
#include "ntabwidget.h"
#include "ntoolbutton.h"

namespace {

// A panel filled in the look's own base colour, as the library's derived panels fill theirs.
class GalleryPanel : public NFrame {
public:
    explicit GalleryPanel(QWidget* parent = nullptr) : NFrame(parent) { refill(); }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) refill();
        NFrame::changeEvent(event);
    }

private:
    void refill() { setFillBrush(palette().color(QPalette::Window).lighter(130)); }
};

}  // namespace

bool applyGalleryTheme(const QString& theme) {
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
    sideBar->setCurrentRow(1);
    row->addWidget(sideBar);

    auto* column = new QVBoxLayout;
    row->addLayout(column, 1);

    flipLabel = new NFlipLabel(tr("Sky conditions"), true);
    column->addWidget(flipLabel);
    panel = new GalleryPanel;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(10, 8, 10, 8);
    panelLayout->addWidget(new QLabel(tr("Overcast sky, 10 000 lx")));
    lockedPanel = new GalleryPanel;
    lockedPanel->setMinimumSize(120, 24);
    lockedPanel->setEnabled(false);
    panelLayout->addWidget(lockedPanel);
    column->addWidget(panel);
    connect(flipLabel, &NFlipLabel::clicked, this, [this] {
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
    dragHeader = new NDragHeader(Qt::Horizontal);
    table->setHorizontalHeader(dragHeader);
    dragHeader->setSectionsMovable(true);
    dragHeader->setDefaultSectionSize(70);
    const QStringList rooms = {tr("Office"), tr("Hall"), tr("Lab")};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            table->setItem(r, c,
                           new QTableWidgetItem(c == 0 ? rooms[r] : QString::number(100 * (r + 1) + c)));
    column->addWidget(table, 1);
    setCentralWidget(central);
}

QDialog* BasicsPage::openDialogOverToolWindow() {
    auto* tool = new QWidget(this, Qt::Tool | Qt::WindowStaysOnTopHint);
    tool->setAttribute(Qt::WA_DeleteOnClose);
    tool->setWindowTitle(tr("Sun position"));
    tool->setProperty("modalDialog", true);
    tool->resize(320, 220);
    auto* toolLayout = new QVBoxLayout(tool);
    toolLayout->addWidget(new QLabel(tr("Azimuth 180°, altitude 45°")));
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
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(240, 100);
    dialog->move(tool->geometry().center() - QPoint(120, 50));
    dialog->show();
    m_dialog = dialog;
    return dialog;
}

GalleryWindow::GalleryWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("nwidgets gallery"));
    m_stack = new QStackedWidget;
    m_basics = new BasicsPage;
    m_pages.insert(QStringLiteral("basics"), m_basics);
    m_stack->addWidget(m_basics);
    setCentralWidget(m_stack);
    resize(640, 480);
}

bool GalleryWindow::showPage(const QString& name) {
    QWidget* page = m_pages.value(name);
    if (!page) return false;
    m_stack->setCurrentWidget(page);
    return true;
}
