#include "surface_toolbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "custom_surface_dialog.h"
#include "material_preview.h"
#include "p_widgets.h"
#include "scene.h"
#include "small_widgets.h"
#include "surface_material.h"
#include "toolbox_widget.h"
#include "user_prompts.h"

namespace {

constexpr int preview_size = 80;

QLabel* bold_label(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = QApplication::font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

// Imported material kinds in the order of the Material list.
struct kind_entry {
    std::int32_t kind;
    const char* text;
};
constexpr kind_entry kinds[] = {
    {plastic, QT_TRANSLATE_NOOP("surface_toolbox", "Plastic")},
    {wood, QT_TRANSLATE_NOOP("surface_toolbox", "Wood")},
    {stone, QT_TRANSLATE_NOOP("surface_toolbox", "Stone")},
    {fabric, QT_TRANSLATE_NOOP("surface_toolbox", "Fabric")},
    {organic, QT_TRANSLATE_NOOP("surface_toolbox", "Organic")},
    {metal, QT_TRANSLATE_NOOP("surface_toolbox", "Metal")},
    {glass_surface, QT_TRANSLATE_NOOP("surface_toolbox", "Glass (surface)")},
    {glass_solid, QT_TRANSLATE_NOOP("surface_toolbox", "Glass (solid)")},
    {light_diffuser, QT_TRANSLATE_NOOP("surface_toolbox", "Light diffuser")},
    {bsdf, QT_TRANSLATE_NOOP("surface_toolbox", "BSDF")},
};

float weighted(const float c[3]) {
    return 0.265f * c[0] + 0.67f * c[1] + 0.065f * c[2];
}

// Everything of the entry but the material's own name and zone flag.
// Paints a row no wider than its list's viewport, so that a long text is elided, not cut.
class viewport_wide_delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem narrow(option);
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            narrow.rect.setRight(std::min(narrow.rect.right(), view->viewport()->rect().right()));
        QStyledItemDelegate::paint(painter, narrow, index);
    }
};

void take_entry(imported_material& element, const imported_material& entry) {
    if (&element == &entry) return;
    const std::string name = element.name;
    const std::uint8_t zone = element.zone;
    element = entry;
    element.name = name;
    element.zone = zone;
}

}  // namespace

surface_toolbox::surface_toolbox(scene* owner, toolbox_widget* container)
    : QWidget(nullptr), m_scene(owner), m_container(container) {}

surface_toolbox::~surface_toolbox() {
    // Installed content belongs to the container, which replaces it on the next activation.
    if (!m_container) delete m_content.data();
}

bool surface_toolbox::imported() const {
    return m_scene->imported_flag != 0;
}

// ---- layout -----------------------------------------------------------------------------------

