/*
 * Lets the user edit a colour through linked views and tells the owner about each change. An edit
 * enters through setColor as one NColor, while m_current holds the whole nsg::Color with its
 * entries and active index; showEverywhere refreshes the remaining views and colorChanged carries
 * the result out. m_initial is kept beside it as the value to return to on cancel. The widget
 * pointers start as null and are lent out by the accessors, so callers must neither delete them
 * nor assume that a part exists.
 */
#pragma once

#include <NColor.h>
#include <NSettings.h>
#include <NsgColor.h>

#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QPoint>

#include "ncolordrag.h"
#include "nwidgets_export.h"

// Only pointers and references to these classes appear below, so declarations are enough here.
// Code that calls into an accessor's result has to include the header of that class itself.
class ILibrary;
class NColorInput;
class NColorSwatchListView;
class NColorViewer;
class NComboBox;
class NIntegerSliderEdit;
class NListWithAddition;
class NMultiColorTreeView;
class NSpectrumDisplay;
class NToolButton;
class QAction;
class QActionGroup;
class QBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// The six-digit hexadecimal RGB field of the colour dialog; Return ends here.
class NWIDGETS_EXPORT HexValueLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit HexValueLineEdit(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    // An ignored Return travels on to the parent, and a QDialog answers it by pressing its default
    // button, so letting it through could close the picker while a value is being typed.
    void keyPressEvent(QKeyEvent* event) override;
};

// The colour picker: edits one nsg::Color in synchronised views (old/new viewer, hue field or
// triadic wheel, hexadecimal field, one slider panel per colour space, transparency, swatches,
// sub-colours) and reports every change at once. Cancel sends the initial colour back.
class NWIDGETS_EXPORT NColorDialog : public QDialog {
    Q_OBJECT

public:
    NColorDialog(QWidget* parent, const nsg::Color& color, QString name, ILibrary* library);
    NColorDialog(const QPoint& position, const nsg::Color& color, QString name, ILibrary* library);
    ~NColorDialog() override;

    nsg::Color getColor();
    QString getColorName() const;
    QColor getQColor() const;
    void setColorNoSignal(const nsg::Color& color);
    void setActiveColorNoSignal(const NColor& color);
    void setInitialColor(const nsg::Color& color);
    void setTransparency(float opacity);
    // Returns the stored int, whereas setTransparency takes a float. Check how the two scales
    // relate before passing one back into the other.
    int transparency() const { return m_transparency; }
    void setColorInputIndex(int index);
    void showKelvinAsDefaultColorInput(bool show);
    // Only stores the flag, which is false until this is called, so it has to be set before the
    // user can confirm the dialog.
    void checkEmptyNameAtOk(bool check) { m_checkEmptyName = check; }
    void hideNameEdit();
    void setFocusOnNameEdit();
    void hideOldNewSelector();
    void showSaveToLibraryButton();
    void showMakeMultiColorButton();

    // Qt routes show() and hide() through setVisible, so this one override sees both opening and
    // closing. It also calls reject() for Escape and for the window's close button, so cancelling
    // doesn't depend on a Cancel button.
    void setVisible(bool visible) override;
    void accept() override;
    void reject() override;

    // The parts, for the owner's tests and style sheets.
    const nsg::Color& currentColor() const { return m_current; }
    // Like currentColor, this is a reference into the dialog: it follows later changes and dies
    // with the dialog. Copy the colour to keep it.
    const nsg::Color& initialColor() const { return m_initial; }
    QLineEdit* nameEdit() const { return m_nameEdit; }
    HexValueLineEdit* hexEdit() const { return m_hexEdit; }
    NColorViewer* viewer() const { return m_viewer; }
    NComboBox* colorSpaceCombo() const { return m_colorSpaceCombo; }
    QStackedWidget* spectrumStack() const { return m_spectrumStack; }
    QStackedWidget* inputStack() const { return m_inputStack; }
    const QList<NColorInput*>& colorInputs() const { return m_inputs; }
    NToolButton* pickButton() const { return m_pickButton; }
    NToolButton* saveToLibraryButton() const { return m_saveToLibraryButton; }
    NToolButton* multiColorButton() const { return m_multiColorButton; }
    NToolButton* configButton() const { return m_configButton; }
    QAction* gammaInputAction() const { return m_gammaInputAction; }
    QAction* gammaDisplayAction() const { return m_gammaDisplayAction; }
    QAction* hueFieldAction() const { return m_hueFieldAction; }
    QAction* triadicWheelAction() const { return m_triadicWheelAction; }
    NIntegerSliderEdit* transparencySlider() const { return m_transparencySlider; }
    NMultiColorTreeView* multiColorTree() const { return m_multiColorTree; }
    NListWithAddition* subColorList() const { return m_subColorList; }
    NListWithAddition* swatchSection() const { return m_swatchSection; }
    NColorSwatchListView* swatchList() const { return m_swatchList; }
    bool isGammaCorrectedInput() const { return m_gammaCorrectedInput; }
    // Page 0 is the hue field and page 1 the triadic wheel, the numbers that the two click
    // handlers pass to activateColorSpectrum.
    int spectrumPage() const { return m_spectrum; }

