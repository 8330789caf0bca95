/*
 * Lets the user set a movie's output file, length, frame rate and exposure, starting from the
 * scene's render settings. The constructor copies those settings into members, makes up a file
 * name when there is none, builds the controls and connects them last. After that the slots keep
 * the members in step with the controls, and the two exposure controls also drive each other. Only
 * a made-up file name is written to the scene here; the caller has to take over the other values.
 */
#include "movie_settings_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "international_double_spin_box.h"
#include "p_widgets.h"
#include "scene.h"
#include "small_widgets.h"
#include "user_prompts.h"

movie_settings_dialog::movie_settings_dialog(scene* owner, project_access project, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    // A reference, because a file name made up below goes straight into the scene's settings, even
    // if the dialog is cancelled later.
    render_settings& settings = owner->render;
    m_movie_file = settings.movie_file;
    m_frame_rate = settings.frame_rate;
    m_duration = settings.duration;
    m_exposure = settings.exposure;

    if (m_movie_file.isEmpty()) {
        // Uses the callback when it is set, else takes the project as named when its path is
        // neither empty nor the default one. It is asked twice, since the saving in between may
        // give the project a name.
        const auto named = [&] {
            if (project.has_project_name) return project.has_project_name();
            return !owner->project_path.isEmpty() && owner->project_path != scene::default_file_name();
        };
        if (!named() && project.save_project) project.save_project();
        if (named()) {
            // completeBaseName() drops only the last suffix: a project file plan.v2.abc gives
            // plan.v2.mp4 in the same folder.
            const QFileInfo project_file(owner->project_path);
            m_movie_file =
                QDir(project_file.absolutePath()).filePath(project_file.completeBaseName() + ".mp4");
        } else {
            // Still untitled (saving was cancelled): never next to the program itself.
            m_movie_file = QDir::home().filePath(QStringLiteral("untitled.mp4"));
        }
        settings.movie_file = m_movie_file;
    }

    m_layout = new QGridLayout();
    m_file_edit = new QLineEdit();
    m_file_edit->setReadOnly(true);
    m_file_button = new QPushButton(QStringLiteral(".."));
    auto* file_row = new QHBoxLayout();
    file_row->addWidget(m_file_edit);
    file_row->addWidget(m_file_button);
    show_file(m_movie_file);

    m_duration_box = new SpinBox();
    m_duration_box->setRange(1, 1024);
    m_duration_box->setValue(m_duration);
    m_frame_rate_box = new SpinBox();
    m_frame_rate_box->setRange(1, 1024);
    m_frame_rate_box->setValue(m_frame_rate);

    m_exposure_slider = new PSlider(Qt::Horizontal);
    // The slider holds whole numbers only, so it counts in thousandths: an exposure of 0.25 stands
    // at 250.
    m_exposure_slider->setRange(0, 1000);
    m_exposure_slider->setValue(static_cast<int>(m_exposure * 1000.0f));
    m_exposure_box = new DoubleSpinBox();
    m_exposure_box->setRange(0.0, 1.0);
    m_exposure_box->setDecimals(3);
    m_exposure_box->setSingleStep(0.01);
    m_exposure_box->setValue(m_exposure);
    auto* exposure_row = new QHBoxLayout();
    exposure_row->addWidget(m_exposure_slider);
    exposure_row->addWidget(m_exposure_box);

    auto* ok = new QPushButton(tr("Ok"));
    auto* cancel = new QPushButton(tr("Cancel"));
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    m_layout->addWidget(new QLabel(tr("Movie file name")), 0, 0);
    m_layout->addLayout(file_row, 0, 1);
    m_layout->addWidget(new QLabel(tr("Duration (sec)")), 1, 0);
    m_layout->addWidget(m_duration_box, 1, 1);
    m_layout->addWidget(new QLabel(tr("Frame rate (frames/sec)")), 2, 0);
    m_layout->addWidget(m_frame_rate_box, 2, 1);
    m_layout->addWidget(new QLabel(tr("Exposure")), 3, 0);
    m_layout->addLayout(exposure_row, 3, 1);
    m_layout->addLayout(buttons, 4, 0, 1, 2);
    setLayout(m_layout);

    // The values shown above may have been limited by their boxes; read them back from there.
    m_duration = m_duration_box->value();
    m_frame_rate = m_frame_rate_box->value();

    // Connected only now, so the setValue() calls above reach no slot; this is why the limited
    // values had to be read back by hand.
    connect(m_file_button, &QPushButton::clicked, this, &movie_settings_dialog::select_file_button_clicked);
    connect(m_duration_box, &QSpinBox::valueChanged, this, &movie_settings_dialog::duration_spin_changed);
    connect(m_frame_rate_box, &QSpinBox::valueChanged, this, &movie_settings_dialog::frame_rate_spin_changed);
    connect(m_exposure_box, &QDoubleSpinBox::valueChanged, this,
            &movie_settings_dialog::exposure_spin_changed);
    connect(m_exposure_slider, &QSlider::valueChanged, this, &movie_settings_dialog::exposure_slider_changed);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setWindowTitle(tr("Movie settings"));
}

movie_settings_dialog::~movie_settings_dialog() = default;

// Shows the bare file name and leaves the full path to the tool tip; setting m_movie_file is left
// to the caller.
void movie_settings_dialog::show_file(const QString& path) {
    const QFileInfo info(path);
    m_file_edit->setText(info.fileName());
    m_file_edit->setToolTip(QDir::toNativeSeparators(info.absoluteFilePath()));
}

void movie_settings_dialog::select_file_button_clicked() {
    const QString path = user_prompts::current().save_file_name(
        this, tr("Video file name"), QFileInfo(m_movie_file).absolutePath(), tr("MP4 files (*.mp4)"));
    if (path.isEmpty()) return;
    show_file(path);
    m_movie_file = path;
}

void movie_settings_dialog::duration_spin_changed(int value) {
    m_duration = value;
}

void movie_settings_dialog::frame_rate_spin_changed(int value) {
    m_frame_rate = value;
}

// Moving the slider calls exposure_slider_changed(), which sets this box again. The exchange ends
// there because Qt emits valueChanged only for a value that differs.
void movie_settings_dialog::exposure_spin_changed(double value) {
    m_exposure = static_cast<float>(value);
    // A shown 0.345 must give 345, not 344 from its binary neighbour.
    m_exposure_slider->setValue(static_cast<int>(value * 1000.0 + 1e-6));
}

// Slider 345 gives 0.345f, which the box rounds to its three decimals; the box then reports to
// exposure_spin_changed(), which finds the slider already at 345.
void movie_settings_dialog::exposure_slider_changed(int value) {
    m_exposure = value / 1000.0f;
    m_exposure_box->setValue(m_exposure);
}