void surface_toolbox::build() {
    const bool model = imported();
    const int types[6] = {ToolBoxButton::FloorSurface,         ToolBoxButton::CeilingSurface,
                          ToolBoxButton::WallSurface,          ToolBoxButton::RoofProductSurface,
                          ToolBoxButton::FacadeProductSurface, ToolBoxButton::CustomObjectSurface};
    m_button_row = new QWidget();
    auto* button_layout = new QHBoxLayout(m_button_row);
    button_layout->setContentsMargins(0, 0, 0, 0);
    button_layout->setSpacing(5);
    for (int i = 0; i < 6; ++i) {
        m_buttons[i] = new ToolBoxButton(types[i]);
        button_layout->addWidget(m_buttons[i]);
    }
    button_layout->addStretch();

    m_elements = new PListWidget();
    m_elements->setSizePolicy(QSizePolicy::MinimumExpanding, m_elements->sizePolicy().verticalPolicy());
    // Imported elements are often named "<element> top" / "<element> underside": a name too long
    // for the list loses its middle, not the end that tells the two apart; the tool tip has it whole.
    m_elements->setTextElideMode(Qt::ElideMiddle);
    m_elements->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_elements->setItemDelegate(new viewport_wide_delegate(m_elements));
    m_materials = new PListWidget();
    m_materials->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_materials->setSizePolicy(QSizePolicy::Minimum, m_materials->sizePolicy().verticalPolicy());
    m_surfaces = new PListWidget();
    m_surfaces->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_surfaces->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_surfaces->setSizePolicy(QSizePolicy::Minimum, m_surfaces->sizePolicy().verticalPolicy());
    m_custom = new QPushButton(tr("User defined..."));
    m_preview = new QLabel();
    m_preview->setFixedSize(preview_size, preview_size);
    m_properties = new QLabel();
    m_zone = new QCheckBox(tr("Zone"));

    const auto column = [](QWidget* group) {
        auto* layout = new QVBoxLayout(group);
        layout->setContentsMargins(0, 0, 0, 0);
        return layout;
    };
    auto* element_group = new QWidget();
    auto* element_layout = column(element_group);
    element_layout->addWidget(bold_label(tr("Element")));
    element_layout->addWidget(m_elements);

    m_material_group = new QWidget();
    auto* material_layout = column(m_material_group);
    material_layout->addWidget(bold_label(tr("Material")));
    material_layout->addWidget(m_materials);

    auto* surface_group = new QWidget();
    auto* surface_layout = column(surface_group);
    surface_layout->addWidget(bold_label(tr("Surface")));
    surface_layout->addWidget(m_surfaces);
    surface_layout->addWidget(m_custom);

    auto* preview_group = new QWidget();
    auto* preview_layout = column(preview_group);
    preview_layout->addWidget(bold_label(tr("Preview")));
    preview_layout->addWidget(m_preview);
    preview_layout->addStretch();

    auto* properties_group = new QWidget();
    auto* properties_layout = column(properties_group);
    properties_layout->addWidget(bold_label(tr("Properties")));
    properties_layout->addWidget(m_properties);
    if (model) {
        // Room for the note under an imported surface's values that they are design values.
        const QFontMetrics metrics(m_properties->font());
        m_properties->setMinimumSize(metrics.horizontalAdvance(tr("Design value for furniture")) + 4,
                                     4 * metrics.lineSpacing());
        properties_layout->addStretch();
        properties_layout->addWidget(m_zone);
    } else {
        m_zone->hide();
    }
    properties_layout->addStretch();

    auto* groups = new QWidget();
    auto* row = new QHBoxLayout(groups);
    row->setContentsMargins(0, 5, 0, 0);
    row->setSpacing(10);
    row->addWidget(element_group);
    m_material_separator = make_separator_line(false);
    row->addWidget(m_material_separator);
    row->addWidget(m_material_group);
    row->addWidget(make_separator_line(false));
    row->addWidget(surface_group);
    row->addWidget(make_separator_line(false));
    row->addWidget(preview_group);
    row->addWidget(make_separator_line(false));
    row->addWidget(properties_group);
    row->addStretch();
    m_material_group->setVisible(model);
    m_material_separator->setVisible(model);

    m_content = new QWidget();
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_button_row);
    layout->addSpacing(3);
    m_button_separator = make_separator_line(true);
    layout->addWidget(m_button_separator);
    layout->addWidget(groups);
    m_button_row->setVisible(!model);
    m_button_separator->setVisible(!model);
    for (ToolBoxButton* b : m_buttons) b->setChecked(false);
    if (m_container) m_container->set_content(m_content);
}

// ---- signals ----------------------------------------------------------------------------------

