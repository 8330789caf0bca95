#pragma once
// The dimensions mode: brings an imported model to its true size and chooses the unit in which
// the plan's measuring tool reports lengths. Everything happens in its tool box.

#include <QWidget>
#include <memory>

#include "base_edit.h"

class InternationalDoubleSpinBox;
class QComboBox;
class QPushButton;
class dimensions_toolbox;

class dimensions_edit : public base_edit {
public:
    explicit dimensions_edit(scene* owner);
    ~dimensions_edit() override;

    void activate() override;

    dimensions_toolbox* controller() const { return toolbox_.get(); }
    void repaint() const { update_view(); }

private:
    std::unique_ptr<dimensions_toolbox> toolbox_;
};

class dimensions_toolbox : public QWidget {
    Q_OBJECT

public:
    dimensions_toolbox(dimensions_edit* mode, scene* owner, toolbox_widget* container);
    ~dimensions_toolbox() override;

    void build();

    QWidget* content() const { return m_content; }
    InternationalDoubleSpinBox* scale_box() const { return m_scale; }
    QPushButton* apply_button() const { return m_apply; }
    QComboBox* units_box() const { return m_units; }

public slots:
    void scale_factor_apply_clicked();
    void units_box_index_changed(int index);

private:
    dimensions_edit* m_mode;
    scene* m_scene;
    toolbox_widget* m_container;
    QWidget* m_content = nullptr;
    InternationalDoubleSpinBox* m_scale = nullptr;
    QPushButton* m_apply = nullptr;
    QComboBox* m_units = nullptr;
};
