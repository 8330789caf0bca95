/*
 * Lets the user edit one material, be it a glass, a house surface or an imported material, on a
 * page of sliders, colours, textures and check boxes. The constructor copies glass and surface
 * values into members before it builds the page, and the row builders tie the widgets to pointers
 * at the edited values. The slots find their row through sender(), write through its pointer and
 * redraw the preview. A glass or house surface is written back in on_ok, so Cancel leaves it as it
 * was. An imported material is written through the row pointers while the user edits.
 */
#include "custom_surface_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "geometry_utils.h"
#include "imported_model.h"
#include "locale_numbers.h"
#include "material_preview.h"
#include "p_widgets.h"
#include "small_widgets.h"
#include "surface_material.h"
#include "user_prompts.h"

namespace {

// Side of the square preview in pixels. update_preview renders at the size of the label, which is
// fixed to this.
constexpr int preview_size = 120;

QFont bold_font() {
    QFont font = QApplication::font();
    font.setWeight(QFont::Bold);
    return font;
}

// Maps a value onto the slider scale of 0 to 1000 and cuts off the fraction: 1.5 in the range 1 to
// 2 gives 500, and 0.0015 in the range 0 to 1 gives 1. The maximum must differ from the minimum,
// or this divides by zero.
int position_of(float value, float minimum, float maximum) {
    return static_cast<int>((value - minimum) / (maximum - minimum) * 1000.0f);
}

// Expects components from 0 to 1. The fraction is cut off, so 0.5 becomes 127 and an even grey of
// 0.5 is written as #7f7f7f.
QString swatch_style(const float rgb[3]) {
    const QColor c(static_cast<int>(rgb[0] * 255.0f), static_cast<int>(rgb[1] * 255.0f),
                   static_cast<int>(rgb[2] * 255.0f));
    return QStringLiteral("QWidget { background-color: %1; }").arg(c.name());
}

}  // namespace

custom_surface_dialog::custom_surface_dialog(surface_material* surface, glass_material* glass,
                                             imported_material* imported, bool texture_allowed,
                                             QWidget* parent)
    : QDialog(parent),
      m_surface(surface),
      m_glass(glass),
      m_imported(imported),
      m_texture_allowed(texture_allowed) {
    // These copies must be made before the page is built, because make_slider reads the start
    // value through a pointer to them. Specularity is edited as a single number, taken here from
    // the first component.
    if (m_surface) {
        m_texture_path = m_surface->texture_path;
        m_roughness = m_surface->roughness;
        m_specularity = m_surface->specular[0];
        m_texture_scale = m_surface->texture_scale;
    }
    if (m_glass) m_transmittance = m_glass->transmittance[0];

    m_grid = new QGridLayout(this);
    // Glass goes before surface and surface before imported. on_ok and update_preview choose in
    // the same order and must keep to it, as on_ok reads rows that exist only on the matching
    // page.
    if (m_glass)
        build_glass_page();
    else if (m_surface)
        build_surface_page();
    else if (m_imported)
        build_imported_page();

    setWindowTitle(tr("Custom surface"));
    // CustomizeWindowHint drops the default title bar buttons, so the window has a title but no
    // close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(270);
    // A ticked texture takes the place of the first colour, so the page must open with the colour
    // controls already hidden in that case.
    if (!m_colours.isEmpty() && !m_textures.isEmpty())
        show_colour_controls(!m_textures.first().use->isChecked());
    update_preview();
    // m_ok is still null when no material was passed, since then no page was built.
    if (m_ok) m_ok->setFocus();
}

// The colour rows were allocated by add_colour and belong to this list. Their widgets are children
// of the dialog and are deleted with it.
custom_surface_dialog::~custom_surface_dialog() {
    qDeleteAll(m_colours);
    m_colours.clear();
}

// ---- pages ------------------------------------------------------------------------------------