void surface_toolbox::connect_signals() {
    if (m_connected || !m_elements) return;
    connect(m_buttons[0], &QPushButton::clicked, this, &surface_toolbox::floor_button_selected);
    connect(m_buttons[1], &QPushButton::clicked, this, &surface_toolbox::ceiling_button_selected);
    connect(m_buttons[2], &QPushButton::clicked, this, &surface_toolbox::wall_button_selected);
    connect(m_buttons[3], &QPushButton::clicked, this, &surface_toolbox::roof_product_button_selected);
    connect(m_buttons[4], &QPushButton::clicked, this, &surface_toolbox::facade_product_button_selected);
    connect(m_buttons[5], &QPushButton::clicked, this, &surface_toolbox::custom_object_button_selected);
    connect(m_elements, &QListWidget::currentItemChanged, this, &surface_toolbox::element_item_changed);
    connect(m_materials, &QListWidget::currentItemChanged, this, &surface_toolbox::material_item_changed);
    connect(m_surfaces, &QListWidget::currentItemChanged, this, &surface_toolbox::surface_item_changed);
    connect(m_custom, &QPushButton::clicked, this, &surface_toolbox::custom_button_clicked);
    connect(m_zone, &QCheckBox::stateChanged, this, &surface_toolbox::zone_property_changed);
    m_connected = true;
}

void surface_toolbox::disconnect_signals() {
    if (!m_connected || !m_elements) return;
    for (ToolBoxButton* b : m_buttons) disconnect(b, nullptr, this, nullptr);
    disconnect(m_elements, nullptr, this, nullptr);
    disconnect(m_materials, nullptr, this, nullptr);
    disconnect(m_surfaces, nullptr, this, nullptr);
    disconnect(m_custom, nullptr, this, nullptr);
    disconnect(m_zone, nullptr, this, nullptr);
    m_connected = false;
}

// ---- element types ----------------------------------------------------------------------------

void surface_toolbox::floor_button_selected() {
    select_element_type(0);
}
void surface_toolbox::ceiling_button_selected() {
    select_element_type(1);
}
void surface_toolbox::wall_button_selected() {
    select_element_type(2);
}
void surface_toolbox::roof_product_button_selected() {
    select_element_type(3);
}
void surface_toolbox::facade_product_button_selected() {
    select_element_type(4);
}
void surface_toolbox::custom_object_button_selected() {
    select_element_type(5);
}

void surface_toolbox::select_element_type(int type) {
    m_element_type = type;
    rebuild();
}

void surface_toolbox::rebuild() {
    fill_element_list();
    fill_surface_list();
    sync_surface_selection();
}

surface_toolbox::element_targets surface_toolbox::targets_of(const QListWidgetItem* element) const {
    element_targets t;
    if (!element || imported()) return t;
    surface_material_set& set = m_scene->building.surface_materials;
    using S = surface_material_set;
    const QString text = element->text();
    const auto surface = [&](S::surface_slot slot, std::int32_t mask) {
        t.surface = &set.surfaces[slot];
        t.mask = mask;
    };
    switch (m_element_type) {
        case 0:
            if (text == tr("Floor")) surface(S::floor, element_bits::floor);
            if (text == tr("*Exterior ground")) surface(S::exterior_ground, element_bits::exterior_ground);
            break;
        case 1:
            if (text == tr("Ceiling")) surface(S::ceiling, element_bits::ceiling);
            break;
        case 2:
            if (text == tr("Wall")) surface(S::wall, element_bits::wall);
            break;
        case 3:
        case 4: {
            const bool roof = m_element_type == 3;
            if (text == tr("Frame"))
                surface(roof ? S::roof_window_frame : S::facade_window_frame,
                        roof ? element_bits::roof_window_frame : element_bits::facade_window_frame);
            if (text == tr("Lining"))
                surface(roof ? S::roof_window_lining : S::facade_window_lining,
                        roof ? element_bits::roof_window_lining : element_bits::facade_window_lining);
            if (text == tr("Pane")) t.glass = &set.glass[roof ? S::roof_window_pane : S::facade_pane];
            break;
        }
        case 5:
            if (text == tr("Object")) surface(S::custom_object, element_bits::custom_object);
            break;
        default:
            break;
    }
    return t;
}

// ---- lists ------------------------------------------------------------------------------------

