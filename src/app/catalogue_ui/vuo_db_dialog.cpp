/*
 * Lets the user pick a product and returns it, with size, lining and colour, as a VuoDBElement.
 * Control runs downwards: a family row fills the product list, a product row fills the size page
 * and the combo boxes, and update_choice then rebuilds the element through chosen() and refreshes
 * note, OK button and preview. Rows of the family and product lists serve as indexes into
 * families_ and its products, so the lists must keep the same order and length. Steps that refill
 * widgets block their signals and call the next step directly.
 */
#include "vuo_db_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QResource>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "product_fit.h"
#include "product_kinds.h"
#include "product_table.h"

namespace catalogue {

// A schematic picture of the product in its chosen size and colour: front view of frame and panes
// for windows and doors, top view for furniture.
class product_preview : public QWidget {
public:
    explicit product_preview(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 200); }
    void show_element(const VuoDBElement* e, const product* p) {
        // The element is copied because update_choice passes a local that is gone by the time of
        // the repaint. The product pointer leads into the static table and is not owned.
        element_ = e ? *e : VuoDBElement();
        product_ = p;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), palette().base());
        if (!product_) return;
        const VuoDBElement& e = element_;
        const QColor colour(e.colour.r, e.colour.g, e.colour.b);
        const bool furniture = (e.kind & product_kind::furniture) != 0;
        // Furniture is measured in metres and the rest in millimetres, which is fine because only
        // the ratio to the drawing area counts. Two columns of 780 make 1560 wide; two rows of
        // 1180 with a lower height of 920 make 2100 high.
        const double w = furniture ? product_->dimensions[0] : e.selected_width * std::max(1, e.columns);
        const double h =
            furniture ? product_->dimensions[1] : e.selected_height + (e.rows > 1 ? e.lower_height : 0);
        // Guards the divisions below, and in this form a NaN dimension is turned away too.
        if (!(w > 0 && h > 0)) return;
        const QRectF area = QRectF(rect()).adjusted(16, 16, -16, -16);
        // The smaller ratio lets the whole product fit. At the minimum widget size the area is 168
        // x 168, so 1560 x 2100 gets the scale 168 / 2100 = 0.08 and is drawn 124.8 x 168.
        const double scale = std::min(area.width() / w, area.height() / h);
        const QRectF outer(area.center().x() - w * scale / 2, area.center().y() - h * scale / 2, w * scale,
                           h * scale);
        painter.setPen(QPen(palette().text().color(), 1));
        painter.setBrush(colour);
        painter.drawRect(outer);
        if (furniture) return;
        // The reduction covers both sides together, so half goes to each: 100 mm at a scale of
        // 0.08 is 4 pixels per side. The values depend on the element's generation.
        const double gw = e.glass_width_reduction() * scale / 2, gh = e.glass_height_reduction() * scale / 2;
        const QRectF glass = outer.adjusted(gw, gh, -gw, -gh);
        // When the reductions use up the whole front, the plain frame is all that is drawn.
        if (glass.width() <= 0 || glass.height() <= 0) return;
        painter.setBrush(product_->glazed ? QColor(170, 205, 230) : colour.darker(115));
        painter.drawRect(glass);
        painter.setPen(QPen(colour.darker(140), 3));
        if (e.columns > 1)
            for (int i = 1; i < e.columns; ++i) {
                const double x = glass.left() + glass.width() * i / e.columns;
                painter.drawLine(QPointF(x, glass.top()), QPointF(x, glass.bottom()));
            }
        if (e.rows > 1) {
            const double y = glass.center().y();
            painter.drawLine(QPointF(glass.left(), y), QPointF(glass.right(), y));
        }
    }

private:
    VuoDBElement element_;
    const product* product_ = nullptr;
};

}  // namespace catalogue