void custom_surface_dialog::build_glass_page() {
    add_bold(tr("Transmittance"), 1);
    // One slider stands for all components: it starts from the first one, and on_ok writes its
    // value to each. The page has no preview, so m_preview stays null and update_preview returns
    // at once.
    add_slider(2, make_slider(&m_transmittance, 0.0f, 1.0f, QString()));
    add_line(3);
    add_buttons(4);
}

// Rows are counted by hand. The preview takes rows 2 to 4, so with a texture in row 5 the swatch
// is in row 6, the channels are in 7 to 9 and the roughness title is in 10. Without a texture
// everything after the preview moves up by one.
void custom_surface_dialog::build_surface_page() {
    int row = 0;
    add_bold(tr("Preview"), row);
    row = 2;
    add_preview(row);
    if (m_texture_allowed) add_texture(row++, &m_texture_path, &m_texture_scale, false);
    row = add_colour(row, nullptr);
    add_bold(tr("Roughness"), row++);
    // Roughness must be added before specularity: on_ok and update_preview read them as
    // m_sliders[0] and m_sliders[1].
    add_slider(row++, make_slider(&m_roughness, 0.0f, 1.0f, QString()));
    add_bold(tr("Specularity"), row++);
    add_slider(row++, make_slider(&m_specularity, 0.0f, 1.0f, QString()));
    add_line(row++);
    add_buttons(row);
}

// Describes the page as a table of rows whose pointers lead straight into the imported material.
// The widgets keep those pointers, so the material must outlive the dialog.
void custom_surface_dialog::build_imported_page() {
    imported_material& m = *m_imported;
    QString title;
    QList<dialog_row> rows;
    switch (m.kind) {
        case metal:
            title = tr("Metal");
            rows = {{"Colour", 2, m.color}, {"Roughness", 0, &m.roughness, 1.0f}};
            break;
        case glass_surface:
        case glass_solid:
            title = m.kind == glass_surface ? tr("Glass (surface)") : tr("Glass (solid)");
            // For the IOR row the trailing values are the maximum, an unused texture scale and the
            // minimum. The slider thus runs from 1 to 2, and position 500 means 1.5.
            rows = {{"Transmittance", 2, m.transmittance}, {"IOR", 0, &m.ior, 2.0f, nullptr, 1.0f}};
            if (m.kind == glass_solid) rows.append({"Two sided", 1, &m.two_sided});
            break;
        case light_diffuser:
            title = tr("Light diffuser");
            rows = {{"Diffuse", 2, m.color}};
            break;
        default: {
            switch (m.kind) {
                case wood:
                    title = tr("Wood");
                    break;
                case stone:
                    title = tr("Stone");
                    break;
                case fabric:
                    title = tr("Fabric");
                    break;
                case organic:
                    title = tr("Organic");
                    break;
                default:
                    title = tr("Plastic");
                    break;
            }
            rows = {{"Texture", 3, &m.texture_path, 1.0f, &m.texture_scale},
                    {"Colour", 2, m.color},
                    {"Specularity", 0, &m.specular, 1.0f},
                    {"Roughness", 0, &m.roughness, 1.0f}};
            break;
        }
    }
    rows.append(dialog_row{});  // the table ends at the first row without a label

    int row = 0;
    add_bold(title, row);
    row = 2;
    add_preview(row);
    for (const dialog_row& d : rows) {
        if (!d.label || !*d.label) break;
        add_bold(tr(d.label), row++);
        // The value is an untyped pointer, so the kind has to match the field behind it: 0 a
        // float, 1 an unsigned char, 2 three floats in a row, 3 a std::string.
        switch (d.kind) {
            case 0:
                add_slider(row++, make_slider(static_cast<float*>(d.value), d.minimum, d.maximum, QString()));
                break;
            case 1:
                add_check(row++, static_cast<unsigned char*>(d.value));
                break;
            case 2:
                // A colour fills several grid rows, so the next free row comes from add_colour and
                // not from an increment.
                row = add_colour(row, static_cast<float*>(d.value));
                break;
            case 3: {
                auto* path = static_cast<std::string*>(d.value);
                // The box starts ticked when the material already has a texture path.
                add_texture(row++, path, d.scale, !path->empty());
                break;
            }
            default:
                break;
        }
    }
    add_line(row++);
    add_buttons(row);
}