void surface_toolbox::fill_element_list() {
    if (!m_building) disconnect_signals();
    m_elements->clear();
    if (!imported()) {
        QStringList texts;
        switch (m_element_type) {
            case 0:
                texts = {tr("Floor"), tr("*Exterior ground")};
                break;
            case 1:
                texts = {tr("Ceiling")};
                break;
            case 2:
                texts = {tr("Wall")};
                break;
            case 3:
            case 4:
                texts = {tr("Frame"), tr("Lining"), tr("Pane")};
                break;
            case 5:
                texts = {tr("Object")};
                break;
            default:
                break;
        }
        for (const QString& text : texts) {
            auto* item = new material_list_item(text, nullptr, nullptr, nullptr);
            m_elements->addItem(item);
            const element_targets t = targets_of(item);
            item->surface = t.surface;
            item->glass = t.glass;
        }
        if (m_elements->count() > 0) m_elements->setCurrentRow(0);
    } else {
        imported_model& model = m_scene->imported;
        m_elements->addItem(new material_list_item(QStringLiteral("*Exterior ground"), &model.ground_material,
                                                   nullptr, nullptr));
        for (imported_material& m : model.materials()) {
            auto* item = new material_list_item(QString::fromUtf8(m.name.c_str()), &m, nullptr, nullptr);
            item->setToolTip(item->text());
            m_elements->addItem(item);
        }
        m_materials->clear();
        for (const kind_entry& k : kinds)
            m_materials->addItem(new QListWidgetMatTypeItem(tr(k.text), k.kind));
    }
    if (!m_building) connect_signals();
}

void surface_toolbox::fill_surface_list() {
    material_list_item* element = current_element();
    if (!element) return;
    if (!m_building) disconnect_signals();
    m_surfaces->clear();
    if (imported()) {
        if (imported_material* m = current_imported()) {
            if (auto* kind = dynamic_cast<QListWidgetMatTypeItem*>(m_materials->currentItem()))
                m->kind = kind->kind;
            auto& library = m_scene->imported.material_library();
            auto it = library.find(m->kind);
            if (it != library.end())
                for (imported_material& entry : it->second)
                    m_surfaces->addItem(new material_list_item(QString::fromUtf8(entry.library_name.c_str()),
                                                               &entry, nullptr, nullptr));
        }
    } else {
        const element_targets t = targets_of(element);
        // Library entries are only read through the items.
        if (t.glass) {
            for (const glass_material& g : surface_material_library::glasses())
                m_surfaces->addItem(
                    new material_list_item(g.name(), nullptr, const_cast<glass_material*>(&g), nullptr));
        } else if (t.surface) {
            for (const surface_material& s : surface_material_library::surfaces())
                if (s.offered_for(t.mask))
                    m_surfaces->addItem(new material_list_item(s.name(), nullptr, nullptr,
                                                               const_cast<surface_material*>(&s)));
        }
    }
    if (!m_building) {
        connect_signals();
        if (!imported() && m_surfaces->count() > 0) select_assigned_surface();
    }
}

material_list_item* surface_toolbox::current_element() const {
    return m_elements ? dynamic_cast<material_list_item*>(m_elements->currentItem()) : nullptr;
}

bool surface_toolbox::is_model_material(const imported_material* m) const {
    if (!m) return false;
    const imported_model& model = m_scene->imported;
    if (m == &model.ground_material) return true;
    const auto& list = model.materials();
    return !list.empty() && m >= list.data() && m < list.data() + list.size();
}

imported_material* surface_toolbox::current_imported() const {
    material_list_item* element = current_element();
    // An item whose record is no longer the model's (the model was replaced) is ignored.
    return element && is_model_material(element->imported) ? element->imported : nullptr;
}

material_list_item* surface_toolbox::find_custom_item() const {
    const QString custom = tr("Custom");
    for (int row = 0; row < m_surfaces->count(); ++row)
        if (m_surfaces->item(row)->text() == custom)
            return dynamic_cast<material_list_item*>(m_surfaces->item(row));
    return nullptr;
}

