#pragma once
// The dialog in which the user defines a material by hand: for a house surface, a house pane or
// a working copy of an imported model's material. Its rows (sliders, colours, a texture, a check
// box) are built for the record; a preview sphere follows every change. A house record is
// written only by OK, so Cancel leaves it as it was.

#include <QDialog>
#include <QList>
#include <optional>
#include <string>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class PSlider;
class glass_material;
class surface_material;
struct imported_material;

class custom_surface_dialog : public QDialog {
    Q_OBJECT

public:
    struct slider_row {
        PSlider* slider = nullptr;
        QLineEdit* edit = nullptr;
        QLabel* label = nullptr;  // null for rows without a label
        bool is_float = true;
        float maximum = 1.0f;
        float* target = nullptr;
        float minimum = 0.0f;
    };
    struct colour_row {
        QPushButton* swatch = nullptr;
        float colour[3] = {1.0f, 1.0f, 1.0f};
        float* target = nullptr;  // the record's colour, or the row's own copy
        slider_row rows[3];
    };
    struct texture_row {
        QCheckBox* use = nullptr;
        QPushButton* open = nullptr;
        QLineEdit* scale_edit = nullptr;
        std::string* path = nullptr;
        float* scale = nullptr;
    };
    struct check_row {
        QCheckBox* box = nullptr;
        unsigned char* target = nullptr;
    };
    // A row of an imported material's page: 0 slider, 1 check box, 2 colour, 3 texture.
    struct dialog_row {
        const char* label = nullptr;
        int kind = 0;
        void* value = nullptr;
        float maximum = 1.0f;
        float* scale = nullptr;
        float minimum = 0.0f;
    };

    // Exactly one record is used: the glass, else the surface, else the imported material.
    custom_surface_dialog(surface_material* surface, glass_material* glass, imported_material* imported,
                          bool texture_allowed, QWidget* parent = nullptr);
    ~custom_surface_dialog() override;

    // The mean colour (0..255 per component) of an image file; none for the program's own ".zim"
    // textures and for files that do not load as images.
    static std::optional<QColor> texture_mean_colour(const QString& path);

    // For tests and the tool box.
    const QList<slider_row>& slider_rows() const { return m_sliders; }
    const QList<colour_row*>& colour_rows() const { return m_colours; }
    const QList<texture_row>& texture_rows() const { return m_textures; }
    const QList<check_row>& check_rows() const { return m_checks; }
    QLabel* preview_label() const { return m_preview; }
    QPushButton* ok_button() const { return m_ok; }
    QPushButton* cancel_button() const { return m_cancel; }

public slots:
    void on_slider_item_update();
    void on_color_item();
    void on_check_item(bool checked);
    void on_texture_update();
    void on_texture_item_update();
    void on_ok();

private:
    void build_glass_page();
    void build_surface_page();
    void build_imported_page();
    void add_preview(int& row);
    void add_line(int row);
    void add_buttons(int row);
    QLabel* add_bold(const QString& text, int row);
    slider_row make_slider(float* target, float minimum, float maximum, const QString& label);
    void add_slider(int row, slider_row r);
    int add_colour(int row, float* target);
    void add_texture(int row, std::string* path, float* scale, bool use);
    void add_check(int row, unsigned char* target);
    void connect_slider(const slider_row& r);

    void set_swatch(colour_row& c);
    void set_colour(colour_row& c, const float rgb[3]);
    void show_colour_controls(bool shown);
    void open_texture(texture_row& t);
    void update_preview();
    static void show_value(QLineEdit* edit, float value);

    surface_material* m_surface;
    glass_material* m_glass;
    imported_material* m_imported;
    std::string m_texture_path;
    bool m_texture_allowed;
    QGridLayout* m_grid = nullptr;
    QLabel* m_preview = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QList<slider_row> m_sliders;
    QList<colour_row*> m_colours;
    QList<check_row> m_checks;
    QList<texture_row> m_textures;
    // Working values of a house record.
    float m_roughness = 0.0f;
    float m_specularity = 0.0f;
    float m_transmittance = 0.0f;
    float m_texture_scale = 1.0f;
};