// ---- rows -------------------------------------------------------------------------------------

void custom_surface_dialog::add_preview(int& row) {
    // The row is taken by reference and moves on by three, for the two lines and the picture
    // between them.
    add_line(row++);
    m_preview = new QLabel(this);
    m_preview->setFixedSize(preview_size, preview_size);
    m_grid->addWidget(m_preview, row++, 0, 1, 3, Qt::AlignCenter);
    add_line(row++);
}

void custom_surface_dialog::add_line(int row) {
    m_grid->addWidget(make_separator_line(true), row, 0, 1, 3);
}

void custom_surface_dialog::add_buttons(int row) {
    m_ok = new QPushButton(tr("OK"), this);
    m_cancel = new QPushButton(tr("Cancel"), this);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    m_grid->addLayout(buttons, row, 0, 1, 3);
    connect(m_ok, &QPushButton::clicked, this, &custom_surface_dialog::on_ok);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QLabel* custom_surface_dialog::add_bold(const QString& text, int row) {
    auto* label = new QLabel(text, this);
    label->setFont(bold_font());
    m_grid->addWidget(label, row, 0, 1, 3);
    return label;
}

// Builds the widgets and sets their start values without connecting them, so no slot runs while
// the page is being built. The caller places the row and then calls connect_slider.
custom_surface_dialog::slider_row custom_surface_dialog::make_slider(float* target, float minimum,
                                                                     float maximum, const QString& label) {
    slider_row r;
    r.slider = new PSlider(Qt::Horizontal, this);
    r.slider->setRange(0, 1000);
    r.edit = new QLineEdit(this);
    r.edit->setMaximumWidth(60);
    if (!label.isEmpty()) r.label = new QLabel(label, this);
    r.minimum = minimum;
    r.maximum = maximum;
    r.target = target;
    // Without a target the row starts at its minimum and later edits are shown but stored nowhere.
    const float value = target ? *target : minimum;
    r.slider->setValue(position_of(value, minimum, maximum));
    show_value(r.edit, value);
    return r;
}

void custom_surface_dialog::connect_slider(const slider_row& r) {
    connect(r.slider, &QSlider::valueChanged, this, &custom_surface_dialog::on_slider_item_update);
    // editingFinished comes on Enter or loss of focus, so a half-typed number is not clamped under
    // the user's hands.
    connect(r.edit, &QLineEdit::editingFinished, this, &custom_surface_dialog::on_slider_item_update);
}

void custom_surface_dialog::add_slider(int row, slider_row r) {
    if (r.label) {
        m_grid->addWidget(r.label, row, 0);
        m_grid->addWidget(r.slider, row, 1);
    } else {
        m_grid->addWidget(r.slider, row, 0, 1, 2);
    }
    m_grid->addWidget(r.edit, row, 2);
    connect_slider(r);
    // The list keeps a copy of the row. That is enough, as the row holds only pointers and its
    // range, and the slot looks it up by widget.
    m_sliders.append(r);
}

// Adds a swatch and three channel sliders starting at the given row and returns the next free one,
// so 6 gives 10.
int custom_surface_dialog::add_colour(int row, float* target) {
    // Allocated on its own because the target and the channel sliders may point into its colour
    // array, whose address must not change when m_colours grows.
    auto* c = new colour_row;
    // A house surface works on the row's own copy; an imported material's copy is edited itself.
    const float* source = target ? target : (m_surface ? m_surface->colour : nullptr);
    if (source) std::copy(source, source + 3, c->colour);
    c->target = target ? target : c->colour;
    c->swatch = new QPushButton(this);
    c->swatch->setMaximumSize(40, 40);
    c->swatch->setToolTip(tr("Click here to choose a color."));
    connect(c->swatch, &QPushButton::clicked, this, &custom_surface_dialog::on_color_item);
    m_grid->addWidget(c->swatch, row++, 0, 1, 3, Qt::AlignCenter);
    const QString names[3] = {QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")};
    const QString house_names[3] = {tr("R"), tr("G"), tr("B")};
    for (int k = 0; k < 3; ++k) {
        // The channel letters of an imported material's page stay as they are in every language.
        c->rows[k] =
            make_slider(&c->target[k], 0.0f, 1.0f, m_imported && !m_surface ? names[k] : house_names[k]);
        m_grid->addWidget(c->rows[k].label, row, 0);
        m_grid->addWidget(c->rows[k].slider, row, 1);
        m_grid->addWidget(c->rows[k].edit, row, 2);
        connect_slider(c->rows[k]);
        ++row;
    }
    set_swatch(*c);
    m_colours.append(c);
    return row;
}

void custom_surface_dialog::add_texture(int row, std::string* path, float* scale, bool use) {
    texture_row t;
    t.use = new QCheckBox(tr("Use"), this);
    t.open = new QPushButton(tr("Open"), this);
    t.scale_edit = new QLineEdit(this);
    t.scale_edit->setMaximumWidth(60);
    t.path = path;
    t.scale = scale;
    // Set before the signals are connected, so building the page neither opens a file dialog nor
    // replaces the colour by a texture's mean.
    t.use->setChecked(use);
    t.scale_edit->setEnabled(use);
    show_value(t.scale_edit, scale ? *scale : 1.0f);
    if (path && !path->empty()) t.open->setToolTip(QString::fromStdString(*path));
    auto* scale_box = new QWidget(this);
    auto* scale_layout = new QHBoxLayout(scale_box);
    scale_layout->setContentsMargins(0, 0, 0, 0);
    scale_layout->addWidget(new QLabel(tr("Texture scale:"), scale_box));
    scale_layout->addWidget(t.scale_edit);
    m_grid->addWidget(t.use, row, 0);
    m_grid->addWidget(t.open, row, 1);
    m_grid->addWidget(scale_box, row, 2);
    connect(t.use, &QCheckBox::toggled, this, &custom_surface_dialog::on_texture_update);
    // The lambda keeps the widget pointer, because t is a local that ends with this function. With
    // the edit as context the connection also ends when the edit is destroyed.
    QLineEdit* edit = t.scale_edit;
    connect(t.use, &QCheckBox::stateChanged, edit,
            [edit](int state) { edit->setEnabled(state == Qt::Checked); });
    connect(t.open, &QPushButton::clicked, this, &custom_surface_dialog::on_texture_update);
    connect(t.scale_edit, &QLineEdit::editingFinished, this, &custom_surface_dialog::on_texture_item_update);
    m_textures.append(t);
}

void custom_surface_dialog::add_check(int row, unsigned char* target) {
    check_row c;
    c.box = new QCheckBox(this);
    c.target = target;
    c.box->setChecked(target && *target);
    m_grid->addWidget(c.box, row, 0, 1, 3, Qt::AlignCenter);
    connect(c.box, &QCheckBox::toggled, this, &custom_surface_dialog::on_check_item);
    m_checks.append(c);
}

// ---- slots ------------------------------------------------------------------------------------

void custom_surface_dialog::show_value(QLineEdit* edit, float value) {
    const QString text = edit->locale().toString(static_cast<double>(value), 'f', 3);
    // Setting the text resets the cursor and the undo history, so an unchanged text is left alone.
    if (edit->text() != text) edit->setText(text);
}

// Serves the slider and the edit of every slider row, colour channels included. Whichever one the
// user changed is read, and the other is brought into line with it.
void custom_surface_dialog::on_slider_item_update() {
    QObject* from = sender();
    slider_row* row = nullptr;
    colour_row* colour = nullptr;
    for (colour_row* c : m_colours)
        for (slider_row& r : c->rows)
            if (!row && (from == r.slider || from == r.edit)) {
                row = &r;
                colour = c;
            }
    for (slider_row& r : m_sliders)
        if (!row && (from == r.slider || from == r.edit)) row = &r;
    if (!row) return;

    const float span = row->maximum - row->minimum;
    float value;
    if (from == row->edit)
        value = parse_locale_float(row->edit->text(), nullptr);  // no number reads as 0
    else
        value = row->minimum + span * static_cast<float>(row->slider->value()) / 1000.0f;
    // This must come before the clamp, which would let a NaN through. A text without a number
    // reads as 0 and is then clamped, so on the IOR row it becomes 1.
    if (!std::isfinite(value)) value = row->minimum;
    value = std::clamp(value, row->minimum, row->maximum);

    // After a slider move this equals the value and the slider is left alone. A typed 0.5004
    // differs from its position, so the slider goes to 500 while the target keeps 0.5004.
    const float shown = row->minimum + span * static_cast<float>(row->slider->value()) / 1000.0f;
    if (shown != value) {
        // The position follows the value; its own signal would only repeat this update.
        const QSignalBlocker quiet(row->slider);
        row->slider->setValue(round_to_int((value - row->minimum) / span * 1000.0f));
    }
    show_value(row->edit, value);
    if (row->target) *row->target = value;
    // A channel row belongs to a colour, whose swatch has to follow it.
    if (colour) set_swatch(*colour);
    update_preview();
}

void custom_surface_dialog::on_color_item() {
    colour_row* row = nullptr;
    for (colour_row* c : m_colours)
        if (sender() == c->swatch) row = c;
    if (!row) return;
    const QColor start(static_cast<int>(row->target[0] * 255.0f), static_cast<int>(row->target[1] * 255.0f),
                       static_cast<int>(row->target[2] * 255.0f));
    const QColor chosen = user_prompts::current().colour(this, start, QString());
    // An invalid colour means that none was chosen, so the row stays as it is.
    if (!chosen.isValid()) return;
    // The dialog's components are divided by 256, so pure white ends just below one.
    const float rgb[3] = {chosen.red() / 256.0f, chosen.green() / 256.0f, chosen.blue() / 256.0f};
    set_colour(*row, rgb);
    update_preview();
}

void custom_surface_dialog::on_check_item(bool checked) {
    for (check_row& c : m_checks)
        if (sender() == c.box && c.target) *c.target = checked ? 1 : 0;
    update_preview();
}

// Serves the Use box and the Open button. Both end in the same update of colour controls, window
// size, colour and preview.
void custom_surface_dialog::on_texture_update() {
    QObject* from = sender();
    texture_row* row = nullptr;
    for (texture_row& t : m_textures)
        if (from == t.use || from == t.open) row = &t;
    if (!row) return;
    if (from == row->use) {
        // The click runs this slot again for the Open button before it returns, and that inner
        // call does the whole update. Hence the return right after it.
        if (row->use->isChecked() && row->path && row->path->empty()) {
            // Nothing to use yet: ask for the file first.
            row->open->click();
            return;
        }
    } else {
        open_texture(*row);
    }

    const texture_row& first = m_textures.first();
    // Only the first texture decides about the colour controls. The window is then fitted again to
    // the rows that are left.
    show_colour_controls(!first.use->isChecked());
    adjustSize();
    // Ticking a texture replaces the first colour by the mean of the picture, and unticking does
    // not bring the old colour back. If the picture can't be read, the colour stays.
    if (first.use->isChecked() && first.path && !m_colours.isEmpty()) {
        if (const auto mean = texture_mean_colour(QString::fromStdString(*first.path))) {
            const float rgb[3] = {static_cast<float>(mean->redF()), static_cast<float>(mean->greenF()),
                                  static_cast<float>(mean->blueF())};
            set_colour(*m_colours.first(), rgb);
        }
    }
    update_preview();
}

// Asks for a file and ticks the Use box once one is chosen. After a cancel an earlier path stays
// in use.
void custom_surface_dialog::open_texture(texture_row& t) {
    const QString file = user_prompts::current().open_file_name(this, tr("Select JPG file"), QDir::homePath(),
                                                                tr("JPG Files (*.jpg)"));
    if (!file.isEmpty()) {
        if (t.path) *t.path = file.toUtf8().toStdString();
        const QSignalBlocker quiet(t.use);  // this update already follows the choice
        t.use->setChecked(true);
        // With the signals of the box blocked, the connection that enables this edit does not run,
        // so it is done by hand.
        t.scale_edit->setEnabled(true);
        t.open->setToolTip(file);
    } else if (t.path && t.path->empty()) {
        // Without any path there is nothing to use. If the box was ticked, this emits toggled and
        // on_texture_update runs for the unticked state.
        t.use->setChecked(false);
    }
}

void custom_surface_dialog::on_texture_item_update() {
    for (texture_row& t : m_textures) {
        if (sender() != t.scale_edit) continue;
        float value = parse_locale_float(t.scale_edit->text(), nullptr);
        if (!std::isfinite(value)) value = 0.01f;
        // The lower limit keeps the scale above zero: an empty text reads as 0 and becomes 0.01,
        // while 25 becomes 10.
        value = std::clamp(value, 0.01f, 10.0f);
        show_value(t.scale_edit, value);
        if (t.scale) *t.scale = value;
    }
    update_preview();
}

// Writes the result back and closes the dialog. For glass and house surfaces the slider positions
// are read, so values are stored in steps of a thousandth: a typed 0.5004 is saved as 0.5.
void custom_surface_dialog::on_ok() {
    if (m_glass) {
        // The position can be divided by 1000 directly because this slider runs from 0 to 1. A
        // slider with another range would need its minimum and span as well.
        const float t = m_sliders.isEmpty() ? m_transmittance : m_sliders.first().slider->value() / 1000.0f;
        for (float& c : m_glass->transmittance) c = t;
        m_glass->user_defined = true;
    } else if (m_surface) {
        const colour_row* c = m_colours.first();
        for (int k = 0; k < 3; ++k) m_surface->colour[k] = c->rows[k].slider->value() / 1000.0f;
        m_surface->roughness = m_sliders[0].slider->value() / 1000.0f;
        const float specularity = m_sliders[1].slider->value() / 1000.0f;
        for (float& s : m_surface->specular) s = specularity;
        const bool textured = !m_textures.isEmpty() && m_textures.first().use->isChecked();
        // An unticked box stores an empty path, whatever file was picked before.
        m_surface->texture_path = textured ? m_texture_path : std::string();
        if (!m_textures.isEmpty()) m_surface->texture_scale = m_texture_scale;
        m_surface->user_defined = true;
    } else if (m_imported) {
        // The path is kept until OK, so that a box unticked and ticked again finds its file
        // without asking. The other values are already in the material.
        for (texture_row& t : m_textures)
            if (!t.use->isChecked() && t.path) t.path->clear();
    }
    accept();
}

// ---- helpers ----------------------------------------------------------------------------------

void custom_surface_dialog::set_swatch(colour_row& c) {
    c.swatch->setStyleSheet(swatch_style(c.target));
}

// Sets a whole colour from code: target, sliders, edits and swatch. It does not redraw the
// preview, which is left to the caller.
void custom_surface_dialog::set_colour(colour_row& c, const float rgb[3]) {
    for (int k = 0; k < 3; ++k) {
        c.target[k] = rgb[k];
        // Without the blocker each slider would call on_slider_item_update, which would overwrite
        // the exact component with the rounded slider value. A component of 255/256 moves the
        // slider to 996 and stays 0.99609 in the target.
        const QSignalBlocker quiet(c.rows[k].slider);
        c.rows[k].slider->setValue(static_cast<int>(rgb[k] * 1000.0f));
        show_value(c.rows[k].edit, rgb[k]);
    }
    set_swatch(c);
}

void custom_surface_dialog::show_colour_controls(bool shown) {
    if (m_colours.isEmpty()) return;
    colour_row& c = *m_colours.first();
    c.swatch->setVisible(shown);
    for (slider_row& r : c.rows) {
        r.slider->setVisible(shown);
        r.edit->setVisible(shown);
        if (r.label) r.label->setVisible(shown);
    }
}

// Averages the picture per channel, or returns nothing for a path containing .zim or an image that
// can't be loaded.
std::optional<QColor> custom_surface_dialog::texture_mean_colour(const QString& path) {
    if (path.contains(QLatin1String(".zim"))) return std::nullopt;
    QImage image(path);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    // Gives three bytes per pixel in the order red, green, blue, which the x * 3 + k index below
    // relies on. Lines may be padded at the end, so each is fetched with constScanLine.
    image = image.convertToFormat(QImage::Format_RGB888);
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            for (int k = 0; k < 3; ++k) sum[k] += line[x * 3 + k];
    }
    // Multiplied as doubles, so a large picture can't overflow an int. Two pixels with red 100 and
    // 200 sum to 300, which gives 150 and then about 0.588.
    const double n = static_cast<double>(image.width()) * image.height();
    QColor mean;
    mean.setRgbF(static_cast<float>(sum[0] / n / 255.0), static_cast<float>(sum[1] / n / 255.0),
                 static_cast<float>(sum[2] / n / 255.0));
    return mean;
}

void custom_surface_dialog::update_preview() {
    if (!m_preview) return;
    std::vector<unsigned char> rgb;
    const int w = m_preview->width(), h = m_preview->height();
    if (m_surface && !m_glass) {
        // A temporary material is filled from the widgets, so the surface being edited is not
        // touched before OK.
        surface_material m;
        if (!m_colours.isEmpty()) {
            colour_row& c = *m_colours.first();
            for (int k = 0; k < 3; ++k) m.colour[k] = c.rows[k].slider->value() / 1000.0f;
            c.swatch->setStyleSheet(swatch_style(m.colour));
        }
        if (m_sliders.size() >= 2) {
            m.roughness = m_sliders[0].slider->value() / 1000.0f;
            for (float& s : m.specular) s = m_sliders[1].slider->value() / 1000.0f;
        }
        const bool textured = !m_textures.isEmpty() && m_textures.first().use->isChecked();
        if (textured) m.texture_path = m_texture_path;
        if (!m_textures.isEmpty()) m.texture_scale = m_texture_scale;
        rgb = material_preview::render(&m, nullptr, nullptr, w, h);
    } else if (m_imported) {
        imported_material m = *m_imported;
        // The path is cleared in a copy. The material itself must keep it in case the box is
        // ticked again.
        if (!m_textures.isEmpty() && !m_textures.first().use->isChecked()) m.texture_path.clear();
        rgb = material_preview::render(nullptr, nullptr, &m, w, h);
    } else {
        return;
    }
    // Guards the QImage below, which would read past the end of a shorter buffer.
    if (rgb.size() != static_cast<size_t>(w) * h * 3) return;
    // The line length is given because QImage otherwise expects lines aligned to four bytes, while
    // these are packed. The image only borrows the buffer, so rgb has to live until the copy is
    // made.
    const QImage image(rgb.data(), w, h, w * 3, QImage::Format_RGB888);
    m_preview->setPixmap(QPixmap::fromImage(image.copy()));
    // Paints at once instead of waiting for the event loop, so the preview keeps up while a slider
    // is dragged.
    m_preview->repaint();
}