void surface_toolbox::select_assigned_surface() {
    material_list_item* element = current_element();
    if (!element || imported()) return;
    const element_targets t = targets_of(element);
    if (!t.surface && !t.glass) return;
    const bool custom = t.glass ? t.glass->user_defined : t.surface->user_defined;
    const QString wanted = custom ? tr("Custom") : (t.glass ? t.glass->name() : t.surface->name());
    for (int row = 0; row < m_surfaces->count(); ++row) {
        if (m_surfaces->item(row)->text() != wanted) continue;
        m_surfaces->setCurrentRow(row);
        show_preview(t.surface, t.glass, nullptr);
        repaint_preview_view();
        return;
    }
}

void surface_toolbox::sync_surface_selection() {
    material_list_item* element = current_element();
    if (!element) return;
    if (!imported()) {
        const element_targets t = targets_of(element);
        if (!t.surface && !t.glass) return;
        const bool custom = t.glass ? t.glass->user_defined : t.surface->user_defined;
        if (custom) {
            material_list_item* item = find_custom_item();
            if (!item) {
                item = new material_list_item(tr("Custom"), nullptr, t.glass, t.glass ? nullptr : t.surface);
                m_surfaces->addItem(item);
            }
            m_surfaces->setCurrentItem(item);
        } else {
            const QString name = t.glass ? t.glass->name() : t.surface->name();
            const QList<QListWidgetItem*> found =
                m_surfaces->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (!found.isEmpty())
                m_surfaces->setCurrentItem(found.first());
            else if (m_surfaces->count() > 0)
                m_surfaces->setCurrentRow(0);
        }
        show_preview(t.surface, t.glass, nullptr);
        repaint_preview_view();
        return;
    }

    imported_material* m = current_imported();
    if (!m) return;
    auto* kind = dynamic_cast<QListWidgetMatTypeItem*>(m_materials->currentItem());
    if (kind && kind->kind != m->kind) m->custom = 0;
    {
        const QSignalBlocker quiet(m_materials.data());
        for (int row = 0; row < m_materials->count(); ++row)
            if (static_cast<QListWidgetMatTypeItem*>(m_materials->item(row))->kind == m->kind)
                m_materials->setCurrentRow(row);
    }
    if (m->custom) {
        select_custom_item(m);
    } else {
        const QList<QListWidgetItem*> found = m_surfaces->findItems(
            QString::fromUtf8(m->library_name.c_str()), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!found.isEmpty())
            m_surfaces->setCurrentItem(found.first());
        else if (m_surfaces->count() > 0)
            m_surfaces->setCurrentRow(0);
        if (auto* selected = dynamic_cast<material_list_item*>(m_surfaces->currentItem()))
            show_preview(nullptr, nullptr, selected->imported);
    }
    repaint_preview_view();
}

void surface_toolbox::select_custom_item(imported_material* element) {
    material_list_item* item = find_custom_item();
    if (!item) {
        item = new material_list_item(tr("Custom"), element, nullptr, nullptr);
        m_surfaces->addItem(item);
    }
    m_surfaces->setCurrentItem(item);
    show_preview(nullptr, nullptr, element);
}

void surface_toolbox::drop_unused_custom_item() {
    if (!m_surfaces) return;
    material_list_item* custom = find_custom_item();
    QListWidgetItem* current = m_surfaces->currentItem();
    if (!custom || current == custom) return;
    const QSignalBlocker quiet(m_surfaces.data());
    delete m_surfaces->takeItem(m_surfaces->row(custom));
    if (current) m_surfaces->setCurrentItem(current);
}

void surface_toolbox::select_kind_of_element(QListWidgetItem* item) {
    auto* element = dynamic_cast<material_list_item*>(item);
    if (!element || !is_model_material(element->imported)) return;
    const imported_material& m = *element->imported;
    {
        const QSignalBlocker quiet(m_zone);
        m_zone->setChecked(m.zone != 0);
    }
    const QSignalBlocker quiet(m_materials.data());
    for (int row = 0; row < m_materials->count(); ++row)
        if (static_cast<QListWidgetMatTypeItem*>(m_materials->item(row))->kind == m.kind) {
            m_materials->setCurrentRow(row);
            return;
        }
}

