#include "surface_edit.h"

#include <QObject>

#include "scene.h"
#include "surface_toolbox.h"
#include "toolbox_widget.h"

surface_edit::surface_edit(scene* owner) : base_edit(owner) {}

surface_edit::~surface_edit() = default;

QString surface_edit::help_text() {
    return QObject::tr(
        "<h5>Set surface properties</h5><ol><li>Select a surface and surface element.</li><li>Select a "
        "surface material from the list or click on \"User defined\" to set custom surface "
        "properties.</li><li>Surfaces used as area for daylight calculations should be tagged as a "
        "\"zone\".</li></ol>");
}

void surface_edit::activate() {
    scene& s = *owner();
    // The old controller's widgets go with the container's content; the controller goes here.
    toolbox_.reset();
    auto made = std::make_unique<surface_toolbox>(&s, toolbox());
    surface_toolbox* t = made.get();
    if (toolbox()) toolbox()->set_title(QObject::tr("Define surfaces"));
    t->build();
    t->set_building(true);
    t->fill_element_list();
    if (t->imported()) {
        t->element_list()->setCurrentRow(0);
        t->select_kind_of_element(t->element_list()->currentItem());
    }
    t->fill_surface_list();
    t->sync_surface_selection();
    t->set_building(false);
    t->connect_signals();
    if (!t->imported()) t->select_assigned_surface();
    toolbox_ = std::move(made);

    s.section_lines_shown = 1;
    s.set_information_text(help_text());
}
