#include "ncolordialog.h"

#include <NColorBridge.h>
#include <NGammaPolicy.h>

#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSizeF>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "ncolorsliders.h"
#include "ncolorswatches.h"
#include "ncolortriangle.h"
#include "ncombobox.h"
#include "neyedropper.h"
#include "nfontmetrics.h"
#include "nintegeredit.h"
#include "nlistviews.h"
#include "nmessagebox.h"
#include "nmulticolorlist.h"
#include "nspectrum.h"
#include "nstyleicon.h"
#include "ntoolbutton.h"
#include "nwindowplacement.h"

namespace {

int roundAway(double v) {
    return int(v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

HexValueLineEdit::HexValueLineEdit(QWidget* parent) : QLineEdit(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setInputMask(QStringLiteral(">hhhhhh"));
}

QSize HexValueLineEdit::sizeHint() const {
    const NFontMetrics metrics(this);
    return QSize(metrics.boundingRect(QStringLiteral("FFFFFFFFF")).width(), metrics.height());
}

void HexValueLineEdit::keyPressEvent(QKeyEvent* event) {
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
}

// ---------------------------------------------------------------------------------------------

NColorDialog::NColorDialog(QWidget* parent, const nsg::Color& color, QString name, ILibrary* library)
    : QDialog(parent),
      m_dialogSettings(QStringLiteral("ColorDialog")),
      m_colorSettings(QStringLiteral("colors")),
      m_initial(color.detachedClone()) {
    init(color, name, library);
}

NColorDialog::NColorDialog(const QPoint& position, const nsg::Color& color, QString name, ILibrary* library)
    : QDialog(nullptr),
      m_dialogSettings(QString()),
      m_colorSettings(QString()),
      m_initial(color.detachedClone()),
      m_position(position) {
    init(color, name, library);
}

NColorDialog::~NColorDialog() = default;

void NColorDialog::init(const nsg::Color& color, const QString& name, ILibrary* library) {
    m_gammaCorrectedInput =
        m_colorSettings.value(QStringLiteral("enable_gamma_correction_input"), true).toBool();
    m_gammaCorrectedDisplay = m_colorSettings.value(QStringLiteral("enable_gamma_correction"), true).toBool();
    m_spectrum = m_dialogSettings.value(QStringLiteral("spectrum"), 0).toInt();
    if (m_spectrum != 0 && m_spectrum != 1) m_spectrum = 0;

    const QString dialogName = name.isEmpty() ? tr("Color") : name;
    m_initial.detach();
    m_initial.setColorName(dialogName.toStdString());
    // The current colour carries the same name, so that a dialog without changes equals its
    // initial colour.
    m_current = m_initial.detachedClone();

    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowTitle(tr("Color Picker"));

    const NColor active = color.getActive();
    m_viewer = new NColorViewer(active, this);
    connect(m_viewer, &NColorViewer::colorSelected, this, [this](NColor c) { setColor(c); });
    connect(m_viewer, &NColorViewer::doubleClick, this, [this](NColor c) {
        setColor(c);
        done(QDialog::Accepted);
    });

    setupMultiColorListLayout(library);
    setupPickColorButton();
    setupSaveToLibraryButton();
    setupMultiColorButton();
    setupConfigButton();
    setupTransparencySlider();
    setupColorSwatchList();

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    main->setSpacing(2);
    main->addLayout(setupNameEdit(dialogName));
    main->addLayout(m_subColorList);
    main->addWidget(m_viewer);
    main->addWidget(setupColorSpectrumWidgets(m_initial.getActive()), 1);
    main->addSpacing(4);
    auto* tools = new QHBoxLayout;
    tools->addLayout(setupHexValueEdit());
    tools->addStretch();
    tools->addWidget(m_pickButton, 0, Qt::AlignTop);
    tools->addWidget(m_saveToLibraryButton, 0, Qt::AlignTop);
    tools->addWidget(m_multiColorButton, 0, Qt::AlignTop);
    tools->addWidget(m_configButton, 0, Qt::AlignTop);
    main->addLayout(tools);
    main->addLayout(setupColorSpaceInputLayout(active));
    main->addWidget(m_transparencySlider);
    main->addSpacing(6);
    setupColorSwatchLayout();
    main->addLayout(m_swatchSection);
    main->addSpacing(4);
    main->addWidget(setupOkCancelButtons());

    setMultiColorUI();
    showHex(active);

    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->setFocusPolicy(Qt::StrongFocus);
    for (QSlider* slider : findChildren<QSlider*>()) slider->setFocusPolicy(Qt::ClickFocus);

    NGammaPolicy* policy = NGammaPolicy::get();
    connect(policy, &NGammaPolicy::gammaCorrectValuesChanged, this, [this](bool on) {
        m_gammaCorrectedInput = on;
        if (m_gammaInputAction) m_gammaInputAction->setChecked(on);
        emit gammaDisplayChanged(on);
        showHex(m_current.getActive());
    });
    connect(policy, &NGammaPolicy::gammaCorrectChanged, this, [this](bool on) {
        if (m_gammaDisplayAction) m_gammaDisplayAction->setChecked(on);
        update();
    });
}

QBoxLayout* NColorDialog::setupNameEdit(const QString& name) {
    auto* row = new QHBoxLayout;
    m_nameLabel = new QLabel(tr("Name"), this);
    m_nameEdit = new QLineEdit(name, this);
    row->addWidget(m_nameLabel);
    row->addSpacing(2);
    row->addWidget(m_nameEdit, 1);
    connect(m_nameEdit, &QLineEdit::editingFinished, this, [this] {
        m_current.setColorName(m_nameEdit->text().toStdString());
        emit colorChanged(m_current.detachedClone(), false);
    });
    return row;
}

void NColorDialog::setupMultiColorListLayout(ILibrary* library) {
    m_multiColorTree = new NMultiColorTreeView(&m_current, library);
    connect(m_multiColorTree, &NMultiColorTreeView::saveColorToLibrary, this,
            &NColorDialog::saveColorToLibrary);
    connect(m_multiColorTree, &NMultiColorTreeView::colorChanged, this, [this](NColor) {
        const NColor active = m_current.getActive();
        for (NSpectrumDisplay* page : m_spectrumPages) page->setColor(active);
        for (NColorInput* input : m_inputs) input->setColor(active);
        showHex(active);
        m_viewer->setOldAndNewColor(active);
        emit colorChanged(m_current.detachedClone(), false);
    });
    connect(this, &NColorDialog::colorChanged, m_multiColorTree, &NMultiColorTreeView::onColorChanged);
    m_subColorList = new NListWithAddition(tr("Sub-colors"), tr("Add a sub-color"), m_multiColorTree);
    connect(m_subColorList, &NListWithAddition::addItem, this, &NColorDialog::addSubColorToMultiColor);
    m_subColorList->hide();
}

QWidget* NColorDialog::setupColorSpectrumWidgets(const NColor& color) {
    m_spectrumStack = new QStackedWidget(this);
    auto* field = new NRGBSpectrumDisplay(color, this);
    auto* wheel = new NColorTriangle(color, this);
    m_spectrumPages = {field, wheel};
    connect(field, &NSpectrumDisplay::colorChanged, this, [this](NColor c) { setColor(c); });
    connect(wheel, &NSpectrumDisplay::colorChanged, this, [this](NColor c) { setColor(c); });
    m_spectrumStack->addWidget(field);
    m_spectrumStack->addWidget(wheel);
    m_spectrumStack->setCurrentIndex(m_spectrum);
    return m_spectrumStack;
}

QBoxLayout* NColorDialog::setupHexValueEdit() {
    auto* row = new QHBoxLayout;
    m_hexEdit = new HexValueLineEdit(this);
    row->addWidget(new QLabel(tr("Hex"), this));
    row->addSpacing(2);
    row->addWidget(m_hexEdit);
    connect(m_hexEdit, &QLineEdit::editingFinished, this, &NColorDialog::hexValueEdited);
    return row;
}

void NColorDialog::setupPickColorButton() {
    m_pickButton = new NToolButton(NToolButton::Flat, this);
    m_pickButton->setIcon(NStyleIcon(QStringLiteral(":ui/icons/eyedropper")));
    m_pickButton->setToolTip(tr("Pick a color"));
    connect(m_pickButton, &QToolButton::clicked, this, &NColorDialog::pickMode);
}

void NColorDialog::setupSaveToLibraryButton() {
    m_saveToLibraryButton = new NToolButton(NToolButton::Flat, this);
    m_saveToLibraryButton->setIcon(NStyleIcon(QStringLiteral(":ui/icons/save")));
    m_saveToLibraryButton->setToolTip(tr("Save color to library"));
    m_saveToLibraryButton->hide();
    connect(m_saveToLibraryButton, &QToolButton::clicked, this, &NColorDialog::saveCurrentColorToLibrary);
}

void NColorDialog::setupMultiColorButton() {
    m_multiColorButton = new NToolButton(NToolButton::Flat, this);
    m_multiColorButton->setIcon(NStyleIcon(QStringLiteral(":ui/icons/multi_color")));
    m_multiColorButton->setCheckable(true);
    m_multiColorButton->setChecked(m_current.isMultiColor());
    m_multiColorButton->hide();
    connect(m_multiColorButton, &QToolButton::clicked, this, &NColorDialog::toggleMultiColor);
}

void NColorDialog::setupConfigButton() {
    m_configButton = new NToolButton(NToolButton::Flat, this);
    m_configButton->setIcon(NStyleIcon(QStringLiteral(":ui/icons/settings_dropdown")));
    m_configButton->setToolTip(tr("Configurations"));
    m_configButton->setPopupMode(QToolButton::InstantPopup);
    m_configButton->setPaintMenuArrow(false);
    setupConfigMenu();
}

void NColorDialog::setupConfigMenu() {
    auto* menu = new QMenu(this);
    m_gammaInputAction = menu->addAction(tr("Use gamma corrected values for input"));
    m_gammaInputAction->setCheckable(true);
    m_gammaInputAction->setChecked(m_gammaCorrectedInput);
    connect(m_gammaInputAction, &QAction::triggered, this, &NColorDialog::updateSliderGamma);
    m_gammaDisplayAction = menu->addAction(tr("Apply Image Gamma to colors in Swatches and Color Pickers"));
    m_gammaDisplayAction->setCheckable(true);
    m_gammaDisplayAction->setChecked(m_gammaCorrectedDisplay);
    connect(m_gammaDisplayAction, &QAction::triggered, this, &NColorDialog::updateDisplayGamma);
    menu->addSeparator();
    m_spectrumGroup = new QActionGroup(this);
    m_spectrumGroup->setExclusive(true);
    m_hueFieldAction = menu->addAction(tr("Use Hue Color Field"));
    m_hueFieldAction->setCheckable(true);
    m_hueFieldAction->setChecked(m_spectrum == 0);
    m_spectrumGroup->addAction(m_hueFieldAction);
    connect(m_hueFieldAction, &QAction::triggered, this, &NColorDialog::hueColorFieldClicked);
    m_triadicWheelAction = menu->addAction(tr("Use Triadic Color Wheel"));
    m_triadicWheelAction->setCheckable(true);
    m_triadicWheelAction->setChecked(m_spectrum == 1);
    m_spectrumGroup->addAction(m_triadicWheelAction);
    connect(m_triadicWheelAction, &QAction::triggered, this, &NColorDialog::triadicColorWheelClicked);
    m_configButton->setMenu(menu);
}

QVBoxLayout* NColorDialog::setupColorSpaceInputLayout(const NColor& color) {
    m_colorSpaceCombo = new NComboBox(this);
    m_inputStack = new QStackedWidget(this);
    m_inputStack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addColorSpaceInput(tr("RGB"), new NRGBColorInput(color, m_gammaCorrectedInput));
    addColorSpaceInput(tr("CMYK"), new NCMYKColorInput(color, m_gammaCorrectedInput));
    addColorSpaceInput(tr("HSV"), new NHSVColorInput(color, m_gammaCorrectedInput));
    addColorSpaceInput(tr("Grayscale"), new NGrayColorInput(color, m_gammaCorrectedInput));
    addColorSpaceInput(tr("CIE-L*ab"), new NCIELABColorInput(color, m_gammaCorrectedInput));
    addColorSpaceInput(tr("Kelvin"), new NTemperatureColorInput(color, m_gammaCorrectedInput));
    connect(m_colorSpaceCombo, &QComboBox::activated, this, [this](int index) {
        m_inputStack->setCurrentIndex(index);
        saveSettings();
    });
    // The stack is as tall as its current page: the panels differ in their number of rows.
    connect(m_inputStack, &QStackedWidget::currentChanged, this, [this](int current) {
        for (int i = 0; i < m_inputStack->count(); ++i)
            m_inputStack->widget(i)->setSizePolicy(QSizePolicy::Expanding,
                                                   i == current ? QSizePolicy::Fixed : QSizePolicy::Ignored);
        m_inputStack->updateGeometry();
    });
    const int stored = m_dialogSettings.value(QStringLiteral("slider"), 0).toInt();
    setColorInputIndex(stored >= 0 && stored < m_inputs.size() ? stored : 0);
    auto* layout = new QVBoxLayout;
    layout->addLayout(setupColorSpaceComboLayout());
    layout->addWidget(m_inputStack);
    return layout;
}

QBoxLayout* NColorDialog::setupColorSpaceComboLayout() {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Color Space"), this));
    row->addStretch();
    row->addWidget(m_colorSpaceCombo);
    return row;
}

void NColorDialog::addColorSpaceInput(const QString& label, NColorInput* input) {
    m_colorSpaceCombo->addItem(QIcon(), label);
    connect(input, &NColorInput::colorChanged, this, [this](NColor c) { setColor(c); });
    connect(this, &NColorDialog::gammaDisplayChanged, input, &NColorInput::updateGammaDisplay);
    m_inputs.append(input);
    m_inputStack->addWidget(input);
}

void NColorDialog::saveSettings() {
    m_dialogSettings.setValue(QStringLiteral("slider"), uint(m_colorSpaceCombo->currentIndex()));
}

void NColorDialog::setupTransparencySlider() {
    m_transparencySlider = new NIntegerSliderEdit(tr("Transparency"), 0, 100, &m_transparency, 0, 100);
    m_transparencySlider->setSuffix(QStringLiteral("%"));
    m_transparencySlider->setParent(this);
    m_transparencySlider->setVisible(false);
    connect(m_transparencySlider, &NIntegerSliderEdit::valueUpdated, this,
            [this] { emit colorChanged(m_current.detachedClone(), false); });
    connect(m_transparencySlider, &NIntegerSliderEdit::returnPressed, this,
            [this] { emit colorChanged(m_current.detachedClone(), false); });
}

void NColorDialog::setupColorSwatchList() {
    m_swatchList = new NColorSwatchListView;
    connect(m_swatchList, &NColorSwatchListView::colorChanged, this, [this](NColor c) { setColor(c); });
    connect(m_swatchList, &NColorSwatchListView::doubleClick, this, &NColorDialog::doubleClick);
}

void NColorDialog::setupColorSwatchLayout() {
    m_swatchSection =
        new NListWithAddition(tr("Color Swatches"), tr("Add picked color to swatch list"), m_swatchList);
    connect(m_swatchSection, &NListWithAddition::addItem, this, &NColorDialog::addColorSwatch);
}

QWidget* NColorDialog::setupOkCancelButtons() {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setProperty("rank", QStringLiteral("Primary"));
    box->button(QDialogButtonBox::Cancel)->setProperty("rank", QStringLiteral("Tertiary"));
    connect(box, &QDialogButtonBox::accepted, this, &NColorDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &NColorDialog::reject);
    return box;
}

// ---------------------------------------------------------------------------------------------

nsg::Color NColorDialog::getColor() {
    m_current.setColorName(m_nameEdit->text().simplified().toStdString());
    return m_current.detachedClone();
}

QString NColorDialog::getColorName() const {
    return m_nameEdit->text().simplified();
}

QColor NColorDialog::getQColor() const {
    QColor c = toQColor(m_current.getActive());
    if (m_transparency != 0) c.setAlphaF(1.0f - float(m_transparency) * 0.01f);
    return c;
}

void NColorDialog::showHex(const NColor& color) {
    const NColor shown = m_gammaCorrectedInput ? NGammaPolicy::get()->gammaCorrect(color) : color;
    const NColor::Float3 rgb = shown.toRgb();
    auto part = [](float v) {
        int n = int(v * 255.0f + 0.5f);
        n = n < 0 ? 0 : (n > 255 ? 255 : n);
        return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0'));
    };
    const QSignalBlocker block(m_hexEdit);
    m_hexEdit->setText(QStringLiteral("%1%2%3").arg(part(rgb[0]), part(rgb[1]), part(rgb[2])));
}

void NColorDialog::showEverywhere(const NColor& color, QObject* except) {
    for (NSpectrumDisplay* page : m_spectrumPages) {
        if (page == except) continue;
        page->setColor(color);
    }
    for (NColorInput* input : m_inputs) {
        if (input == except) continue;
        input->setColor(color);
    }
    showHex(color);
}

void NColorDialog::setColor(const NColor& c) {
    if (m_current.getActive().isSameColor(c)) return;
    const QColor before = toQColor(m_current.getActive());
    m_current.setColor(c, nsg::Color::UseNewName);
    m_viewer->setColor(c);
    m_nameEdit->setText(QString::fromStdString(m_current.getColorName()));
    QObject* from = sender();
    {
        const QSignalBlocker block(this);
        showEverywhere(c, from);
    }
    if (toQColor(c) != before) emit colorChanged(m_current.detachedClone(), false);
}

void NColorDialog::setActiveColorNoSignal(const NColor& c) {
    if (m_current.getActive().isSameColor(c)) return;
    m_current.setColor(c, nsg::Color::KeepName);
    const QSignalBlocker block(this);
    m_viewer->setColor(c);
    showEverywhere(c, nullptr);
}

void NColorDialog::setColorNoSignal(const nsg::Color& p) {
    if (p == m_current) return;
    m_current = p.detachedClone();
    const NColor active = m_current.getActive();
    const QSignalBlocker block(this);
    m_viewer->setColor(active);
    showEverywhere(active, nullptr);
    setMultiColorUI();
    m_multiColorTree->refresh();
}

void NColorDialog::setInitialColor(const nsg::Color& color) {
    m_initial = color.detachedClone();
    m_viewer->setOldAndNewColor(m_initial.getActive());
}

void NColorDialog::setTransparency(float opacity) {
    m_transparency = 100 - roundAway(double(opacity) * 100.0);
    if (m_transparencySlider) {
        if (m_transparencySlider->isHidden()) m_transparencySlider->setVisible(true);
        m_transparencySlider->updateValue();
    }
}

void NColorDialog::setColorInputIndex(int index) {
    m_colorSpaceCombo->setCurrentIndex(index);
    m_inputStack->setCurrentIndex(index);
    // The first page is current before any change is announced.
    emit m_inputStack->currentChanged(m_inputStack->currentIndex());
}

void NColorDialog::showKelvinAsDefaultColorInput(bool show) {
    if (show) setColorInputIndex(5);
}

void NColorDialog::hideNameEdit() {
    m_nameLabel->hide();
    m_nameEdit->hide();
}

void NColorDialog::setFocusOnNameEdit() {
    m_nameEdit->setFocus(Qt::OtherFocusReason);
}

void NColorDialog::hideOldNewSelector() {
    m_viewer->hide();
}

void NColorDialog::showSaveToLibraryButton() {
    m_saveToLibraryButton->show();
}

void NColorDialog::showMakeMultiColorButton() {
    m_multiColorButton->show();
}

void NColorDialog::accept() {
    m_initial = m_current.detachedClone();
    if (m_checkEmptyName && getColorName().isEmpty()) {
        NMessageBox::warning(this, tr("Color Name"), tr("Please specify a color name"), QMessageBox::Ok);
        m_nameEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    done(QDialog::Accepted);
}

void NColorDialog::reject() {
    if (m_current != m_initial) emit colorChanged(m_initial.detachedClone(), true);
    done(QDialog::Rejected);
}

void NColorDialog::doubleClick(const NColor& color) {
    setColor(color);
    done(QDialog::Accepted);
}

void NColorDialog::hexValueEdited() {
    QString text = m_hexEdit->text().remove(QLatin1Char('#')).trimmed();
    if (text.size() == 3) {
        QString doubled;
        for (QChar ch : text) doubled += QString(2, ch);
        text = doubled;
    }
    while (text.size() < 6) text += QLatin1Char('0');
    auto pair = [&](int at) {
        bool ok = false;
        const int v = text.mid(at, 2).toInt(&ok, 16);
        return ok ? float(v) / 255.0f : 0.0f;
    };
    NColor c = NColor::fromRgb(pair(0), pair(2), pair(4));
    if (m_gammaCorrectedInput) c = NGammaPolicy::get()->inverseGammaCorrect(c);
    setColor(c);
}

void NColorDialog::pickMode() {
    const NColor remembered = m_current.getActive();
    auto* dropper = new NEyeDropper(this);
    connect(dropper, &NEyeDropper::colorSelected, this, &NColorDialog::setActiveColorNoSignal);
    if (dropper->exec() == QDialog::Accepted)
        emit colorChanged(m_current.detachedClone(), false);
    else
        setActiveColorNoSignal(remembered);
    dropper->deleteLater();
}

void NColorDialog::activateColorSpectrum(int page) {
    m_spectrum = page;
    m_spectrumStack->setCurrentIndex(page);
    m_dialogSettings.setValue(QStringLiteral("spectrum"), uint(page));
    if (m_hueFieldAction) m_hueFieldAction->setChecked(page == 0);
    if (m_triadicWheelAction) m_triadicWheelAction->setChecked(page == 1);
}

void NColorDialog::updateDisplayGamma(bool enable) {
    m_colorSettings.setValue(QStringLiteral("enable_gamma_correction"), enable);
    NGammaPolicy::get()->setEnableGammaCorrection(enable);
}

void NColorDialog::updateSliderGamma(bool enable) {
    m_colorSettings.setValue(QStringLiteral("enable_gamma_correction_input"), enable);
    NGammaPolicy::get()->setGammaCorrectValues(enable);
}

// ---------------------------------------------------------------------------------------------

void NColorDialog::setMultiColorUI() {
    const bool multi = m_current.isMultiColor();
    m_multiColorButton->setChecked(multi);
    m_multiColorButton->setToolTip(multi ? tr("Unmake multi-color") : tr("Make multi-color"));
    if (multi)
        m_subColorList->show();
    else
        m_subColorList->hide();
}

void NColorDialog::toggleMultiColor() {
    if (m_current.isMultiColor()) {
        // The first entry stays, whichever one is active.
        m_current.setActiveIndex(0);
        m_current.clearMultiColors();
    } else
        m_current.setMultiColor(true);
    m_multiColorTree->refresh();
    setMultiColorUI();
    emit m_multiColorTree->colorChanged(m_current.getColor(0));
}

void NColorDialog::addSubColorToMultiColor() {
    m_multiColorTree->addColor(m_current.getActive(), true);
}

void NColorDialog::addColorSwatch() {
    addSwatch(m_swatchList, m_current.getActive());
}

void NColorDialog::saveCurrentColorToLibrary() {
    const QString name = m_nameEdit->text().simplified();
    if (name.isEmpty()) {
        NMessageBox::warning(this, tr("Add Color"), tr("Color name is not allowed to be empty"),
                             QMessageBox::Ok);
        return;
    }
    m_current.setColorName(name.toStdString());
    emit saveColorToLibrary(m_current.detachedClone());
}

// ---------------------------------------------------------------------------------------------

void NColorDialog::setVisible(bool visible) {
    if (visible && !isVisible() && m_firstShow) {
        beforeShowFirstTime();
        m_firstShow = false;
    } else if (!visible && isVisible()) {
        beforeHide();
    }
    QDialog::setVisible(visible);
}

void NColorDialog::beforeShowFirstTime() {
    QPoint p = m_position;
    QWidget* parent = parentWidget();
    if (p.isNull() && parent) {
        p = parent->mapToGlobal(QPoint(0, parent->height()));
        if (parent->screen()) setScreen(parent->screen());
        move(p);
    } else if (!p.isNull()) {
        move(p);
        if (QScreen* screen = QGuiApplication::screenAt(p)) setScreen(screen);
    }
    setGeometry(QRect(p, sizeInUnitsFromStoredSize()));
    const QRect available = screen() ? screen()->availableGeometry() : QRect();
    if (!available.isNull()) {
        if (p.x() + width() - available.right() > 0) p.setX(available.right() - width() - 10);
        const int overlap = p.y() + height() - available.bottom();
        if (overlap > 0) p.setY(p.y() - 40 - overlap);
        p.setY(std::max(p.y(), 30));
    }
    if (!p.isNull()) move(p);
}

QSize NColorDialog::sizeInUnitsFromStoredSize() {
    ensurePolished();
    const QSize hint = minimumSizeHint();
    QScreen* s = screen();
    const double dpiX = s ? s->physicalDotsPerInchX() : 0.0;
    const double dpiY = s ? s->physicalDotsPerInchY() : 0.0;
    const QSizeF inches = m_dialogSettings.value(QStringLiteral("inchSize")).toSizeF();
    QSizeF size;
    // A damaged or missing size, or a screen without a density, falls back to the hint.
    if (std::isfinite(inches.width()) && std::isfinite(inches.height()) && inches.width() > 0.0 &&
        inches.height() > 0.0 && dpiX > 0.0 && dpiY > 0.0 && std::isfinite(dpiX) && std::isfinite(dpiY))
        size = QSizeF(inches.width() * dpiX, inches.height() * dpiY);
    if (size.isEmpty() || !std::isfinite(size.width()) || !std::isfinite(size.height()))
        size = QSizeF(std::round(hint.width() * 1.25), std::round(hint.height() * 1.25));
    if (s) {
        const QSize room = s->availableGeometry().size();
        size = QSizeF(std::min(size.width(), double(room.width())),
                      std::min(size.height(), double(room.height())));
    }
    return size.toSize().expandedTo(hint);
}

void NColorDialog::beforeHide() {
    QScreen* s = screen();
    if (!s) return;
    const double dpiX = s->physicalDotsPerInchX();
    const double dpiY = s->physicalDotsPerInchY();
    if (!(dpiX > 0.0) || !(dpiY > 0.0) || !std::isfinite(dpiX) || !std::isfinite(dpiY)) return;
    m_dialogSettings.setValue(QStringLiteral("inchSize"), QSizeF(width() / dpiX, height() / dpiY));
}