// ---- slots ------------------------------------------------------------------------------------

void surface_toolbox::element_item_changed(QListWidgetItem* current, QListWidgetItem*) {
    if (imported()) {
        select_kind_of_element(current);
        auto* element = dynamic_cast<material_list_item*>(current);
        if (!element || !is_model_material(element->imported)) return;
    }
    fill_surface_list();
    sync_surface_selection();
}

void surface_toolbox::material_item_changed(QListWidgetItem* current, QListWidgetItem*) {
    if (!imported()) return;
    auto* kind = dynamic_cast<QListWidgetMatTypeItem*>(current);
    imported_material* m = current_imported();
    if (!kind || !m) return;
    if (m->kind != kind->kind) {
        m->custom = 0;
        user_edit();
    }
    fill_surface_list();
    sync_surface_selection();
}

void surface_toolbox::surface_item_changed(QListWidgetItem* current, QListWidgetItem* previous) {
    auto* item = dynamic_cast<material_list_item*>(current);
    material_list_item* element = current_element();
    if (!item || !element) return;
    if (!imported()) {
        const element_targets t = targets_of(element);
        if (t.glass && item->glass && t.glass != item->glass) *t.glass = *item->glass;
        if (t.surface && item->surface && t.surface != item->surface) *t.surface = *item->surface;
        user_edit();
    } else if (imported_material* m = current_imported()) {
        if (item->imported) {
            take_entry(*m, *item->imported);
            if (m == &m_scene->imported.ground_material) copy_ground_colour(*m);
        }
        user_edit();
    }
    // The "Custom" row goes once the click that left it is over: taken out now, a list scrolled to
    // its end would move up by a row under the pressed mouse, which then selects the row above the
    // one just chosen (the list showed 60 % while 70 % was assigned).
    if (previous && previous->text() == tr("Custom"))
        QTimer::singleShot(0, this, [this] { drop_unused_custom_item(); });
    repaint_preview_view();
    if (!imported()) {
        const element_targets t = targets_of(element);
        show_preview(t.surface, t.glass, nullptr);
    } else if (imported_material* m = current_imported()) {
        show_preview(nullptr, nullptr, m);
    }
}

void surface_toolbox::custom_button_clicked() {
    material_list_item* element = current_element();
    if (!element) return;
    QWidget* parent = QApplication::activeWindow();
    if (imported()) {
        imported_material* m = current_imported();
        if (!m) return;
        if (m->kind == bsdf) {
            const QString path = user_prompts::current().open_file_name(
                parent, tr("Load BSDF Definition"), QString::fromUtf8(m->texture_path.c_str()),
                tr("BSDF XML (*.xml)"));
            if (path.isEmpty() || !QFileInfo(path).isFile()) return;
            // Only referenced here; the renderer reads the file.
            m->texture_path = path.toUtf8().toStdString();
            m->library_name = m->texture_path;
            m->custom = 1;
        } else {
            imported_material copy = *m;
            custom_surface_dialog dialog(nullptr, nullptr, &copy, false, parent);
            if (user_prompts::current().run(&dialog) != QDialog::Accepted) return;
            *m = copy;
            m->custom = 1;
            m->has_shown_color = 0;  // the designer's colour is what the views paint now
            m->library_name = tr("Custom").toUtf8().toStdString();
            if (m == &m_scene->imported.ground_material) copy_ground_colour(*m);
        }
        user_edit();
        select_custom_item(m);
        repaint_preview_view();
        return;
    }

    const element_targets t = targets_of(element);
    if (!t.surface && !t.glass) return;
    const bool texture = !t.glass && (t.mask & element_bits::floor) != 0;
    custom_surface_dialog dialog(t.glass ? nullptr : t.surface, t.glass, nullptr, texture, parent);
    if (user_prompts::current().run(&dialog) != QDialog::Accepted) return;
    user_edit();
    material_list_item* item = find_custom_item();
    if (!item) {
        item = new material_list_item(tr("Custom"), nullptr, t.glass, t.glass ? nullptr : t.surface);
        m_surfaces->addItem(item);
    }
    m_surfaces->setCurrentItem(item);
    sync_surface_selection();
    show_preview(t.surface, t.glass, nullptr);
    repaint_preview_view();
}

