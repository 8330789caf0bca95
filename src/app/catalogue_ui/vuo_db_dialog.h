#pragma once
// The modal product choice dialog: product families on the left, the family's products in the
// middle, size, lining, colour and a drawn preview on the right. Offers only the families the
// request asks for and greys out products that do not fit the house.

#include <QDialog>
#include <vector>

#include "catalogue_constraints.h"
#include "vuo_db_element.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QSpinBox;
class QStackedWidget;

namespace catalogue {
struct product;
struct product_family;
class product_preview;
}  // namespace catalogue

class VuoDBDialog : public QDialog {
    Q_OBJECT
public:
    VuoDBDialog(const catalogue_constraints& constraints, const VuoDBElement* preselect,
                QWidget* parent = nullptr);
    ~VuoDBDialog() override;

    // The chosen product with its colour, size, lining, the constraints' generation and both frame
    // sets. Meaningful after exec() returned 1.
    VuoDBElement chosen() const;

private:
    void show_family(int row);
    void show_product(int row);
    void update_choice();
    const catalogue::product* current_product() const;
    bool preselect(const VuoDBElement& e);

    catalogue_constraints constraints_;
    std::vector<const catalogue::product_family*> families_;
    QListWidget* family_menu_ = nullptr;
    QListWidget* product_list_ = nullptr;
    QStackedWidget* size_pages_ = nullptr;
    QListWidget* size_list_ = nullptr;
    QSpinBox* width_box_ = nullptr;
    QSpinBox* height_box_ = nullptr;
    QSpinBox* distance_box_ = nullptr;
    QLabel* furniture_size_ = nullptr;
    QComboBox* lining_box_ = nullptr;
    QComboBox* colour_box_ = nullptr;
    QLabel* note_ = nullptr;
    catalogue::product_preview* preview_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    int lower_height_ = -1;  // a preselection's lower height, kept while its product stays chosen
    const catalogue::product* lower_height_owner_ = nullptr;
};