namespace {

// Page indexes of size_pages_; the order must match the addWidget calls in the constructor.
enum size_page { standard_sizes, entered_sizes, furniture_sizes };
// Item data roles holding a row's size in mm, so that chosen() and preselect need not parse the
// displayed text.
constexpr int width_role = Qt::UserRole;
constexpr int height_role = Qt::UserRole + 1;

QString size_text(int w, int h) {
    return QStringLiteral("%1 × %2 mm").arg(w).arg(h);
}

// Passing the list as parent appends the item and gives the list ownership, so the returned
// pointer must not be deleted.
QListWidgetItem* add_size(QListWidget* list, int w, int h) {
    auto* item = new QListWidgetItem(size_text(w, h), list);
    item->setData(width_role, w);
    item->setData(height_role, h);
    return item;
}

// Kind bits as a preselection compares them: a vertical element set into a wall carries the
// facade bit besides its own.
std::uint32_t comparable_kind(std::uint32_t kind) {
    // For example 0x202 compares as 0x200, while a plain facade window keeps its 0x2.
    return (kind & product_kind::vertical_element) ? (kind & ~product_kind::facade_window) : kind;
}

}  // namespace

VuoDBDialog::VuoDBDialog(const catalogue_constraints& constraints, const VuoDBElement* preselect_element,
                         QWidget* parent)
    : QDialog(parent), constraints_(constraints) {
    setWindowTitle(tr("Choose a product"));
    setModal(true);

    family_menu_ = new QListWidget(this);
    family_menu_->setObjectName(QStringLiteral("family_menu"));
    product_list_ = new QListWidget(this);
    product_list_->setObjectName(QStringLiteral("product_list"));

    size_pages_ = new QStackedWidget(this);
    size_list_ = new QListWidget(size_pages_);
    size_list_->setObjectName(QStringLiteral("size_list"));
    // The three pages are added in the order of size_page: list, entry boxes, furniture label.
    size_pages_->addWidget(size_list_);
    auto* entered = new QWidget(size_pages_);
    auto* entered_form = new QFormLayout(entered);
    auto spin = [entered](const char* name) {
        auto* box = new QSpinBox(entered);
        box->setObjectName(QLatin1String(name));
        box->setSuffix(QStringLiteral(" mm"));
        box->setSingleStep(10);
        return box;
    };
    width_box_ = spin("width_box");
    height_box_ = spin("height_box");
    distance_box_ = spin("interior_distance_box");
    // This range is fixed; width and height get theirs from show_product, as they depend on the
    // product and the walls.
    distance_box_->setRange(0, 2000);
    entered_form->addRow(tr("Width:"), width_box_);
    entered_form->addRow(tr("Height:"), height_box_);
    entered_form->addRow(tr("Interior distance:"), distance_box_);
    size_pages_->addWidget(entered);
    furniture_size_ = new QLabel(size_pages_);
    furniture_size_->setObjectName(QStringLiteral("furniture_size"));
    furniture_size_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    size_pages_->addWidget(furniture_size_);

    lining_box_ = new QComboBox(this);
    lining_box_->setObjectName(QStringLiteral("lining_box"));
    colour_box_ = new QComboBox(this);
    colour_box_->setObjectName(QStringLiteral("colour_box"));
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("note"));
    note_->setWordWrap(true);
    preview_ = new catalogue::product_preview(this);
    preview_->setObjectName(QStringLiteral("preview"));
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->setObjectName(QStringLiteral("buttons"));

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(tr("Size:"), this));
    right->addWidget(size_pages_, 1);
    auto* choices = new QFormLayout;
    choices->addRow(tr("Lining:"), lining_box_);
    choices->addRow(tr("Colour:"), colour_box_);
    right->addLayout(choices);
    right->addWidget(preview_, 2);
    right->addWidget(note_);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(tr("Product family:"), this));
    left->addWidget(family_menu_);
    auto* middle = new QVBoxLayout;
    middle->addWidget(new QLabel(tr("Product:"), this));
    middle->addWidget(product_list_);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(middle, 3);
    columns->addLayout(right, 3);
    auto* top = new QVBoxLayout(this);
    top->addLayout(columns, 1);
    top->addWidget(buttons_);
    family_menu_->setMinimumWidth(family_menu_->fontMetrics().horizontalAdvance(
                                      QStringLiteral("Roof windows with fixed lower element")) +
                                  24);
    resize(980, 560);

    // A family that is not offered enters neither families_ nor the menu, so menu row n remains
    // families_[n]. The stored pointers lead into the static table.
    for (const catalogue::product_family& f : catalogue::products()) {
        if (!catalogue::family_offered(f, constraints_)) continue;
        families_.push_back(&f);
        family_menu_->addItem(f.name);
    }

    // Connected after the menu is filled, and before the first selection below, which needs
    // show_family to run.
    connect(family_menu_, &QListWidget::currentRowChanged, this, &VuoDBDialog::show_family);
    connect(product_list_, &QListWidget::currentRowChanged, this, &VuoDBDialog::show_product);
    connect(size_list_, &QListWidget::currentRowChanged, this, &VuoDBDialog::update_choice);
    for (QSpinBox* box : {width_box_, height_box_, distance_box_})
        connect(box, &QSpinBox::valueChanged, this, &VuoDBDialog::update_choice);
    connect(lining_box_, &QComboBox::currentIndexChanged, this, &VuoDBDialog::update_choice);
    connect(colour_box_, &QComboBox::currentIndexChanged, this, &VuoDBDialog::update_choice);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // A failed preselect has not touched the lists, so the first family can simply be selected
    // here; its signal fills the rest.
    if (!(preselect_element && preselect(*preselect_element)) && !families_.empty())
        family_menu_->setCurrentRow(0);
    // Needed when no family is offered: no handler has run then, and this call disables OK.
    update_choice();
}