void surface_toolbox::zone_property_changed(int state) {
    imported_material* m = current_imported();
    if (!m) return;
    m->zone = state == Qt::Checked ? 1 : 0;
    user_edit();
}

// ---- preview and properties -------------------------------------------------------------------

void surface_toolbox::show_preview(const surface_material* surface, const glass_material* glass,
                                   const imported_material* imported_record) {
    if (!surface && !glass && !imported_record) return;
    if (!m_preview) return;
    // A pane shows its own glass even where the surface slot is known too.
    const surface_material* s = glass ? nullptr : surface;
    std::vector<unsigned char> rgb = material_preview::render(s, glass ? glass->transmittance : nullptr,
                                                              imported_record, preview_size, preview_size);
    if (rgb.size() == static_cast<size_t>(preview_size * preview_size * 3)) {
        const QImage image(rgb.data(), preview_size, preview_size, preview_size * 3, QImage::Format_RGB888);
        m_preview->setPixmap(QPixmap::fromImage(image.copy()));
        m_preview->repaint();
    }
    update_properties();
}

void surface_toolbox::update_properties() {
    if (!m_properties) return;
    const QLocale locale = m_properties->locale();
    const auto number = [&locale](float v) { return locale.toString(static_cast<double>(v), 'f', 3); };
    QString text = tr("No surface selected.");
    material_list_item* element = current_element();
    if (imported()) {
        if (const imported_material* m = current_imported()) {
            if (m->kind == glass_surface || m->kind == glass_solid)
                text = QStringLiteral("%1: %2").arg(tr("Transmittance"), number(weighted(m->transmittance)));
            else if (m->kind == metal)
                text = QStringLiteral("%1: %2\n%3: %4")
                           .arg(tr("Reflectance"), number(weighted(m->color)), tr("Roughness"),
                                number(m->roughness));
            else
                text = QStringLiteral("%1: %2\n%3: %4\n%5: %6")
                           .arg(tr("Reflectance"), number(weighted(m->color)), tr("Roughness"),
                                number(m->roughness), tr("Specularity"), number(m->specular));
            // A surface of an imported model that stated no reflectance.
            if (is_design_value(*m)) text += QLatin1Char('\n') + QString::fromUtf8(m->library_name.c_str());
        }
    } else if (element) {
        const element_targets t = targets_of(element);
        if (t.glass) {
            text =
                QStringLiteral("%1: %2").arg(tr("Transmittance"), number(weighted(t.glass->transmittance)));
        } else if (t.surface) {
            const surface_material& s = *t.surface;
            const float specularity = (s.specular[0] + s.specular[1] + s.specular[2]) / 3.0f;
            text = QStringLiteral("%1: %2\n%3:  %4\n%5:  %6")
                       .arg(tr("Reflectance"), number(weighted(s.colour)), tr("Roughness"),
                            number(s.roughness), tr("Specularity"), number(specularity));
        }
    }
    if (m_properties->text() != text) m_properties->setText(text);
}

// ---- helpers ----------------------------------------------------------------------------------

void surface_toolbox::copy_ground_colour(const imported_material& from) {
    float* ground =
        m_scene->building.surface_materials.surfaces[surface_material_set::exterior_ground].colour;
    for (int k = 0; k < 3; ++k) ground[k] = from.color[k];
}

void surface_toolbox::repaint_preview_view() {
    if (m_scene->repaint_canvas) QMetaObject::invokeMethod(m_scene->repaint_canvas, "update");
}

void surface_toolbox::user_edit() {
    if (!m_building) m_scene->mark_modified();
}