    // Runs the eye dropper: the pick button's action.
    void pickMode();
    // The size the dialog opens at: the stored size in inches on this screen, else 1.25 times the
    // minimum size hint; never below that hint nor beyond the screen's available area.
    QSize sizeInUnitsFromStoredSize();

signals:
    // A listener must handle both cases: with cancelled set, col is the colour to restore and not
    // a new choice. The colour is passed by value, and the metatype declared in ncolordrag.h
    // allows it in a QVariant.
    void colorChanged(nsg::Color col, bool cancelled);
    void saveColorToLibrary(nsg::Color col);
    void gammaDisplayChanged(bool useGamma);

protected:
    // The common entry of every view.
    void setColor(const NColor& color);
    void init(const nsg::Color& color, const QString& name, ILibrary* library);
    void beforeShowFirstTime();
    void beforeHide();

private slots:
    void hexValueEdited();
    void addSubColorToMultiColor();
    void addColorSwatch();

private:
    void activateColorSpectrum(int page);
    void hueColorFieldClicked() { activateColorSpectrum(0); }
    void triadicColorWheelClicked() { activateColorSpectrum(1); }
    void doubleClick(const NColor& color);
    void updateDisplayGamma(bool enable);
    void updateSliderGamma(bool enable);
    void saveSettings();
    void setMultiColorUI();
    void toggleMultiColor();
    void saveCurrentColorToLibrary();
    void showHex(const NColor& color);
    // The active entry shown in every view but `except`.
    void showEverywhere(const NColor& color, QObject* except);

    QBoxLayout* setupNameEdit(const QString& name);
    void setupMultiColorListLayout(ILibrary* library);
    QWidget* setupColorSpectrumWidgets(const NColor& color);
    QBoxLayout* setupHexValueEdit();
    void setupPickColorButton();
    void setupSaveToLibraryButton();
    void setupMultiColorButton();
    void setupConfigButton();
    void setupConfigMenu();
    QVBoxLayout* setupColorSpaceInputLayout(const NColor& color);
    QBoxLayout* setupColorSpaceComboLayout();
    void addColorSpaceInput(const QString& label, NColorInput* input);
    void setupTransparencySlider();
    void setupColorSwatchLayout();
    void setupColorSwatchList();
    QWidget* setupOkCancelButtons();

    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    NMultiColorTreeView* m_multiColorTree = nullptr;
    NListWithAddition* m_subColorList = nullptr;
    bool m_checkEmptyName = false;
    NSettings m_dialogSettings;
    NSettings m_colorSettings;
    // Both are whole colours that may have several entries, unlike the single NColor that setColor
    // and showEverywhere take.
    nsg::Color m_current;
    nsg::Color m_initial;
    // Input and display gamma are separate switches, each with its own action and update function;
    // both start on.
    bool m_gammaCorrectedInput = true;
    bool m_gammaCorrectedDisplay = true;
    int m_spectrum = 0;
    NColorViewer* m_viewer = nullptr;
    NComboBox* m_colorSpaceCombo = nullptr;
    QStackedWidget* m_spectrumStack = nullptr;
    QStackedWidget* m_inputStack = nullptr;
    HexValueLineEdit* m_hexEdit = nullptr;
    NToolButton* m_pickButton = nullptr;
    NToolButton* m_saveToLibraryButton = nullptr;
    NToolButton* m_multiColorButton = nullptr;
    NToolButton* m_configButton = nullptr;
    QAction* m_gammaInputAction = nullptr;
    QAction* m_gammaDisplayAction = nullptr;
    QAction* m_hueFieldAction = nullptr;
    QAction* m_triadicWheelAction = nullptr;
    QActionGroup* m_spectrumGroup = nullptr;
    NIntegerSliderEdit* m_transparencySlider = nullptr;
    int m_transparency = 0;
    bool m_firstShow = true;
    NColorSwatchListView* m_swatchList = nullptr;
    NListWithAddition* m_swatchSection = nullptr;
    QPoint m_position;
    // These lists hold plain pointers and delete nothing when they are destroyed, so the widgets'
    // lifetime must be managed elsewhere, as by a Qt parent.
    QList<NColorInput*> m_inputs;
    QList<NSpectrumDisplay*> m_spectrumPages;
};