VuoDBDialog::~VuoDBDialog() = default;

void VuoDBDialog::show_family(int row) {
    // Without the block, clearing the list and setting the row would each run show_product, the
    // former with a list that no longer matches the family.
    const QSignalBlocker block(product_list_);
    product_list_->clear();
    if (row >= 0 && row < static_cast<int>(families_.size())) {
        int first_enabled = -1;
        for (const catalogue::product& p : families_[static_cast<std::size_t>(row)]->products) {
            auto* item = new QListWidgetItem(
                p.description.isEmpty() ? p.element.name
                                        : QStringLiteral("%1  %2").arg(p.element.name, p.description),
                product_list_);
            const QString why = catalogue::refusal(p, constraints_);
            if (!why.isEmpty()) {
                // Refused products stay in the list, greyed, because leaving them out would shift
                // the rows against the table. update_choice shows the tooltip's reason in the
                // note.
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
                item->setToolTip(why);
            } else if (first_enabled < 0) {
                // The item was just appended, so its row is the last one.
                first_enabled = product_list_->count() - 1;
            }
        }
        // With every product greyed the first still shows, with the reason it cannot be chosen.
        product_list_->setCurrentRow(std::max(first_enabled, product_list_->count() > 0 ? 0 : -1));
    }
    // Called directly because the signals are blocked, and also with an empty list, so that the
    // previous product's sizes and colours are cleared.
    show_product(product_list_->currentRow());
}

// Derived anew from the two current rows on each call, so it is right only once the product list
// has been refilled for the current family. The result is null when either list has no valid row.
const catalogue::product* VuoDBDialog::current_product() const {
    const int f = family_menu_->currentRow();
    const int p = product_list_->currentRow();
    if (f < 0 || f >= static_cast<int>(families_.size())) return nullptr;
    const auto& products = families_[static_cast<std::size_t>(f)]->products;
    if (p < 0 || p >= static_cast<int>(products.size())) return nullptr;
    return &products[static_cast<std::size_t>(p)];
}

