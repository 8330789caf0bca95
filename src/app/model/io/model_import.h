#pragma once
// One model-file import: an OBJ file is used as it is; SketchUp, DWG/DXF and IFC files are first
// turned into a temporary OBJ file by a converter program from the program's folder, run
// synchronously. The job owns the temporary files and removes them when it ends.

#include <QString>
#include <QStringList>
#include <csignal>
#include <functional>
#include <memory>

#include "converter_marker.h"

class QTemporaryDir;

// Program file names in the program's folder.
QString sketchup_converter_name();
QString dwg_converter_name();
QString ifc_converter_name();

// True when the file's suffix names a kind of model the import takes (OBJ, SketchUp, DWG, DXF, IFC),
// and the reason given for a file it does not take (the window's and the command mode's).
bool importable_model_file(const QString& path);
QString unimportable_model_reason();

class model_import {
public:
    enum : int { failed = 0, obj_file = 1, from_sketchup = 2, from_dwg = 3, from_ifc = 4 };

    // Chooses by the file's suffix and runs the converter; show_messages lets failures be told
    // to the user (through the model's message hook). With remarks given, the converter's remarks
    // after a success go there instead of to the user.
    model_import(const QString& path, bool show_messages, QString* remarks = nullptr);
    ~model_import();
    model_import(const model_import&) = delete;
    model_import& operator=(const model_import&) = delete;

    bool succeeded() const { return status_ != failed && !path_.isEmpty(); }
    int status() const { return status_; }
    // The factor that takes the OBJ file to metres: the DWG/DXF converter writes millimetres, and
    // so did the IFC converter before it said otherwise in its file; SketchUp and OBJ files come
    // in metres.
    float scale_to_metres() const;
    // The OBJ file to load: the input itself, or the converted file.
    const QString& path() const { return path_; }
    // Hands the OBJ path to the caller; the job then removes no file of its own. A converted
    // file still lies in the job's private folder, which goes with the job: move or copy it
    // before the job ends.
    QString take_path();
    void reset();

private:
    int status_ = failed;
    QString path_;
    std::unique_ptr<QTemporaryDir> folder_;  // private folder of the converted files
};

// The three-argument call of the SketchUp and DWG converters: marker, input, output.
QStringList marker_converter_arguments(const QString& input, const QString& output);
// The IFC converter's argument set with the input (key 11) and output (key 12) paths.
QStringList ifc_converter_arguments(const QString& input, const QString& output);

bool run_marker_converter(const QString& program, const QString& input, const QString& output,
                          bool show_messages);
bool run_ifc_converter(const QString& program, const QString& input, const QString& output,
                       bool show_messages);
// Runs one converter from the program's folder and waits for it; true when it ran and exited
// normally with code 0 (the OBJ itself is not examined). What the converter says on its error
// output (the reason of a failure, the warnings of a conversion) reaches the user: with a
// failure in the failure message (titled "Import failed", naming input, the model file), after
// a success as a warning. The converter's exit code and status follow the reason only with the
// developer details on (the debug view "-x", see diagnostics.h).
bool run_converter(const QString& program, const QStringList& arguments, bool show_messages,
                   const QString& input = QString(), QString* remarks = nullptr);

// A flag that a command mode's handler of SIGTERM and SIGINT sets (null: none): a converter that
// runs then is ended, and its import fails without a message.
void set_converter_stop_flag(const volatile std::sig_atomic_t* flag);
bool converter_stop_requested();
// Where a converter's progress goes once it has run for a few seconds (empty: nowhere): the step
// it is at ("Vectorizing") and how far it is, in percent.
void set_converter_progress(std::function<void(const QString& step, int percent)> hook);

// Asked every tenth of a second while a converter runs, on the thread that waits for it (the
// window lets its events run here and shows a Cancel button); false stops the converter, and the
// import fails without a message. Empty, the default: every converter runs to its end.
void set_converter_wait_hook(std::function<bool()> hook);

// The title of every import failure message.
QString import_failure_title();

// Whether an OBJ file a converter wrote says that it is in metres.
bool obj_states_metres(const QString& obj_path);
