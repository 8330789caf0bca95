// One drag step of a roof window on the plan canvas in a house with 40 roof products: the
// placement the openings mode does for the step and the house mesh rebuild the paint then does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <memory>

#include "edit_modes.h"
#include "mesh/model_mesh.h"
#include "opening.h"
#include "opening_edit.h"
#include "roof_edit.h"
#include "roof_product_placement.h"
#include "roof_toolbox.h"
#include "scene.h"
#include "small_widgets.h"
#include "toolbox_widget.h"
#include "wall.h"

namespace {

struct house_with_products {
    toolbox_widget container;
    QLabel help;
    std::unique_ptr<scene> doc = std::make_unique<scene>();
    opening* dragged = nullptr;

    house_with_products() {
        doc->set_mode_widgets(&container);
        doc->set_information_widget(&help);
        doc->visible_width = 30.0f;
        doc->visible_height = 20.0f;
        doc->update_marker_size();
        doc->set_edit_mode(1);
        const float corners[5][2] = {{2, 2}, {22, 2}, {22, 14}, {2, 14}, {2, 2}};
        for (int i = 0; i < 4; ++i) {
            doc->mouse_move(corners[i][0], corners[i][1], 0);
            doc->mouse_left_down(corners[i][0], corners[i][1], edit_input::left_button);
            doc->mouse_left_up(corners[i][0], corners[i][1], edit_input::left_button);
        }
        doc->mouse_move(2.0f, 2.0f, 0);
        doc->set_edit_mode(2);
        auto* roof_mode = dynamic_cast<roof_edit*>(doc->edit_mode(2));
        roof_mode->controller()->one_slope_button()->click();
        roof_mode->controller()->pitch_box()->setValue(35);
        doc->set_edit_mode(4);

        house& h = doc->building;
        float centre[3], size[3];
        doc->bounding_box(centre, size);
        for (int i = 0; i < 40; ++i) {
            auto* o = new opening();
            o->kind = 0x1;
            o->name = QStringLiteral("CPR104");
            o->model.load_resource(QStringLiteral(":/catalogue/centre_pivot/CPR104_V22.obj"));
            o->width = 0.78f;
            o->height = 1.18f;
            o->x = h.centre[0] - size[0] / 2.0f + 1.0f + static_cast<float>(i % 10) * 1.6f;
            o->y = h.centre[1] - size[1] / 2.0f + 1.0f + static_cast<float>(i / 10) * 2.2f;
            o->next = h.the_roof.openings;
            h.the_roof.openings = o;
            place_roof_product(*doc, *o);
        }
        dragged = h.the_roof.openings;
        h.mesh().build(h);
    }
};

void BM_RoofProductDragStep(benchmark::State& state) {
    house_with_products model;
    scene& doc = *model.doc;
    opening& o = *model.dragged;
    float fx, fy, fw, fd;
    o.footprint(doc.building, fx, fy, fw, fd);
    doc.mouse_left_down(fx + 0.1f, fy + 0.1f, edit_input::left_button);
    if (doc.current_opening != &o || doc.building.the_roof.type != 1) {
        state.SkipWithError("the roof window was not picked");
        return;
    }
    const float x0 = fx + 0.1f, y0 = fy + 0.1f;
    int step = 0;
    for (auto _ : state) {
        // Back and forth over a few grid cells, so the snapping has work to do.
        const float dx = 0.37f * static_cast<float>(step % 8);
        ++step;
        doc.mouse_move(x0 + dx, y0 + 0.5f * dx, edit_input::left_button);
        doc.building.mesh().build(doc.building);
        benchmark::DoNotOptimize(o.x);
    }
}
BENCHMARK(BM_RoofProductDragStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    install_edit_modes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