void VuoDBDialog::show_product(int) {
    const catalogue::product* p = current_product();
    // Each clear, setRange and setValue below could otherwise run update_choice while the widgets
    // still mix values of the old and new product.
    const QSignalBlocker b1(size_list_), b2(width_box_), b3(height_box_), b4(distance_box_), b5(lining_box_),
        b6(colour_box_);
    size_list_->clear();
    lining_box_->clear();
    colour_box_->clear();
    if (p) {
        const VuoDBElement& e = p->element;
        if (e.kind & product_kind::furniture) {
            size_pages_->setCurrentIndex(furniture_sizes);
            furniture_size_->setText(tr("%1 × %2 m, %3 m high")
                                         .arg(p->dimensions[0], 0, 'f', 2)
                                         .arg(p->dimensions[1], 0, 'f', 2)
                                         .arg(p->dimensions[2], 0, 'f', 2));
        } else if (!p->sizes.empty()) {
            size_pages_->setCurrentIndex(standard_sizes);
            for (const auto& [w, h] : p->sizes) add_size(size_list_, w, h);
            size_list_->setCurrentRow(0);
        } else {
            size_pages_->setCurrentIndex(entered_sizes);
            // For a product too large for the walls the upper limit could fall below the lower
            // one. With a minimum of 600 and a wall of 500 the range becomes 600 to 600 instead of
            // being inverted.
            width_box_->setRange(p->min_width,
                                 std::max(p->min_width, catalogue::facade_max_width(*p, constraints_)));
            height_box_->setRange(p->min_height,
                                  std::max(p->min_height, catalogue::facade_max_height(*p, constraints_)));
            // Values are set after the ranges because a spin box clamps to its current range,
            // which until then belongs to the previous product.
            width_box_->setValue(p->default_width);
            height_box_->setValue(p->default_height);
            distance_box_->setValue(e.interior_distance);
        }
        // The lining value is stored as item data, where chosen() and preselect look it up; the
        // name is just the label.
        for (const catalogue::lining_choice& l : p->linings) lining_box_->addItem(l.name, l.value);
        // Added in table order, since chosen() uses the row as index into p->colours.
        for (const product_colour& c : p->colours) {
            QPixmap swatch(16, 16);
            swatch.fill(QColor(c.r, c.g, c.b));
            colour_box_->addItem(QIcon(swatch), c.name);
        }
    }
    lining_box_->setEnabled(lining_box_->count() > 0);
    colour_box_->setEnabled(colour_box_->count() > 0);
    update_choice();
}

void VuoDBDialog::update_choice() {
    const catalogue::product* p = current_product();
    // A non-null p means that the product list has a valid current row, so currentItem() may be
    // used without its own check. Products with standard sizes also need a selected size row.
    const bool usable = p && (product_list_->currentItem()->flags() & Qt::ItemIsEnabled) &&
                        (p->sizes.empty() || size_list_->currentRow() >= 0);
    VuoDBElement e;
    if (p) e = chosen();
    // chosen() has set the generation, so this tests the very model file the element will use,
    // including a "_V22" variant.
    const bool model = p && QResource(e.model_file()).isValid();
    QString note;
    // The reason for a refusal takes precedence over a missing model.
    if (p && !(product_list_->currentItem()->flags() & Qt::ItemIsEnabled))
        note = product_list_->currentItem()->toolTip();
    else if (p && !model)
        note = tr("The model of this product is missing.");
    note_->setText(note);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(usable && model);
    preview_->show_element(p ? &e : nullptr, p);
}

// Starts from a copy of the table's element and overlays what the widgets hold; without a product
// it returns a default element. The table itself is never changed.
VuoDBElement VuoDBDialog::chosen() const {
    const catalogue::product* p = current_product();
    if (!p) return {};
    VuoDBElement e = p->element;
    e.generation = constraints_.generation;
    const int colour = colour_box_->currentIndex();
    if (colour >= 0 && colour < static_cast<int>(p->colours.size()))
        e.colour = p->colours[static_cast<std::size_t>(colour)];
    // Without lining choices the box is empty and the table's value stays.
    if (lining_box_->currentIndex() >= 0) e.lining_value = lining_box_->currentData().toInt();
    // Furniture has no selectable size, so the size widgets, which may still hold another
    // product's values, are not read.
    if (e.kind & product_kind::furniture) return e;
    if (!p->sizes.empty()) {
        if (const QListWidgetItem* size = size_list_->currentItem()) {
            e.selected_width = size->data(width_role).toInt();
            e.selected_height = size->data(height_role).toInt();
        }
    } else {
        e.selected_width = width_box_->value();
        e.selected_height = height_box_->value();
        e.interior_distance = distance_box_->value();
    }
    // A lower height taken over from a preselected opening applies to that product alone. Choosing
    // another product brings back the table's value, and returning to the first restores the
    // opening's. Comparing addresses works because the table never moves.
    if (p == lower_height_owner_ && lower_height_ >= 0) e.lower_height = lower_height_;
    return e;
}

// Selects the first product that matches the name, kind, grid and model path, then restores the
// opening's own values. It does not ask refusal(), so a product that no longer fits is still
// selected, with OK disabled.
bool VuoDBDialog::preselect(const VuoDBElement& want) {
    const std::uint32_t kind = comparable_kind(want.kind);
    for (std::size_t f = 0; f < families_.size(); ++f) {
        const auto& products = families_[f]->products;
        for (std::size_t i = 0; i < products.size(); ++i) {
            const VuoDBElement& e = products[i].element;
            VuoDBElement variant = e;
            // A stored path may name either the plain model or its generation 1 variant, so both
            // are accepted.
            variant.generation = 1;
            if (e.name != want.name || comparable_kind(e.kind) != kind || e.columns != want.columns ||
                e.rows != want.rows ||
                // Openings of projects from before model paths were stored carry none.
                (!want.model_path.isEmpty() && want.model_path != e.model_path &&
                 want.model_path != variant.model_file()))
                continue;
            // The family comes first: its signal runs show_family, which refills the product list
            // and picks a default row that the next step replaces.
            family_menu_->setCurrentRow(static_cast<int>(f));
            {
                const QSignalBlocker block(product_list_);
                product_list_->setCurrentRow(static_cast<int>(i));
            }
            // The explicit call makes sure the details are filled even if row i was already
            // current, in which case no signal would come.
            show_product(static_cast<int>(i));
            const catalogue::product& p = products[i];
            const QSignalBlocker b1(size_list_), b2(width_box_), b3(height_box_), b4(distance_box_),
                b5(lining_box_);
            if (!p.sizes.empty()) {
                QListWidgetItem* match = nullptr;
                for (int row = 0; row < size_list_->count() && !match; ++row) {
                    QListWidgetItem* item = size_list_->item(row);
                    if (item->data(width_role).toInt() == want.selected_width &&
                        item->data(height_role).toInt() == want.selected_height)
                        match = item;
                }
                // A size the table does not list, say 790 x 1190, is appended so that the opening
                // keeps it. With a zero size nothing is added and the first standard size stays
                // selected.
                if (!match && want.selected_width > 0 && want.selected_height > 0)
                    match = add_size(size_list_, want.selected_width, want.selected_height);
                if (match) size_list_->setCurrentItem(match);
            } else {
                // The boxes clamp to the range set by show_product: a stored width of 2400 shows
                // as 2000 if the walls now allow no more.
                width_box_->setValue(want.selected_width);
                height_box_->setValue(want.selected_height);
                distance_box_->setValue(want.interior_distance);
            }
            // A lining the product does not list leaves the first choice selected.
            const int lining = lining_box_->findData(want.lining_value);
            if (lining >= 0) lining_box_->setCurrentIndex(lining);
            // Colours are matched by name, not by their RGB values; an unknown name keeps the
            // first colour.
            const int colour = colour_box_->findText(want.colour.name);
            if (colour >= 0) colour_box_->setCurrentIndex(colour);
            lower_height_ = want.lower_height;
            lower_height_owner_ = &p;
            // Most signals were blocked and the lower height was set only now, so the note, OK
            // button and preview need this final refresh.
            update_choice();
            return true;
        }
    }
    return false;
}
